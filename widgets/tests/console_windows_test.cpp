// The console window on the demo console screen: lines typed into its edit
// line are executed through the console registry with their output shown
// under their echo, history, completion, paging and the marks that send a
// line to a channel; the output window's cut to its height, paging and
// colour tags; the debug service's commands; and both windows saved and
// loaded.
#include <gtest/gtest.h>

#include "console/console_registry.h"
#include "console/console_stream.h"
#include "misc/string_utils.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "widgets/tests/console_screen_fixture.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

namespace
{
constexpr int32_t KEY_TAB = 9, KEY_ENTER = 13, KEY_PAGE_UP = 33, KEY_PAGE_DOWN = 34, KEY_UP = 38, KEY_DOWN = 40;

std::vector<std::string> Texts(const NWidgets::CWindowConsole &console)
{
	std::vector<std::string> texts;
	for (const auto &line : console.GetLines())
		texts.push_back(std::string(line.text.begin(), line.text.end()));
	return texts;
}

void EchoCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	CConsoleStream &out = GetConsoleOut();
	out << "echo:";
	for (const nstl::wstring &word : args)
		out << " " << word;
	out << CConsoleStream::EndLine;
}

class ConsoleWindowTest : public NWidgetsTest::ConsoleScreenTest
{
protected:
	void SetUp() override
	{
		ConsoleScreenTest::SetUp();
		for (const char *name : NAMES)
			NGlobal::RemoveVar(name);
		NGlobal::RegisterCommand("testecho", &EchoCommand, nullptr);
	}
	void TearDown() override
	{
		for (const char *name : NAMES)
			NGlobal::RemoveVar(name);
		ConsoleScreenTest::TearDown();
	}
	// Types the line into the focused edit line and presses Enter; the next
	// frame executes it.
	void Enter(const std::u16string &line)
	{
		Type(line);
		Key("win_key", KEY_ENTER);
		Run(40);
	}
	void AddOutputLines(int count)
	{
		for (int i = 0; i < count; ++i)
			GetConsoleOut() << "line " << i << CConsoleStream::EndLine;
		Run(20);
	}
	static constexpr const char *NAMES[] = {"testecho", "tqa_x", "tqa_y", "zz_only"};
};

TEST_F(ConsoleWindowTest, HiddenAboveTheScreenUntilShown)
{
	EXPECT_FALSE(console->IsVisible());
	EXPECT_EQ(console->GetAbsoluteRect().top, -240.0f);
	EXPECT_EQ(console->GetAbsoluteRect().right, 1024.0f);
	// Hidden, it takes no keys: the edit line stays empty.
	EXPECT_FALSE(Key("win_char", 'x'));
	ShowConsole();
	EXPECT_TRUE(console->IsVisible());
	EXPECT_EQ(console->GetAbsoluteRect().top, 0.0f);
	EXPECT_TRUE(console->GetEditLine()->HasFocus());
	// The edit line sits at the bottom of the console, as wide as the screen.
	EXPECT_EQ(console->GetEditLine()->GetAbsoluteRect().bottom, 240.0f);
	EXPECT_EQ(console->GetEditLine()->GetAbsoluteRect().right, 1024.0f);
	// The grave accent never reaches the edit line.
	EXPECT_TRUE(Key("win_char", '`'));
	Type(u"ab");
	EXPECT_EQ(EditText(), "ab");
	// "show_console" while shown plays the sequence back: hidden and up again.
	EXPECT_TRUE(Key("show_console"));
	Run(300);
	EXPECT_FALSE(console->IsVisible());
	EXPECT_EQ(console->GetAbsoluteRect().top, -240.0f);
}

TEST_F(ConsoleWindowTest, TypedLinesRunWithTheirOutputBelowTheirEcho)
{
	ShowConsole();
	GetConsoleOut() << "before" << CConsoleStream::EndLine;
	NGlobal::SetVar("zz_only", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	Enter(u"testecho one two");
	EXPECT_EQ(EditText(), "");
	Enter(u"zz_only 5");
	Enter(u"zz_only");
	const std::vector<std::string> texts = Texts(*console);
	ASSERT_GE(texts.size(), 6u);
	EXPECT_EQ(texts[0], "before");
	EXPECT_EQ(texts[1], "testecho one two");
	EXPECT_EQ(texts[2], "echo: one two");
	EXPECT_EQ(texts[3], "zz_only 5");
	EXPECT_EQ(texts[4], "zz_only");
	EXPECT_NE(texts[5].find('5'), std::string::npos) << texts[5];
	EXPECT_EQ(NGlobal::GetVar("zz_only", NGlobal::CValue(0)).GetFloat(), 5.0f);
	ASSERT_EQ(console->GetHistory().size(), 3u);
	EXPECT_EQ(console->GetHistoryIndex(), -1);
}

TEST_F(ConsoleWindowTest, MarkedLinesGoToTheirChannelsAndBlankLinesDoNothing)
{
	struct SCase
	{
		const char16_t *line;
		int channel;
		const char16_t *text;
	} cases[] = {{u"@hello script", 1, u"hello script"}, {u"  #zero", 0, u"zero"}, {u"\t$dollar", 21, u"dollar"}};
	for (const SCase &c : cases)
	{
		console->ExecuteLine(c.line);
		uint32_t colour = 0;
		const char16_t *text = GetConsoleBuffer()->ReadW(c.channel, &colour);
		ASSERT_NE(text, nullptr) << c.channel;
		EXPECT_EQ(nstl::wstring(text), nstl::wstring(c.text));
		EXPECT_EQ(GetConsoleBuffer()->ReadW(2), nullptr) << "a marked line ran as a command";
	}
	console->ExecuteLine(u" \t\r\n");
	EXPECT_EQ(GetConsoleBuffer()->ReadW(2), nullptr);
	EXPECT_EQ(console->GetHistoryIndex(), -1);
}

TEST_F(ConsoleWindowTest, UpAndDownStepThroughTheHistory)
{
	ShowConsole();
	// Nothing to step through yet.
	Key("win_key", KEY_UP);
	EXPECT_EQ(EditText(), "");
	Enter(u"testecho 1");
	Enter(u"testecho 2");
	Enter(u"testecho 3");
	const struct
	{
		int32_t key;
		const char *text;
	} steps[] = {{KEY_UP, "testecho 3"}, {KEY_UP, "testecho 2"}, {KEY_DOWN, "testecho 3"}, {KEY_DOWN, "testecho 3"},
		{KEY_UP, "testecho 2"}, {KEY_UP, "testecho 1"}, {KEY_UP, "testecho 1"}};
	for (const auto &step : steps)
	{
		EXPECT_TRUE(Key("win_key", step.key));
		EXPECT_EQ(EditText(), step.text);
	}
}

TEST_F(ConsoleWindowTest, TabCompletesNames)
{
	NGlobal::SetVar("tqa_x", NGlobal::CValue(1.5f), NGlobal::STORE_KEEP);
	NGlobal::SetVar("tqa_y", NGlobal::CValue(2), NGlobal::STORE_KEEP);
	ShowConsole();
	// An empty line or no match: nothing changes.
	Key("win_key", KEY_TAB);
	EXPECT_EQ(EditText(), "");
	Type(u"zz_o");
	Key("win_key", KEY_TAB);
	EXPECT_EQ(EditText(), "zz_o");
	// One match: the name and a space.
	NGlobal::SetVar("zz_only", NGlobal::CValue(0), NGlobal::STORE_KEEP);
	Key("win_key", KEY_TAB);
	EXPECT_EQ(EditText(), "zz_only ");
	// Two: the list on the general output and their common prefix.
	console->GetEditLine()->SetText(u"tq");
	Key("win_key", KEY_TAB);
	EXPECT_EQ(EditText(), "tqa_");
	Run(20);
	std::vector<std::string> texts = Texts(*console);
	ASSERT_GE(texts.size(), 3u);
	const size_t n = texts.size();
	EXPECT_NE(texts[n - 3].find("Commands( 2 ):"), std::string::npos) << texts[n - 3];
	EXPECT_EQ(texts[n - 3].rfind("<color=", 0), 0u) << "the header carries its colour";
	EXPECT_EQ(texts[n - 2], "\ttqa_x string = '1.5' float = '1.5'");
	EXPECT_EQ(texts[n - 1], "\ttqa_y string = '2' float = '2'");
}

TEST_F(ConsoleWindowTest, PagesBackAndForwardAndKeepsTheViewWhileScrolledBack)
{
	ShowConsole();
	AddOutputLines(5);
	Key("win_key", KEY_PAGE_UP);
	EXPECT_EQ(console->GetScroll(), 0);
	AddOutputLines(25);
	const int32_t expected[] = {7, 14};
	for (int32_t scroll : expected)
	{
		Key("win_key", KEY_PAGE_UP);
		EXPECT_EQ(console->GetScroll(), scroll);
	}
	// A new line while scrolled back keeps the same lines in view.
	AddOutputLines(1);
	EXPECT_EQ(console->GetScroll(), 15);
	Key("win_key", KEY_PAGE_DOWN);
	EXPECT_EQ(console->GetScroll(), 8);
	Key("win_key", KEY_PAGE_DOWN);
	EXPECT_EQ(console->GetScroll(), 0);
	Key("console_first_string");
	EXPECT_EQ(console->GetScroll(), 31 - 7);
	Key("console_last_string");
	EXPECT_EQ(console->GetScroll(), 0);
}

TEST_F(ConsoleWindowTest, DrawsTheNewestLinesUpwardsAndTheMarkerWhenScrolledBack)
{
	ShowConsole();
	AddOutputLines(30);
	NWidgetsTest::CRecordingVisitor visitor;
	screen->Draw(&visitor);
	// Rows from y = 240 - 40 - 20 up in steps of 20, at x = 20: 10 rows (180 ... 0).
	std::vector<float> rows;
	for (const CVec2 &at : visitor.texts)
		if (at.x == 20)
			rows.push_back(at.y);
	ASSERT_EQ(rows.size(), 10u);
	EXPECT_EQ(rows.front(), 180.0f);
	EXPECT_EQ(rows.back(), 0.0f);
	Key("win_key", KEY_PAGE_UP);
	NWidgetsTest::CRecordingVisitor scrolled;
	screen->Draw(&scrolled);
	rows.clear();
	for (const CVec2 &at : scrolled.texts)
		if (at.x == 20)
			rows.push_back(at.y);
	// The marker on the bottom row, then the lines from one row higher.
	ASSERT_EQ(rows.size(), 10u);
	EXPECT_EQ(rows[0], 180.0f);
	EXPECT_EQ(rows[1], 160.0f);
}

// Windows a screen adds after its console (a message box one above its
// parent, the tooltip far above every screen window) are still drawn under
// the shown console, and the console has the first look at messages.
TEST_F(ConsoleWindowTest, DrawnOverEveryWindowAddedAfterIt)
{
	ShowConsole();
	const int32_t priorities[] = {0, 1, 0x1000000};
	std::vector<CObj<NUI::IWindow>> added;
	for (int32_t priority : priorities)
	{
		CObj<NUI::IWindow> window = factory->CreateWindow(NDb::Get<NDb::SWindowConsoleOutput>(1902));
		ASSERT_TRUE(window);
		window->SetPriority(priority);
		screen->AddChild(window, true);
		window->Show(true);
		added.push_back(window);
	}
	NWidgetsTest::CRecordingVisitor visitor;
	screen->Draw(&visitor);
	// The console's background covers the top 240 rows from edge to edge;
	// each added window's stands at (516, 300).
	int lastAdded = -1, consoleBackground = -1;
	for (size_t i = 0; i < visitor.drawn.size(); ++i)
	{
		const NWidgetsTest::CRecordingVisitor::SRect &r = visitor.drawn[i];
		if (r.left == 516 && r.top == 300)
			lastAdded = int(i);
		if (r.left == 0 && r.top == 0 && r.right == 1024 && r.bottom == 240)
			consoleBackground = int(i);
	}
	ASSERT_GE(lastAdded, 0);
	ASSERT_GE(consoleBackground, 0);
	EXPECT_GT(consoleBackground, lastAdded);
	// Typed keys reach the console's edit line, not the windows above it in the list.
	Type(u"ok");
	EXPECT_EQ(EditText(), "ok");
}

TEST_F(ConsoleWindowTest, DebugCommandShowsTheDebugWindowsWhichTheConsoleFeeds)
{
	NUI::IWindow *container = debug->GetDebugContainer();
	ASSERT_TRUE(container);
	const struct
	{
		const char16_t *line;
		bool shown;
	} cases[] = {{u"Debug 1", true}, {u"Debug", true}, {u"Debug 0", false}, {u"Debug 1", true}, {u"Debug x", false}};
	for (const auto &c : cases)
	{
		NGlobal::ProcessCommandLine(c.line);
		EXPECT_EQ(container->IsVisible(), c.shown) << Narrow(c.line);
	}
	NWidgets::CWindowConsoleOutput *output = dynamic_cast<NWidgets::CWindowConsoleOutput *>(debug->GetDebugWindow(0));
	ASSERT_TRUE(output);
	EXPECT_EQ(debug->GetDebugWindow(2), nullptr);
	GetConsoleBuffer()->WriteW(10, u"fed", 0xFF00FF00u, false);
	GetConsoleBuffer()->WriteW(12, u"no window", 0xFF00FF00u, false);
	Run(20);
	ASSERT_EQ(output->GetLines().size(), 1u);
	EXPECT_EQ(output->GetLines()[0].colour, int32_t(0xFF00FF00u));
	// A channel without its window keeps its lines.
	EXPECT_NE(GetConsoleBuffer()->ReadW(12), nullptr);
}

TEST_F(ConsoleWindowTest, OutputWindowKeepsWhatFitsAndPages)
{
	NWidgets::CWindowConsoleOutput *output = dynamic_cast<NWidgets::CWindowConsoleOutput *>(debug->GetDebugWindow(0));
	ASSERT_TRUE(output);
	// 200 units tall: 9 lines.
	for (int i = 1; i <= 15; ++i)
		output->AddLine(NStr::ToWideString(nstl::string(std::to_string(i).c_str())), -1);
	Run(20);
	ASSERT_EQ(output->GetLines().size(), 9u);
	EXPECT_EQ(Narrow(output->GetLines()[0].text), "7");
	EXPECT_EQ(Narrow(output->GetLines()[8].text), "15");

	const struct
	{
		float height;
		size_t kept;
	} heights[] = {{39, 0}, {40, 1}, {620, 30}};
	for (const auto &h : heights)
	{
		output->Clear();
		output->SetPlacement(0, 0, 500, h.height, 8);
		for (int i = 0; i < 40; ++i)
			output->AddLine(u"x", -1);
		Run(20);
		EXPECT_EQ(output->GetLines().size(), h.kept) << h.height;
	}
	for (int32_t scroll : {7, 14, 21, 21})
	{
		output->Scroll(true);
		EXPECT_EQ(output->GetScroll(), scroll);
	}
	for (int32_t scroll : {14, 7, 0})
	{
		output->Scroll(false);
		EXPECT_EQ(output->GetScroll(), scroll);
	}
	output->Clear();
	for (int i = 0; i < 12; ++i)
		output->AddLine(u"x", -1);
	output->ScrollToTop();
	EXPECT_EQ(output->GetScroll(), 0);
	output->AddLine(u"x", -1);
	output->ScrollToTop();
	EXPECT_EQ(output->GetScroll(), 6);
	output->Clear();
	EXPECT_EQ(output->GetScroll(), 0);
	EXPECT_TRUE(output->GetLines().empty());
}

TEST_F(ConsoleWindowTest, ColourTagsOfOutputLines)
{
	EXPECT_EQ(Narrow(NWidgets::NConsoleView::ColourTag(int32_t(0xFFFF0000u))), "<color=FFFF0000>");
	EXPECT_EQ(Narrow(NWidgets::NConsoleView::ColourTag(-1)), "<color=FFFFFFFF>");
}

TEST_F(ConsoleWindowTest, SavedAndLoadedWithLinesHistoryAndScroll)
{
	ShowConsole();
	Enter(u"testecho saved");
	AddOutputLines(20);
	Key("win_key", KEY_PAGE_UP);
	CObj<NWidgets::CWindowConsoleOutput> output = dynamic_cast<NWidgets::CWindowConsoleOutput *>(debug->GetDebugWindow(1));
	ASSERT_TRUE(output);
	output->AddLine(u"kept", int32_t(0xFF102030u));

	CMemoryStream stream;
	{
		// The screen goes along as an owning root, as a saved game holds it:
		// the windows reach it through their parent links only.
		CObj<CObjectBase> a = console;
		CObj<CObjectBase> b = output.GetPtr();
		CObj<CObjectBase> root = screen.GetPtr();
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &a);
		saver.Add(2, &b);
		saver.Add(3, &root);
	}
	stream.Seek(0);
	CObj<CObjectBase> a, b, loadedScreen;
	{
		CStructureSaver loader(&stream, SAVER_READ, TExternalObjects());
		loader.Add(1, &a);
		loader.Add(2, &b);
		loader.Add(3, &loadedScreen);
	}
	NWidgets::CWindowConsole *loaded = dynamic_cast<NWidgets::CWindowConsole *>(a.GetPtr());
	ASSERT_TRUE(loaded);
	EXPECT_EQ(Texts(*loaded), Texts(*console));
	EXPECT_EQ(loaded->GetScroll(), console->GetScroll());
	ASSERT_EQ(loaded->GetHistory().size(), 1u);
	EXPECT_EQ(Narrow(loaded->GetHistory()[0]), "testecho saved");
	ASSERT_TRUE(loaded->GetEditLine());
	NWidgets::CWindowConsoleOutput *loadedOutput = dynamic_cast<NWidgets::CWindowConsoleOutput *>(b.GetPtr());
	ASSERT_TRUE(loadedOutput);
	ASSERT_EQ(loadedOutput->GetLines().size(), 1u);
	EXPECT_EQ(loadedOutput->GetLines()[0].colour, int32_t(0xFF102030u));
	EXPECT_TRUE(loadedOutput->GetLines()[0].pText);
}
} // namespace
