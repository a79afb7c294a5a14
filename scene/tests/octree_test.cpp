// The oc-tree's cell cases and the light-state node.
#include <gtest/gtest.h>

#include <cmath>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "scene/light_state.h"
#include "scene/volume_node.h"

using namespace NGScene;

namespace
{
// Checks where the cell tree puts objects by centre and radius, how it drops empty cells and how
// it saves, and then how light state is packed and versioned. The tree tests build a root, let
// FindCell make the cells on the way down and read back the edge, corner and parent chain. The
// light node tests step the frame ring before each Refresh and then compare versions, so the order
// of those two calls matters. The small classes below stand in for a part holder, an animated
// light and a particle source.
class CTestCombined : public CCombinedPart
{
	OBJECT_NOCOPY_METHODS(CTestCombined);

public:
	// Setting this to 0 makes HoldsParts answer false while the object itself stays alive and
	// listed in its cell.
	int parts = 1;
	bool HoldsParts() const override { return parts > 0; }
};

// An animated light that shines where it is put.
class CShiningLight : public CPtrFuncBase<CAnimLight>
{
	OBJECT_NOCOPY_METHODS(CShiningLight);

public:
	CShiningLight()
	{
		// The value is filled in by the constructor, so the light is already active, white and of
		// radius 5 when a dynamic light is built on it.
		pValue = new CAnimLight;
		pValue->active = 1;
		pValue->radius = 5;
		pValue->color = CVec3(1, 1, 1);
	}
};

class CTestParticles : public IParticles
{
	OBJECT_NOCOPY_METHODS(CTestParticles);

public:
	CParticleEffect *GetEffect() override { return nullptr; }
};

// Counts the parent links up to the root, so the root itself has depth 0.
int Depth(CVolumeNode *cell)
{
	int depth = 0;
	for (; cell->parent; cell = cell->parent.GetPtr())
		++depth;
	return depth;
}
} // namespace

TEST(OcTree, PointAtOriginLandsInSmallestCell)
{
	CObj<CVolumeNode> root = CreateRootCell();
	CVolumeNode *cell = root->FindCell(CVec3(0, 0, 0), 0);
	EXPECT_EQ(cell->edge, 8);
	EXPECT_EQ(cell->corner, CVec3(0, 0, 0));
	// Each level halves the edge: 1024 / 2^7 = 8, so the smallest cell is seven links below the
	// root.
	EXPECT_EQ(Depth(cell), 7);
	// A second search must return the cell the first one made, not a twin of it.
	EXPECT_EQ(root->FindCell(CVec3(0, 0, 0), 0), cell);
}

// The centre stays the same and only the radius shrinks: 300 stays in the root, 200 goes one level
// down to edge 512 and 110 goes two levels down to edge 256.
TEST(OcTree, RadiusChoosesTheDepth)
{
	CObj<CVolumeNode> root = CreateRootCell();
	EXPECT_EQ(root->FindCell(CVec3(100, 100, 100), 300), root.GetPtr());
	EXPECT_EQ(root->FindCell(CVec3(100, 100, 100), 200)->edge, 512);
	EXPECT_EQ(root->FindCell(CVec3(100, 100, 100), 110)->edge, 256);
}

TEST(OcTree, CentreOnTheMiddlePlaneGoesUp)
{
	CObj<CVolumeNode> root = CreateRootCell();
	// The root's middle is 384 on every axis.
	CVolumeNode *cell = root->FindCell(CVec3(384, 383.9f, 384), 200);
	EXPECT_EQ(cell->edge, 512);
	// A centre exactly on the plane takes the upper half, so x and z start at 384, while y at
	// 383.9 falls in the lower half, which starts at -128.
	EXPECT_EQ(cell->corner, CVec3(384, -128, 384));
}

TEST(OcTree, ObjectOutsideTheRootLandsOnTheBoundary)
{
	CObj<CVolumeNode> root = CreateRootCell();
	// Only x lies outside, so only x is held to the lowest cell at -128; y and z keep their normal
	// place.
	CVolumeNode *cell = root->FindCell(CVec3(-1000, 0, 0), 0);
	EXPECT_EQ(cell->edge, 8);
	EXPECT_EQ(cell->corner, CVec3(-128, 0, 0));
	CVolumeNode *far = root->FindCell(CVec3(5000, 5000, 5000), 0);
	// The root spans -128 to 896 on each axis, so the last cell of edge 8 starts at 896 - 8 = 888.
	EXPECT_EQ(far->corner, CVec3(888, 888, 888));
}

TEST(OcTree, LooseBoundCoversEverythingPlacedBelowTheRoot)
{
	CObj<CVolumeNode> root = CreateRootCell();
	for (int i = 0; i < 2000; ++i)
	{
		// The unequal steps wrapped at 1024 scatter the centres through the root's span of -128 to
		// 896, the same way on every run.
		const CVec3 centre(-128 + std::fmod(i * 37.31f, 1024.0f), -128 + std::fmod(i * 91.7f, 1024.0f), -128 + std::fmod(i * 13.3f, 1024.0f));
		const float radius = std::fmod(i * 0.77f, 150.0f);
		CVolumeNode *cell = root->FindCell(centre, radius);
		// The root also takes objects too large for its children, so its sphere is not held to
		// this rule.
		if (cell == root.GetPtr())
			continue;
		const CVec4 sphere = cell->GetBoundSphere();
		// The far side of the object, its distance from the sphere's centre plus its own radius,
		// must lie within the cell's sphere; the factor leaves room for float rounding.
		EXPECT_LE(Length(centre - sphere.GetXYZ()) + radius, sphere.w * 1.0001f);
	}
}

TEST(OcTree, PruneReleasesEmptyCellsButKeepsTheRoot)
{
	CObj<CVolumeNode> root = CreateRootCell();
	CVolumeNode *cell = root->FindCell(CVec3(10, 10, 10), 0);
	CObj<CTestCombined> part = new CTestCombined;
	cell->movingParts.otherParts.push_back(part.GetPtr());
	cell->movingParts.allParts.push_back(part.GetPtr());
	// PruneEmpty answers whether the whole tree is empty. One part deep down is enough for false,
	// and it keeps the chain of cells above it.
	EXPECT_FALSE(root->PruneEmpty());
	int children = 0;
	for (auto &c : root->children)
		children += c ? 1 : 0;
	EXPECT_EQ(children, 1);

	// The entries stay in both lists, so the cell counts as empty only because HoldsParts now
	// answers false.
	part->parts = 0; // the object was removed
	// This releases the root's children, so the bare pointer in cell must not be used from here
	// on.
	EXPECT_TRUE(root->PruneEmpty());
	for (auto &c : root->children)
		EXPECT_FALSE(c);
	EXPECT_EQ(root->edge, 1024);
}

TEST(OcTree, DeadParticleEntriesAreDropped)
{
	CObj<CVolumeNode> root = CreateRootCell();
	CVolumeNode *cell = root->FindCell(CVec3(10, 10, 10), 0);
	CObj<CTestParticles> particles = new CTestParticles;
	cell->particles.push_back(particles.GetPtr());
	EXPECT_FALSE(cell->IsEmpty());
	// This was the only owner; the cell's list does not keep the particles alive.
	particles = nullptr;
	// IsEmpty itself removes the dead entry, so it has to run before the list is looked at.
	EXPECT_TRUE(cell->IsEmpty());
	EXPECT_TRUE(cell->particles.empty());
}

TEST(OcTree, TreeSavesAndLoads)
{
	CObj<CVolumeNode> root = CreateRootCell();
	CVolumeNode *cell = root->FindCell(CVec3(10, 20, 30), 1);
	// FindCell makes cells that are not there, so edge and depth alone would match even in a bare
	// tree. This mark shows that the cell came from the save.
	cell->lastDrawnFrame = 77;
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &root);
	}
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	CObj<CVolumeNode> loaded;
	saver->AddObj(1, &loaded);
	ASSERT_TRUE(loaded);
	CVolumeNode *again = loaded->FindCell(CVec3(10, 20, 30), 1);
	EXPECT_EQ(again->lastDrawnFrame, 77);
	EXPECT_EQ(again->edge, cell->edge);
	EXPECT_EQ(Depth(again), Depth(cell));
}

TEST(LightState, ShadeBlendIsOneBeforeAnyMap)
{
	SPerVertexLightState state;
	// The stored 0.25 must be ignored while there is no earlier map to blend from.
	state.shadeBlend = 0.25f;
	EXPECT_EQ(state.GetShadeBlend(), 1.0f);
}

TEST(LightState, SameMapTwiceKeepsTheIds)
{
	SPerVertexLightState state;
	CArray2D<uint8_t> map(5, 5);
	map.FillEvery(100);
	state.SetShadeMap(map, 0.5f);
	const int id = state.shadeMapId;
	EXPECT_EQ(state.previousShadeMapId, id); // first map: the widths differed
	state.SetShadeMap(map, 0.5f);
	EXPECT_EQ(state.shadeMapUnchanged, 1);
	EXPECT_EQ(state.shadeMapId, id);
	state.shadeBlend = 0.25f;
	// An unchanged map has nothing to blend, so the answer is 1 although 0.25 is stored; once a
	// different map arrives below, the stored value counts.
	EXPECT_EQ(state.GetShadeBlend(), 1.0f);
	CArray2D<uint8_t> other(5, 5);
	other.FillEvery(7);
	state.SetShadeMap(other, 0.5f);
	EXPECT_EQ(state.shadeMapUnchanged, 0);
	EXPECT_EQ(state.previousShadeMapId, id);
	EXPECT_EQ(state.shadeMapId, id + 1);
	EXPECT_EQ(state.GetShadeBlend(), 0.25f);
}

TEST(LightState, FixedPointDirectionalFields)
{
	SPerVertexLightState state;
	state.SetDirectionalLight(CVec3(1, 0.5f, 0.25f), CVec3(0.5f, 0.5f, 0.5f), CVec3(0, 0, 0), CVec3(1, 1, 1), CVec3(0, 0, 1), 5);
	// ambient: (b, g, r) = (0.25, 0.5, 1) x 16384 >> 2, + 8
	EXPECT_EQ(state.ambient.v[0], 4096 / 4 + 8);
	EXPECT_EQ(state.ambient.v[1], 8192 / 4 + 8);
	EXPECT_EQ(state.ambient.v[2], 16384 / 4 + 8);
	// The components are stored in reverse, z first, and 1.0 becomes 16384, so the direction (0,
	// 0, 1) shows up in v[0].
	EXPECT_EQ(state.direction.v[0], 16384);
	EXPECT_EQ(state.normalBias.v[0], static_cast<int16_t>(0x8000));
	EXPECT_EQ(state.lightChange, 5);
}

TEST(LightState, NodeGathersLightsAndDropsDestroyedOnes)
{
	CObj<CLightStateNode> node = new CLightStateNode;
	CObj<CDirectionalLight> sun = new CDirectionalLight(CVec3(0.2f, 0.2f, 0.2f), CVec3(1, 1, 1), CVec3(0, 0, -1));
	node->SetDirectionalLight(sun);
	CObj<CPointLight> a = new CPointLight(CVec3(1, 2, 3), 10, CVec3(0.5f, 1, 1));
	CObj<CPointLight> b = new CPointLight(CVec3(4, 5, 6), 20, CVec3(1, 1, 1));
	// Added in the reverse of creation order, so that the order checked below must come from the
	// keys and not from the calls.
	node->AddPointLight(b);
	node->AddPointLight(a);
	AdvanceFrameRing();
	node->Refresh();
	const SPerVertexLightState &state = node->GetValue();
	ASSERT_EQ(state.staticLights.size(), 2u);
	EXPECT_LT(state.staticLights[0].key, state.staticLights[1].key); // creation order
	EXPECT_EQ(state.staticLights[0].colour, CVec3(0.125f, 1, 1));   // cubed
	EXPECT_EQ(state.direction.v[0], 16384);                           // towards the light: up
	const int version = node->GetVersion();
	// A new frame with the same lights must leave the version alone, or everything that compares
	// versions would be rebuilt for nothing.
	AdvanceFrameRing();
	node->Refresh();
	EXPECT_EQ(node->GetVersion(), version); // nothing changed

	a->DestroyContents();
	a = nullptr;
	AdvanceFrameRing();
	node->Refresh();
	// Losing a light counts as one change, and the radius of 20 shows that the record left is the
	// one of b.
	EXPECT_EQ(node->GetVersion(), version + 1);
	ASSERT_EQ(node->GetValue().staticLights.size(), 1u);
	EXPECT_EQ(node->GetValue().staticLights[0].radius, 20);
}

TEST(LightState, DynamicRecordsAdvanceTheVersionEveryFrame)
{
	CObj<CLightStateNode> node = new CLightStateNode;
	CObj<CDynamicPointLight> light = new CDynamicPointLight(new CShiningLight);
	node->AddDynamicLight(light);
	AdvanceFrameRing();
	node->Refresh();
	const int version = node->GetVersion();
	EXPECT_EQ(node->GetValue().dynamicLights.size(), 1u);
	AdvanceFrameRing();
	node->Refresh();
	// Nothing was touched between the two frames, yet a live dynamic light raises the version,
	// unlike the static lights above.
	EXPECT_EQ(node->GetVersion(), version + 1);
	light = nullptr; // gone: one more frame for the records that existed
	AdvanceFrameRing();
	node->Refresh();
	EXPECT_EQ(node->GetVersion(), version + 2);
	EXPECT_TRUE(node->GetValue().dynamicLights.empty());
	AdvanceFrameRing();
	node->Refresh();
	// The count runs v, v + 1 with the light alive, v + 2 in the frame that clears its record, and
	// then rests at v + 2.
	EXPECT_EQ(node->GetVersion(), version + 2);
}
