// The frame step of the screen base on the recording device: it draws,
// presents and moves its clock while the device can draw, and does nothing
// at all while the device is lost or the screen is not active.
#include "gfx/tests/gfx_test_support.h"

#include "gfx/frame.h"
#include "main/game_messages.h"
#include "screens/base/base_screen.h"

namespace
{
class CCountingScreen : public NUI::CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CCountingScreen);

public:
	void Draw(bool active) override
	{
		++draws;
		NUI::CBaseScreen::Draw(active);
	}
	void UpdateInterface() override { ++updates; }
	int draws = 0;
	int updates = 0;
};

class BaseScreenStepTest : public NGfxTest::CGfxDeviceTest
{
protected:
	void Tick(NUI::CBaseScreen *screen, uint32_t now)
	{
		SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
		tick.time = now;
		screen->ProcessMessage(tick);
	}
};

TEST_F(BaseScreenStepTest, StepsOnlyWhileActiveAndTheDeviceCanDraw)
{
	UseProfile(NGfxDevice::SRecordingProfile::Default());
	ASSERT_TRUE(Start());
	CObj<CCountingScreen> screen = new CCountingScreen();
	NGfxDevice::CRecordingDevice *device = Device();
	const int presents = device->GetCallCount("Present");

	Tick(screen, 500);
	screen->Step(false);
	EXPECT_EQ(screen->draws, 0);
	EXPECT_EQ(screen->GetLastStepTime(), 0u);

	screen->Step(true);
	EXPECT_EQ(screen->updates, 1);
	EXPECT_EQ(screen->draws, 1);
	EXPECT_EQ(screen->GetLastStepTime(), 500u);
	EXPECT_EQ(device->GetCallCount("Present"), presents + 1);

	// Lost: no panels, no drawing, no present, and the clock of the last step stays.
	device->LoseDevice();
	NGfx::EndFrame();
	Tick(screen, 540);
	screen->Step(true);
	EXPECT_EQ(screen->updates, 1);
	EXPECT_EQ(screen->draws, 1);
	EXPECT_EQ(screen->GetLastStepTime(), 500u);

	device->MakeResettable();
	Tick(screen, 580);
	screen->Step(true);
	EXPECT_EQ(screen->draws, 2);
	EXPECT_EQ(screen->GetLastStepTime(), 580u);
}
} // namespace
