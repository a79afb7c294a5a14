// What a part takes from its flags, material and lightmap: the lighting
// switches the vertex writers read, the alpha-tested holder whose parts the
// transparent renderer draws, and the bit that keeps a part from settling.
#include <gtest/gtest.h>

#include <utility>

#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"

using namespace NGScene;

namespace NScenePartFlagsTest
{
namespace
{
// Answers the material queries from plain fields, so a test picks the case. IsSorted decides
// between the alpha-tested and the other parts of a cell, GetFlagC turns on lighting switches 2
// and 3, and a specular colour that is not black turns on switch 6.
class CFlagMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CFlagMaterial);

public:
	bool alphaTested = false;
	bool unlit = false;
	CVec3 specular;
	bool IsSorted() const override { return alphaTested; }
	bool GetFlagC() const override { return unlit; }
	CVec3 GetSpecularColor() const override { return specular; }
};

// Gives no texture of its own: the lightmapped case needs just a node attached to the part for
// switch 5 to come on.
class CLightmapNode : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_NOCOPY_METHODS(CLightmapNode);
};

// A box whose half-size the test changes.
class CGrowingBox : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CGrowingBox);

public:
	float half = 1;
	bool grown = false;
	// Reports a change once: the exchange clears the flag as it is read, so a test that changes
	// half must set grown again each time.
	bool NeedUpdate() override { return std::exchange(grown, false); }
	void Recalc() override
	{
		// The shape lives for this call alone; pValue takes over its geometry before the local
		// reference goes.
		CObj<CShapeGeometry> shape = new CShapeGeometry(CShapeGeometry::BOX, CVec3(half, half, half));
		pValue = shape->GetValue();
	}
};

class CBoundNode : public CFuncBase<SBound>
{
	OBJECT_NOCOPY_METHODS(CBoundNode);

public:
	// The radius is the half-diagonal of the cube, so half 1 gives about 1.732 and half 3 about
	// 5.196. The version is raised last, once the three fields agree, to tell readers of the node
	// that its value is new.
	void Set(const CVec3 &centre, float half)
	{
		value.centre = centre;
		value.halfSize = CVec3(half, half, half);
		value.radius = Length(value.halfSize);
		IncrementVersion();
	}
};

// The shape bits sit in the upper 16 bits of the flags, which leaves the low bits free for part
// flags such as the 0x1E that a test below ORs in.
constexpr uint32_t SOLID = uint32_t(CStaticPart::SHAPE_PASS_BITS) << 16;

SFBTransform At(const CVec3 &position)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, position);
	return placement;
}

// Returns a new object that nobody holds yet; the callers put it in a CObj at once.
CFlagMaterial *Material(bool alphaTested, bool unlit, const CVec3 &specular)
{
	CFlagMaterial *material = new CFlagMaterial;
	material->alphaTested = alphaTested;
	material->unlit = unlit;
	material->specular = specular;
	return material;
}
} // namespace

// Each row changes one input against the plain row and lists the seven switches in index order.
// The value 0x1E sets bits 1 to 4 together: switches 0, 1 and 2 come on, and switch 4, on in the
// other rows, goes off.
TEST(ScenePartFlags, LightingSwitchesFollowFlagsMaterialAndLightmap)
{
	struct SCase
	{
		const char *name;
		uint32_t partFlags;
		bool unlit;
		CVec3 specular;
		bool lightmap;
		uint8_t switches[7];
	};
	const SCase cases[] = {
		{"plain", 0, false, CVec3(0, 0, 0), false, {0, 0, 0, 0, 1, 0, 0}},
		{"lightmapped", 0, false, CVec3(0, 0, 0), true, {0, 0, 0, 0, 1, 1, 0}},
		{"unlit", 0, true, CVec3(0, 0, 0), false, {0, 0, 1, 1, 1, 0, 0}},
		{"specular", 0, false, CVec3(0.5f, 0.25f, 0), false, {0, 0, 0, 0, 1, 0, 1}},
		{"part flags", 0x1E, false, CVec3(0, 0, 0), false, {1, 1, 1, 0, 0, 0, 0}},
	};
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	for (const SCase &c : cases)
	{
		CObj<IMaterial> material = Material(false, c.unlit, c.specular);
		SPartInfo info;
		info.flags = SOLID | c.partFlags;
		CObj<CStaticPart> part = scene->CreateSimplePart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), material, At(CVec3(8, 8, 0)), info);
		ASSERT_TRUE(part) << c.name;
		// The lightmap is attached after the part is made, so the switches read below must follow
		// a later change and not just the state at creation.
		if (c.lightmap)
			part->SetLightmapTexture(new CLightmapNode);
		for (int i = 0; i < 7; ++i)
			EXPECT_EQ(part->GetLighting().switches[i], c.switches[i]) << c.name << " switch " << i;
		EXPECT_EQ(part->GetLighting().specularColour.x, c.specular.x) << c.name;
	}
}

// The two boxes share place, flags and sun and differ in GetFlagC alone, so a difference in the
// written colours comes from the material.
TEST(ScenePartFlags, AnUnlitPartIsWrittenGreyWhateverTheSun)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	scene->SetSun(CVec3(0.5f, 0.5f, 0.5f), CVec3(1, 1, 1), CVec3(0.5f, 0.5f, 0.5f), CVec3(0, 0, -1));
	SPartInfo info;
	info.flags = SOLID;
	CObj<IMaterial> lit = Material(false, false, CVec3(0, 0, 0)), unlit = Material(false, true, CVec3(0, 0, 0));
	CObj<CStaticPart> plain = scene->CreateSimplePart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), lit, At(CVec3(8, 8, 0)), info);
	CObj<CStaticPart> grey = scene->CreateSimplePart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), unlit, At(CVec3(8, 8, 0)), info);
	AdvanceFrameRing();
	// Reads back the colours written for one part. The combiner is updated with the scene's light
	// state before its vertices are looked up, and the element index then picks the part's own
	// run: element 1 is vertices 24 to 47.
	auto colours = [&](CStaticPart *part) {
		CMeshCombiner *combined = dynamic_cast<CMeshCombiner *>(part->GetCombinedPart());
		combined->Update(scene->GetLightState());
		CPtrFuncBase<NGfx::CGeometry> *vertices = nullptr;
		CFuncBase<std::vector<NGfx::STriListRange>> *triLists = nullptr;
		int32_t element = 0;
		CVec4 sphere;
		EXPECT_TRUE(combined->FindElement(part, &vertices, &triLists, &element, &sphere));
		const auto &written = static_cast<CBlockVertices *>(vertices)->GetVertices();
		std::vector<uint32_t> out;
		// The element's vertices: 24 of a box, the element-th run of them.
		for (int v = 0; v < 24; ++v)
			out.push_back(reinterpret_cast<const SShaderLitVertex &>(written[element * 24 + v]).colour1 & 0xFFFFFF);
		return out;
	};
	for (uint32_t colour : colours(grey))
		EXPECT_EQ(colour, 0x404040u);
	// One vertex of another colour is enough. Without this check the grey test above would also
	// pass if this sun happened to light everything to 0x404040.
	bool anyOther = false;
	for (uint32_t colour : colours(plain))
		anyOther |= colour != 0x404040u;
	EXPECT_TRUE(anyOther);
}

// Both boxes lie at the same place and so in the same cell; what separates them is the answer of
// IsSorted.
TEST(ScenePartFlags, AlphaTestedPartsGoToTheTransparentRendererNotTheOpaqueLists)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	SPartInfo info;
	info.flags = SOLID;
	CObj<IMaterial> leaves = Material(true, false, CVec3(0, 0, 0)), bark = Material(false, false, CVec3(0, 0, 0));
	CObj<CStaticPart> foliage = scene->CreateSimplePart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), leaves, At(CVec3(8, 8, 0)), info);
	CObj<CStaticPart> trunk = scene->CreateSimplePart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), bark, At(CVec3(8, 8, 0)), info);
	CVolumeNode *cell = scene->GetRoot()->FindCell(CVec3(8, 8, 0), Length(CVec3(1, 1, 1)));
	ASSERT_EQ(cell->staticParts.alphaTestedParts.size(), 1u);
	ASSERT_EQ(cell->staticParts.otherParts.size(), 1u);
	EXPECT_EQ(cell->staticParts.allParts.size(), 2u);
	EXPECT_EQ(foliage->GetCombinedPart(), cell->staticParts.alphaTestedParts[0].GetPtr());

	// The view is 200 by 200 and reaches from -100 to 100 in depth, which leaves the boxes at (8,
	// 8, 0) well inside. The clip planes are built after the projection they derive from is set.
	CTransformStack camera;
	camera.SetOrthographic(200, 200, -100, 100);
	camera.BuildClipPlanes();
	AdvanceFrameRing();
	CObj<CTransparentRenderer> renderer = scene->GetTransparent().MakeRenderer(camera, &scene->GetLightState()->GetValue());
	SRenderLists lists;
	scene->WalkVisible(camera, lists, SSelectionMask(), scene->GetRoot(), renderer);
	// The trunk alone is in the opaque lists; the foliage is one group of the renderer.
	int opaqueItems = 0;
	for (int32_t b = 0; b < lists.GetBucketCount(); ++b)
	{
		// A bucket may be there without items, so empty ones are passed over before the material
		// is compared.
		if (lists.GetBucket(b).items.empty())
			continue;
		EXPECT_EQ(lists.GetBucket(b).material.GetPtr(), bark.GetPtr());
		opaqueItems += static_cast<int>(lists.GetBucket(b).items.size());
	}
	EXPECT_EQ(opaqueItems, 1);
	ASSERT_EQ(renderer->GetRecordCount(), 1);
	const STransparentRecord &record = renderer->GetRecord(0);
	ASSERT_TRUE(record.group);
	EXPECT_EQ(record.group->material.GetPtr(), leaves.GetPtr());
	ITransparentHolder *holder = record.group->holder.GetPtr();
	ASSERT_TRUE(holder);
	STransparentRange range;
	// The record names its triangles through param, which the holder turns into a range. A box has
	// 6 faces of 2 triangles and 4 vertices, hence 12 triangles and 24 positions below.
	ASSERT_TRUE(holder->GetTransparentRange(record.param, &range));
	EXPECT_EQ(range.triCount, 12);
	EXPECT_EQ(holder->GetTransparentPositions().size(), 24u);
	// The walks of the shadow casters and lightmap cameras leave them out of their lists.
	SRenderLists casters;
	scene->RenderGeometry(camera, CVec3(0, 0, 0), casters, 2);
	EXPECT_EQ(casters.GetGroupCount(), 1);
}

// Both parts share one transform that does not change, so the flag is the sole difference. After
// six frames the first has left the cell's moving parts and the second is still there.
TEST(ScenePartFlags, ThePartFlagThatNeverSettlesKeepsADynamicPartMoving)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	CObj<IMaterial> material = Material(false, false, CVec3(0, 0, 0));
	CObj<CFuncBase<SFBTransform>> transform = new CCFBTransform(At(CVec3(60, 60, 2)));
	SPartInfo settles, restless;
	settles.flags = SOLID;
	restless.flags = SOLID | SPartInfo::NEVER_SETTLES;
	CObj<CDynamicPart> a = scene->CreateDynamicPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), material, transform, settles);
	CObj<CDynamicPart> b = scene->CreateDynamicPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), material, transform, restless);
	for (int frame = 0; frame < 6; ++frame)
	{
		AdvanceFrameRing();
		scene->UpdateParts();
	}
	EXPECT_TRUE(a->IsSettled());
	EXPECT_FALSE(b->IsSettled());
	CVolumeNode *cell = scene->GetRoot()->FindCell(CVec3(60, 60, 2), Length(CVec3(1, 1, 1)));
	ASSERT_EQ(cell->movingParts.otherParts.size(), 1u);
	EXPECT_EQ(b->GetCombiner(), cell->movingParts.otherParts[0].GetPtr());
}
TEST(ScenePartFlags, ADynamicGeometryPartFollowsItsGeometryAndItsBoundNode)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	CObj<IMaterial> material = Material(false, false, CVec3(0, 0, 0));
	CObj<CGrowingBox> geometry = new CGrowingBox;
	CObj<CBoundNode> bound = new CBoundNode;
	bound->Set(CVec3(40, 40, 0), 1);
	SPartInfo info;
	info.flags = SOLID;
	CObj<CDynamicPart> part = scene->CreateDynamicGeometryPart(geometry, nullptr, material, bound, info);
	ASSERT_TRUE(part);
	CDynamicGeometryPart *changing = dynamic_cast<CDynamicGeometryPart *>(part.GetPtr());
	ASSERT_TRUE(changing);
	// Runs one frame and fetches the combiner afresh, because an update can move the part to
	// another one; a pointer kept from an earlier frame may be out of date.
	auto frame = [&] {
		AdvanceFrameRing();
		scene->UpdateParts();
		CMeshCombiner *combined = part->GetCombiner();
		EXPECT_TRUE(combined);
		// A failed EXPECT does not leave the lambda, so the null case is guarded here and the
		// callers assert on the result.
		if (combined)
			combined->Update(scene->GetLightState());
		return combined;
	};
	CMeshCombiner *combined = frame();
	ASSERT_TRUE(combined);
	EXPECT_EQ(changing->GetPlacementState(), 1);
	EXPECT_NEAR(combined->GetBound().radius, std::sqrt(3.0f), 1e-4f);
	// The geometry grows: the combined part's bound follows it.
	geometry->half = 3;
	// Changing half alone would go unnoticed: this flag makes NeedUpdate ask for the geometry to
	// be computed again.
	geometry->grown = true;
	combined = frame();
	ASSERT_TRUE(combined);
	// The bound node still says half 1 here, so the radius of about 5.196 can come only from the
	// grown geometry.
	EXPECT_NEAR(combined->GetBound().radius, 3 * std::sqrt(3.0f), 1e-4f);
	// The next frame sees the change; four more with the geometry examined
	// and unchanged settle it.
	for (int i = 0; i < 4; ++i)
		combined = frame();
	// The part is still in state 1 four frames after the one that grew it, and turns to state 0 on
	// the fifth.
	EXPECT_EQ(changing->GetPlacementState(), 1);
	combined = frame();
	EXPECT_EQ(changing->GetPlacementState(), 0);
	// The bound moves far: it is placed again at once, settled in its new cell.
	bound->Set(CVec3(300, 300, 0), 3);
	// The geometry itself has not moved; the node's new centre is what chooses the cell. One frame
	// is enough, and the part is found among the still parts, without a new spell among the moving
	// ones.
	combined = frame();
	CVolumeNode *there = scene->GetRoot()->FindCell(CVec3(300, 300, 0), 3 * std::sqrt(3.0f));
	ASSERT_EQ(there->staticParts.otherParts.size(), 1u);
	EXPECT_EQ(combined, there->staticParts.otherParts[0].GetPtr());
}

namespace
{
// A solid unit box of the scene at a place, drawn with the material.
CStaticPart *SolidBox(CGScene *scene, IMaterial *material, const CVec3 &place)
{
	// The part is returned without a reference held here, so the caller must keep it in a CObj.
	SPartInfo info;
	info.flags = SOLID;
	return scene->CreateSimplePart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), material, At(place), info);
}
} // namespace

TEST(ScenePartFlags, OpacityAndParameterWordReachThePartsBucket)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	CObj<IMaterial> material = Material(false, false, CVec3(0, 0, 0));
	CObj<CStaticPart> part = SolidBox(scene, material, CVec3(8, 8, 0));
	ASSERT_TRUE(part);
	// Opacity is clamped to the range 0 to 1: -1 reads back as 0 and 2 as 1. The value 0.25 set
	// afterwards lies inside and reaches the bucket unchanged.
	SetOpacity(part, -1);
	EXPECT_EQ(part->GetOpacity(), 0.0f);
	SetOpacity(part, 2);
	EXPECT_EQ(part->GetOpacity(), 1.0f);
	SetOpacity(part, 0.25f);
	SetMaterialParam(part, 7);
	CTransformStack camera;
	camera.SetOrthographic(200, 200, -100, 100);
	camera.BuildClipPlanes();
	AdvanceFrameRing();
	SRenderLists lists;
	scene->RenderGeometry(camera, CVec3(0, 0, 0), lists, 0);
	int found = 0;
	for (int32_t b = 0; b < lists.GetBucketCount(); ++b)
		if (!lists.GetBucket(b).items.empty())
		{
			++found;
			EXPECT_EQ(lists.GetBucket(b).parameter, 0.25f);
			EXPECT_EQ(lists.GetBucket(b).word, 7);
		}
	EXPECT_EQ(found, 1);
}

// The three boxes start in one material group of one combiner. The first change splits off
// parts[1], making two groups, and the second splits off parts[2], making three; parts[0] keeps
// its values throughout.
TEST(ScenePartFlags, ANewOpacityOrParameterWordRegroupsThePartsButKeepsTheirVertices)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	CObj<IMaterial> material = Material(false, false, CVec3(0, 0, 0));
	CObj<CStaticPart> parts[3];
	for (int i = 0; i < 3; ++i)
	{
		parts[i] = SolidBox(scene, material, CVec3(8.0f + i, 8, 0));
		ASSERT_TRUE(parts[i]);
	}
	CTransformStack camera;
	camera.SetOrthographic(200, 200, -100, 100);
	camera.BuildClipPlanes();
	SRenderLists first;
	AdvanceFrameRing();
	scene->RenderGeometry(camera, CVec3(0, 0, 0), first, 0);
	CMeshCombiner *combined = dynamic_cast<CMeshCombiner *>(parts[0]->GetCombinedPart());
	ASSERT_TRUE(combined);
	ASSERT_EQ(combined->GetBlockCount(), 1);
	// Kept just to compare addresses: the same node after a change means that the block's vertices
	// were not replaced.
	const CVersioningBase *vertices = combined->GetBlockGeometry(0).nodes[0].GetPtr();
	ASSERT_EQ(combined->GetMaterialGroups().size(), 1u);
	const struct
	{
		const char *name;
		void (*change)(CObjectBase *part);
	} cases[] = {
		{"opacity", [](CObjectBase *part) { SetOpacity(part, 0.5f); }},
		{"parameter word", [](CObjectBase *part) { SetMaterialParam(part, 3); }},
	};
	size_t groups = 1;
	for (const auto &c : cases)
	{
		// The group count doubles as the index of the next untouched part, so the change must come
		// before the increment in the check below.
		c.change(parts[groups]);
		SRenderLists lists;
		AdvanceFrameRing();
		scene->RenderGeometry(camera, CVec3(0, 0, 0), lists, 0);
		EXPECT_EQ(combined->GetMaterialGroups().size(), ++groups) << c.name;
		EXPECT_EQ(combined->GetBlockGeometry(0).nodes[0].GetPtr(), vertices) << c.name << ": the vertices were built again";
	}
}
} // namespace NScenePartFlagsTest
