// Scene engine registration and console variables.
#include <gtest/gtest.h>

#include "console/console_registry.h"
#include "misc/class_registry.h"
#include "scene/light_state.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/scene_registration.h"
#include "scene/vertex_lighting.h"
#include "scene/volume_node.h"

using namespace NGScene;

// Runs InitSceneEngine and checks what it sets up: console variables that drive the scene flags,
// classes that can be created by id, and filled lighting tables. Each test calls it again, so
// repeated calls must be accepted. The flags are shared and held by reference, so a SetVar shows
// in them at once and outlasts the test.
TEST(SceneRegistration, FlagsKeepTheirStartValuesUntilSet)
{
	InitSceneEngine();
	SSceneFlags &flags = GetSceneFlags();
	EXPECT_TRUE(flags.fog); // although gfx_fog reads 0
	EXPECT_EQ(NGlobal::GetVar("gfx_fog", NGlobal::CValue(7)).GetFloat(), 0);
	NGlobal::SetVar("gfx_fog", NGlobal::CValue(0), NGlobal::STORE_KEEP);
	EXPECT_FALSE(flags.fog);
	NGlobal::SetVar("gfx_fog", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	EXPECT_TRUE(flags.fog);
}

TEST(SceneRegistration, VariableRules)
{
	InitSceneEngine();
	SSceneFlags &flags = GetSceneFlags();
	NGlobal::SetVar("gfx_hsr", NGlobal::CValue(1.5f), NGlobal::STORE_KEEP);
	// Halves round to the even neighbour: 1.5 gives 2 and 0.5 gives 0.
	EXPECT_EQ(flags.hsrMode, 2);
	NGlobal::SetVar("gfx_hsr", NGlobal::CValue(1.0f), NGlobal::STORE_KEEP);
	EXPECT_EQ(flags.hsrMode, 1);
	NGlobal::SetVar("gfx_hsr", NGlobal::CValue(0.5f), NGlobal::STORE_KEEP);
	EXPECT_EQ(flags.hsrMode, 0);
	NGlobal::SetVar("gfx_particles", NGlobal::CValue(2), NGlobal::STORE_KEEP);
	// Only 1 turns particles on here; 2 does not count as true.
	EXPECT_FALSE(flags.particles);
	NGlobal::SetVar("gfx_particles", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	EXPECT_TRUE(flags.particles);
	NGlobal::SetVar("gfx_texture_mip", NGlobal::CValue(1.6f), NGlobal::STORE_KEEP);
	EXPECT_EQ(flags.textureMip, 2);
	NGlobal::SetVar("gfx_texture_mip", NGlobal::CValue(2.5f), NGlobal::STORE_KEEP);
	EXPECT_EQ(flags.textureMip, 2);
	NGlobal::SetVar("gfx_showcache_linear", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	// The number is mapped, not copied: 1 gives 2, and 3 gives 1.
	EXPECT_EQ(flags.showCacheLinear, 2);
	NGlobal::SetVar("gfx_showcache_linear", NGlobal::CValue(3), NGlobal::STORE_KEEP);
	EXPECT_EQ(flags.showCacheLinear, 1);
	// NaN becomes 0, and a value too large for the integer stops at its maximum.
	EXPECT_EQ(RoundToNearestEven(0.0f / 0.0f), 0);
	EXPECT_EQ(RoundToNearestEven(1e30f), INT32_MAX);
}

TEST(SceneRegistration, ClassesAreCreatedById)
{
	InitSceneEngine();
	const uint32_t ids[] = {0x02511005, 0x00821180, 0x0251100D, 0xB0118000, 0x0251100E, 0x021A2150, 0x03031620, 0x0251100F, 0x02831000,
		0x02831001, 0x02511010, 0x02511011, 0x02511012, 0x02511013, 0x12341181, 0x114C1110, 0x022A2120, 0x01742120, 0x00661130,
		0x01693170, 0x02511009, 0x01961170, 0x02682130, 0x27041142, 0x01063120, 0x02541140};
	for (uint32_t id : ids)
	{
		CObj<CObjectBase> obj = NClassRegistry::CreateObjectById(id);
		// EXPECT lets the loop go on, so one run reports every id that fails.
		EXPECT_TRUE(obj) << std::hex << id;
		if (obj)
		{
			EXPECT_EQ(NClassRegistry::GetClassId(obj.GetPtr()), id);
		}
	}
}

TEST(SceneRegistration, LightingTablesAreFilled)
{
	InitSceneEngine();
	EXPECT_EQ(GetInverseSqrtTable()[0], 32767);
	// 130048 / sqrt(16383.99) rounds to 1016.
	EXPECT_EQ(GetInverseSqrtTable()[16383], static_cast<int16_t>(std::lround(130048.0 / std::sqrt(16383.99))));
	EXPECT_EQ(GetCubeRootTable()[16383], 255);
	// The entry after the top value 255 is 0.
	EXPECT_EQ(GetCubeRootTable()[16384], 0);
}
