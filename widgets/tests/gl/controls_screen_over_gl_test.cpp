// The demo controls screen (compiled from its record source into the demo
// data) filled as an owner fills it and driven by mouse messages, drawn
// through the 2D game view headless on EGL (llvmpipe) into a 640 x 480 frame
// compared with a stored reference PNG: the slider with its lever at 40 of
// 75, the plain container with its second item selected and its fourth
// under the mouse, the list sorted by its first column with the ascending
// marker and a selected row, the tree with its first branch expanded, and
// the combo box showing its pick with the drop-down open over the panel;
// the texts in the demo's System face.
// Every control keeps its items inside its view, so the picture does not
// depend on the drawing cutting them. Skips where no EGL context can be
// made. With CONTROLS_SCREEN_WRITE=1 in the environment the reference is
// written again (and the test fails, so that it is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "gfx/render_context.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/scene_2d.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "widgets/combo_box.h"
#include "widgets/list_ctrl.h"
#include "widgets/scrollable_container.h"
#include "widgets/slider.h"
#include "widgets/tree_control.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

using namespace NGfxDevice;
using namespace NWidgets;

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/widgets/tests/data/";
// The panel's corner on the virtual screen.
constexpr float PANEL_X = 212;
constexpr float PANEL_Y = 174;

// A point of the panel in the frame's pixels.
int32_t Packed(float x, float y)
{
	return NInput::PackMousePosition(
		static_cast<int32_t>((PANEL_X + x) * WIDTH / 1024), static_cast<int32_t>((PANEL_Y + y) * HEIGHT / 768));
}
void Send(NUI::IWindow *screen, const char *message, float x, float y)
{
	screen->ProcessMessage(NInput::MakeMessage(message, Packed(x, y), 0, GMK_MOUSE_WINDOW_EVENT));
}
void Click(NUI::IWindow *screen, float x, float y)
{
	Send(screen, "win_mouse_move", x, y);
	Send(screen, "win_left_button_down", x, y);
	Send(screen, "win_left_button_up", x, y);
	screen->Segment(40);
}

// An entry of the list or the combo box: a name and a number.
class CEntry : public CObjectBase
{
	OBJECT_BASIC_METHODS(CEntry);

public:
	CEntry() = default;
	CEntry(const char16_t *name, const char16_t *number) : wszName(name), wszNumber(number) {}
	nstl::wstring wszName, wszNumber;
};

class CViewer : public CObjectBase, public IDataViewer
{
	OBJECT_BASIC_METHODS(CViewer);

public:
	void ShowData(NUI::IWindow *row, CObjectBase *data) override
	{
		IListControlItem *item = dynamic_cast<IListControlItem *>(row);
		CEntry *entry = dynamic_cast<CEntry *>(data);
		if (!item || !entry)
			return;
		const nstl::wstring font = u"<font face=System size=16>";
		if (NUI::IWindow *cell = item->GetCell(0))
			cell->SetText(font + entry->wszName);
		if (NUI::IWindow *cell = item->GetCell(1))
			cell->SetText(font + entry->wszNumber);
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

// Fills and drives the controls as the picture shows them.
void FillScreen(NUI::IWindow *screen, std::vector<CObj<CObjectBase>> *keep)
{
	CWindowSlider *slider = dynamic_cast<CWindowSlider *>(screen->GetChild("Volume", true));
	ASSERT_TRUE(slider);
	slider->SetRange(0, 100, 25);
	slider->SetPosition(40);

	CWindowScrollableContainer *items = dynamic_cast<CWindowScrollableContainer *>(screen->GetChild("Items", true));
	ASSERT_TRUE(items);
	for (int i = 0; i < 4; ++i)
		items->AddItem(NUI::CreateWindowByDesc(NDb::Get<NDb::SWindowSimple>(1806)), true);
	Click(screen, 60, 80 + 24 + 5);

	CObj<CViewer> viewer = new CViewer;
	keep->push_back(viewer.GetPtr());
	CWindowListCtrl *list = dynamic_cast<CWindowListCtrl *>(screen->GetChild("Table", true));
	ASSERT_TRUE(list);
	list->SetDataViewer(viewer);
	const std::pair<const char16_t *, const char16_t *> heroes[] = {
		{u"Orrin", u"7"}, {u"Brenna", u"3"}, {u"Ayla", u"12"}, {u"Tarv", u"5"}, {u"Mira", u"9"}};
	for (const auto &[name, level] : heroes)
	{
		CObj<CEntry> entry = new CEntry(name, level);
		keep->push_back(entry.GetPtr());
		list->AddItem(entry);
	}
	Click(screen, 300 + 60, 80 + 10);
	Click(screen, 300 + 40, 80 + 20 + 22 * 2 + 10);

	CWindow1LvlTreeControl *tree = dynamic_cast<CWindow1LvlTreeControl *>(screen->GetChild("Tree", true));
	ASSERT_TRUE(tree);
	NUI::IWindow *towns = tree->AddBranch();
	for (int i = 0; i < 3; ++i)
		tree->AddLeaf(towns);
	NUI::IWindow *heroesBranch = tree->AddBranch();
	tree->AddLeaf(heroesBranch);
	Click(screen, 60, 220 + 5);

	CWindowComboBox *combo = dynamic_cast<CWindowComboBox *>(screen->GetChild("Picker", true));
	ASSERT_TRUE(combo);
	combo->SetItemPresenter(viewer);
	for (const char16_t *name : {u"Harbour", u"Mill", u"Keep"})
	{
		CObj<CEntry> entry = new CEntry(name, u"");
		keep->push_back(entry.GetPtr());
		combo->AddItem(entry);
	}
	combo->Select(1);
	Click(screen, 300 + 170, 260 + 10);
	// The mouse rests over the plain container's fourth item.
	Send(screen, "win_mouse_move", 60, 80 + 24 * 3 + 5);
}
} // namespace

TEST(ControlsScreenOverGl, TheFilledControls)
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
	std::vector<uint32_t> frame;
	{
		CObj<NGScene::C2DGameView> view = new NGScene::C2DGameView;
		NUIText::CMLFontTable table(view->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&table);
		NUI::CUIFactory factory;
		CObj<NUI::IWindow> screen = factory.CreateScreen(NDb::Get<NDb::SWindowScreen>(1801), nullptr, nullptr);
		ASSERT_TRUE(screen);
		std::vector<CObj<CObjectBase>> keep;
		FillScreen(screen, &keep);
		CWindowComboBox *combo = dynamic_cast<CWindowComboBox *>(screen->GetChild("Picker", true));
		ASSERT_TRUE(combo);
		EXPECT_TRUE(combo->IsListOpen());
		EXPECT_EQ(combo->GetSelected(), 1);
		frame = DrawFrame(view, screen);
		NUI::SetMLFontTable(previous);
	}
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	NDataStorage::Shutdown();
	NDb::ClearCache();
	NUI::SetScreenSizeGlobal(1024, 768);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(
		frame, {REFERENCES + "controls_screen.png", "controls_screen_actual.png", "CONTROLS_SCREEN_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
