// The scene through its render wrapper: what RenderGeometry puts into the
// lists for each kind (solid parts of the kind's sets, solid particle sets
// lit), and the parts that no combined part holds yet.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "misc/class_registry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/particles/tests/particle_test_effects.h"
#include "scene/view/game_view.h"
#include "scene/view/render_wrapper.h"
#include "scene/view/tests/arriving_geometry.h"

using namespace NGScene;
using namespace NGScene::NTest;

namespace NRenderWrapperTest
{
namespace
{
constexpr uint32_t SOLID = 0x8000u << 16;
constexpr uint32_t OPTIONAL_ONLY = 0x0008u << 16;

SFBTransform At(const CVec3 &position)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, position);
	return placement;
}

SPartInfo Info(uint32_t flags)
{
	SPartInfo info;
	info.flags = flags;
	return info;
}

SBound UnitBound()
{
	SBound bound;
	bound.radius = 1;
	bound.halfSize = CVec3(1, 1, 1);
	return bound;
}

CShapeGeometry *Box() { return new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)); }

// Elements in the material buckets, and particle records in bucket 0.
int CountElements(SRenderLists &lists, int32_t first, int32_t last)
{
	int count = 0;
	for (int32_t b = first; b <= last && b < lists.GetBucketCount(); ++b)
		for (const SRenderItem &item : lists.GetBucket(b).items)
			count += std::popcount(item.mask);
	return count;
}
} // namespace

TEST(SceneRenderWrapper, RenderGeometryTakesTheSolidPartsOfTheKindsSetsAndLightsTheSolidParticleSets)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	CObj<IMaterial> material = new CPlainMaterial;
	CObj<CStaticPart> still = scene->CreateSimplePart(Box(), material, At(CVec3(0, 0, 0)), Info(SOLID));
	CObj<CStaticPart> stillNotSolid = scene->CreateSimplePart(Box(), material, At(CVec3(4, 0, 0)), Info(OPTIONAL_ONLY));
	CObj<CDynamicPart> moving = scene->CreateDynamicPart(Box(), material, new CCFBTransform(At(CVec3(8, 0, 0))), Info(SOLID));
	CObj<CTestEffect> effect = new CTestEffect;
	effect->quads.push_back({CVec3(0, 4, 0)});
	// Neither set is lit by itself; the walk lights both, and takes the solid one.
	CObj<CParticles> solidSet = scene->CreateParticles(new CTestEffectNode(effect), new CCFBTransform(At(CVec3(0, 4, 0))), UnitBound(), 0x8000, 0);
	CObj<CParticles> optionalSet = scene->CreateParticles(new CTestEffectNode(effect), new CCFBTransform(At(CVec3(0, 8, 0))), UnitBound(), 0x4000, 0);
	scene->UpdateParts();
	scene->GetLightState()->Refresh();

	struct SCase
	{
		int32_t kind;
		int parts;
		int particleRecords;
	};
	const SCase CASES[] = {{0, 1, 1}, {1, 1, 0}, {2, 2, 1}, {3, 0, 0}, {-1, 0, 0}};
	CRenderWrapper render(scene);
	for (const SCase &c : CASES)
	{
		CTransformStack camera;
		camera.SetOrthographic(200, 200, -100, 100);
		camera.BuildClipPlanes();
		AdvanceFrameRing();
		SRenderLists lists;
		render.RenderGeometry(camera, CVec3(0, 0, 0), lists, c.kind);
		EXPECT_EQ(CountElements(lists, 1, lists.GetBucketCount()), c.parts) << c.kind;
		EXPECT_EQ(render.GetLastGeometryParts(), c.parts) << c.kind;
		EXPECT_EQ(CountElements(lists, 0, 0), c.particleRecords) << c.kind;
		if (c.particleRecords != 0)
		{
			EXPECT_EQ(lists.GetBucket(0).material.GetPtr(), scene->GetParticleMaterial());
		}
	}
	// The frame's figures are left as they were.
	EXPECT_EQ(scene->GetDrawnParts(), 0);
}

TEST(SceneRenderWrapper, CollectPartsGivesTheLivePartsNoCombinedPartHoldsYet)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	CObj<IMaterial> material = new CPlainMaterial;
	CObj<CArrivingBox> loading = new CArrivingBox;
	CObj<CStaticPart> placed = scene->CreateSimplePart(Box(), material, At(CVec3(0, 0, 0)), Info(SOLID));
	CObj<CStaticPart> pending = scene->CreateSimplePart(loading, material, At(CVec3(4, 0, 0)), Info(SOLID));
	CObj<CStaticPart> pendingNone = scene->CreateNonePart(new CArrivingBox, material, Info(SOLID));
	CObj<CDynamicPart> moving = scene->CreateDynamicPart(Box(), material, new CCFBTransform(At(CVec3(8, 0, 0))), Info(SOLID));
	CObj<CStaticPart> dropped = scene->CreateSimplePart(new CArrivingBox, material, At(CVec3(4, 0, 0)), Info(SOLID));
	dropped = nullptr;

	CRenderWrapper render(scene);
	std::vector<CObjectBase *> parts = {view.GetPtr()};
	render.CollectParts(&parts);
	EXPECT_EQ(parts, (std::vector<CObjectBase *>{pending.GetPtr(), pendingNone.GetPtr(), moving.GetPtr()}));

	// Placed by the next update: the moving part, and the pending one whose file arrived.
	loading->arrived = true;
	AdvanceFrameRing();
	scene->UpdateParts();
	render.CollectParts(&parts);
	EXPECT_EQ(parts, (std::vector<CObjectBase *>{pendingNone.GetPtr()}));
	EXPECT_EQ(render.GetLightState(), scene->GetLightState());
}
} // namespace NRenderWrapperTest
