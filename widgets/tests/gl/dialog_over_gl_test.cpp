// The demo dialog (compiled from its record source into the demo data) drawn
// through the 2D game view, headless on EGL (llvmpipe), into 640 x 480 frames
// compared with stored reference PNGs: a tab control with its second page
// picked by a press on its header, a list of four heroes with a row picked, an
// edit line with a typed name and a selection, a slider paged by a press on
// its track to the press, and a combo box showing its choice, then the same dialog with
// the combo box's list opened by its button. Everything is driven by the
// shell's mouse and keyboard messages. Skips where no EGL context can be
// made. With WIDGET_SCREEN_WRITE=1 in the environment the references are
// written again (and the test fails, so that they are looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/render_context.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/scene_2d.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/window_screen.h"
#include "widgets/combo_box.h"
#include "widgets/edit_line.h"
#include "widgets/list_ctrl.h"
#include "widgets/slider.h"
#include "widgets/tab_control.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

using namespace NGfxDevice;

namespace NDialogOverGlTest
{
namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/widgets/tests/data/";

int32_t Packed(float x, float y)
{
	return NInput::PackMousePosition(static_cast<int32_t>(x * WIDTH / 1024), static_cast<int32_t>(y * HEIGHT / 768));
}
void Mouse(NUI::IWindow *screen, const char *message, const CVec2 &point)
{
	screen->ProcessMessage(NInput::MakeMessage(message, Packed(point.x, point.y), 0, GMK_MOUSE_WINDOW_EVENT));
}
void Click(NUI::IWindow *screen, const CVec2 &point)
{
	Mouse(screen, "win_mouse_move", point);
	Mouse(screen, "win_left_button_down", point);
	Mouse(screen, "win_left_button_up", point);
	screen->Segment(40);
}
// The middle of a window's rectangle, in virtual units.
CVec2 Middle(NUI::IWindow *window)
{
	const CTRect<float> r = window->GetAbsoluteRect();
	return CVec2((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A hero of the party: a name and a level.
class CHero : public CObjectBase
{
	OBJECT_BASIC_METHODS(CHero);

public:
	CHero() = default;
	CHero(const char16_t *name, const char16_t *level) : wszName(name), wszLevel(level) {}
	nstl::wstring wszName;
	nstl::wstring wszLevel;
};

// Writes a hero's name and level into a row's cells.
class CHeroPresenter : public CObjectBase, public NWidgets::IDataViewer
{
	OBJECT_BASIC_METHODS(CHeroPresenter);

public:
	void ShowData(NUI::IWindow *row, CObjectBase *data) override
	{
		NWidgets::IListControlItem *item = dynamic_cast<NWidgets::IListControlItem *>(row);
		const CHero *hero = dynamic_cast<CHero *>(data);
		if (item == nullptr)
			return;
		if (NUI::IWindow *name = item->GetCell(0))
			name->SetText(hero ? nstl::wstring(u" ") + hero->wszName : nstl::wstring());
		if (NUI::IWindow *level = item->GetCell(1))
			level->SetText(hero ? nstl::wstring(u" ") + hero->wszLevel : nstl::wstring());
	}
};

std::vector<uint32_t> DrawFrame(NGScene::C2DGameView *view, NUI::IWindow *screen)
{
	{
		NGfx::SRenderContext context;
		NGfx::ClearTarget(context, 0xFF203040u);
	}
	view->BeginScreen(0);
	NUIText::CLayoutViewVisitor visitor(view);
	screen->Draw(&visitor);
	view->Flush();
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}
} // namespace

TEST(DialogOverGl, TheDialogsControlsDrivenByTheMouseAndTheKeyboard)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);

	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
	NUI::SetScreenOriginGlobal(0, 0);
	std::vector<uint32_t> dialog, listOpen;
	{
		CObj<NGScene::C2DGameView> view = new NGScene::C2DGameView;
		NUIText::CMLFontTable table(view->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&table);
		NUI::CUIFactory factory;
		CObj<NUI::IWindow> screen = factory.CreateScreen(NDb::Get<NDb::SWindowScreen>(1711), nullptr, nullptr);
		ASSERT_TRUE(screen);
		auto *tabs = dynamic_cast<NWidgets::CWindowTabControl *>(screen->GetChild("Tabs", true));
		auto *party = dynamic_cast<NWidgets::CWindowListCtrl *>(screen->GetChild("Party", true));
		auto *name = dynamic_cast<NWidgets::CWindowEditLine *>(screen->GetChild("HeroName", true));
		auto *volume = dynamic_cast<NWidgets::CWindowSlider *>(screen->GetChild("MusicVolume", true));
		auto *formation = dynamic_cast<NWidgets::CWindowComboBox *>(screen->GetChild("Formation", true));
		ASSERT_NE(tabs, nullptr);
		ASSERT_NE(party, nullptr);
		ASSERT_NE(name, nullptr);
		ASSERT_NE(volume, nullptr);
		ASSERT_NE(formation, nullptr);

		CObj<CHeroPresenter> presenter = new CHeroPresenter;
		std::vector<CObj<CHero>> heroes = {new CHero(u"Aldric", u"12"), new CHero(u"Brenna", u"9"),
			new CHero(u"Corwin", u"15"), new CHero(u"Dagna", u"7")};
		party->SetDataViewer(presenter);
		for (const CObj<CHero> &hero : heroes)
			party->AddItem(hero);
		formation->SetItemPresenter(presenter);
		std::vector<CObj<CHero>> formations = {
			new CHero(u"Wedge", u""), new CHero(u"Line", u""), new CHero(u"Column", u"")};
		for (const CObj<CHero> &entry : formations)
			formation->AddItem(entry);
		formation->Select(1);
		volume->SetRange(0, 100, 10);

		// The second tab by its header; the third row; the track right of the lever.
		Click(screen, Middle(tabs->GetHeaders()->GetItemByIndex(1)));
		ASSERT_EQ(tabs->GetActiveTab(), 1);
		Click(screen, Middle(party->GetItemByIndex(2)));
		const CTRect<float> track = volume->GetAbsoluteRect();
		Click(screen, CVec2(track.right - 20, (track.top + track.bottom) / 2));
		// The lever pages on, a page at a time, until it covers the press.
		for (int frame = 0; frame < 40; ++frame)
			screen->Segment(40);
		EXPECT_FLOAT_EQ(volume->GetPosition(), 90);
		// A name typed into the edit line, its last word selected.
		Click(screen, Middle(name));
		for (char16_t c : std::u16string(u"Sir Galahad"))
			screen->ProcessMessage(NInput::MakeMessage("win_char", c, 0, GMK_KEY_WINDOW_EVENT));
		name->SetSelection(4, 11);
		EXPECT_EQ(std::string(name->GetText().begin(), name->GetText().end()), "Sir Galahad");
		dialog = DrawFrame(view, screen);

		// The combo box's button opens its list over the dialog.
		const CTRect<float> box = formation->GetAbsoluteRect();
		Click(screen, CVec2(box.right - 10, (box.top + box.bottom) / 2));
		EXPECT_TRUE(formation->IsListOpen());
		listOpen = DrawFrame(view, screen);
		NUI::SetMLFontTable(previous);
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	NDataStorage::Shutdown();
	NDb::ClearCache();
	NUI::SetScreenSizeGlobal(1024, 768);
	ASSERT_EQ(dialog.size(), size_t(WIDTH * HEIGHT));
	ASSERT_EQ(listOpen.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(
		dialog, {REFERENCES + "dialog.png", "dialog_actual.png", "WIDGET_SCREEN_WRITE", WIDTH, HEIGHT}));
	EXPECT_TRUE(NGfxTest::MatchesReference(
		listOpen, {REFERENCES + "dialog_combo_open.png", "dialog_combo_open_actual.png", "WIDGET_SCREEN_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace NDialogOverGlTest
