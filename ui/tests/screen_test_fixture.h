#pragma once
// The fixture of the window-screen tests: the screen of screen_test_support.h
// made through the UI factory with the tooltip constants and an owner, on a
// display of 800 x 600 pixels, and the console window's part played by the
// test: command lines of channel 3 executed on request.
#include <gtest/gtest.h>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "ui/tests/screen_test_support.h"
#include "ui/virtual_screen.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIScreen)
REGISTER_CLASS(NScreenTest::CProbeWindow::CLASS_ID, NScreenTest::CProbeWindow)
REGISTER_CLASS(NScreenTest::CProbeButton::CLASS_ID, NScreenTest::CProbeButton)
REGISTER_CLASS(NScreenTest::CProbeTabs::CLASS_ID, NScreenTest::CProbeTabs)
REGISTER_CLASS(NScreenTest::CProbeEditLine::CLASS_ID, NScreenTest::CProbeEditLine)
REGISTER_CLASS(NScreenTest::CProbeTextView::CLASS_ID, NScreenTest::CProbeTextView)
REGISTER_CLASS(NScreenTest::CProbeTooltip::CLASS_ID, NScreenTest::CProbeTooltip)
REGISTER_CLASS(NScreenTest::CTestOwner::CLASS_ID, NScreenTest::CTestOwner)
REGISTER_CLASS(NScreenTest::STestScreen::typeID, NScreenTest::STestScreen)

namespace NScreenTest
{
class ScreenTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		MakeScreenRecords();
		NDb::PostLoadAll();
		UseProbeClasses();
		NUI::SetScreenSizeGlobal(800, 600);
		NUI::SetScreenOriginGlobal(0, 0);
		NInput::ClearMessages();
		DrainConsole(2);
		DrainConsole(3);
		factory = new NUI::CUIFactory();
		owner = new CTestOwner();
		CObj<NUI::IWindow> made = factory->CreateScreen(NDb::Get<STestScreen>(SCREEN), NDb::Get<NDb::SUIGameConsts>(1), owner);
		screen = dynamic_cast<NUI::CWindowScreen *>(made.GetPtr());
		ASSERT_TRUE(screen);
		Log().clear();
	}
	void TearDown() override
	{
		screen = nullptr;
		factory->SetGameConsts(nullptr);
		factory = nullptr;
		owner = nullptr;
		NDb::ClearCache();
		NUI::SetScreenSizeGlobal(1024, 768);
		for (const char *name : {"ui_test_speed", "ui_branch", "ui_seq", "ui_named", "ui_a", "ui_c", "ui_after",
				 "ui_console_ran"})
			NGlobal::RemoveVar(name);
	}

	template <class T = NUI::CWindow> T *Find(const char *name)
	{
		return dynamic_cast<T *>(screen->FindWindow(name, true));
	}
	static std::string Var(const char *name)
	{
		const nstl::wstring text = NGlobal::GetVar(name, NGlobal::CValue("unset")).GetString();
		return std::string(text.begin(), text.end());
	}
	std::vector<std::string> TakeLog()
	{
		std::vector<std::string> log;
		log.swap(Log());
		return log;
	}
	// The lines of a console channel, oldest first, removed from it.
	static std::vector<std::string> DrainConsole(int channel)
	{
		std::vector<std::string> lines;
		IConsoleBuffer *console = GetConsoleBuffer();
		while (const char16_t *line = console->ReadW(channel))
		{
			const std::u16string text(line);
			lines.push_back(std::string(text.begin(), text.end()));
		}
		return lines;
	}
	// What the console window does with the command lines at its step.
	static int ExecuteCommandLines()
	{
		int count = 0;
		for (const std::string &line : DrainConsole(3))
		{
			const std::u16string wide(line.begin(), line.end());
			NGlobal::ProcessCommandLine(nstl::wstring(wide.c_str()));
			++count;
		}
		return count;
	}
	int32_t SliderX()
	{
		int32_t x = 0;
		Find("Slider")->GetPlacement(&x, nullptr, nullptr, nullptr);
		return x;
	}
	// The screen saved to memory and read back, as a saved game would.
	void SaveAndLoad()
	{
		CMemoryStream stream;
		{
			CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
			saver.AddObj(1, &screen);
		}
		stream.Seek(0);
		CObj<NUI::CWindowScreen> loaded;
		{
			CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
			saver.AddObj(1, &loaded);
		}
		ASSERT_TRUE(loaded);
		ASSERT_TRUE(NUI::IsSoundWindowTree(loaded));
		loaded->AfterLoad();
		screen = loaded;
	}

	CObj<NUI::CUIFactory> factory;
	CObj<CTestOwner> owner;
	CObj<NUI::CWindowScreen> screen;
};
} // namespace NScreenTest
