// The configurators on the kinds of screen, and the mission camera tuned
// from the console before the adventure map's camera is configured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "main/input_commands.h"
#include "screens/cameras/camera_configurators.h"
#include "screens/cameras/camera_factory.h"
#include "screens/cameras/camera_settings.h"
#include "screens/cameras/mission_camera.h"
#include "screens/cameras/orbit_camera.h"
#include "screens/cameras/strategy_camera.h"

namespace
{
// Cameras hold angles in radians; the expected values here are written in degrees and multiplied
// by this.
constexpr float DEG = 0.017453293f;

// A combat that answers just what the arena configurator is tested on, its kind and the size of
// its grid. The defaults describe the arena of the first test; the table test overwrites them.
class CTestCombat : public NWorld::ICombat
{
	OBJECT_NOCOPY_METHODS(CTestCombat);

public:
	int32_t kind = 0;
	int32_t width = 11;
	int32_t height = 9;

	int32_t GetArenaKind() override { return kind; }
	void GetGridSize(int32_t *w, int32_t *h) override
	{
		*w = width;
		*h = height;
	}
};

// Reads the channel until it returns null, which also empties it: the next call sees only lines
// printed in between. Tests use it both to compare output and to throw old output away.
std::vector<std::string> TakeConsoleLines()
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}

void Console(const char16_t *line) { NGlobal::ProcessCommandLine(line); }

void ExpectBounds(ICamera *camera, const SCameraBounds &expected)
{
	const SCameraBounds &b = camera->GetBounds();
	EXPECT_NEAR(b.xMin, expected.xMin, 1e-3f);
	EXPECT_NEAR(b.yMin, expected.yMin, 1e-3f);
	EXPECT_NEAR(b.xMax, expected.xMax, 1e-3f);
	EXPECT_NEAR(b.yMax, expected.yMax, 1e-3f);
}

TEST(AdvMapCameraConfigurator, BoundsOfTheMapAndTheMissionTuning)
{
	CObj<ICamera> camera = CreateCamera(CAMERA_STRATEGY, 1.0f);
	CObj<ICameraConfigurator> configurator = CAdvMapCameraConfigurator::Create(72, 72);
	configurator->Configure(camera);
	// A map tile is two units wide, so 72 tiles reach from 0 to 144.
	ExpectBounds(camera, SCameraBounds{0, 0, 144, 144});
	float nearZ = 0, farZ = 0;
	camera->GetNearFar(&nearZ, &farZ);
	EXPECT_EQ(nearZ, 1.0f);
	EXPECT_EQ(farZ, 500.0f);
	// Compared with the current mission settings and not with constants, because they are global
	// and the console tests of this file change them.
	EXPECT_EQ(camera->GetFOV(), NCamera::GetMissionCamera().fov);
	EXPECT_EQ(camera->GetLimits().maxDistance, NCamera::GetMissionCamera().limits.maxDistance);
	// The placement is the screen's to set.
	EXPECT_EQ(camera->GetPlacement()->target, CVec3());
}

TEST(ArenaCameraConfigurator, TheFixedCameraOfTheDefaultArena)
{
	CObj<CTestCombat> combat = new CTestCombat();
	CObj<ICamera> camera = CreateCamera(CAMERA_STRATEGY, 1.0f);
	CObj<ICameraConfigurator> configurator = CArenaCameraConfigurator::Create(combat, true);
	configurator->Configure(camera);
	// The fixed camera has bounds shrunk to a single point, its target, which is what keeps
	// scrolling from moving it.
	ExpectBounds(camera, SCameraBounds{307, 290.1f, 307, 290.1f});
	const SCameraPlacement &p = *camera->GetPlacement();
	EXPECT_NEAR(p.target.x, 307, 1e-4f);
	EXPECT_NEAR(p.target.y, 290.1f, 1e-4f);
	EXPECT_EQ(p.target.z, 9.0f);
	EXPECT_EQ(p.distance, 22.0f);
	EXPECT_NEAR(p.pitch, -50 * DEG, 1e-6f);
	EXPECT_EQ(camera->GetLimits().minDistance, 22.0f);
	EXPECT_EQ(camera->GetLimits().maxDistance, 22.0f);
	// The hard limits allow 45 degrees either way while the soft range is just 0, so input can
	// turn the camera but it is drawn back once the input stops.
	EXPECT_NEAR(camera->GetLimits().minYaw, -45 * DEG, 1e-6f);
	EXPECT_NEAR(camera->GetLimits().maxYaw, 45 * DEG, 1e-6f);
	EXPECT_EQ(camera->GetSoftLimits().minYaw, 0);
	EXPECT_EQ(camera->GetSoftLimits().maxYaw, 0);
	EXPECT_EQ(camera->GetFOV(), 50.0f);

	// Scrolling cannot move the target; turning swings back to straight on.
	for (int i = 0; i < 20; ++i)
	{
		// Both commands are held at full value for twenty frames of 100 ms, enough to press the
		// yaw against its hard limit.
		NInput::GetCommand("camera_forward").value = 1.0f;
		NInput::GetCommand("camera_rotate").value = 1.0f;
		SGameMessage idle;
		idle.kind = GMK_IDLE;
		camera->ProcessMessage(idle, false);
		camera->Update(1000 + 100 * i);
	}
	// Commands are global, so the values are cleared here; otherwise the camera would keep turning
	// and other tests would read them.
	NInput::GetCommand("camera_forward").value = 0;
	NInput::GetCommand("camera_rotate").value = 0;
	EXPECT_NEAR(camera->GetPlacement()->target.y, 290.1f, 1e-4f);
	// The goal is read, not the placement, which lags behind it.
	const float turned = dynamic_cast<CCamera *>(camera.GetPtr())->GetGoalPlacement().yaw;
	EXPECT_NEAR(turned, 45 * DEG, 1e-4f);
	// Ten seconds of updates without input, continuing after the last time used above, let the
	// soft limits bring the yaw back to 0.
	for (int i = 0; i < 100; ++i)
		camera->Update(3000 + 100 * i);
	EXPECT_LT(std::fabs(dynamic_cast<CCamera *>(camera.GetPtr())->GetGoalPlacement().yaw), 1e-3f);
}

TEST(ArenaCameraConfigurator, GridsAndKinds)
{
	struct SCase
	{
		int32_t kind;
		int32_t width;
		int32_t height;
		// Passed to the configurator: true asks for the camera whose bounds are one point, false
		// for one that may range over the grid.
		bool fixed;
		SCameraBounds bounds;
		CVec3 target;
		float distance;
	};
	// In the free cases apart from the square arena a cell is two units, x grows from 300 and y
	// falls from 300: 11 by 9 gives x 300 to 322 and y 282 to 300. The square arena uses four
	// units and lets y grow: 13 gives 300 to 352. The two grids of kind 2 show that the distance
	// depends on the size as well as the kind.
	const SCase cases[] = {
		// Free: the whole grid, distance 2 to 100.
		{0, 11, 9, false, {300, 282, 322, 300}, CVec3(307, 290.1f, 9), 22},
		// The square arena keeps the distance and pitch the camera had.
		{1, 13, 13, false, {300, 300, 352, 352}, CVec3(324, 315.011f, 9), 50},
		{3, 16, 16, true, {312, 282.4f, 312, 282.4f}, CVec3(312, 282.4f, 9), 42},
		{4, 18, 16, false, {300, 268, 336, 300}, CVec3(314, 282.4f, 9), 42},
		{2, 24, 20, false, {300, 260, 348, 300}, CVec3(320, 278, 9), 56},
		{2, 12, 10, false, {300, 280, 324, 300}, CVec3(308, 289, 9), 60},
	};
	for (const SCase &c : cases)
	{
		CObj<CTestCombat> combat = new CTestCombat();
		combat->kind = c.kind;
		combat->width = c.width;
		combat->height = c.height;
		// A new camera for each case, so nothing carries over; the square arena depends on it,
		// since its expected distance of 50 is the one a new camera starts with.
		CObj<ICamera> camera = CreateCamera(CAMERA_STRATEGY, 1.0f);
		CObj<ICameraConfigurator> configurator = CArenaCameraConfigurator::Create(combat, c.fixed);
		configurator->Configure(camera);
		SCOPED_TRACE(c.width);
		ExpectBounds(camera, c.bounds);
		EXPECT_NEAR(camera->GetPlacement()->target.x, c.target.x, 1e-3f);
		EXPECT_NEAR(camera->GetPlacement()->target.y, c.target.y, 1e-3f);
		EXPECT_EQ(camera->GetPlacement()->target.z, 9.0f);
		EXPECT_EQ(camera->GetPlacement()->distance, c.distance);
		// The free camera may zoom between 2 and 100 but not turn: both yaw limits are 0.
		if (!c.fixed)
		{
			EXPECT_EQ(camera->GetLimits().minDistance, 2.0f);
			EXPECT_EQ(camera->GetLimits().maxDistance, 100.0f);
			EXPECT_EQ(camera->GetLimits().minYaw, 0);
			EXPECT_EQ(camera->GetLimits().maxYaw, 0);
		}
		EXPECT_EQ(camera->GetFOV(), 50.0f);
	}
}

TEST(TownCameraConfigurator, TheSceneCameraOrTheBuiltInOne)
{
	// A description with no camera filled in, which makes the configurator fall back to its
	// built-in placement.
	CObj<NDb::SArenaDesc> none = new NDb::SArenaDesc();
	CObj<ICamera> camera = CreateCamera(CAMERA_ORBIT, 1.0f);
	CObj<ICameraConfigurator> configurator = CTownCameraConfigurator::Create(none);
	configurator->Configure(camera);
	EXPECT_EQ(camera->GetPlacement()->target, CVec3(120, 120, 5));
	EXPECT_NEAR(camera->GetPlacement()->pitch, -30 * DEG, 1e-6f);
	EXPECT_EQ(camera->GetFOV(), NCamera::GetMissionCamera().fov);

	CObj<NDb::SArenaDesc> scene = new NDb::SArenaDesc();
	// The stored axes differ from the camera's: (x, y, z) becomes (x, -z, y), so (10, 20, 30) puts
	// the eye at (10, -30, 20). wordA is the distance and wordB the field of view. With no
	// rotation the view runs along +Y, so the target lies 5 further on, at (10, -25, 20).
	scene->block.vectorA = CVec3(10, 20, 30);
	scene->block.wordA = 5;
	scene->block.wordB = 60;
	CObj<ICamera> stored = CreateCamera(CAMERA_ORBIT, 1.0f);
	configurator = CTownCameraConfigurator::Create(scene);
	configurator->Configure(stored);
	EXPECT_EQ(stored->GetPlacement()->target, CVec3(10, -25, 20));
	EXPECT_EQ(stored->GetPosition(), CVec3(10, -30, 20));
	EXPECT_EQ(stored->GetFOV(), 60.0f);

	// Turned: the eye still lands on the stored position.
	scene->block.vectorB = CVec3(-20, 35, 0);
	// The same configurator is used again: it reads the description when it configures, not when
	// it is created, so the new angles count. They are in degrees, the second one being the yaw.
	// The target is what moves to make room for the turn.
	configurator->Configure(stored);
	const CVec3 eye = stored->GetPosition();
	EXPECT_NEAR(eye.x, 10, 1e-4f);
	EXPECT_NEAR(eye.y, -30, 1e-4f);
	EXPECT_NEAR(eye.z, 20, 1e-4f);
	EXPECT_NEAR(stored->GetPlacement()->yaw, 35 * DEG, 1e-6f);
	float nearZ = 0, farZ = 0;
	stored->GetNearFar(&nearZ, &farZ);
	EXPECT_EQ(farZ, 500.0f);
}

// The mission camera is global, so each test starts by setting it back to its defaults and
// emptying the console channel; otherwise tuning or output left by another test would spoil the
// checks.
class MissionCameraCommands : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Runs before every test of the fixture, so the registration has to bear being repeated.
		NCamera::RegisterMissionCameraCommands();
		NCamera::GetMissionCamera() = NCamera::SMissionCamera();
		TakeConsoleLines();
	}
};

TEST_F(MissionCameraCommands, LimitsFromTheConsoleReachTheNextAdventureCamera)
{
	CObj<ICamera> shown = CreateCamera(CAMERA_STRATEGY, 1.0f);
	CObj<ICameraConfigurator> configurator = CAdvMapCameraConfigurator::Create(10, 10);
	configurator->Configure(shown);

	// The order is field of view, minimum and maximum distance, pitch range, yaw range. Angles are
	// typed in degrees and kept in radians: -70 becomes about -1.2217.
	Console(u"mission_camera_limits 40 5 80 -70 -20 0 0");
	// A reference, not a copy, so the later checks through it see what the following commands did.
	const SCameraLimits &limits = NCamera::GetMissionCamera().limits;
	EXPECT_EQ(NCamera::GetMissionCamera().fov, 40.0f);
	EXPECT_EQ(limits.minDistance, 5.0f);
	EXPECT_EQ(limits.maxDistance, 80.0f);
	EXPECT_NEAR(limits.minPitch, -1.2217305f, 1e-6f);
	EXPECT_NEAR(limits.maxPitch, -0.3490659f, 1e-6f);
	EXPECT_EQ(limits.minYaw, 0);
	EXPECT_EQ(limits.maxYaw, 0);
	// Values the command does not name keep their defaults, and so do the soft limits.
	EXPECT_EQ(limits.attenuation, 1.0f);
	EXPECT_EQ(limits.zoomSpeed, 0.1f);
	EXPECT_EQ(NCamera::GetMissionCamera().softLimits.maxDistance, 1000.0f);

	// The camera already shown keeps its limits; the next one takes them.
	EXPECT_EQ(shown->GetLimits().maxDistance, 1000.0f);
	CObj<ICamera> next = CreateCamera(CAMERA_STRATEGY, 1.0f);
	// The configurator made before the command still delivers the new limits, because it reads the
	// mission camera at the moment it configures.
	configurator->Configure(next);
	EXPECT_EQ(next->GetLimits().maxDistance, 80.0f);
	EXPECT_EQ(next->GetFOV(), 40.0f);

	Console(u"mission_camera_softlimits 30 10 60 -60 -30 -10 10");
	// The soft limits command writes the same field of view as the hard one, so 40 becomes 30,
	// while the hard distances stay.
	EXPECT_EQ(NCamera::GetMissionCamera().fov, 30.0f);
	EXPECT_EQ(NCamera::GetMissionCamera().softLimits.maxDistance, 60.0f);
	EXPECT_NEAR(NCamera::GetMissionCamera().softLimits.maxYaw, 10 * DEG, 1e-6f);
	EXPECT_EQ(limits.maxDistance, 80.0f);
	// Accepted commands print nothing.
	EXPECT_TRUE(TakeConsoleLines().empty());

	// Two values instead of seven: the usage is printed and the maximum distance of 80 stays.
	Console(u"mission_camera_limits 40 5");
	EXPECT_EQ(TakeConsoleLines(),
		std::vector<std::string>{"Usage: mission_camera_limits FOV minRod maxRod minPitch maxPitch minYaw maxYaw"});
	EXPECT_EQ(limits.maxDistance, 80.0f);
}

TEST_F(MissionCameraCommands, SingleValuesAndTheirUsage)
{
	// Without a value the command prints its usage and then the current setting.
	Console(u"mission_camera_zoom_speed");
	EXPECT_EQ(TakeConsoleLines(), (std::vector<std::string>{"Usage: mission_camera_zoom_speed <speed>", "zoom speed=0.1"}));
	// Too many values are handled like none: usage and current setting, and the speed stays 1.
	Console(u"mission_camera_yaw_speed 2 3");
	EXPECT_EQ(TakeConsoleLines(), (std::vector<std::string>{"Usage: mission_camera_yaw_speed <speed>", "yaw speed=1"}));
	EXPECT_EQ(NCamera::GetMissionCamera().limits.yawSpeed, 1.0f);

	struct SCase
	{
		const char16_t *line;
		// A pointer to member, so one loop can check a different field for each row.
		float SCameraLimits::*element;
		bool soft;
		float value;
	};
	// The rows run in order on the same settings with no reset between them, so the last one has
	// to replace the pitch speed of 9 set just before it.
	const SCase cases[] = {
		{u"mission_camera_attenuation 0.5", &SCameraLimits::attenuation, false, 0.5f},
		{u"mission_camera_softattenuation 0.25", &SCameraLimits::attenuation, true, 0.25f},
		{u"mission_camera_minheight 7", &SCameraLimits::minHeight, false, 7},
		{u"mission_camera_scroll_acceleration 2", &SCameraLimits::scrollAcceleration, false, 2},
		{u"mission_camera_scroll_speed 3", &SCameraLimits::scrollSpeed, false, 3},
		{u"mission_camera_zoom_acceleration 4", &SCameraLimits::zoomAcceleration, false, 4},
		{u"mission_camera_zoom_speed 0.3", &SCameraLimits::zoomSpeed, false, 0.3f},
		{u"mission_camera_yaw_speed 6", &SCameraLimits::yawSpeed, false, 6},
		{u"mission_camera_yaw_acceleration 8", &SCameraLimits::yawAcceleration, false, 8},
		{u"mission_camera_pitch_speed 9", &SCameraLimits::pitchSpeed, false, 9},
		// Not a number: atof's 0.
		{u"mission_camera_pitch_speed fast", &SCameraLimits::pitchSpeed, false, 0},
	};
	for (const SCase &c : cases)
	{
		Console(c.line);
		const NCamera::SMissionCamera &mission = NCamera::GetMissionCamera();
		// The soft flag picks which of the two limit sets the value must have reached.
		EXPECT_EQ((c.soft ? mission.softLimits : mission.limits).*c.element, c.value);
	}
	// Only the soft attenuation went to the soft limits.
	EXPECT_EQ(NCamera::GetMissionCamera().limits.attenuation, 0.5f);
	// The zoom speed went to 0.3 in the hard limits alone; the soft ones still have the default.
	EXPECT_EQ(NCamera::GetMissionCamera().softLimits.zoomSpeed, 0.1f);
	EXPECT_TRUE(TakeConsoleLines().empty());
}

TEST_F(MissionCameraCommands, ProjectionCentreVariables)
{
	Console(u"mission_camera_proj_center_x 0.25");
	Console(u"mission_camera_proj_center_y -0.5");
	EXPECT_EQ(NCamera::GetMissionCamera().projCenterX, 0.25f);
	EXPECT_EQ(NCamera::GetMissionCamera().projCenterY, -0.5f);
	// The fallback passed is 0, so an answer of 1 can only come from the variable itself.
	EXPECT_EQ(NGlobal::GetVar("ui_showhints", NGlobal::CValue(0)).GetFloat(), 1.0f);
}

TEST(CameraSettings, SensitivitiesScaleTheMotionCommandsAndInversionsAreRead)
{
	NCamera::RegisterCameraSettings();
	// The commands exist once a camera bound them.
	CObj<ICamera> camera = CreateCamera(CAMERA_STRATEGY, 1.0f);
	Console(u"game_camerasensitivity 2");
	Console(u"game_scrollsensitivity_mouse 0.5");
	// The camera sensitivity scales zooming and turning but leaves scrolling at 1; the mouse
	// scroll sensitivity scales the two mouse scrolling commands.
	EXPECT_EQ(NInput::GetCommandScale("camera_zoom"), 2.0f);
	EXPECT_EQ(NInput::GetCommandScale("camera_rotate"), 2.0f);
	EXPECT_EQ(NInput::GetCommandScale("camera_forward"), 1.0f);
	EXPECT_EQ(NInput::GetCommandScale("camera_strafe_mouse"), 0.5f);
	EXPECT_EQ(NInput::GetCommandScale("camera_forward_mouse"), 0.5f);
	Console(u"game_invertturnx 1");
	EXPECT_TRUE(NCamera::GetCameraSettings().invertTurnX);
	// A value of 2 does not count as switched on: the inversion reads as false again, which also
	// leaves the setting off for later tests.
	Console(u"game_invertturnx 2");
	EXPECT_FALSE(NCamera::GetCameraSettings().invertTurnX);
	Console(u"editor_camera_move_speed 3");
	EXPECT_EQ(NCamera::GetCameraSettings().editorMoveSpeed, 3.0f);
	// Settings and command scales are global, so they are put back to the values other tests count
	// on, such as the editor speed of 2 in the orbit camera's moves.
	Console(u"game_camerasensitivity 1");
	Console(u"game_scrollsensitivity_mouse 1");
	Console(u"editor_camera_move_speed 2");
}
} // namespace
