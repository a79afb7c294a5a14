#pragma once
// The fixture of the console tests: the demo console screen (empty, with the
// console and the debug container from its interface constants) on a display
// of 1024 x 768 pixels with the fixed-metric test font, the debug service
// installed as the singleton the screens ask, and the console buffer's
// channels emptied before and after.
#include "console/console_buffer.h"
#include "misc/singletons.h"
#include "widgets/console_output.h"
#include "widgets/console_window.h"
#include "widgets/debug_windows.h"
#include "widgets/tests/text_screen_fixture.h"

namespace NWidgetsTest
{
class ConsoleScreenTest : public TextScreenTest
{
protected:
	static constexpr int32_t CONSOLE_SCREEN = 1901;
	int32_t GetScreenRecord() const override { return CONSOLE_SCREEN; }

	void SetUp() override
	{
		DrainChannels();
		previousDebug = GetSingleton(NWidgets::IDebugSingleton::CLASS_ID);
		debug = new NWidgets::CDebugSingleton();
		SetSingleton(debug, NWidgets::IDebugSingleton::CLASS_ID);
		TextScreenTest::SetUp();
		if (HasFatalFailure())
			return;
		factory->SetGameConsts(NDb::Get<NDb::SUIGameConsts>(CONSOLE_SCREEN));
		screen->Activate(true);
		console = dynamic_cast<NWidgets::CWindowConsole *>(debug->GetConsoleWindow());
		ASSERT_TRUE(console);
		ASSERT_TRUE(console->GetEditLine());
	}
	void TearDown() override
	{
		console = nullptr;
		TextScreenTest::TearDown();
		SetSingleton(previousDebug, NWidgets::IDebugSingleton::CLASS_ID);
		debug = nullptr;
		DrainChannels();
	}
	static void DrainChannels()
	{
		if (IConsoleBuffer *buffer = GetConsoleBuffer())
			for (int channel = 0; channel < 32; ++channel)
				while (buffer->ReadW(channel))
				{
				}
	}
	// Plays the console's "ShowConsole" sequence to its end, as a screen does
	// on "show_console" while the console is hidden.
	void ShowConsole()
	{
		screen->RunNamedReaction(NWidgets::CWindowConsole::SHOW_SEQUENCE, console, nullptr, true, 0);
		Run(300);
	}
	// Frames of 20 ms.
	void Run(int32_t milliseconds)
	{
		for (int32_t t = 0; t < milliseconds; t += 20)
			screen->Segment(20);
	}
	static std::string Narrow(const nstl::wstring &text) { return std::string(text.begin(), text.end()); }
	std::string EditText() const { return Narrow(console->GetEditLine()->GetText()); }

	CObj<NWidgets::CDebugSingleton> debug;
	CObj<CObjectBase> previousDebug;
	NWidgets::CWindowConsole *console = nullptr;
};
} // namespace NWidgetsTest
