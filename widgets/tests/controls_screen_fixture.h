#pragma once
// The fixture of the scrolling controls' tests: the demo controls screen
// (compiled from its record source into the demo data) built by the UI
// factory on a 1024 x 768 display, so that screen pixels are virtual units,
// and driven by the shell's mouse messages. The panel is centred: its corner
// is at (212, 174).
#include <gtest/gtest.h>

#include <string>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/window_screen.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

namespace NControlsTest
{
constexpr int32_t CONTROLS_SCREEN = 1801;
constexpr float PANEL_X = 212;
constexpr float PANEL_Y = 174;

class ControlsScreenTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		NGlobal::RemoveVar("DemoItemPicked");
		factory = new NUI::CUIFactory();
		CObj<NUI::IWindow> made = factory->CreateScreen(NDb::Get<NDb::SWindowScreen>(CONTROLS_SCREEN), nullptr, nullptr);
		screen = dynamic_cast<NUI::CWindowScreen *>(made.GetPtr());
		ASSERT_TRUE(screen);
	}
	void TearDown() override
	{
		screen = nullptr;
		factory = nullptr;
		NGlobal::RemoveVar("DemoItemPicked");
		NInput::GetCommand("mouse_wheel_scroll").value = 0;
		// Nothing the controls did may have complained on the console.
		while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
			ADD_FAILURE() << line;
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}

	template <class T> T *Find(const char *name) { return dynamic_cast<T *>(screen->FindWindow(name, true)); }
	// Points are given relative to the panel's corner.
	void Send(const char *message, float x, float y)
	{
		screen->ProcessMessage(NInput::MakeMessage(message,
			NInput::PackMousePosition(static_cast<int32_t>(PANEL_X + x), static_cast<int32_t>(PANEL_Y + y)), 0,
			GMK_MOUSE_WINDOW_EVENT));
	}
	void Move(float x, float y) { Send("win_mouse_move", x, y); }
	void Press(float x, float y)
	{
		Move(x, y);
		Send("win_left_button_down", x, y);
	}
	void Release(float x, float y) { Send("win_left_button_up", x, y); }
	void Click(float x, float y)
	{
		Press(x, y);
		Release(x, y);
		screen->Segment(40);
	}
	// The wheel turned by amount: the input system's idle message gathers
	// the command's value into every subscription.
	void TurnWheel(float amount)
	{
		NInput::GetCommand("mouse_wheel_scroll").value = amount;
		SGameMessage idle;
		idle.kind = GMK_IDLE;
		screen->ProcessMessage(idle);
		NInput::GetCommand("mouse_wheel_scroll").value = 0;
	}
	static std::string Global(const char *name)
	{
		const nstl::wstring value = NGlobal::GetVar(name, NGlobal::CValue(nstl::wstring(u"none"))).GetString();
		return std::string(value.begin(), value.end());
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
	static int32_t X(NUI::IWindow *window)
	{
		int32_t x = 0;
		window->GetPlacement(&x, nullptr, nullptr, nullptr);
		return x;
	}
	static int32_t Y(NUI::IWindow *window)
	{
		int32_t y = 0;
		window->GetPlacement(nullptr, &y, nullptr, nullptr);
		return y;
	}
	static int32_t W(NUI::IWindow *window)
	{
		int32_t w = 0;
		window->GetPlacement(nullptr, nullptr, &w, nullptr);
		return w;
	}
	static int32_t H(NUI::IWindow *window)
	{
		int32_t h = 0;
		window->GetPlacement(nullptr, nullptr, nullptr, &h);
		return h;
	}

	CObj<NUI::CUIFactory> factory;
	CObj<NUI::CWindowScreen> screen;
};
} // namespace NControlsTest
