// The edit lines of the demo text-widget screen driven by the shell's mouse
// messages and by "win_char", "win_key" and the edit-line commands: typing
// under the character filters, the length limit and the box's width, the
// view scrolling with the caret, deletion, word moves, selection by the
// mouse and by the keyboard, the caret's blink, Enter and Escape running the
// record's reactions, and the state saved and loaded. The fixed font makes
// every character 8 units wide.
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "widgets/edit_line.h"
#include "widgets/edit_line_characters.h"
#include "widgets/tests/text_screen_fixture.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)

namespace
{
using namespace NWidgets;

enum : int32_t
{
	BACKSPACE = 8,
	TAB = 9,
	ENTER = 13,
	ESCAPE = 27,
	END = 35,
	HOME = 36,
	LEFT = 37,
	RIGHT = 39,
	DELETE = 46,
};

class EditLineTest : public NWidgetsTest::TextScreenTest
{
protected:
	// Each line's text starts at its left edge plus its margin.
	void Focus(const char *name)
	{
		line = Find<CWindowEditLine>(name);
		ASSERT_NE(line, nullptr);
		const CTRect<float> r = line->GetAbsoluteRect();
		Click(r.right - 1, r.top + 5);
		ASSERT_TRUE(line->HasFocus());
	}
	std::string Text() const { return Narrow(line->GetText()); }
	int32_t Caret() const { return line->GetFirstVisible() + line->GetCaret(); }

	CWindowEditLine *line = nullptr;
};

TEST_F(EditLineTest, TypingNeedsTheFocus)
{
	CWindowEditLine *name = Find<CWindowEditLine>("NameLine");
	ASSERT_NE(name, nullptr);
	Type(u"abc");
	EXPECT_EQ(Narrow(name->GetText()), "");
	EXPECT_FALSE(Key("win_key", LEFT));
	Focus("NameLine");
	Type(u"abc");
	EXPECT_EQ(Text(), "abc");
	EXPECT_TRUE(Key("win_key", LEFT));
	// A key the edit line does not use is left to others.
	EXPECT_FALSE(Key("win_key", 112));
	// Control characters are not typed.
	Type(u"\x01\x1F\x7F");
	EXPECT_EQ(Text(), "abc");
	// A click elsewhere takes the focus away.
	Click(700, 600);
	EXPECT_FALSE(line->HasFocus());
	Type(u"d");
	EXPECT_EQ(Text(), "abc");
}

TEST_F(EditLineTest, TheCharacterFilters)
{
	const std::u32string printable = U"aZ09 &'\"<>[]\\`_^{|}-!@#$%()+=~\u00e9\u4e2d";
	struct SCase
	{
		int32_t kind;
		std::u32string passes;
	};
	const SCase cases[] = {
		{0, printable},
		{1, U"09"},
		{2, U"aZ09[]\\`_^{|}-"},
		{3, U"aZ09 []\\`_^{|}-!@#$%()+=~\u00e9\u4e2d"},
		{4, U"aZ09&[]`_^{}-!@#$%()+=~"},
		{5, U""},
	};
	for (const SCase &c : cases)
		for (char32_t ch : printable)
			EXPECT_EQ(PassesCharacterFilter(c.kind, ch), c.passes.find(ch) != std::u32string::npos)
				<< "kind " << c.kind << " char " << static_cast<uint32_t>(ch);
	for (char32_t ch : {char32_t(0), char32_t(9), char32_t(0x1F), char32_t(0x7F), char32_t(0x85), char32_t(0xD800), char32_t(0xFFFF)})
		EXPECT_FALSE(IsPrintableCharacter(ch)) << static_cast<uint32_t>(ch);

	// Digits only, five at most: a letter is refused, the sixth digit too.
	Focus("DigitsLine");
	Type(u"12a3");
	EXPECT_EQ(Text(), "123");
	Type(u"456");
	EXPECT_EQ(Text(), "12345");
	// Tab inserts nothing under a filter of digits.
	Key("win_key", BACKSPACE);
	Key("win_key", TAB);
	EXPECT_EQ(Text(), "1234");
}

TEST_F(EditLineTest, ABoxThatDoesNotScrollRefusesWhatWouldNotFit)
{
	// 200 wide less margins of 4: the caret must stay left of 190 units, so
	// 23 characters of 8 fit and the 24th (192) does not.
	Focus("NameLine");
	Type(std::u16string(30, u'x'));
	EXPECT_EQ(Text(), std::string(23, 'x'));
	EXPECT_EQ(line->GetFirstVisible(), 0);
	EXPECT_EQ(line->GetCaret(), 23);
	// Tab would not fit either; after two deletions it does not fit as four
	// spaces, after four it does.
	Key("win_key", BACKSPACE);
	Key("win_key", BACKSPACE);
	Key("win_key", TAB);
	EXPECT_EQ(Text(), std::string(21, 'x'));
	Key("win_key", BACKSPACE);
	Key("win_key", BACKSPACE);
	Key("win_key", TAB);
	EXPECT_EQ(Text(), std::string(19, 'x') + "    ");
}

TEST_F(EditLineTest, AScrollingBoxKeepsTheCaretInside)
{
	// 82 wide, no margins: the caret stays at 80 or less, ten characters in.
	Focus("ScrollLine");
	const std::u16string typed = u"abcdefghijklmnopqrst";
	for (size_t i = 0; i < typed.size(); ++i)
	{
		Type(typed.substr(i, 1));
		const int32_t count = static_cast<int32_t>(i) + 1;
		EXPECT_EQ(line->GetFirstVisible(), std::max(count - 10, 0)) << count;
		EXPECT_EQ(line->GetCaret(), std::min(count, 10)) << count;
	}
	EXPECT_EQ(Text(), "abcdefghijklmnopqrst");
	// Left at the first visible character shows two characters before the caret.
	line->SetCursor(0);
	Key("win_key", LEFT);
	EXPECT_EQ(Caret(), 9);
	EXPECT_EQ(line->GetFirstVisible(), 7);
	EXPECT_EQ(line->GetCaret(), 2);
	Key("win_key", HOME);
	EXPECT_EQ((std::vector<int32_t>{line->GetFirstVisible(), line->GetCaret()}), (std::vector<int32_t>{0, 0}));
	Key("win_key", END);
	EXPECT_EQ(Caret(), 20);
	EXPECT_EQ(line->GetCaret(), 10);
}

TEST_F(EditLineTest, DeletingAndMovingByCharacters)
{
	Focus("NameLine");
	Type(u"abcdef");
	Key("win_key", LEFT);
	Key("win_key", LEFT);
	Key("win_key", BACKSPACE);
	EXPECT_EQ(Text(), "abcef");
	EXPECT_EQ(Caret(), 3);
	Key("win_key", DELETE);
	EXPECT_EQ(Text(), "abcf");
	Key("win_key", HOME);
	Key("win_key", BACKSPACE);
	Key("win_key", LEFT);
	EXPECT_EQ(Text(), "abcf");
	EXPECT_EQ(Caret(), 0);
	Key("win_key", END);
	Key("win_key", DELETE);
	Key("win_key", RIGHT);
	EXPECT_EQ(Text(), "abcf");
	EXPECT_EQ(Caret(), 4);
	// A cursor put past the text is kept at its end.
	line->SetCursor(40);
	EXPECT_EQ(Caret(), 4);
	line->SetCursor(-1);
	EXPECT_EQ(Caret(), 4);
}

TEST_F(EditLineTest, WordMoves)
{
	Focus("NameLine");
	Type(u"Hello, brave  world");
	struct SMove
	{
		const char *command;
		int32_t caret;
	};
	// Word left: over white space, then over a run of letters or of others.
	const SMove moves[] = {
		{"editline_wordleft", 14},
		{"editline_wordleft", 7},
		{"editline_wordleft", 5},
		{"editline_wordleft", 0},
		{"editline_wordleft", 0},
		{"editline_wordright", 5},
		{"editline_wordright", 7},
		{"editline_wordright", 14},
		{"editline_wordright", 19},
		{"editline_wordright", 19},
	};
	Key("win_key", END);
	for (const SMove &move : moves)
	{
		EXPECT_TRUE(Key(move.command));
		EXPECT_EQ(Caret(), move.caret) << move.command;
	}
	// Word right leaves a selection; word left clears it.
	Key("editline_select_all");
	Key("win_key", HOME);
	Key("editline_select_all");
	Key("editline_wordright");
	EXPECT_EQ((std::vector<int32_t>{line->GetSelectionStart(), line->GetSelectionEnd()}), (std::vector<int32_t>{0, 19}));
	Key("editline_wordleft");
	EXPECT_EQ(line->GetSelectionStart(), -1);
}

TEST_F(EditLineTest, SelectingWithTheMouseAndReplacingTheSelection)
{
	Focus("NameLine");
	Type(u"abcdef");
	// The third character spans 280 to 288 (text from 264): its right half
	// puts the caret after it, its left half before it.
	Click(285, 50);
	EXPECT_EQ(line->GetCaret(), 3);
	Click(282, 50);
	EXPECT_EQ(line->GetCaret(), 2);
	Click(284, 50);
	EXPECT_EQ(line->GetCaret(), 3);
	Click(600, 50);
	EXPECT_FALSE(line->HasFocus());
	// A drag from the second character's start to the fifth's end.
	Focus("NameLine");
	Mouse("win_mouse_move", 273, 50);
	Mouse("win_left_button_down", 273, 50);
	EXPECT_TRUE(line->IsMouseSelecting());
	Mouse("win_mouse_move", 303, 50);
	Mouse("win_left_button_up", 303, 50);
	EXPECT_FALSE(line->IsMouseSelecting());
	EXPECT_EQ((std::vector<int32_t>{line->GetSelectionStart(), line->GetSelectionEnd()}), (std::vector<int32_t>{1, 5}));
	// The highlight lies under the selected characters, the caret at its end.
	NWidgetsTest::CRecordingVisitor visitor;
	line->Draw(&visitor);
	std::vector<std::vector<float>> plain;
	for (const auto &r : visitor.drawn)
		if (!r.textured)
			plain.push_back({r.left, r.right, static_cast<float>(r.colour)});
	EXPECT_EQ(plain, (std::vector<std::vector<float>>{{272, 304, float(0xFF3060C0u)}, {304, 306, float(0xFFFFFFFFu)}}));
	// Typing replaces the selection.
	Type(u"X");
	EXPECT_EQ(Text(), "aXf");
	EXPECT_EQ(Caret(), 2);
	// Select all and a character replace the whole text.
	Key("editline_select_all");
	EXPECT_EQ((std::vector<int32_t>{line->GetSelectionStart(), line->GetSelectionEnd()}), (std::vector<int32_t>{0, 3}));
	Type(u"Q");
	EXPECT_EQ(Text(), "Q");
	// Backspace and Delete take a selection first.
	Type(u"RST");
	line->SetSelection(1, 3);
	Key("win_key", DELETE);
	EXPECT_EQ(Text(), "QT");
	// Selections set from outside stay inside the text.
	line->SetSelection(-7, 40);
	EXPECT_EQ((std::vector<int32_t>{line->GetSelectionStart(), line->GetSelectionEnd()}), (std::vector<int32_t>{-1, 2}));
}

// A drag past the end of a line that does not scroll, holding more than it
// shows (it was narrowed after the typing), selects and erases nothing.
TEST_F(EditLineTest, ADragInALineThatDoesNotScrollKeepsTheText)
{
	Focus("NameLine");
	Type(u"abcdefghijklmnopqrst");
	const CTRect<float> r = line->GetAbsoluteRect();
	line->SetPlacement(r.left, r.top, 100, r.bottom - r.top, 0xF);
	Mouse("win_mouse_move", r.left + 10, r.top + 5);
	Mouse("win_left_button_down", r.left + 10, r.top + 5);
	Mouse("win_mouse_move", r.left + 400, r.top + 5);
	Mouse("win_left_button_up", r.left + 400, r.top + 5);
	EXPECT_EQ(Text(), "abcdefghijklmnopqrst");
	EXPECT_EQ(line->GetSelectionEnd(), 20);
}

TEST_F(EditLineTest, TheCaretBlinksWhileTheLineHasTheFocus)
{
	Focus("NameLine");
	EXPECT_TRUE(screen->IsRegisteredForSegment(line));
	EXPECT_TRUE(line->IsCaretShown());
	screen->Segment(500);
	EXPECT_TRUE(line->IsCaretShown());
	screen->Segment(1);
	EXPECT_FALSE(line->IsCaretShown());
	screen->Segment(501);
	EXPECT_TRUE(line->IsCaretShown());
	// Typing shows it at once.
	screen->Segment(501);
	Type(u"a");
	EXPECT_TRUE(line->IsCaretShown());
	Click(700, 600);
	EXPECT_FALSE(screen->IsRegisteredForSegment(line));
}

TEST_F(EditLineTest, EnterAndEscapeRunTheRecordsReactions)
{
	Focus("NameLine");
	Type(u"abc");
	Key("editline_select_all");
	Key("win_key", ENTER);
	screen->Segment(40);
	EXPECT_EQ(Global("DemoNameEntered"), "yes");
	EXPECT_EQ(line->GetSelectionEnd(), 3);
	Key("win_key", ESCAPE);
	screen->Segment(40);
	EXPECT_EQ(Global("DemoNameEscaped"), "yes");
	EXPECT_EQ(line->GetSelectionStart(), -1);
}

TEST_F(EditLineTest, SetTextFromTheScreensPutsTheCaretAtTheEnd)
{
	line = Find<CWindowEditLine>("ScrollLine");
	line->SetText(nstl::wstring(u"abcdefghijklmnop"));
	EXPECT_EQ(Caret(), 16);
	EXPECT_EQ(line->GetCaret(), 10);
	// Without scrolling, a text too long for the box is cut to fit.
	line = Find<CWindowEditLine>("NameLine");
	line->SetText(nstl::wstring(std::u16string(30, u'y').c_str()));
	EXPECT_EQ(Text(), std::string(23, 'y'));
}

TEST_F(EditLineTest, TheStateIsSavedAndLoaded)
{
	Focus("ScrollLine");
	Type(u"abcdefghijklmnop");
	line->SetSelection(2, 5);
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
	loaded->AfterLoad();
	screen = loaded;
	CWindowEditLine *copy = Find<CWindowEditLine>("ScrollLine");
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(Narrow(copy->GetText()), "abcdefghijklmnop");
	EXPECT_EQ((std::vector<int32_t>{copy->GetFirstVisible(), copy->GetCaret(), copy->GetSelectionStart(), copy->GetSelectionEnd()}),
		(std::vector<int32_t>{6, 10, 2, 5}));
	EXPECT_TRUE(copy->HasFocus());
	line = copy;
	Type(u"q");
	EXPECT_EQ(Narrow(copy->GetText()), "abqfghijklmnop");
}
} // namespace
