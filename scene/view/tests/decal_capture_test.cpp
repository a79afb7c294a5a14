// What a decal keeps of the parts it lies on: the world positions of their
// vertices when it was made (so a part its owner makes again over the same
// geometry takes the decal on the same triangles, wherever it now stands,
// while one over other geometry takes it where it stands now), and the lists
// of decal parts a part holds, let go of their dead entries only when their
// length reaches a multiple of 32.
#include <gtest/gtest.h>

#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "scene/decals/decal_geometry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/textures/color_texture.h"
#include "scene/view/decal_material.h"
#include "scene/view/game_view.h"

using namespace NGScene;

namespace NDecalCaptureTest
{
class COwner : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(COwner);
};
} // namespace NDecalCaptureTest
REGISTER_CLASS(0x7E57D0C1, NDecalCaptureTest::COwner)

namespace
{
using NDecalCaptureTest::COwner;

// A moving part over a shared geometry node, at a place.
CDynamicPart *AddMovingBox(CGScene *scene, CPtrFuncBase<CObjectInfo> *geometry, const CVec3 &at, CObjectBase *owner, int32_t index)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, at);
	CDynamicPart *part = new CDynamicPart(geometry, new CCFBTransform(placement), 0xFFFFFFFFu, false);
	part->SetDecalKey(owner, index);
	scene->AddDynamicPart(part);
	return part;
}

CDecalMaterial *MakeDecalMaterial() { return new CDecalMaterial(new CColorTexture(CVec4(1, 0, 0, 1))); }

// Down onto the top of a box of half size 2 standing at (10, 0, 0), off its centre along x.
SDecalDesc DownDecal()
{
	SDecalDesc desc;
	desc.position = CVec3(10.5f, 0, 2);
	desc.direction = CVec3(0, 0, -1);
	desc.size = 1.5f;
	return desc;
}

CPerPolyDecal *GeometryOf(CObjectBase *decalPart)
{
	CStaticPart *part = dynamic_cast<CStaticPart *>(decalPart);
	return part ? dynamic_cast<CPerPolyDecal *>(part->GetGeometryNode()) : nullptr;
}

// The positions of a mesh's vertices, in order.
std::vector<CVec3> Positions(const SDecalMesh &mesh)
{
	std::vector<CVec3> positions;
	for (const SDecalVertex &v : mesh.vertices)
		positions.push_back(v.position);
	return positions;
}

void ExpectSamePositions(const std::vector<CVec3> &a, const std::vector<CVec3> &b)
{
	ASSERT_EQ(a.size(), b.size());
	for (size_t i = 0; i < a.size(); ++i)
	{
		EXPECT_NEAR(a[i].x, b[i].x, 1e-5f) << i;
		EXPECT_NEAR(a[i].y, b[i].y, 1e-5f) << i;
		EXPECT_NEAR(a[i].z, b[i].z, 1e-5f) << i;
	}
}
} // namespace

TEST(DecalCapture, TheTargetCapturesTheWorldPositionsOfThePartsItIsLaidOn)
{
	CObj<CGScene> scene = new CGScene;
	CObj<COwner> owner = new COwner;
	CObj<CShapeGeometry> box = new CShapeGeometry(CShapeGeometry::BOX, CVec3(2, 2, 2));
	CObj<CDynamicPart> part = AddMovingBox(scene, box, CVec3(10, 0, 0), owner, 3);
	CObj<CDecalTarget> target = scene->CreateDecalTarget({owner.GetPtr()}, DownDecal());
	CObj<CDecal> decal = scene->CreateDecal(target, MakeDecalMaterial());
	ASSERT_EQ(decal->GetLaidCount(), 1);
	ASSERT_EQ(target->GetCapturedCount(), 1);
	const std::vector<CVec3> *captured = target->FindCaptured(SDecalPartKey{owner.GetPtr(), 3, box.GetPtr()});
	ASSERT_NE(captured, nullptr);
	// The plain reference: the box's own positions moved by its placement.
	std::vector<CVec3> own;
	std::vector<uint16_t> triangles;
	ASSERT_TRUE(part->GetSurfaceGeometry(&own, &triangles));
	for (CVec3 &p : own)
		p = p + CVec3(10, 0, 0);
	ExpectSamePositions(*captured, own);
	// The geometry node cut on them, and holds them.
	CPerPolyDecal *geometry = GeometryOf(decal->GetDecalPart(0));
	ASSERT_NE(geometry, nullptr);
	ExpectSamePositions(std::vector<CVec3>(geometry->GetCaptured().begin(), geometry->GetCaptured().end()), own);
	// The decal's vertices are the part's own, on its top.
	ASSERT_FALSE(geometry->GetMesh().vertices.empty());
	for (const SDecalVertex &v : geometry->GetMesh().vertices)
		EXPECT_EQ(v.position.z, 2.0f);

	// Saved and loaded with the target.
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &scene);
		saver->AddObj(2, &target);
		saver->AddObj(3, &box);
		saver->AddObj(4, &owner);
	}
	stream.Seek(0);
	CObj<CGScene> loadedScene;
	CObj<CDecalTarget> loaded;
	CObj<CShapeGeometry> loadedBox;
	CObj<COwner> loadedOwner;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loadedScene);
		saver->AddObj(2, &loaded);
		saver->AddObj(3, &loadedBox);
		saver->AddObj(4, &loadedOwner);
	}
	ASSERT_TRUE(loaded);
	ASSERT_EQ(loaded->GetCapturedCount(), 1);
	const std::vector<CVec3> *again = loaded->FindCaptured(SDecalPartKey{loadedOwner.GetPtr(), 3, loadedBox.GetPtr()});
	ASSERT_NE(again, nullptr);
	ExpectSamePositions(*again, own);
}

TEST(DecalCapture, APartMadeAgainOverTheSameGeometryTakesTheDecalOnTheSameTriangles)
{
	CObj<CGScene> scene = new CGScene;
	CObj<COwner> owner = new COwner;
	CObj<CShapeGeometry> box = new CShapeGeometry(CShapeGeometry::BOX, CVec3(2, 2, 2));
	CDynamicPart *first = AddMovingBox(scene, box, CVec3(10, 0, 0), owner, 3);
	CObj<CDecal> decal = scene->CreateDecal(scene->CreateDecalTarget({owner.GetPtr()}, DownDecal()), MakeDecalMaterial());
	ASSERT_EQ(decal->GetLaidCount(), 1);
	CObjectBase *firstDecalPart = decal->GetDecalPart(0);
	const std::vector<CVec3> cut = Positions(GeometryOf(firstDecalPart)->GetMesh());

	// The owner makes the part again somewhere else over the same geometry:
	// the decal comes back on the same triangles, so with the same vertices
	// in the part's space, and stands where the part stands now.
	first->ForceDestroyContents();
	EXPECT_FALSE(IsValid(firstDecalPart)) << "the decal part ends with the part it lay on";
	CDynamicPart *second = AddMovingBox(scene, box, CVec3(40, 0, 0), owner, 3);
	ASSERT_EQ(decal->GetLaidCount(), 2);
	EXPECT_EQ(decal->GetLaidTarget(1), second);
	CPerPolyDecal *geometry = GeometryOf(decal->GetDecalPart(1));
	ASSERT_NE(geometry, nullptr);
	ExpectSamePositions(Positions(geometry->GetMesh()), cut);
	CDynamicPart *decalPart = dynamic_cast<CDynamicPart *>(decal->GetDecalPart(1));
	ASSERT_NE(decalPart, nullptr);
	AdvanceFrameRing();
	scene->UpdateParts();
	// The top face whole, around the part's centre.
	EXPECT_NEAR(decalPart->GetWorldBound().centre.x, 40, 1e-3f);
	EXPECT_EQ(second->GetHeldDecalPartCount(), 1);

	// Over other geometry the captured positions do not serve: it is cut
	// where it stands, which the decal's volume does not reach.
	CObj<CShapeGeometry> other = new CShapeGeometry(CShapeGeometry::BOX, CVec3(2, 2, 2));
	CDynamicPart *third = AddMovingBox(scene, other, CVec3(40, 0, 0), owner, 3);
	EXPECT_EQ(decal->GetLaidCount(), 2);
	EXPECT_EQ(third->GetHeldDecalPartCount(), 0);
	// At the old place it takes the decal again, cut where it stands now.
	CDynamicPart *fourth = AddMovingBox(scene, new CShapeGeometry(CShapeGeometry::BOX, CVec3(2, 2, 2)), CVec3(10, 0, 0), owner, 3);
	ASSERT_EQ(decal->GetLaidCount(), 3);
	EXPECT_EQ(decal->GetLaidTarget(2), fourth);
	ExpectSamePositions(Positions(GeometryOf(decal->GetDecalPart(2))->GetMesh()), cut);
}

TEST(DecalCapture, APartsListOfDecalPartsIsCompactedAtEveryThirtySecondEntry)
{
	CObj<CGScene> scene = new CGScene;
	CObj<CStaticPart> part = new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(SFBTransform()), 0xFFFFFFFFu);
	std::vector<CObj<CObjectBase>> made;
	auto hold = [&]() {
		made.push_back(new COwner);
		part->HoldDecalPart(made.back());
	};
	for (int i = 0; i < 31; ++i)
		hold();
	// Ten of them end.
	for (int i = 0; i < 10; ++i)
		made[size_t(i)]->ForceDestroyContents();
	// Holding 31: the 32nd is appended as it is.
	hold();
	EXPECT_EQ(part->GetHeldDecalPartCount(), 32);
	// Holding 32: the dead ten go first.
	hold();
	EXPECT_EQ(part->GetHeldDecalPartCount(), 23);

	// Ending the part ends what it holds.
	CObjectBase *alive = made.back();
	part->ForceDestroyContents();
	EXPECT_FALSE(IsValid(alive));
}
