// The records of the widgets: the class ids stamped after loading, the
// defaults that are not zero surviving records that leave their fields out,
// the button's nested states and looks read back field by field, and the
// demo widget screen's source compiled, dumped and compiled again to the
// same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "ui/container_records.h"
#include "ui/widget_records.h"

// The tests create records purely by class id, so the units that register those ids are named here
// to be part of the test program.
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)

namespace
{
using namespace NDb;

// Empties the record cache on both sides of each test, so records made under fixed numbers such as
// 3 or 7 do not carry over into the next one.
class WidgetRecordsTest : public ::testing::Test
{
protected:
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

// Writes one object as chunk 1 and reads chunk 1 back into another.
template <class TFrom, class TTo> void WriteAndRead(TFrom &from, TTo *to)
{
	CMemoryStream stream;
	{
		// The inner braces destroy the writing saver before the stream is rewound, so nothing of
		// the write is still pending when reading starts.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &from);
	}
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	// The id must match the one written above. The two types may differ: a base record can be read
	// into a derived one, and fields the stream does not hold then keep the value they had in the
	// target.
	saver.Add(1, to);
}

TEST_F(WidgetRecordsTest, EveryWidgetRecordStampsTheClassItCreates)
{
	struct SCase
	{
		uint32_t recordClass;
		int32_t creates; // 0: a shared record, which creates nothing
	};
	// Each row pairs a record's class id with the id its PostLoad must leave in nClassTypeID. The
	// record 0x21121400, for example, must end with 0x2111DB00.
	const SCase cases[] = {
		{0x21121400, 0x2111DB00}, {0x210BE400, 0x210C0C80}, {0x1106BC4A, 0x11075B80}, {0x1106C382, 0x11075B87},
		{0x1106C342, 0x11075B83}, {0x17122381, 0x17122340}, {0x1106C304, 0x11075B82}, {0x11095B01, 0x11095B00},
		{0x1106C2C2, 0x11075B84}, {0x1106C2C3, 0x11075B85}, {0x1106C302, 0x11075B86}, {0x1107C381, 0x170AF301},
		{0x1106C3C1, 0x11075B81}, {0x1106C384, 0x11075B89}, {0x1106C400, 0x11075B8A}, {0x1106C442, 0x11075B8B},
		{0x1106C3C4, 0x11075B8C}, {0x1106C402, 0x11075B88}, {0x150A0AC2, 0x170A53C0}, {0x170A7B81, 0x170A7B82},
		{0x1106C40A, 0x11075B8D}, {0x110AC4C0, 0x110AC482},
		{0x21121402, 0}, {0x210BE441, 0}, {0x1106BC48, 0}, {0x1106C380, 0}, {0x1106C340, 0}, {0x17122380, 0},
		{0x1106C303, 0}, {0x11095B02, 0}, {0x1106C2C0, 0}, {0x170CC480, 0}, {0x1106C301, 0}, {0x170AF300, 0},
		{0x1106C3C0, 0}, {0x1106C383, 0}, {0x1106C401, 0}, {0x1106C440, 0}, {0x1106C3C2, 0}, {0x1106C405, 0},
		{0x150A0AC1, 0}, {0x170A7B80, 0}, {0x1106C409, 0}, {0x110AC480, 0},
	};
	for (const SCase &test : cases)
	{
		CObj<CObjectBase> made = NClassRegistry::CreateObjectById(test.recordClass);
		CResource *record = dynamic_cast<CResource *>(made.GetPtr());
		// The cast gives null both for an id that creates nothing and for an object that is no
		// resource. Either ends the whole test, and the id is printed in hex as it stands in the
		// table.
		ASSERT_NE(record, nullptr) << std::hex << test.recordClass;
		EXPECT_EQ(record->GetTypeID(), test.recordClass);
		if (test.creates == 0)
		{
			// A shared record is no SWindow, so its row ends here, before the cast that would fail
			// for it.
			EXPECT_NE(dynamic_cast<SWindowShared *>(record), nullptr) << std::hex << test.recordClass;
			continue;
		}
		SWindow *window = dynamic_cast<SWindow *>(record);
		ASSERT_NE(window, nullptr) << std::hex << test.recordClass;
		// 7 is none of the expected ids, so the check below passes only if PostLoad overwrites the
		// field.
		window->nClassTypeID = 7; // whatever the file held
		window->PostLoad();
		EXPECT_EQ(window->nClassTypeID, test.creates) << std::hex << test.recordClass;
	}
}

TEST_F(WidgetRecordsTest, FieldsLeftOutKeepTheirDefaults)
{
	// A record holding nothing but its base part, read as each kind.
	SWindowSimpleShared bareShared;
	SWindowSimple bare;
	SWindowMSButtonShared button;
	// 5 is neither zero nor the default of 1, so its survival shows that reading leaves an absent
	// field untouched instead of resetting it.
	button.nActOnRelease = 5;
	WriteAndRead(bareShared, &button);
	EXPECT_EQ(button.nActOnRelease, 5);
	SWindowMSButtonShared fresh;
	WriteAndRead(bareShared, &fresh);
	// Here the value comes from the constructor. The defaults checked from here on are all
	// nonzero, so a reader that cleared absent fields would fail them.
	EXPECT_EQ(fresh.nActOnRelease, 1);
	SWindowEditLineShared edit;
	WriteAndRead(bareShared, &edit);
	EXPECT_EQ(edit.nMaxLength, -1);
	SWindowSliderShared slider;
	WriteAndRead(bareShared, &slider);
	EXPECT_EQ(slider.fMinLeverLength, 32.0f);
	// From here the source is the window record instead of the shared one, because these targets
	// are window records too.
	SWindowMultiTextureProgressBar bar;
	WriteAndRead(bare, &bar);
	EXPECT_EQ(bar.bSingleValue, 1);
	SWindowPlayer player;
	WriteAndRead(bare, &player);
	EXPECT_EQ(player.bKeepAspect, 1);
	SWindowTextView view;
	WriteAndRead(bare, &view);
	EXPECT_EQ(view.bFitHeight, 1);
	EXPECT_EQ(view.bVisible, 1);

	// Written zeros read back as zeros.
	SWindowMSButtonShared never;
	// The target starts at the default of 1, so a writer that skipped zeros as not worth storing
	// would read back 1 here.
	never.nActOnRelease = 0;
	SWindowMSButtonShared readNever;
	WriteAndRead(never, &readNever);
	EXPECT_EQ(readNever.nActOnRelease, 0);
	SWindowTextView noFit;
	noFit.bFitHeight = 0;
	SWindowTextView readNoFit;
	WriteAndRead(noFit, &readNoFit);
	EXPECT_EQ(readNoFit.bFitHeight, 0);
}

TEST_F(WidgetRecordsTest, AButtonReadsBackItsStatesLooksAndActions)
{
	// The referenced records sit in the cache under numbers of their own, so a reference can be
	// checked by pointer: reading must find the same object, not an equal copy.
	SBackgroundSimpleTexture *background = GetOrCreate<SBackgroundSimpleTexture>(3);
	STextFormat *format = GetOrCreate<STextFormat>(4);
	SUISMoveTo *move = GetOrCreate<SUISMoveTo>(5);
	SText *caption = GetOrCreate<SText>(6);
	SWindowMSButtonShared *look = GetOrCreate<SWindowMSButtonShared>(7);

	SWindowMSButtonShared shared;
	shared.nActOnRelease = 0;
	shared.states.resize(2);
	// The values go into different looks of the second state, so one stored under a neighbouring
	// look shows up. The normal look stays empty and is checked for that below.
	shared.states[1].hovered.background = background;
	shared.states[1].rightPressed.textFormat = format;
	shared.states[1].leftPressed.states.states.push_back(CRecordRef<SUIStateBase>(move));
	shared.states[1].clickStates.bFlag = 1;
	shared.states[1].nValue = -4;
	SWindowMSButtonShared readShared;
	WriteAndRead(shared, &readShared);
	// An assertion, since the lines after it index into the list.
	ASSERT_EQ(readShared.states.size(), 2u);
	EXPECT_EQ(readShared.nActOnRelease, 0);
	EXPECT_EQ(readShared.states[1].hovered.background.GetPtr(), background);
	EXPECT_FALSE(readShared.states[1].normal.background);
	EXPECT_EQ(readShared.states[1].rightPressed.textFormat.GetPtr(), format);
	ASSERT_EQ(readShared.states[1].leftPressed.states.states.size(), 1u);
	EXPECT_EQ(readShared.states[1].leftPressed.states.states[0].GetPtr(), move);
	EXPECT_EQ(readShared.states[1].clickStates.bFlag, 1);
	EXPECT_EQ(readShared.states[1].nValue, -4);

	SWindowMSButton button;
	button.shared = look;
	button.szName = "Check";
	button.nGroup = 3;
	button.nState = 1;
	button.bNextStateOnClick = 1;
	button.caption = caption;
	// The two states fill different fields, so a value landing in the wrong entry is noticed.
	button.states.resize(2);
	button.states[0].szReaction = "OnCheck";
	button.states[0].bWaitForStates = 1;
	button.states[1].bForward = 1;
	button.states[1].szName = "on";
	button.states[1].rightStates.states.push_back(CRecordRef<SUIStateBase>(move));
	SWindowMSButton readButton;
	WriteAndRead(button, &readButton);
	EXPECT_EQ(readButton.szName, nstl::string("Check"));
	EXPECT_EQ(readButton.shared.GetPtr(), look);
	EXPECT_EQ(readButton.nGroup, 3);
	EXPECT_EQ(readButton.nState, 1);
	EXPECT_EQ(readButton.bNextStateOnClick, 1);
	EXPECT_EQ(readButton.caption.GetPtr(), caption);
	ASSERT_EQ(readButton.states.size(), 2u);
	EXPECT_EQ(readButton.states[0].szReaction, nstl::string("OnCheck"));
	EXPECT_EQ(readButton.states[0].bWaitForStates, 1);
	EXPECT_EQ(readButton.states[1].bForward, 1);
	EXPECT_EQ(readButton.states[1].szName, nstl::string("on"));
	ASSERT_EQ(readButton.states[1].rightStates.states.size(), 1u);
	// Only the right-hand sequence was filled, so an empty left one shows the two were not
	// swapped.
	EXPECT_TRUE(readButton.states[1].leftStates.states.empty());

	// A clone shares the records it names and owns its own state list.
	CObj<SWindowMSButton> clone = dynamic_cast<SWindowMSButton *>(button.Clone());
	clone->states[0].szReaction = "Other";
	EXPECT_EQ(button.states[0].szReaction, nstl::string("OnCheck"));
	EXPECT_EQ(clone->caption.GetPtr(), caption);
}

// Covers lists of nested structures and references to other records, each filled with values that
// differ from the defaults where a default could hide a loss.
TEST_F(WidgetRecordsTest, TheScreenAndContainerRecordsReadBack)
{
	SARSetGlobalVar *reaction = GetOrCreate<SARSetGlobalVar>(11);
	SScript *script = GetOrCreate<SScript>(12);
	SWindowSimple *page = GetOrCreate<SWindowSimple>(13);
	SBackgroundTiledTexture *filled = GetOrCreate<SBackgroundTiledTexture>(14);

	SWindowScreen screen;
	screen.reactions.script = script;
	screen.reactions.reactions.resize(1);
	screen.reactions.reactions[0].szName = "OnOk";
	screen.reactions.reactions[0].reaction = reaction;
	screen.namedStates.resize(1);
	screen.namedStates[0].szName = "ShowConsole";
	screen.namedStates[0].states.bFlag = 1;
	screen.nValue = 9;
	SWindowScreen readScreen;
	WriteAndRead(screen, &readScreen);
	EXPECT_EQ(readScreen.reactions.script.GetPtr(), script);
	ASSERT_EQ(readScreen.reactions.reactions.size(), 1u);
	EXPECT_EQ(readScreen.reactions.reactions[0].szName, nstl::string("OnOk"));
	EXPECT_EQ(readScreen.reactions.reactions[0].reaction.GetPtr(), reaction);
	ASSERT_EQ(readScreen.namedStates.size(), 1u);
	EXPECT_EQ(readScreen.namedStates[0].states.bFlag, 1);
	EXPECT_EQ(readScreen.nValue, 9);

	SWindowTabControl tabs;
	tabs.tabs.resize(2);
	// One tab has only a page and the other only a header, which tells the two entries apart after
	// reading.
	tabs.tabs[0].page = page;
	tabs.tabs[1].szHeader = "Second";
	SWindowTabControl readTabs;
	WriteAndRead(tabs, &readTabs);
	ASSERT_EQ(readTabs.tabs.size(), 2u);
	EXPECT_EQ(readTabs.tabs[0].page.GetPtr(), page);
	EXPECT_EQ(readTabs.tabs[1].szHeader, nstl::string("Second"));

	SWindowMultiTextureProgressBar bar;
	// These fractions are exact in binary, so the values read back can be compared for plain
	// equality.
	bar.values = {0.25f, 0.5f, 1.0f};
	// The default is 1, so a zero here shows that the field was really stored.
	bar.bSingleValue = 0;
	bar.fCellWidth = 12;
	SWindowMultiTextureProgressBar readBar;
	WriteAndRead(bar, &readBar);
	EXPECT_EQ(readBar.values.size(), 3u);
	EXPECT_EQ(readBar.values[1], 0.5f);
	EXPECT_EQ(readBar.bSingleValue, 0);
	EXPECT_EQ(readBar.fCellWidth, 12.0f);

	SWindowMultiTextureProgressBarShared barLook;
	barLook.textures.resize(1);
	barLook.textures[0].fThreshold = 0.75f;
	barLook.textures[0].background = filled;
	SWindowMultiTextureProgressBarShared readBarLook;
	WriteAndRead(barLook, &readBarLook);
	ASSERT_EQ(readBarLook.textures.size(), 1u);
	EXPECT_EQ(readBarLook.textures[0].fThreshold, 0.75f);
	EXPECT_EQ(readBarLook.textures[0].background.GetPtr(), filled);

	SWindowListSharedData list;
	list.nItemSpacing = 4;
	list.view = page;
	SWindowListSharedData readList;
	WriteAndRead(list, &readList);
	EXPECT_EQ(readList.nItemSpacing, 4);
	EXPECT_EQ(readList.view.GetPtr(), page);
}

std::string ReadBytes(const std::string &path)
{
	// Binary mode keeps line endings as they are, which a byte comparison needs. A file that
	// cannot be opened gives an empty string, so the caller first checks that the commands
	// succeeded.
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs the record compiler as a separate program, so it needs no cache and no fixture. Each
// command reads the output of the one before, and a nonzero result therefore ends the test at
// once.
TEST(WidgetRecordSourceTest, TheDemoScreenSourceCompilesDumpsAndCompilesAgainToTheSameBytes)
{
	const std::string gdbc = ENGINE_BINARY_DIR "/bin/gdbc";
	// The directory comes with its trailing separator, so file names are appended directly.
	const std::string dir = ::testing::TempDir();
	const std::string records = ENGINE_SOURCE_DIR "/data/records/";
	// The texture and text sources are compiled together with the screen. The dump puts everything
	// into one file, so the second compile takes a single source.
	const std::string sources = records + "ui_widgets_demo.xml " + records + "textures.xml " + records + "texts.xml";
	ASSERT_EQ(std::system((gdbc + " compile " + sources + " -o " + dir + "widgets.gdb").c_str()), 0);
	ASSERT_EQ(std::system((gdbc + " dump " + dir + "widgets.gdb -o " + dir + "widgets.xml").c_str()), 0);
	ASSERT_EQ(std::system((gdbc + " compile " + dir + "widgets.xml -o " + dir + "widgets_again.gdb").c_str()), 0);
	// Equal bytes mean the dumped text carried all that the compiler stored the first time.
	EXPECT_EQ(ReadBytes(dir + "widgets_again.gdb"), ReadBytes(dir + "widgets.gdb"));
	const std::string dumped = ReadBytes(dir + "widgets.xml");
	// A field lost in the first compile would be missing from both binaries and leave them equal,
	// so the dumped text is also searched for some of the button's fields.
	EXPECT_NE(dumped.find("<SWindowMSButtonShared"), std::string::npos);
	EXPECT_NE(dumped.find("<ActOnRelease>"), std::string::npos);
	EXPECT_NE(dumped.find("<NextStateOnClick>true</NextStateOnClick>"), std::string::npos);
}
} // namespace
