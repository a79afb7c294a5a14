// The scene's particle material: what it is made of, and that the walk
// hands it to the render lists with the lit particles, whose shadow-caster
// passes it then adds.
#include <gtest/gtest.h>

#include "misc/class_registry.h"
#include "scene/materials/material_params.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/particles/tests/particle_test_effects.h"
#include "scene/view/game_view.h"

// Each test runs with a factory that records the parameters it is called with and hands back a
// material that counts its shadow calls. A scene built under it thereby shows which particle
// material it asked for, and how often. The last test follows that material from a lit particle
// effect through the visibility walk into a render bucket, and from there into the sun's caster
// batches. The factory is process-wide state, so the fixture puts the former one back after each
// test.
LINK_REGISTRATION_UNIT(SceneNodes)

using namespace NGScene;
using namespace NGScene::NTest;

namespace NSceneParticleMaterialTest
{
namespace
{
class CRecordingMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CRecordingMaterial);

public:
	int shadowCalls = 0;
	void AddShadowBatches(SRenderPass &request, const SHMatrix *) override
	{
		++shadowCalls;
		// Kind 3 marks this batch as the material's own, so the test can tell it from the depth
		// batch, which gets kind 9.
		request.AddBatch(3, 0, 0, 0, nullptr, nullptr, nullptr);
	}
};

SMaterialParams madeFrom;
int made = 0;
IMaterial *MakeRecorded(const SMaterialParams &params)
{
	madeFrom = params;
	++made;
	return new CRecordingMaterial;
}

class SceneParticleMaterial : public testing::Test
{
protected:
	void SetUp() override
	{
		made = 0;
		madeFrom = SMaterialParams();
		oldFactory = SetMaterialFactory(&MakeRecorded);
	}
	void TearDown() override
	{
		SetMaterialFactory(oldFactory);
		// madeFrom is a global: without this reset its texture pointers would outlast the test.
		madeFrom = SMaterialParams();
	}
	TMaterialFactory oldFactory = nullptr;
};

SBound UnitBound()
{
	SBound bound;
	bound.radius = 1;
	bound.halfSize = CVec3(1, 1, 1);
	return bound;
}
} // namespace

TEST_F(SceneParticleMaterial, IsTheAlphaTestedMaterialOfTheTransparencyCachePage)
{
	CObj<CGScene> scene = new CGScene;
	EXPECT_EQ(made, 1);
	EXPECT_EQ(madeFrom.flags, 0x40);
	EXPECT_NE(dynamic_cast<CGetTranspCache *>(madeFrom.textures[0].GetPtr()), nullptr);
	IMaterial *material = scene->GetParticleMaterial();
	ASSERT_NE(dynamic_cast<CRecordingMaterial *>(material), nullptr);
	EXPECT_EQ(scene->GetParticleMaterial(), material);
	EXPECT_EQ(made, 1);
}

TEST_F(SceneParticleMaterial, ASceneMadeBeforeTheFactoryMakesItWhenFirstAsked)
{
	// SetUp has already installed the factory. It is taken out here so that the constructor gets
	// no material and the later getter call has to make it.
	SetMaterialFactory(nullptr);
	CObj<CGScene> scene = new CGScene;
	EXPECT_EQ(scene->GetParticleMaterial(), nullptr);
	SetMaterialFactory(&MakeRecorded);
	EXPECT_NE(scene->GetParticleMaterial(), nullptr);
	EXPECT_EQ(made, 1);
}

TEST_F(SceneParticleMaterial, TheWalkDrawsLitParticlesWithItAndItAddsTheirCasterPasses)
{
	CObj<CGScene> scene = new CGScene;
	CObj<CTestEffect> effect = new CTestEffect;
	effect->quads.push_back({CVec3(0, 0, 0)});
	CObj<CParticles> lit = scene->CreateParticles(new CTestEffectNode(effect), new CCFBTransform(SFBTransform()), UnitBound(), 0xFFFF, CParticles::FLAG_LIT);
	scene->UpdateParts();
	// The parts and the light state are brought up to date before the renderer is made, because it
	// is given the light state's value.
	scene->GetLightState()->Refresh();
	CTransformStack camera;
	SRenderLists lists;
	CObj<CTransparentRenderer> renderer = scene->GetTransparent().MakeRenderer(camera, &scene->GetLightState()->GetValue());
	scene->WalkVisible(camera, lists, SSelectionMask(), scene->GetRoot(), renderer);
	renderer->CloseGeometry();
	SRenderBucket &particles = lists.GetBucket(0);
	EXPECT_EQ(particles.material.GetPtr(), scene->GetParticleMaterial());
	ASSERT_EQ(particles.items.size(), 1u);

	// The sun's casters: the material's own pass first, then the depth batch over it.
	std::vector<SEffectBatch> batches;
	// The 9 passed here is the kind that comes back on the depth batch.
	AddBucketBatches(&batches, lists, true, 0.01f, nullptr, 9, nullptr, nullptr, nullptr, 0);
	EXPECT_EQ(static_cast<CRecordingMaterial *>(scene->GetParticleMaterial())->shadowCalls, 1);
	ASSERT_EQ(batches.size(), 2u);
	EXPECT_EQ(batches[0].kind, 3);
	EXPECT_EQ(batches[1].kind, 9);
	EXPECT_EQ(batches[1].state, 8);
}
} // namespace NSceneParticleMaterialTest
