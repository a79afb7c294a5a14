// The classes of the effects and of the scene's drawing that saved games and
// the data name by id: the game's own set of registrations (what r7 links)
// makes each of them, of the class the id stands for.
#include <gtest/gtest.h>

#include <typeinfo>

#include "effects/faders/object_fader.h"
#include "effects/faders/simple_fader.h"
#include "effects/particles/point_glow.h"
#include "effects/particles/sprite_effect.h"
#include "effects/screenshots/screenshot_texture.h"
#include "misc/class_registry.h"
#include "render/timeline_nodes.h"
#include "scene/particle_animators.h"
#include "scene/particles/particle_geometry.h"
#include "scene/view/render_node.h"

LINK_REGISTRATION_UNIT(GameClasses)

namespace
{
TEST(GameClasses, TheGameMakesEveryEffectClassByItsId)
{
	const struct
	{
		uint32_t classId;
		const std::type_info &type;
	} classes[] = {
		{0x13168B80, typeid(NGScene::CObjectFader)},
		{0x13168C40, typeid(NGScene::CSimpleFader)},
		{0x27041142, typeid(NGScene::CParticleAnimator)},
		{0x2541140, typeid(NGScene::CParticlesLoader)},
		{0x1561150, typeid(NGScene::CParticlesTriList)},
		{0x1561151, typeid(NGScene::CShaderParticlesGeometry)},
		{0x1561152, typeid(NGScene::CTnLParticlesGeometry)},
		{0x1063120, typeid(NGScene::CRainAnimator)},
		{0x114A2180, typeid(NGScene::CPointGlowEffect)},
		{0x114A2181, typeid(NGScene::CPointGlowAnimator)},
		{0xB4414160, typeid(NGScene::CSpriteEffect)},
		{0xB4414161, typeid(NGScene::CSpriteAnimator)},
		{0xB2030101, typeid(NGScene::CScreenshotTexture)},
		{0x1741141, typeid(NGScene::CRenderNode)},
		{0x50161380, typeid(NRender::CProgrammableChannel)},
	};
	for (const auto &entry : classes)
	{
		SCOPED_TRACE(testing::Message() << std::hex << entry.classId);
		CObj<CObjectBase> made = NClassRegistry::CreateObjectById(entry.classId);
		ASSERT_TRUE(IsValid(made));
		const CObjectBase &object = *made;
		EXPECT_TRUE(typeid(object) == entry.type) << typeid(object).name();
		EXPECT_EQ(NClassRegistry::GetClassId(made), entry.classId);
	}
}
} // namespace
