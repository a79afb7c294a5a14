// Every kind of object the game view makes, made through a view in the
// program's own set-up: the units the game links install the creators (no
// test installs any), the demo records give the effect, its lights and the
// textures. What each kind leaves in the scene goes when its holder lets go.
#include <gtest/gtest.h>

#include "effects/faders/object_fader.h"
#include "effects/faders/simple_fader.h"
#include "effects/particles/point_glow.h"
#include "effects/particles/sprite_effect.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "scene/decals/post_colorer.h"
#include "scene/lights/light_animator.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/particles/particle_set.h"
#include "scene/particles/polyline.h"
#include "scene/records/effect_records.h"
#include "scene/textures/file_texture.h"
#include "scene/view/game_view.h"

// As the game links them (game/r7_main.cpp).
LINK_REGISTRATION_UNIT(EffectsFaders);
LINK_REGISTRATION_UNIT(EffectsParticles);
LINK_REGISTRATION_UNIT(SceneRecords);

using namespace NGScene;

namespace NGameViewKindsTest
{
namespace
{
// Demo records (data/records/scene_objects.xml): a particle, a light and two models.
constexpr int32_t EFFECT = 4441;
constexpr int32_t SPRITE_TEXTURE = 3212;

class GameViewKinds : public testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
		ASSERT_NE(NDb::Get<NDb::SEffect>(EFFECT), nullptr) << "the demo data is not built";
		NDb::PostLoadAll();
	}
	void TearDown() override
	{
		GetFileTextureShare().Clear();
		NDb::ClearCache();
		NDataStorage::Shutdown();
	}
};
} // namespace

TEST_F(GameViewKinds, EveryKindIsMadeWithTheGamesCreators)
{
	CObj<CGameView> view = new CGameView;
	CObj<CCTime> time = new CCTime(1000);
	SCreateInfo info;
	SFBTransform at;
	MakeFBTransformPos(&at, CVec3(10, 20, 0));

	// An effect with a fader: its particle object is faded, its light is an
	// animated point light in the light state.
	CObj<CObjectBase> fader = CSimpleFader::Create();
	CObj<CObjectBase> placed = view->CreatePlacedObject(NDb::Get<NDb::SEffect>(EFFECT), 1000, time, at, info, fader, nullptr);
	CRenderNode *node = dynamic_cast<CRenderNode *>(placed.GetPtr());
	ASSERT_TRUE(node);
	ASSERT_GE(node->GetCount(), 2);
	EXPECT_TRUE(dynamic_cast<CObjectFader *>(node->Get(0)));
	EXPECT_GE(view->GetFaderCount(), 1);
	CDynamicPointLight *light = dynamic_cast<CDynamicPointLight *>(node->Get(1));
	ASSERT_TRUE(light);
	EXPECT_TRUE(dynamic_cast<CLightAnimator *>(light->GetAnimation()));
	CLightStateNode *state = view->GetScene()->GetLightState();
	EXPECT_EQ(state->GetDynamicLightCount(), 1);

	// The ambient's light animator from the effect's first light instance.
	view->SetLightAnimator(NDb::Get<NDb::SEffect>(EFFECT), 1000, time);
	EXPECT_TRUE(dynamic_cast<CLightAnimator *>(view->GetScene()->GetLightAnimator()));

	// A point glow and a sprite.
	CObj<CCVec3> position = new CCVec3(CVec3(1, 2, 3));
	CObj<CObjectBase> glow = view->CreatePointGlow(position, time, 0, 2, nullptr, 0.5f, 0.5f);
	ASSERT_TRUE(dynamic_cast<CParticles *>(glow.GetPtr()));
	EXPECT_TRUE(dynamic_cast<CPointGlowAnimator *>(dynamic_cast<CParticles *>(glow.GetPtr())->GetEffectNode()));
	const CVec2 size(1, 3);
	CObj<CCVec3> axis = new CCVec3(CVec3(0, 0, 1));
	CObj<CObjectBase> sprite = view->CreateSprite(position, axis, &size, NDb::Get<NDb::STexture>(SPRITE_TEXTURE), 0);
	ASSERT_TRUE(dynamic_cast<CParticles *>(sprite.GetPtr()));
	EXPECT_TRUE(dynamic_cast<CSpriteAnimator *>(dynamic_cast<CParticles *>(sprite.GetPtr())->GetEffectNode()));

	// A polyline.
	nstl::vector<CVec3> points;
	points.push_back(CVec3(0, 0, 0));
	points.push_back(CVec3(4, 0, 0));
	points.push_back(CVec3(4, 4, 0));
	CObj<CPolyline> polyline = view->CreatePolyline(points, {0, 1, 2}, CVec4(1, 1, 0, 1), 1);
	EXPECT_TRUE(polyline);

	// A post process bound to a part.
	CObj<CRenderNode> shapes = new CRenderNode;
	shapes->Add(view->CreateShape(CShapeGeometry::BOX, CVec3(1, 1, 1), at, 0xFF808080u));
	nstl::vector<CObj<CObjectBase>> objects;
	objects.push_back(CObj<CObjectBase>(shapes.GetPtr()));
	CObj<CPostColorer> colorer = new CPostColorer(new CCVec4(CVec4(0, 0, 1, 0.5f)));
	CObj<CRenderNode> binders = view->ApplyPostProcess(objects, colorer);
	ASSERT_EQ(binders->GetCount(), 1);
	EXPECT_TRUE(dynamic_cast<CPostProcessBinder *>(binders->Get(0)));

	// The effect let go: its light leaves the light state at the next check.
	placed = nullptr;
	node = nullptr;
	AdvanceFrameRing();
	state->Refresh();
	EXPECT_EQ(state->GetDynamicLightCount(), 0);
}
} // namespace NGameViewKindsTest
