#pragma once
// The fixture of the text and input widget tests: the demo text-widget screen
// (compiled from its record source into the demo data) built with its
// tooltip constants on a display of 1024 x 768 pixels, so that a virtual unit
// is a pixel, with the mark-up tests' fixed-metric font (8 pixels a
// character, 16 a line). Mouse and keyboard arrive as the shell's messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "scene2d/rect_list.h"
#include "ui/tests/ml_test_font.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/window_screen.h"

namespace NWidgetsTest
{
// Keeps what the windows draw: plain and textured rectangles with their
// colours, and where texts that show something stand.
class CRecordingVisitor : public NUI::IUIVisitor
{
public:
	struct SRect
	{
		float left, top, right, bottom;
		uint32_t colour;
		bool textured;
	};
	void DrawText(NUI::IML *parser, const CVec2 &position, const CTRect<float> &) override
	{
		// Text parts without text lay out to nothing: they show nothing.
		if (parser != nullptr && parser->GetSize().x > 0)
			texts.push_back(position);
	}
	void DrawElement(NDb::CResource *texture, int32_t, const SRectList &rects) override
	{
		for (const SRectList::SRect &r : rects.rects)
			drawn.push_back(SRect{r.x, r.y, r.x + r.w, r.y + r.h, r.color, texture != nullptr});
	}
	std::vector<SRect> drawn;
	std::vector<CVec2> texts;
};

class TextScreenTest : public ::testing::Test
{
protected:
	// The screen record and its tooltip constants; a fixture of another
	// demo screen names its own.
	virtual int32_t GetScreenRecord() const { return 1701; }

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
		for (const char *name : GLOBALS)
			NGlobal::RemoveVar(name);
		factory = new NUI::CUIFactory();
		CObj<NUI::IWindow> made = factory->CreateScreen(
			NDb::Get<NDb::SWindowScreen>(GetScreenRecord()), NDb::Get<NDb::SUIGameConsts>(1701), nullptr);
		screen = dynamic_cast<NUI::CWindowScreen *>(made.GetPtr());
		ASSERT_TRUE(screen);
	}
	void TearDown() override
	{
		screen = nullptr;
		if (factory)
			factory->SetGameConsts(nullptr);
		factory = nullptr;
		NUI::SetMLFontTable(previousTable);
		for (const char *name : GLOBALS)
			NGlobal::RemoveVar(name);
		NDataStorage::Shutdown();
		NDb::ClearCache();
	}

	template <class T> T *Find(const char *name) { return dynamic_cast<T *>(screen->FindWindow(name, true)); }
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
	}
	bool Key(const char *message, int32_t value = 0)
	{
		return screen->ProcessMessage(NInput::MakeMessage(message, value, 0, GMK_KEY_WINDOW_EVENT));
	}
	void Type(const std::u16string &text)
	{
		for (char16_t c : text)
			Key("win_char", c);
	}
	static std::string Narrow(const nstl::wstring &text) { return std::string(text.begin(), text.end()); }
	static std::string Global(const char *name)
	{
		return Narrow(NGlobal::GetVar(name, NGlobal::CValue(nstl::wstring(u"none"))).GetString());
	}

	static constexpr const char *GLOBALS[] = {
		"TOOLTIP_X", "TOOLTIP_Y", "TOOLTIP_ENABLED", "DemoNameEntered", "DemoNameEscaped"};
	NUITest::CFixedFontTable fonts;
	NUI::IMLFontTable *previousTable = nullptr;
	CObj<NUI::CUIFactory> factory;
	CObj<NUI::CWindowScreen> screen;
};
} // namespace NWidgetsTest
