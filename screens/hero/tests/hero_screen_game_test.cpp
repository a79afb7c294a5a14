// The hero screen in a local game on demo map 149: stacks merged and moved
// and an artifact equipped on the screen leave the world as it was until the
// screen's steps have sent the commands and the transceiver's segments have
// run them; the replay holds the commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "screens/adventure/tests/adventure_test_game.h"
#include "main/interface_commands.h"
#include "main/saved_games.h"
#include "screens/commands/hero_screen_commands.h"
#include "screens/commands/param_screen_command.h"
#include "screens/commands/screen_opening.h"
#include "screens/hero/hero_screen.h"
#include "screens/hero/param_screen.h"
#include "widgets/static_text.h"
#include "screens/hero/hero_screens_install.h"
#include "screens/base/cursor_interface.h"
#include "screens/hero/spell_book.h"
#include "ui/virtual_screen.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/hero.h"
#include "world/records/db_artifact.h"

// Drives the hero screen, the parameter screen and the spell book by calling their click, message
// and step methods directly, without a real mouse or frame loop for most cases. The fixture opens
// a hero screen over the transceiver spy, which counts commands by class name, and feeds it idle
// ticks with made-up times. A typical case arranges the world, opens a screen, clicks, compares
// the screen's edited copy with the unchanged world, then runs ticks and checks both the commands
// and the world. Later cases go through the interface command queue instead, to cover opening,
// closing, saving and loading of screens, and the last one runs a whole frame with queued mouse
// messages.
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(SavedGames)
LINK_REGISTRATION_UNIT(RenderMaterials)

namespace
{
// Cases that use Open() get a screen that is not on the screen stack, so they must tick it
// themselves with Steps; cases that open through a command look for the result with
// GetTopScreen().
class CHeroScreenGameTest : public NAdvTest::CAdventureGameTest
{
protected:
	// Takes the first entry without a check, so the map must give the human player at least one
	// hero.
	NWorld::CHero *Hero() const { return Human()->GetHeroes()[0]; }
	CObj<NUI::CHeroScreen> Open()
	{
		// The screen takes its heroes as CObjectBase pointers to what World()->FindHero returns,
		// while the current hero is passed to Init as the CHero itself.
		nstl::vector<CPtr<CObjectBase>> heroes;
		heroes.push_back(dynamic_cast<CObjectBase *>(World()->FindHero(Hero())));
		CObj<NUI::CHeroScreen> screen = new NUI::CHeroScreen(spy);
		// EXPECT is used because the fatal ASSERT macros need a function returning void; a failed
		// Init is reported but the screen is still returned.
		EXPECT_TRUE(screen->Init(heroes, Hero()));
		return screen;
	}
	// Plays count idle ticks 100 apart, each followed by one Step. The first has the time from, so
	// Steps(screen, 1000, 12) covers 1000 to 2100 and a following call should start at 2200 to
	// keep time moving forward evenly.
	void Steps(NUI::CHeroScreen *screen, uint32_t from, int count)
	{
		for (int i = 0; i < count; ++i, from += 100)
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			// The tick carries its own time, so a run does not depend on how fast the machine is.
			tick.time = from;
			screen->ProcessMessage(tick);
			screen->Step(true);
		}
	}
};

TEST_F(CHeroScreenGameTest, MergeAndMoveReachTheWorldOnlyAsCommands)
{
	NWorld::CHero *hero = Hero();
	// Kept as a plain pointer so that later checks can tell whether the slot still holds this very
	// object, not just an equal stack.
	NWorld::CCreature *first = hero->GetStack(0);
	ASSERT_NE(first, nullptr);
	// A second stack of the first one's creature in slot 5, slot 6 empty.
	hero->SetCreature(5, NWorld::CreateCreature(World()->GetVersionTracker(), first->GetCreatureID(), 3));
	// Slot 6 is emptied explicitly, since the starting army may have something there and the
	// second click would then not be a plain move.
	hero->SetCreature(6, nullptr);
	World()->GetVersionTracker()->CommitVersion();
	// Read before any click, as the merge changes the stack's count once its command has run.
	const int32_t count = first->GetCount();

	CObj<NUI::CHeroScreen> screen = Open();
	NWidgets::CWindowCreatureList *list = screen->GetCreaturesList();
	ASSERT_NE(list, nullptr);
	// Select slot 0, merge it into slot 5, then move slot 5 to slot 6.
	EXPECT_FALSE(screen->OnChildClick(list, 0, 0));
	// OnChildClick returns false for the first click and leaves the selection to the list. With no
	// real list click here, the test sets the selection by hand before clicking the target slot.
	list->SetSelected(0);
	EXPECT_TRUE(screen->OnChildClick(list, 5, 5));
	// GetShown reads the screen's edited army. With 10 creatures in slot 0 and the 3 put in slot
	// 5, it shows 13 while the world still has 10 and 3.
	EXPECT_EQ(screen->GetArmyEdit().GetShown(5)->GetCount(), count + 3);
	list->SetSelected(5);
	EXPECT_TRUE(screen->OnChildClick(list, 6, 6));
	// Nothing has changed in the world.
	EXPECT_EQ(hero->GetStack(0), first);
	EXPECT_EQ(first->GetCount(), count);
	EXPECT_EQ(hero->GetStack(5)->GetCount(), 3);
	EXPECT_EQ(hero->GetStack(6), nullptr);

	// Twelve ticks leave time for both pending edits to be sent one after the other and run by the
	// world.
	Steps(screen, 1000, 12);
	// The two clicks give two different commands: the merge is a join of creatures, the move is
	// sent as a new arrangement of the army.
	EXPECT_EQ(spy->Count("CJoinCreaturesCmd"), 1);
	EXPECT_EQ(spy->Count("CSetHeroCreaturesCmd"), 1);
	EXPECT_EQ(hero->GetStack(0), nullptr);
	EXPECT_EQ(hero->GetStack(5), nullptr);
	// ASSERT here, because the next line reads through the pointer.
	ASSERT_NE(hero->GetStack(6), nullptr);
	EXPECT_EQ(hero->GetStack(6)->GetCount(), count + 3);
	// Sent once: more steps send nothing more.
	Steps(screen, 2200, 4);
	EXPECT_EQ(spy->Count("CSetHeroCreaturesCmd"), 1);
}

TEST_F(CHeroScreenGameTest, AStackClickedWithShiftIntoAnEmptySlotIsSplitByOneCommand)
{
	NWorld::CHero *hero = Hero();
	NWorld::CCreature *first = hero->GetStack(0);
	ASSERT_NE(first, nullptr);
	hero->SetCreature(6, nullptr);
	World()->GetVersionTracker()->CommitVersion();
	const int32_t count = first->GetCount();
	// A stack of one cannot be split: count / 2 would be 0 and the new stack empty.
	ASSERT_GE(count, 2);

	CObj<NUI::CHeroScreen> screen = Open();
	NWidgets::CWindowCreatureList *list = screen->GetCreaturesList();
	ASSERT_NE(list, nullptr);
	// The press that precedes the list's click carries the button state: a
	// press without Shift moves, one with Shift held splits.
	const int32_t nowhere = NInput::PackMousePosition(1020, 760);
	// The Shift bit in the message's button state, given as the third argument of MakeMessage; the
	// later press passes 0 to clear it again.
	const int32_t shift = 0x4;
	EXPECT_FALSE(screen->OnChildClick(list, 0, 0));
	list->SetSelected(0);
	// Sent only for its button state. The click on the slot is made by the OnChildClick call after
	// it, so this press has to come first.
	screen->ProcessMessage(NInput::MakeMessage("win_left_button_down", nowhere, shift, GMK_MOUSE_WINDOW_EVENT));
	EXPECT_TRUE(screen->OnChildClick(list, 6, 6));
	// The half that moves is rounded down and the rest stays: 7 creatures leave 4 in slot 0 and
	// put 3 in slot 6.
	EXPECT_EQ(screen->GetArmyEdit().GetShown(0)->GetCount(), count - count / 2);
	EXPECT_EQ(screen->GetArmyEdit().GetShown(6)->GetCount(), count / 2);
	// A finished split clears the selection, so the next click starts a new pick rather than
	// splitting again.
	EXPECT_EQ(list->GetSelected(), -1);
	EXPECT_EQ(hero->GetStack(6), nullptr);
	EXPECT_EQ(first->GetCount(), count);

	Steps(screen, 1000, 12);
	EXPECT_EQ(spy->Count("CSplitCreaturesCmd"), 1);
	// A split is not also sent as an army arrangement; that command would show up here as a second
	// count.
	EXPECT_EQ(spy->Count("CSetHeroCreaturesCmd"), 0);
	// The source slot keeps its original object with a smaller count; only the part split off is a
	// new creature object.
	EXPECT_EQ(hero->GetStack(0), first);
	EXPECT_EQ(first->GetCount(), count - count / 2);
	NWorld::CCreature *made = hero->GetStack(6);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->GetCount(), count / 2);
	EXPECT_EQ(made->GetCreatureID(), first->GetCreatureID());

	// The new stack moved on without Shift is sent as the army, itself kept.
	screen->ProcessMessage(NInput::MakeMessage("win_left_button_down", nowhere, 0, GMK_MOUSE_WINDOW_EVENT));
	EXPECT_FALSE(screen->OnChildClick(list, 6, 6));
	list->SetSelected(6);
	EXPECT_TRUE(screen->OnChildClick(list, 5, 5));
	// Starts at 2200, where the twelve ticks from 1000 left off.
	Steps(screen, 2200, 6);
	EXPECT_EQ(spy->Count("CSplitCreaturesCmd"), 1);
	EXPECT_EQ(spy->Count("CSetHeroCreaturesCmd"), 1);
	// Comparing with made shows that the move carried the same object over, not a fresh stack with
	// equal figures.
	EXPECT_EQ(hero->GetStack(5), made);
	EXPECT_EQ(hero->GetStack(6), nullptr);
}

TEST_F(CHeroScreenGameTest, EquippingFromTheBackpackIsOneCommand)
{
	NWorld::CHero *hero = Hero();
	NDb::SArtifact *record = NDb::Get<NDb::SArtifact>(1);
	ASSERT_NE(record, nullptr);
	const int slot = 7;
	// Guards the test data: the artifact must be of the kind this slot accepts, or the equip below
	// would be refused for a reason the case is not about.
	ASSERT_EQ(NUI::GetHeroSlotKind(slot).nKind, record->value);
	// Clears the slot first, so that the later check for nullptr in the world holds whatever the
	// hero started with.
	hero->RemoveArtifact(hero->GetEquipped(slot), slot);
	CObj<NWorld::CArtifact> cudgel = new NWorld::CArtifact(World()->GetVersionTracker(), record);
	// Slot -1 stands for the backpack, from which the screen then takes the artifact.
	hero->EquipArtifact(cudgel, -1);
	World()->GetVersionTracker()->CommitVersion();

	CObj<NUI::CHeroScreen> screen = Open();
	// The artifact added last is looked for at the end of the backpack. The size is made signed
	// before subtracting, so an empty backpack gives -1 and stops at the check below instead of
	// wrapping to a huge index.
	const int32_t index = static_cast<int32_t>(screen->GetEquipmentEdit().GetBackpack().size()) - 1;
	ASSERT_GE(index, 0);
	EXPECT_FALSE(screen->OnChildClick(screen->GetBackpackList(), index, 0));
	EXPECT_TRUE(screen->ClickSlot(slot));
	EXPECT_EQ(screen->GetEquipmentEdit().GetSlot(slot), cudgel.GetPtr());
	// The screen's slot already holds the artifact while the hero's is still empty, the same split
	// between edit and world as for creatures.
	EXPECT_EQ(hero->GetEquipped(slot), nullptr);
	Steps(screen, 1000, 12);
	EXPECT_EQ(spy->Count("CSwapArtifactsCmd"), 1);
	EXPECT_EQ(hero->GetEquipped(slot), cudgel.GetPtr());
}

TEST_F(CHeroScreenGameTest, TheInstalledBuilderOpensTheScreen)
{
	NUI::InstallHeroScreens();
	nstl::vector<CPtr<CObjectBase>> heroes;
	heroes.push_back(dynamic_cast<CObjectBase *>(World()->FindHero(Hero())));
	CObj<IInterfaceCommand> command = NUI::CreateHeroScreenCommand(Hero(), spy, heroes);
	command->Exec();
	EXPECT_NE(dynamic_cast<NUI::CHeroScreen *>(GetTopScreen()), nullptr);
	// Built on top of the hero screen opened above, using the same entry of the hero list as its
	// caster.
	CObj<IInterfaceCommand> book = NUI::CreateSpellBookCommand(heroes[0], nullptr, spy, false);
	book->Exec();
	EXPECT_NE(dynamic_cast<NUI::CSpellBook *>(GetTopScreen()), nullptr);
}

TEST_F(CHeroScreenGameTest, TheParameterScreenShowsTheHerosFigures)
{
	NWorld::CHero *hero = Hero();
	// A fixed current value makes the left side of the expected "3/maximum" text known; the
	// maximum is read from the hero.
	hero->SetSpellPoints(3);
	nstl::vector<CPtr<CObjectBase>> heroes;
	heroes.push_back(dynamic_cast<CObjectBase *>(World()->FindHero(hero)));
	CObj<NUI::CParamScreen> screen = new NUI::CParamScreen(spy, hero);
	ASSERT_TRUE(screen->Init(heroes));
	NUI::IWindow *root = screen->GetScreenWindow();
	// A window that is missing or is not a text view yields "(none)", so the comparison fails with
	// a readable message instead of dereferencing null.
	auto textOf = [root](const char *name) {
		auto *view = dynamic_cast<NWidgets::ITextView *>(root->GetChild(name, true));
		return view != nullptr ? view->GetViewText() : nstl::wstring(u"(none)");
	};
	char expected[32];
	// Longest case is ten characters of text plus an int of at most eleven, which fits the 32
	// bytes with its terminator.
	snprintf(expected, sizeof(expected), "<center>3/%d", hero->GetMaxSpellPoints());
	nstl::wstring wide;
	for (const char *c = expected; *c != 0; ++c)
		wide += static_cast<char16_t>(*c);
	// Only for the failure message, since the test output takes narrow strings. The cast keeps
	// plain ASCII, which is enough for markup and digits.
	auto narrow = [](const nstl::wstring &text) {
		std::string out;
		for (char16_t c : text)
			out += static_cast<char>(c);
		return out;
	};
	EXPECT_TRUE(textOf("AtribVal_8") == wide) << narrow(textOf("AtribVal_8"));
	snprintf(expected, sizeof(expected), "<center>%d", hero->GetInfo().nOffence);
	wide.clear();
	for (const char *c = expected; *c != 0; ++c)
		wide += static_cast<char16_t>(*c);
	EXPECT_TRUE(textOf("AttackVal") == wide) << narrow(textOf("AttackVal"));
	// Six rows of a skill, an ability and three perks.
	for (int row = 0; row < NUI::CParamScreen::ROWS; ++row)
	{
		EXPECT_NE(screen->GetSkillIcon(row), nullptr);
		EXPECT_NE(screen->GetAbilityIcon(row), nullptr);
		for (int column = 0; column < NUI::CParamScreen::PERKS_PER_ROW; ++column)
			EXPECT_NE(screen->GetPerkIcon(row, column), nullptr);
	}
	// Column 3 is one past the last perk of a row. It must give nullptr and not run on into the
	// first perk of row 1.
	EXPECT_EQ(screen->GetPerkIcon(0, 3), nullptr);
}

TEST(ParamScreenSpeciality, EachValueSelectsItsTextsAndPicture)
{
	struct SCase
	{
		int32_t speciality;
		NUI::SSpecialityRecords records;
	};
	// The values 0, 2, 4 and 8 have rows of their own. Others such as 3 and -1 fall back to a mix:
	// the texts of 4 (1635, 1636) with the picture of 8 (2077).
	const SCase cases[] = {
		{0, {1639, 1640, 2076}}, {2, {1637, 1638, 2076}}, {4, {1635, 1636, 1786}},
		{8, {1641, 1642, 2077}}, {3, {1635, 1636, 2077}}, {-1, {1635, 1636, 2077}},
	};
	for (const SCase &test : cases)
	{
		const NUI::SSpecialityRecords records = NUI::GetSpecialityRecords(test.speciality);
		EXPECT_EQ(records.nTitle, test.records.nTitle) << test.speciality;
		EXPECT_EQ(records.nDescription, test.records.nDescription) << test.speciality;
		EXPECT_EQ(records.nPicture, test.records.nPicture) << test.speciality;
	}
}

// A cursor standing where the test puts it.
class CStillCursor : public NUI::ICursor
{
public:
	CVec2 position{0, 0};
	// Records the last kind set through SetKind, which is how the case below sees that the screen
	// asked for the carrying cursor.
	int kind = 0;
	bool ProcessMessage(const SGameMessage &) override { return false; }
	void Draw(NUI::IUIVisitor *) override {}
	CVec2 GetPosition() const override { return position; }
	void SetKind(int value) override { kind = value; }
	int GetKind() const override { return kind; }
	void Step(bool) override {}
	CVec2 GetEdgeScroll() const override { return CVec2(0, 0); }
};

TEST_F(CHeroScreenGameTest, ThePickedArtifactFollowsTheCursorUntilItIsPutDown)
{
	NWorld::CHero *hero = Hero();
	NDb::SArtifact *record = NDb::Get<NDb::SArtifact>(1);
	ASSERT_NE(record, nullptr);
	const int slot = 7;
	ASSERT_EQ(NUI::GetHeroSlotKind(slot).nKind, record->value);
	hero->RemoveArtifact(hero->GetEquipped(slot), slot);
	CObj<NWorld::CArtifact> worn = new NWorld::CArtifact(World()->GetVersionTracker(), record);
	hero->EquipArtifact(worn, -1);
	World()->GetVersionTracker()->CommitVersion();
	CObj<NUI::CHeroScreen> screen = Open();
	const int32_t index = static_cast<int32_t>(screen->GetEquipmentEdit().GetBackpack().size()) - 1;
	ASSERT_GE(index, 0);
	CStillCursor cursor;
	NUI::ICursor *previous = NUI::SetCursor(&cursor);
	cursor.position = CVec2(100, 200);
	// Nothing is carried until the first click, so there is no transform to place.
	EXPECT_EQ(screen->GetCarriedTransform(), nullptr);
	// Picked up from the backpack (the list selects the entry itself).
	EXPECT_FALSE(screen->OnChildClick(screen->GetBackpackList(), index, 0));
	ASSERT_NE(screen->GetCarriedTransform(), nullptr);
	EXPECT_EQ(screen->GetCarriedArtifact(), worn.GetPtr());
	// Wherever the cursor goes, the model lies under it on the plane of the window models.
	for (const CVec2 &at : {CVec2(100, 200), CVec2(600, 50), CVec2(10, 700)})
	{
		cursor.position = at;
		// The model is placed during the interface update, so moving the cursor alone would leave
		// it at the old spot.
		screen->UpdateInterface();
		const CVec2 point = NUI::ScreenToVirtualPoint(at);
		// Column 3 of the matrix holds the translation. For the virtual point (100, 200) x is 40 *
		// (100 - 512) / 1024 = -16.09375 and y is 48 * (384 - 200 - 30) / 768 = 9.625. Virtual y
		// grows downward and the model's y upward, hence the reversed subtraction.
		const SHMatrix &placed = screen->GetCarriedTransform()->GetValue().forward;
		EXPECT_NEAR(placed.m[0][3], 40 * (point.x - 512) / 1024, 1e-3f);
		EXPECT_NEAR(placed.m[1][3], 48 * (384 - point.y - 30) / 768, 1e-3f);
		EXPECT_NEAR(placed.m[2][3], 92, 1e-3f);
		EXPECT_EQ(cursor.kind, NUI::CHeroScreen::CURSOR_CARRYING);
	}
	// Put on its slot, nothing is carried any more.
	EXPECT_TRUE(screen->ClickSlot(slot));
	EXPECT_EQ(screen->GetEquipmentEdit().GetSlot(slot), worn.GetPtr());
	EXPECT_EQ(screen->GetCarriedTransform(), nullptr);
	EXPECT_EQ(screen->GetCarriedArtifact(), nullptr);
	// Another update after the artifact is put down lets the screen choose the cursor kind with
	// nothing carried.
	screen->UpdateInterface();
	EXPECT_NE(cursor.kind, NUI::CHeroScreen::CURSOR_CARRYING);
	NUI::SetCursor(previous);
}

// Notes the spells the book reports.
class CSpellNotes : public NUI::ISelectSpellNotify
{
	OBJECT_NOCOPY_METHODS(CSpellNotes);

public:
	// Counted as well as remembered, so a test can tell one report from several of the same spell.
	int nCalls = 0;
	const NDb::SSpell *pLast = nullptr;
	void OnSpellSelected(const NDb::SSpell *spell, CObjectBase *) override
	{
		++nCalls;
		pLast = spell;
	}
	int Serialize(IBinSaver &) override { return 0; }
};

// The screen point (virtual units) at which the book shows the part, found
// by picking over a grid after the book was drawn (as every frame draws it
// before the cursor picks); false when none is.
bool FindBookPart(NUI::CSpellBook *book, int32_t part, CVec2 *point)
{
	book->GetModel().Draw(CVec2(1024, 768));
	// Samples every 8 units from 4, giving 128 by 96 points, and returns the first hit in the
	// topmost row. A part thinner than 8 units could fall between the samples.
	for (int y = 4; y < 768; y += 8)
		for (int x = 4; x < 1024; x += 8)
			if (book->GetModel().PickPart(CVec2(float(x), float(y))) == part)
			{
				*point = CVec2(float(x), float(y));
				return true;
			}
	return false;
}

// A mouse message's packed screen position of a point in virtual units.
int32_t PackPoint(const CVec2 &point)
{
	const CVec2 screen = NUI::VirtualToScreenPoint(point);
	// Adding 0.5 before the cast rounds to the nearest pixel, as the cast alone truncates: 99.6
	// becomes 100, not 99.
	return NInput::PackMousePosition(int32_t(screen.x + 0.5f), int32_t(screen.y + 0.5f));
}

// A click on the book at a point in virtual units; what the click posts goes back to the book.
void ClickBook(NUI::CSpellBook *book, const CVec2 &point)
{
	// Drops messages left from earlier work, so the loop below passes on only what this click
	// queues.
	NInput::ClearMessages();
	for (const char *name : {"win_left_button_down", "win_left_button_up"})
		book->ProcessMessage(NInput::MakeMessage(name, PackPoint(point), 1, GMK_MOUSE_WINDOW_EVENT));
	SGameMessage queued;
	// The limit of 100 ends the loop even if handling a message keeps queueing new ones.
	for (int guard = 0; guard < 100 && NInput::GetMessage(&queued); ++guard)
		book->ProcessMessage(queued);
}

TEST_F(CHeroScreenGameTest, TheBookModelShowsTheOpenPagesAndTurnsALeafToAClickedBookmark)
{
	NWorld::CHero *hero = Hero();
	CObjectBase *caster = dynamic_cast<CObjectBase *>(World()->FindHero(hero));
	CObj<NUI::CSpellBook> book = new NUI::CSpellBook(caster, nullptr, spy);
	ASSERT_TRUE(book->Init(false));
	NUI::CSpellBookModel &model = book->GetModel();
	ASSERT_NE(model.GetObject(), nullptr) << "the book model 3971 is drawn";
	const int32_t tab = book->GetPages().GetTab();
	// May be less than six when the open pages are not full; the parts from this index on must
	// then be hidden.
	const int open = static_cast<int>(book->GetPages().GetOpenSpells().size());
	// At rest the open spells are on the pages' label parts, the leaf's are bare.
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(model.IsPartShown(NUI::CSpellBookModel::REST_PARTS[i]), i < open) << i;
	for (int32_t leaf = 1; leaf <= 6; ++leaf)
		EXPECT_FALSE(model.IsPartShown(leaf)) << leaf;
	EXPECT_TRUE(model.IsPartShown(NUI::CSpellBookModel::SPELL_POINTS_PART));
	EXPECT_EQ(model.IsPartShown(NUI::CSpellBookModel::NEXT_PART), book->GetPages().HasNextPage());
	EXPECT_FALSE(model.IsPartShown(NUI::CSpellBookModel::PREVIOUS_PART));
	// The current tab's bookmark stands lifted off the book, the others lie on it.
	CVec3 lifted, other;
	// Bone positions are read only after the model's time is set and the animator recalculated, so
	// both bookmarks belong to the same pose.
	model.SetTime(100);
	model.GetAnimator()->Recalc();
	ASSERT_TRUE(model.GetAnimator()->GetBonePositionByName(NUI::CSpellBookModel::BOOKMARK_BONES[tab], &lifted));
	// Any other bookmark will do for comparison; the remainder wraps the last tab, 6, round to 0.
	ASSERT_TRUE(model.GetAnimator()->GetBonePositionByName(NUI::CSpellBookModel::BOOKMARK_BONES[(tab + 1) % 7], &other));
	EXPECT_NEAR(lifted.z - other.z, 0.55f, 1e-3f);

	// A click on the bookmark of another tab posts the bookmark's message: the
	// leaf turns toward the tab, and the book rests on it after the turn.
	const int32_t target = tab == 3 ? 4 : 3;
	CVec2 point;
	// FindPart turns a message name and value into the model part that posts it, so the case needs
	// no fixed screen position for the bookmark.
	ASSERT_TRUE(FindBookPart(book, NUI::CSpellBook::FindPart("MB_Button_School", target), &point));
	ClickBook(book, point);
	// The tab changes as soon as the click is handled; the turning leaf only catches up with it
	// afterwards.
	EXPECT_EQ(book->GetPages().GetTab(), target);
	EXPECT_EQ(book->GetTurn(), target > tab ? NUI::CSpellBookPages::TURN_FORWARD : NUI::CSpellBookPages::TURN_BACKWARD);
	// While the leaf turns, the pages before and after the turn are both dressed.
	EXPECT_TRUE(model.IsPartShown(target > tab ? 1 : 4) || book->GetPages().GetOpenSpells().empty());
	uint32_t now = 10000;
	// Stops when the turn ends, or after 40 ticks of 100 if it never does, in which case the check
	// after the loop fails instead of the test hanging.
	for (int i = 0; i < 40 && book->GetTurn() != NUI::CSpellBookPages::TURN_NONE; ++i, now += 100)
	{
		SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
		tick.time = now;
		book->ProcessMessage(tick);
		book->Step(true);
	}
	EXPECT_EQ(book->GetTurn(), NUI::CSpellBookPages::TURN_NONE);
	model.SetTime(100);
	model.GetAnimator()->Recalc();
	// The roles are now swapped: the clicked tab's bookmark is the lifted one and the former tab's
	// lies flat.
	ASSERT_TRUE(model.GetAnimator()->GetBonePositionByName(NUI::CSpellBookModel::BOOKMARK_BONES[target], &lifted));
	ASSERT_TRUE(model.GetAnimator()->GetBonePositionByName(NUI::CSpellBookModel::BOOKMARK_BONES[tab], &other));
	EXPECT_NEAR(lifted.z - other.z, 0.55f, 1e-3f);
	// The ribbon closes the book.
	ASSERT_TRUE(FindBookPart(book, NUI::CSpellBook::FindPart("close_window", 0), &point));
	EXPECT_FALSE(book->IsClosing());
	ClickBook(book, point);
	EXPECT_TRUE(book->IsClosing());
	EXPECT_EQ(spy->Count("CSetHeroPageCmd"), 1);
}

TEST_F(CHeroScreenGameTest, TheSpellBookRefusesOutsideValuesAndStoresItsPageWhenItCloses)
{
	NWorld::CHero *hero = Hero();
	CObjectBase *caster = dynamic_cast<CObjectBase *>(World()->FindHero(hero));
	CObj<CSpellNotes> notes = new CSpellNotes;
	CObj<NUI::CSpellBook> book = new NUI::CSpellBook(caster, notes, spy);
	ASSERT_TRUE(book->Init(true));
	EXPECT_EQ(book->GetPages().GetTab(), 1);
	// Hands messages straight to the book, so values that no bookmark or spell on the page would
	// post can be tried too.
	auto post = [&book](const char *name, int32_t value) { book->ProcessMessage(NInput::MakeMessage(name, value, 0, GMK_KEY_WINDOW_EVENT)); };
	// Tabs run from 0 to 6, so 7 is the first value past the end.
	for (int32_t bad : {7, -1, 1000})
	{
		post("MB_Button_School", bad);
		EXPECT_EQ(book->GetPages().GetTab(), 1) << bad;
	}
	post("MB_Button_School", 0);
	EXPECT_EQ(book->GetPages().GetTab(), 0);
	// Going from tab 1 to tab 0 turns the leaf back.
	EXPECT_EQ(book->GetTurn(), NUI::CSpellBookPages::TURN_BACKWARD);
	// The open pages have six spell places, 0 to 5. The values cover the first one past the end, a
	// negative one and the largest int32_t.
	for (int32_t bad : {6, -1, 0x7fffffff})
	{
		post("MB_CastSpell", bad);
		EXPECT_FALSE(book->IsClosing()) << bad;
	}
	EXPECT_EQ(notes->nCalls, 0);
	EXPECT_EQ(spy->Count("CSetHeroPageCmd"), 0);
	NDb::SSpell *first = book->GetPages().GetOpenSpell(0);
	// Read before the cast, to compare with the hero's points after it.
	const int32_t points = book->GetPages().GetSpellPoints();
	// The hero may know no spell on this tab. The close message is sent then, so both ways end
	// with a closing book and the checks below hold for either.
	post(first != nullptr ? "MB_CastSpell" : "close_window", 0);
	EXPECT_TRUE(book->IsClosing());
	// A report is expected only when the points cover the cost; a hero short of points still gets
	// the checks on closing and on the stored page.
	if (first != nullptr && points >= NUI::GetBookSpellCost(first, caster))
	{
		EXPECT_EQ(notes->nCalls, 1);
		EXPECT_EQ(notes->pLast, first);
	}
	EXPECT_EQ(spy->Count("CSetHeroPageCmd"), 1);
	// The hero's own points are not the book's to spend.
	EXPECT_EQ(hero->GetSpellPoints(), points);
	// A second close stores nothing more.
	post("close_window", 0);
	EXPECT_EQ(spy->Count("CSetHeroPageCmd"), 1);
}

TEST_F(CHeroScreenGameTest, AMergeNotYetSentIsSavedWithTheScreenAndSentAfterLoading)
{
	NUI::InstallAdventureScreen();
	NUI::InstallHeroScreens();
	NWorld::QueueAdventureScreen(game.pTransceiver, game.setup, 0);
	ASSERT_TRUE(RunInterfaceCommands());
	auto *adventure = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
	ASSERT_NE(adventure, nullptr);
	Settle(adventure, 1000);
	NWorld::CHero *hero = Hero();
	NWorld::CCreature *first = hero->GetStack(0);
	ASSERT_NE(first, nullptr);
	hero->SetCreature(5, NWorld::CreateCreature(World()->GetVersionTracker(), first->GetCreatureID(), 3));
	const int32_t count = first->GetCount();
	adventure->QueueHeroScreen(dynamic_cast<CObjectBase *>(World()->FindHero(hero)));
	ASSERT_TRUE(RunInterfaceCommands());
	auto *screen = dynamic_cast<NUI::CHeroScreen *>(GetTopScreen());
	ASSERT_NE(screen, nullptr);
	ASSERT_TRUE(screen->IsEditable());
	NWidgets::CWindowCreatureList *list = screen->GetCreaturesList();
	// No ticks follow the merge before the save, so its command is still pending and must travel
	// in the saved screen.
	list->SetSelected(0);
	ASSERT_TRUE(screen->OnChildClick(list, 5, 5));

	PushInterfaceCommand(NewCICSave("hero"));
	ASSERT_TRUE(RunInterfaceCommands());
	PushInterfaceCommand(NewCICLoad("hero"));
	ASSERT_TRUE(RunInterfaceCommands());
	auto *loaded = dynamic_cast<NUI::CHeroScreen *>(GetTopScreen());
	ASSERT_NE(loaded, nullptr) << "the save holds the hero screen";
	EXPECT_NE(loaded, screen);
	// Everything after the load goes through the loaded screen's own hero, because Hero() and the
	// earlier pointers belong to the game before it.
	NWorld::CHero *loadedHero = loaded->GetCurrentHero();
	ASSERT_NE(loadedHero, nullptr);
	EXPECT_NE(loadedHero, hero) << "a world of its own";
	ASSERT_NE(loaded->GetArmyEdit().GetShown(5), nullptr);
	EXPECT_EQ(loaded->GetArmyEdit().GetShown(5)->GetCount(), count + 3);
	EXPECT_EQ(loadedHero->GetStack(5)->GetCount(), 3) << "not sent before the save";
	Steps(loaded, 5000, 12);
	EXPECT_EQ(loadedHero->GetStack(0), nullptr);
	ASSERT_NE(loadedHero->GetStack(5), nullptr);
	EXPECT_EQ(loadedHero->GetStack(5)->GetCount(), count + 3);
}

TEST_F(CHeroScreenGameTest, ThePanelsRequestOpensTheParameterScreenOfTheSelectedHero)
{
	NUI::InstallAdventureScreen();
	NUI::InstallHeroScreens();
	NWorld::QueueAdventureScreen(game.pTransceiver, game.setup, 0);
	ASSERT_TRUE(RunInterfaceCommands());
	auto *adventure = dynamic_cast<NUI::CAdventureScreen *>(GetTopScreen());
	ASSERT_NE(adventure, nullptr);
	Settle(adventure, 1000);
	// The request opens the screen for the selected hero, so the selection is checked before it is
	// sent.
	ASSERT_EQ(adventure->GetSelected(), dynamic_cast<CObjectBase *>(World()->FindHero(Hero())));
	const SGameMessage request = NInput::MakeMessage("adv_inventary", 0, 0, GMK_KEY_WINDOW_EVENT);

	// Without the screen's builder the command says so and nothing opens.
	const NUI::CScreenOpening<NUI::CCreateParamScreen>::TBuilder builder = NUI::CScreenOpening<NUI::CCreateParamScreen>::SetBuilder(nullptr);
	// Shows that InstallHeroScreens had registered a builder, and so that the lines below really
	// test its absence.
	ASSERT_NE(builder, nullptr);
	// Empties the console first, so the count after the request covers only its own lines.
	NTransportTest::TakeConsoleLines();
	adventure->ProcessMessage(request);
	ASSERT_TRUE(RunInterfaceCommands());
	EXPECT_EQ(GetTopScreen(), adventure);
	EXPECT_EQ(NTransportTest::CountLinesContaining(NTransportTest::TakeConsoleLines(), "parameter screen: no screen is installed"), 1);

	NUI::CScreenOpening<NUI::CCreateParamScreen>::SetBuilder(builder);
	adventure->ProcessMessage(request);
	// The command is examined while it waits in the queue; RunInterfaceCommands below takes it out
	// and runs it.
	ASSERT_EQ(GetInterfaceCommandQueue().size(), 1u);
	auto *command = dynamic_cast<NUI::CCreateParamScreen *>(GetInterfaceCommandQueue().front().GetPtr());
	ASSERT_NE(command, nullptr);
	// The command must carry the hero, the game's transceiver and the same hero list the adventure
	// screen uses.
	EXPECT_EQ(command->GetHero(), Hero());
	EXPECT_EQ(command->GetTransceiver(), game.pTransceiver.GetPtr());
	EXPECT_EQ(command->GetHeroList(), adventure->GetHeroList());
	ASSERT_TRUE(RunInterfaceCommands());
	auto *params = dynamic_cast<NUI::CParamScreen *>(GetTopScreen());
	ASSERT_NE(params, nullptr);
	EXPECT_EQ(params->GetCurrentHero(), Hero());
	EXPECT_TRUE(params->IsEditable());
	EXPECT_EQ(GetScreenBelow(params), adventure);
	// Its own close returns to the adventure screen.
	params->ProcessMessage(NInput::MakeMessage("PS_Button_Quit", 0, 0, GMK_KEY_WINDOW_EVENT));
	// Closing also goes through the queue, so the adventure screen is on top again only once the
	// commands have run.
	ASSERT_TRUE(RunInterfaceCommands());
	EXPECT_EQ(GetTopScreen(), adventure);
}
} // namespace

// What a frame's input brings: the messages queued by the test, as the
// input layer hands them to the frame step.
class CQueuedFrameInput : public IFrameInput
{
public:
	// Nothing to poll: the messages are in the queue before the frame starts.
	void Update(bool) override {}
	bool GetMessage(SGameMessage *message) override { return NInput::GetMessage(message); }
};

TEST_F(CHeroScreenGameTest, TwoClicksOnTheSpellBookButtonInOneFrameOpenOneBook)
{
	// A long frame (a loaded machine, a model loaded) leaves both presses of
	// a quick double click, or a click repeated in impatience, to the next
	// frame: the button's message of the second reaches the hero screen
	// through the book the first one opened.
	NUI::InstallHeroScreens();
	nstl::vector<CPtr<CObjectBase>> heroes;
	heroes.push_back(dynamic_cast<CObjectBase *>(World()->FindHero(Hero())));
	CObj<IInterfaceCommand> command = NUI::CreateHeroScreenCommand(Hero(), spy, heroes);
	command->Exec();
	ASSERT_NE(dynamic_cast<NUI::CHeroScreen *>(GetTopScreen()), nullptr);
	// Compared afterwards as a difference, so the case does not depend on how many screens are
	// already open.
	const size_t screens = GetScreenList().size();
	CQueuedFrameInput input;
	IFrameInput *previous = SetFrameInput(&input);
	NInput::ClearMessages();
	const CVec2 button(800, 620);
	// Queues down, up, down, up before any frame runs, so one StepFrame has to handle both clicks.
	for (int click = 0; click < 2; ++click)
		for (const char *name : {"win_left_button_down", "win_left_button_up"})
			NInput::QueueMessage(NInput::MakeMessage(name, PackPoint(button), 1, GMK_MOUSE_WINDOW_EVENT));
	StepFrame(true);
	// The input object lives on this function's stack, so the previous one is put back before it
	// goes out of scope.
	SetFrameInput(previous);
	EXPECT_NE(dynamic_cast<NUI::CSpellBook *>(GetTopScreen()), nullptr) << "the button opens the book";
	// The size is checked besides the top screen, as a second book on top of the first would pass
	// the check above.
	EXPECT_EQ(GetScreenList().size(), screens + 1) << "one book over the hero screen";
}
