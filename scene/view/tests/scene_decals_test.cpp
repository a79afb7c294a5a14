// Decals in the scene: the volume finds the parts of candidate owners it
// touches, a thrown decal takes whole per-polygon geometry (an explosion
// around its point), the decal is laid again on a part its owner re-creates,
// and the manager is saved with the scene. Post processes bound to parts run
// after the main passes with the parts drawn and in view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "gfx/tests/draw_test_support.h"
#include "scene/decals/decal_geometry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/scene_registration.h"
#include "scene/textures/color_texture.h"
#include "scene/view/decal_material.h"
#include "scene/view/game_view.h"

using namespace NGScene;

namespace NSceneDecalsTest
{
namespace
{
// An owner of parts (a stand-in for the render world's objects).
class COwner : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(COwner);
};

CStaticPart *AddBox(CGScene *scene, const CVec3 &centre, const CVec3 &half, CObjectBase *owner, int32_t index)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, centre);
	CStaticPart *part = new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, half), new CCFBTransform(placement), 0xFFFFFFFFu);
	part->SetDecalKey(owner, index);
	scene->AddStaticPart(part);
	return part;
}

CDecalMaterial *MakeDecalMaterial() { return new CDecalMaterial(new CColorTexture(CVec4(1, 0, 0, 1))); }

// Down onto the top of a box at the origin with half size 2.
SDecalDesc DownDecal(float size = 1.5f)
{
	SDecalDesc desc;
	desc.position = CVec3(0.5f, 0, 2);
	desc.direction = CVec3(0, 0, -1);
	desc.size = size;
	return desc;
}

CPerPolyDecal *GeometryOf(CObjectBase *decalPart)
{
	CStaticPart *part = dynamic_cast<CStaticPart *>(decalPart);
	return part ? dynamic_cast<CPerPolyDecal *>(part->GetGeometryNode()) : nullptr;
}
} // namespace

TEST(SceneDecals, ThrownDecalTakesTheWholeFacingTrianglesUnderIt)
{
	CObj<CGScene> scene = new CGScene;
	CObj<COwner> owner = new COwner;
	AddBox(scene, CVec3(0, 0, 0), CVec3(2, 2, 2), owner, 0);
	CObj<CDecalTarget> target = scene->CreateDecalTarget({owner.GetPtr()}, DownDecal());
	ASSERT_EQ(target->GetParts().size(), 1u);
	CObj<CDecal> decal = scene->CreateDecal(target, MakeDecalMaterial());
	ASSERT_TRUE(decal);
	ASSERT_EQ(decal->GetLaidCount(), 1);
	CPerPolyDecal *geometry = GeometryOf(decal->GetDecalPart(0));
	ASSERT_TRUE(dynamic_cast<CPerPolyDecalGeometry *>(geometry));
	const SDecalMesh &mesh = geometry->GetMesh();
	// The two triangles of the top face, whole, on the box's own vertices;
	// the image's 1.5-unit square around (0.5, 0) spans one unit of u.
	ASSERT_EQ(mesh.triangles.size(), 6u);
	ASSERT_EQ(mesh.vertices.size(), 4u);
	for (const SDecalVertex &v : mesh.vertices)
	{
		EXPECT_EQ(v.position.z, 2.0f);
		EXPECT_NEAR(v.normal.z, 1, 1e-5f);
		EXPECT_NEAR(std::fabs(v.u - 0.5f) * 1.5f, std::fabs(v.position.x - 0.5f), 1e-4f);
		EXPECT_NEAR(std::fabs(v.v - 0.5f) * 1.5f, std::fabs(v.position.y), 1e-4f);
	}
	// Turned a quarter by the description's angle: u and v change places.
	SDecalDesc turned = DownDecal();
	turned.angle = 1.5707964f;
	CObj<CDecal> quarter = scene->CreateDecal(scene->CreateDecalTarget({owner.GetPtr()}, turned), MakeDecalMaterial());
	ASSERT_EQ(quarter->GetLaidCount(), 1);
	for (const SDecalVertex &v : GeometryOf(quarter->GetDecalPart(0))->GetMesh().vertices)
	{
		EXPECT_NEAR(std::fabs(v.u - 0.5f) * 1.5f, std::fabs(v.position.y), 1e-4f);
		EXPECT_NEAR(std::fabs(v.v - 0.5f) * 1.5f, std::fabs(v.position.x - 0.5f), 1e-4f);
	}
	// The decal part is drawn with the decal material and takes no decals itself.
	CStaticPart *decalPart = dynamic_cast<CStaticPart *>(decal->GetDecalPart(0));
	EXPECT_TRUE(dynamic_cast<CDecalMaterial *>(decalPart->GetMaterial()));
	EXPECT_EQ(decalPart->GetDecalKey().index, -1);
	EXPECT_EQ(decalPart->GetPassBits() & 0x9000, 0);
}

TEST(SceneDecals, ZeroDirectionCutsAroundThePointWithTheMaterialAsItIs)
{
	CObj<CGScene> scene = new CGScene;
	CObj<COwner> owner = new COwner;
	AddBox(scene, CVec3(0, 0, 0), CVec3(2, 2, 2), owner, 0);
	SDecalDesc desc;
	desc.position = CVec3(0, 0, 3);
	desc.size = 1.5f;
	CObj<CDecalTarget> target = scene->CreateDecalTarget({owner.GetPtr()}, desc);
	ASSERT_EQ(target->GetParts().size(), 1u);
	CObj<CShapeMaterial> plain = new CShapeMaterial;
	CObj<CDecal> decal = scene->CreateDecal(target, plain);
	ASSERT_EQ(decal->GetLaidCount(), 1);
	EXPECT_TRUE(dynamic_cast<CExplosionDecalGeometry *>(GeometryOf(decal->GetDecalPart(0))));
	EXPECT_EQ(dynamic_cast<CStaticPart *>(decal->GetDecalPart(0))->GetMaterial(), plain.GetPtr());
	// A thrown decal needs a material with a decal form: none is made.
	CObj<CDecalTarget> thrown = scene->CreateDecalTarget({owner.GetPtr()}, DownDecal());
	CObj<CDecal> refused = scene->CreateDecal(thrown, plain);
	EXPECT_EQ(refused->GetLaidCount(), 0);
	EXPECT_EQ(scene->CreateDecal(nullptr, plain), nullptr);
}

TEST(SceneDecals, ExplosionsReachOnlyWhatThePointSees)
{
	// A spread decal finds its parts through the occlusion buffer: a box
	// behind a wall (a part that can hide others) is not marked.
	for (bool wall : {false, true})
	{
		SCOPED_TRACE(wall ? "behind a wall" : "in the open");
		CObj<CGScene> scene = new CGScene;
		CObj<COwner> owner = new COwner;
		CStaticPart *near = AddBox(scene, CVec3(0, 3, 0), CVec3(1, 1, 1), owner, 0);
		CStaticPart *far = AddBox(scene, CVec3(0, -4, 0), CVec3(1, 1, 1), owner, 1);
		if (wall)
			AddBox(scene, CVec3(0, -2, 0), CVec3(4, 0.2f, 4), nullptr, -1)->SetPassBits(CStaticPart::SHAPE_PASS_BITS | 0x1000);
		SDecalDesc desc;
		desc.position = CVec3(0, 0, 0);
		desc.size = 12;
		CObj<CDecalTarget> target = scene->CreateDecalTarget({owner.GetPtr()}, desc);
		std::vector<CObjectBase *> found;
		for (const CPtr<CObjectBase> &part : target->GetParts())
			found.push_back(part.GetPtr());
		EXPECT_NE(std::find(found.begin(), found.end(), near), found.end());
		EXPECT_EQ(std::find(found.begin(), found.end(), far) != found.end(), !wall);
	}
}

TEST(SceneDecals, ADecalOnAMovingPartMovesWithIt)
{
	CObj<CGScene> scene = new CGScene;
	CObj<COwner> owner = new COwner;
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(0, 0, 0));
	CObj<CCFBTransform> transform = new CCFBTransform(placement);
	CObj<CDynamicPart> part = new CDynamicPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(2, 2, 2)), transform, 0xFFFFFFFFu, false);
	part->SetDecalKey(owner, 0);
	scene->AddDynamicPart(part);
	CObj<CDecalTarget> target = scene->CreateDecalTarget({owner.GetPtr()}, DownDecal());
	CObj<CDecal> decal = scene->CreateDecal(target, MakeDecalMaterial());
	ASSERT_EQ(decal->GetLaidCount(), 1);
	CDynamicPart *decalPart = dynamic_cast<CDynamicPart *>(decal->GetDecalPart(0));
	ASSERT_TRUE(decalPart);
	EXPECT_EQ(decalPart->GetTransform(), transform.GetPtr());
	// Made of the part's own triangles (its top face): it moves with the part.
	MakeFBTransformPos(&placement, CVec3(50, 0, 0));
	transform->SetValue(placement);
	transform->IncrementVersion();
	AdvanceFrameRing();
	scene->UpdateParts();
	EXPECT_NEAR(decalPart->GetWorldBound().centre.x, 50, 1e-3f);
	EXPECT_NEAR(decalPart->GetWorldBound().centre.z, 2, 1e-3f);
}

TEST(SceneDecals, OnlyPartsOfCandidatesWithAnIndexAreFound)
{
	CObj<CGScene> scene = new CGScene;
	CObj<COwner> chosen = new COwner, other = new COwner;
	CStaticPart *a = AddBox(scene, CVec3(0, 0, 0), CVec3(2, 2, 2), chosen, 0);
	AddBox(scene, CVec3(0.2f, 0, 0), CVec3(2, 2, 1.9f), other, 0);
	AddBox(scene, CVec3(-0.2f, 0, 0), CVec3(2, 2, 1.8f), chosen, -1);
	AddBox(scene, CVec3(30, 0, 0), CVec3(2, 2, 2), chosen, 1); // outside the volume
	CObj<CDecalTarget> target = scene->CreateDecalTarget({chosen.GetPtr()}, DownDecal());
	ASSERT_EQ(target->GetParts().size(), 1u);
	EXPECT_EQ(target->GetParts()[0].GetPtr(), a);
}

TEST(SceneDecals, ARecreatedPartReceivesTheDecalAgain)
{
	CObj<CGScene> scene = new CGScene;
	CObj<COwner> owner = new COwner;
	CStaticPart *first = AddBox(scene, CVec3(0, 0, 0), CVec3(2, 2, 2), owner, 3);
	CObj<CDecalTarget> target = scene->CreateDecalTarget({owner.GetPtr()}, DownDecal());
	CObj<CDecal> decal = scene->CreateDecal(target, MakeDecalMaterial());
	ASSERT_EQ(decal->GetLaidCount(), 1);
	CObjectBase *oldDecalPart = decal->GetDecalPart(0);

	// The owner makes the part again (say, a new model): same owner and index.
	first->ForceDestroyContents();
	CStaticPart *second = AddBox(scene, CVec3(0, 0, 0), CVec3(2, 2, 2), owner, 3);
	ASSERT_EQ(decal->GetLaidCount(), 2);
	EXPECT_EQ(decal->GetLaidTarget(1), second);
	EXPECT_TRUE(GeometryOf(decal->GetDecalPart(1))->GetValue()->triangleCount > 0);
	// Another index of the same owner gets nothing.
	AddBox(scene, CVec3(0, 0, 0), CVec3(2, 2, 2), owner, 4);
	EXPECT_EQ(decal->GetLaidCount(), 2);

	// Maintenance (every 31st update) lets go of the decal on the dead part.
	for (int i = 0; i < 31; ++i)
		scene->UpdateParts();
	ASSERT_EQ(decal->GetLaidCount(), 1);
	EXPECT_EQ(decal->GetLaidTarget(0), second);
	EXPECT_FALSE(IsValid(oldDecalPart));

	// Releasing the decal takes its marks away.
	CObjectBase *laid = decal->GetDecalPart(0);
	decal = nullptr;
	EXPECT_FALSE(IsValid(laid));
}

// The manager's records follow the decals: a decal that found nothing
// records nothing; two decals on one part are both laid, in the order they
// were made, on the part its owner makes again; a second decal of a target
// finds no parts of its own but reaches its keys through later parts; a
// released decal leaves every record, and a record left empty goes.
TEST(SceneDecals, TheManagerRecordsDecalsUnderTheirPartsAndForgetsThemWithTheDecal)
{
	CObj<CGScene> scene = new CGScene;
	CObj<COwner> owner = new COwner, stranger = new COwner;
	CStaticPart *first = AddBox(scene, CVec3(0, 0, 0), CVec3(2, 2, 2), owner, 3);

	CObj<CDecalTarget> nothing = scene->CreateDecalTarget({stranger.GetPtr()}, DownDecal());
	CObj<CDecal> empty = scene->CreateDecal(nothing, MakeDecalMaterial());
	ASSERT_TRUE(empty);
	EXPECT_EQ(empty->GetLaidCount(), 0);
	EXPECT_EQ(scene->GetDecalsManager()->GetKeyCount(), 0);

	CObj<CDecalTarget> target = scene->CreateDecalTarget({owner.GetPtr()}, DownDecal());
	CObj<CDecal> a = scene->CreateDecal(target, MakeDecalMaterial());
	CObj<CDecal> b = scene->CreateDecal(scene->CreateDecalTarget({owner.GetPtr()}, DownDecal(1.0f)), MakeDecalMaterial());
	// Made from a target already used: no parts, the keys of the first.
	CObj<CDecal> c = scene->CreateDecal(target, MakeDecalMaterial());
	EXPECT_EQ(a->GetLaidCount(), 1);
	EXPECT_EQ(b->GetLaidCount(), 1);
	EXPECT_EQ(c->GetLaidCount(), 0);
	EXPECT_TRUE(target->GetParts().empty());
	ASSERT_EQ(target->GetKeys().size(), 1u);
	EXPECT_EQ(target->GetKeys()[0], (SDecalKey{owner.GetPtr(), 3}));
	ASSERT_EQ(scene->GetDecalsManager()->GetKeyCount(), 1);
	const nstl::vector<CPtr<CDecal>> &recorded = scene->GetDecalsManager()->DecalsOf(SDecalKey{owner.GetPtr(), 3});
	ASSERT_EQ(recorded.size(), 3u);
	EXPECT_EQ(recorded[0].GetPtr(), a.GetPtr());
	EXPECT_EQ(recorded[1].GetPtr(), b.GetPtr());
	EXPECT_EQ(recorded[2].GetPtr(), c.GetPtr());

	first->ForceDestroyContents();
	CStaticPart *second = AddBox(scene, CVec3(0, 0, 0), CVec3(2, 2, 2), owner, 3);
	EXPECT_EQ(a->GetLaidTarget(1), second);
	EXPECT_EQ(b->GetLaidTarget(1), second);
	ASSERT_EQ(c->GetLaidCount(), 1);
	EXPECT_EQ(c->GetLaidTarget(0), second);

	a = nullptr;
	c = nullptr;
	ASSERT_EQ(scene->GetDecalsManager()->DecalsOf(SDecalKey{owner.GetPtr(), 3}).size(), 1u);
	b = nullptr;
	EXPECT_EQ(scene->GetDecalsManager()->GetKeyCount(), 0);
	// A manager gone first leaves the decal nothing to forget.
	CObj<CDecal> last = scene->CreateDecal(scene->CreateDecalTarget({owner.GetPtr()}, DownDecal()), MakeDecalMaterial());
	EXPECT_EQ(scene->GetDecalsManager()->GetKeyCount(), 1);
	scene = nullptr;
	last = nullptr;
}

TEST(SceneDecals, DecalsAreSavedWithTheScene)
{
	CObj<COwner> owner = new COwner;
	CObj<CGScene> scene = new CGScene;
	AddBox(scene, CVec3(0, 0, 0), CVec3(2, 2, 2), owner, 0);
	CObj<CDecalTarget> target = scene->CreateDecalTarget({owner.GetPtr()}, DownDecal());
	CObj<CDecal> decal = scene->CreateDecal(target, MakeDecalMaterial());
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &scene);
		saver->AddObj(2, &decal);
	}
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	CObj<CGScene> loaded;
	CObj<CDecal> loadedDecal;
	saver->AddObj(1, &loaded);
	saver->AddObj(2, &loadedDecal);
	ASSERT_TRUE(loaded && loadedDecal);
	ASSERT_TRUE(loaded->GetDecalsManager());
	EXPECT_EQ(loaded->GetDecalsManager()->GetKeyCount(), 1);
	ASSERT_EQ(loadedDecal->GetLaidCount(), 1);
	CPerPolyDecal *geometry = GeometryOf(loadedDecal->GetDecalPart(0));
	ASSERT_TRUE(geometry);
	// Built again from the part on the positions captured before the save.
	ASSERT_TRUE(geometry->GetValue());
	EXPECT_EQ(geometry->GetValue()->positions.size(), GeometryOf(decal->GetDecalPart(0))->GetMesh().vertices.size());
	EXPECT_EQ(geometry->GetCaptured().size(), GeometryOf(decal->GetDecalPart(0))->GetCaptured().size());
	EXPECT_EQ(GetDecalKey(loadedDecal->GetLaidTarget(0)).index, 0);
}

namespace
{
// Records what the post-process pass hands it.
class CRecordingPostProcess : public IPostProcess
{
	OBJECT_NOCOPY_METHODS(CRecordingPostProcess);

public:
	std::vector<std::vector<SPostProcessEntry>> calls;
	void Apply(NGfx::SRenderContext &context, const std::vector<SPostProcessEntry> &entries) override
	{
		calls.push_back(entries);
		DrawPostProcessEntries(context, entries);
	}
};

class ScenePostProcessTest : public NGfxTest::CDrawTest
{
protected:
	void SetUp() override
	{
		CDrawTest::SetUp();
		InitSceneEngine();
		ASSERT_TRUE(StartDrawing());
	}
};

SDrawRequest Looking(const CVec3 &eye, const CVec3 &at)
{
	SDrawRequest request;
	MakeMatrixLookDir(&request.camera, eye, at - eye);
	request.nearZ = 0.5f;
	request.farZ = 200;
	return request;
}
} // namespace

TEST_F(ScenePostProcessTest, BoundPartsDrawnThisFrameGoToTheirPostProcessOnce)
{
	CObj<CGameView> view = new CGameView;
	view->SetAmbient(CVec3(0.3f, 0.3f, 0.3f), CVec3(0.8f, 0.8f, 0.8f), CVec3(0.2f, 0.3f, -1));
	CGScene *scene = view->GetScene();
	CObj<COwner> owner = new COwner;
	CStaticPart *a = AddBox(scene, CVec3(-3, 0, 0), CVec3(1, 1, 1), owner, 0);
	CStaticPart *b = AddBox(scene, CVec3(3, 0, 0), CVec3(1, 1, 1), owner, 1);
	CStaticPart *behind = AddBox(scene, CVec3(0, 40, 0), CVec3(1, 1, 1), owner, 2);
	CObj<CRecordingPostProcess> glow = new CRecordingPostProcess;

	EXPECT_EQ(scene->CreatePostProcess(owner, glow), nullptr); // not a scene part
	EXPECT_EQ(scene->GetPostProcessBinderCount(), 0);
	CObj<CPostProcessBinder> bindA = scene->CreatePostProcess(a, glow);
	CObj<CPostProcessBinder> bindB = scene->CreatePostProcess(b, glow);
	CObj<CPostProcessBinder> bindBehind = scene->CreatePostProcess(behind, glow);
	ASSERT_TRUE(bindA && bindB && bindBehind);

	const int drawsBefore = static_cast<int>(Device()->GetDraws().size());
	view->Draw(Looking(CVec3(0, 20, 5), CVec3(0, 0, 0)));
	// One call with both parts in view; the part behind the camera is culled.
	ASSERT_EQ(glow->calls.size(), 1u);
	EXPECT_EQ(glow->calls[0].size(), 2u);
	EXPECT_GT(static_cast<int>(Device()->GetDraws().size()), drawsBefore);

	// A released binder ends its binding; the pass drops it.
	bindB = nullptr;
	glow->calls.clear();
	view->Draw(Looking(CVec3(0, 20, 5), CVec3(0, 0, 0)));
	ASSERT_EQ(glow->calls.size(), 1u);
	EXPECT_EQ(glow->calls[0].size(), 1u);
	EXPECT_EQ(scene->GetPostProcessBinderCount(), 2);

	// Looking away: nothing of it is drawn, so the post process is not called.
	glow->calls.clear();
	view->Draw(Looking(CVec3(0, 20, 5), CVec3(100, 20, 5)));
	EXPECT_TRUE(glow->calls.empty());
}
} // namespace NSceneDecalsTest
