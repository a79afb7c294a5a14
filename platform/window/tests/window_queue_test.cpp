// The window-message queue shared by the backends, the recording fake, and
// the message boxes that never block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window_fake.h"
#include "platform/window_message_box.h"

using namespace NPlatform;

TEST(WindowQueue, PostedQuitComesAfterEveryOtherMessageOnce)
{
	CFakeWindowSystem system;
	system.QueueEvent({WINDOW_MSG_KEYDOWN, 'A', 1});
	// Posted before the close message, yet expected after both the close and the key event.
	system.PostQuitMessage(3);
	system.PostMessage({WINDOW_MSG_CLOSE, 0, 0});
	std::vector<EWindowMessage> order;
	SWindowMessage message;
	while (system.TakeMessage(&message))
		order.push_back(message.id);
	// The key event was queued first but comes second: posted messages go ahead of the backend's
	// events.
	EXPECT_EQ((std::vector<EWindowMessage>{WINDOW_MSG_CLOSE, WINDOW_MSG_KEYDOWN, WINDOW_MSG_QUIT}), order);
	// The last TakeMessage, which finds nothing, must leave the message alone, so it still holds
	// the quit and its exit code.
	EXPECT_EQ(3u, message.first);
	EXPECT_FALSE(system.HasMessage());
}

TEST(WindowQueue, FakeWindowCanFailAndRecordsWhatIsDone)
{
	CFakeWindowSystem system;
	system.canCreate = false;
	EXPECT_EQ(nullptr, system.CreateGameWindow(SWindowDesc{}));
	system.canCreate = true;
	{
		std::unique_ptr<IGameWindow> window = system.CreateGameWindow(SWindowDesc{});
		ASSERT_NE(nullptr, window);
		window->Minimise();
		const SWindowRect rect{1, 2, 3, 4};
		window->ClipCursor(&rect);
		EXPECT_EQ(1, system.window->minimiseCount);
		EXPECT_TRUE(system.window->clipped);
	}
	// The fake's record outlives the window itself, so it can be read after the scope has
	// destroyed the window.
	EXPECT_TRUE(system.window->destroyed);
}

TEST(MessageBox, SinkSeesTheBoxAndStandardErrorGetsItOtherwise)
{
	std::vector<std::string> seen;
	const TMessageBoxSink previous =
		SetMessageBoxSink([&](const char *text, const char *caption) { seen.push_back(std::string(caption) + "|" + text); });
	ShowMessageBox("Failed to set sound mode", "Error");
	// The sink holds a reference to the local list, so it must be replaced before the test ends.
	SetMessageBoxSink(previous);
	EXPECT_EQ((std::vector<std::string>{"Error|Failed to set sound mode"}), seen);

	// This half counts on no sink having been set before the test.
	testing::internal::CaptureStderr();
	ShowMessageBox("Failed to initialize FMod", "Error");
	EXPECT_EQ("Error: Failed to initialize FMod\n", testing::internal::GetCapturedStderr());
}
