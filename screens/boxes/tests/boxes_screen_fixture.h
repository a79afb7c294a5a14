#pragma once
// The fixture of the box tests: the demo boxes screen built from the demo
// data on a display of 1024 x 768 pixels (a virtual unit is a pixel), with
// the mark-up tests' fixed-metric font (8 pixels a character, 16 a line).
// Answers of boxes are read back from the message queue as a screen would
// see them: through observers of "MB_Yes", "MB_No" and "MB_Cancel".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "ui/tests/ml_test_font.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "ui/window_screen.h"

namespace NBoxesTest
{
struct SAnswer
{
	std::string name;
	int32_t value;
	int32_t parameter;
};

class BoxesScreenTest : public ::testing::Test
{
protected:
	static constexpr int32_t SCREEN_RECORD = 2001;

	void SetUp() override
	{
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
		previousTable = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		NInput::ClearMessages();
		factory = new NUI::CUIFactory();
		CObj<NUI::IWindow> made = factory->CreateScreen(NDb::Get<NDb::SWindowScreen>(SCREEN_RECORD), nullptr, nullptr);
		screen = dynamic_cast<NUI::CWindowScreen *>(made.GetPtr());
		ASSERT_TRUE(screen);
		for (const char *name : {"MB_Yes", "MB_No", "MB_Cancel"})
			answers.AddObserver(name, new CAnswerObserver(name, &received));
	}
	void TearDown() override
	{
		NInput::ClearMessages();
		screen = nullptr;
		factory = nullptr;
		NUI::SetMLFontTable(previousTable);
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}

	void Mouse(const char *message, float x, float y)
	{
		screen->ProcessMessage(NInput::MakeMessage(message,
			NInput::PackMousePosition(static_cast<int32_t>(x), static_cast<int32_t>(y)), 0, GMK_MOUSE_WINDOW_EVENT));
	}
	void Click(float x, float y)
	{
		Mouse("win_mouse_move", x, y);
		Mouse("win_left_button_down", x, y);
		Mouse("win_left_button_up", x, y);
		// A frame passes: the click's sequences play to their end.
		screen->Segment(40);
	}
	void ClickCentre(NUI::IWindow *window)
	{
		const CTRect<float> rect = window->GetAbsoluteRect();
		Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
	}
	// One pass of the frame's message loop: every queued message goes to the
	// screen, and what the screen leaves goes to the answer observers.
	void Pump()
	{
		SGameMessage message;
		for (int guard = 0; guard < 100 && NInput::GetMessage(&message); ++guard)
			if (!screen->ProcessMessage(message))
				answers.ProcessEvent(message, nullptr);
	}

	class CAnswerObserver : public IGMObserver
	{
		OBJECT_NOCOPY_METHODS(CAnswerObserver);

	public:
		CAnswerObserver() = default;
		CAnswerObserver(const char *name, std::vector<SAnswer> *log) : szName(name), pLog(log) {}
		bool Execute(const SGameMessage &message, CObjectBase *) override
		{
			pLog->push_back(SAnswer{szName, message.value, message.parameter});
			return true;
		}

	private:
		std::string szName;
		std::vector<SAnswer> *pLog = nullptr;
	};

	NUITest::CFixedFontTable fonts;
	NUI::IMLFontTable *previousTable = nullptr;
	CObj<NUI::CUIFactory> factory;
	CObj<NUI::CWindowScreen> screen;
	NInput::CGMORegContainer answers;
	std::vector<SAnswer> received;
};
} // namespace NBoxesTest
