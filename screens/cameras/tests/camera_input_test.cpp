// The strategy camera driven end to end: bind lines through the console,
// key and mouse items through the fake devices, every message of a frame
// offered to the camera as a screen offers what its windows left.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console_registry.h"
#include "console/tests/console_test_helpers.h"
#include "main/game_messages.h"
#include "main/input_devices.h"
#include "main/key_bindings.h"
#include "misc/string_utils.h"
#include "platform/clock.h"
#include "platform/input/debugger_presence.h"
#include "platform/input/fake_input.h"
#include "screens/cameras/camera_settings.h"
#include "screens/cameras/strategy_camera.h"

using namespace NPlatform;

namespace
{
constexpr uint32_t KEY_W = 17;

class CameraInput : public ::testing::Test
{
protected:
	CameraInput() : clock(3000000000ull, 100000), scopedClock(&clock) {}
	void SetUp() override
	{
		OverrideDebuggerAttached(0);
		NInput::RegisterKeyBindings();
		NCamera::RegisterCameraSettings();
		NInput::SetBindSection("", false);
		Run("unbindall");
		NInput::ClearMessages();
		system = std::make_shared<CFakeInputSystem>();
		keyboard = system->AddKeyboard();
		mouse = system->AddMouse();
		NInput::SetInputSystemFactory([this]() -> std::shared_ptr<IInputSystem> { return system; });
		ASSERT_TRUE(NInput::Init(nullptr, false, false, -1));
		camera = new CCamera();
	}
	void TearDown() override
	{
		NInput::Done();
		NInput::SetInputSystemFactory(nullptr);
		OverrideDebuggerAttached(-1);
		NConsoleTest::DrainChannel(2);
	}
	static void Run(const std::string &line) { NGlobal::ProcessCommandLine(NStr::ToWideString(line.c_str())); }
	// One frame: the devices read, every message offered to the camera, then
	// the camera's update at the frame's time.
	void Frame(uint32_t ms, bool keysOnly = false)
	{
		clock.AdvanceMs(ms);
		NInput::Update(true);
		SGameMessage message;
		bool more = true;
		while (more)
		{
			more = NInput::GetMessage(&message);
			camera->ProcessMessage(message, keysOnly);
		}
		camera->Update(clock.GetTickCount());
	}
	uint32_t Next() { return clock.GetTickCount() + 10; }

	CFakeClock clock;
	CScopedClock scopedClock;
	std::shared_ptr<CFakeInputSystem> system;
	std::shared_ptr<CFakeInputDevice> keyboard;
	std::shared_ptr<CFakeInputDevice> mouse;
	CObj<CCamera> camera;
};

TEST_F(CameraInput, AHeldKeyScrollsTenUnitsASecond)
{
	Run("bind +camera_forward 'W'");
	Frame(10);
	keyboard->SetButton(KEY_W, true, Next());
	Frame(10);
	for (int i = 0; i < 10; ++i)
		Frame(100);
	keyboard->SetButton(KEY_W, false, Next());
	Frame(10);
	// About a second held: ten units along the ground, scaled by the distance.
	const float y = camera->GetGoalPlacement().target.y;
	EXPECT_NEAR(y, 10.0f * camera->DistanceFactor(), 0.3f * camera->DistanceFactor());
	EXPECT_NEAR(camera->GetGoalPlacement().target.x, 0, 1e-4f);
	for (int i = 0; i < 40; ++i)
		Frame(100);
	EXPECT_EQ(camera->GetGoalPlacement().target.y, y);
	EXPECT_NEAR(camera->GetPlacement()->target.y, y, 0.03f);

	// The sensitivity scales the command.
	Run("game_scrollsensitivity 2");
	keyboard->SetButton(KEY_W, true, Next());
	Frame(10);
	for (int i = 0; i < 10; ++i)
		Frame(100);
	keyboard->SetButton(KEY_W, false, Next());
	Frame(10);
	EXPECT_NEAR(camera->GetGoalPlacement().target.y - y, 20.0f * camera->DistanceFactor(), 0.6f * camera->DistanceFactor());
	Run("game_scrollsensitivity 1");
}

TEST_F(CameraInput, TheMouseTurnsTheCameraUnlessTheCursorIsOverAWindow)
{
	Run("bind +camera_rotate_mouse 'MOUSE_AXIS_X'");
	Frame(10);
	// The axis reports its position; the camera reads how far it moved.
	mouse->Push(MOUSE_OFFSET_X, 50, Next());
	Frame(10, true);
	Frame(10, true);
	EXPECT_EQ(camera->GetGoalPlacement().yaw, 0);
	mouse->Push(MOUSE_OFFSET_X, 100, Next());
	Frame(10);
	Frame(10);
	const float turned = camera->GetGoalPlacement().yaw;
	EXPECT_LT(turned, 0);
	// Inverted, the same motion turns back.
	Run("game_invertturnx_mouse 1");
	mouse->Push(MOUSE_OFFSET_X, 150, Next());
	Frame(10);
	Frame(10);
	EXPECT_NEAR(camera->GetGoalPlacement().yaw, 0, 1e-5f);
	Run("game_invertturnx_mouse 0");
}
} // namespace
