// The end of the human player's battle on demo map 149: once the battle is
// over the arena screen shows the end dialog with the awards (the battle's
// clock stands while it is open); its exit closes the battle, the screen
// returns to the adventure map and the world is left as the battle's end
// made it: a won battle pays the hero its experience and the monster is
// gone, a lost one takes the hero off the map. The dialog on its own: the
// exit and Escape each post the close once and remove it, and it is centred.
#include "screens/combat/tests/arena_on_map_test_support.h"

#include <string>

#include "screens/combat/combat_arena_screen.h"
#include "widgets/text_view_interface.h"
#include "screens/combat/combat_end_dialog.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_mode_commands.h"

LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(CombatArena)

namespace
{
using namespace NAdvTest;

std::string Narrow(const nstl::wstring &text) { return std::string(text.begin(), text.end()); }

// What a window shows: a text view's text, else the window's own.
nstl::wstring ShownText(NUI::IWindow *window)
{
	if (auto *view = dynamic_cast<NWidgets::ITextView *>(window))
		return view->GetTextRef();
	return window->GetText();
}

class CombatEndDialogTest : public NArenaOnMapTest::CArenaOnMapTest
{
protected:
	// Frames until the end dialog is open (or the limit).
	NUI::CCombatEndDialog *UntilDialog(NUI::CCombatArenaScreen *arena)
	{
		for (int i = 0; i < 600; ++i)
		{
			if (auto *dialog = dynamic_cast<NUI::CCombatEndDialog *>(arena->GetScreenWindow()->GetChild("Options", true)))
				return dialog;
			ArenaFrames(arena, 1);
		}
		return nullptr;
	}
	// Ends the battle with the side's army killed, out of turn-based play.
	void KillSide(NUI::CCombatArenaScreen *arena, NWorld::ICombatArmy *army)
	{
		arena->GetTransceiver()->AddCommand(new NWorld::CKillCombatEnemyCmd(arena->GetCombat(), army));
		arena->GetTransceiver()->AddCommand(new NWorld::CSetCombatTurnBased(arena->GetCombat(), false));
	}
	int32_t Experience() const { return hero->GetInfo().nExperience; }
};

// The spell choice's hint lasts while the choice does, and neither it nor
// the last action's forecast stays over the end dialog.
TEST_F(CombatEndDialogTest, TheChoiceHintAndTheForecastDoNotStayOverTheEndDialog)
{
	NUI::CCombatArenaScreen *arena = OpenArena();
	ASSERT_NE(arena, nullptr);
	NUI::IWindow *hint = arena->GetScreenWindow()->GetChild("ScreenText", true);
	ASSERT_NE(hint, nullptr);
	const SGameMessage spell = NInput::MakeMessage("MB_Button_Spell1", 0, 0, GMK_MOUSE_WINDOW_EVENT);
	arena->ProcessMessage(spell);
	EXPECT_FALSE(ShownText(hint).empty());
	// The book answers without a spell: the choice is over.
	arena->OnSpellSelected(nullptr, nullptr);
	EXPECT_TRUE(ShownText(hint).empty());
	arena->ProcessMessage(spell);
	ASSERT_FALSE(ShownText(hint).empty());
	GetInterfaceCommandQueue().clear();
	arena->ShowTooltipText(u"forecast", CVec2(500, 300));
	ASSERT_TRUE(arena->GetTooltipWindow()->IsVisible());
	KillSide(arena, arena->GetEnemyArmy());
	ASSERT_NE(UntilDialog(arena), nullptr);
	ArenaFrames(arena, 2);
	EXPECT_TRUE(ShownText(hint).empty()) << Narrow(ShownText(hint));
	EXPECT_TRUE(arena->GetTooltipText().empty());
	EXPECT_FALSE(arena->GetTooltipWindow()->IsVisible());
}

TEST_F(CombatEndDialogTest, AWonBattleShowsTheExperienceAndReturnsToTheMapWithoutTheMonster)
{
	NUI::CCombatArenaScreen *arena = OpenArena();
	ASSERT_NE(arena, nullptr);
	ASSERT_NE(arena->GetScreenWindow(), nullptr);
	const int32_t before = Experience();
	CPtr<NWorld::ICombat> combat = arena->GetCombat();
	KillSide(arena, arena->GetEnemyArmy());
	NUI::CCombatEndDialog *dialog = UntilDialog(arena);
	ASSERT_NE(dialog, nullptr) << "the end dialog opens over the arena";
	ASSERT_TRUE(IsValid(combat) && combat->IsFinished());
	EXPECT_EQ(combat->GetLoserArmy(), arena->GetEnemyArmy());

	const int32_t gained = Experience() - before;
	EXPECT_GT(gained, 0) << "the monsters' lost health";
	const std::string text = Narrow(dialog->GetMessageText());
	EXPECT_NE(text.find("Victory!"), std::string::npos) << text;
	EXPECT_NE(text.find(" gains " + std::to_string(gained) + " experience."), std::string::npos) << text;
	EXPECT_NE(text.find("Your losses: 0 creatures"), std::string::npos) << text;
	NUI::IWindow *label = dialog->GetChild("Text", false);
	ASSERT_NE(label, nullptr);
	EXPECT_EQ(ShownText(label), dialog->GetMessageText()) << "shown in the dialog";

	// The battle stands while the dialog is open: nothing closes it.
	ArenaFrames(arena, 20);
	EXPECT_TRUE(IsValid(combat)) << "not closed before the exit";
	EXPECT_EQ(Human()->GetCombat(), combat.GetPtr());

	SGameMessage exit = NInput::MakeMessage("MB_Button_Exit", 0, 0, GMK_MOUSE_WINDOW_EVENT);
	EXPECT_TRUE(arena->ProcessMessage(exit));
	EXPECT_EQ(arena->GetScreenWindow()->GetChild("Options", true), nullptr) << "the dialog has left";
	BackToTheMap(arena);
	EXPECT_EQ(Human()->GetCombat(), nullptr) << "the close has run";
	auto *top = GetTopScreen();
	EXPECT_EQ(top, adventure) << "back on the adventure map, not " << (top ? typeid(*top).name() : "no screen");
	EXPECT_FALSE(IsValid(monster) && FirstMonster() == monster.GetPtr()) << "the beaten monster has left the map";
	EXPECT_NE(World()->FindHero(hero), nullptr) << "the winner stays on the map";
}

// The blow that ends the battle is seen to its end: the end dialog, which
// stops the battle's clock, opens only once the shown time has passed the
// death of every beaten stack, so no killed figure stands under it.
TEST_F(CombatEndDialogTest, TheEndDialogOpensOnlyAfterTheLastDeathsWereShown)
{
	NUI::CCombatArenaScreen *arena = OpenArena();
	ASSERT_NE(arena, nullptr);
	NWorld::ICombatArmy *enemy = arena->GetEnemyArmy();
	ASSERT_TRUE(IsValid(enemy));
	nstl::vector<CPtr<NWorld::ICombatBase>> units;
	enemy->GetUnits(&units);
	ASSERT_FALSE(units.empty());
	const uint32_t killedAt = static_cast<uint32_t>(arena->GetCombat()->GetTime());
	KillSide(arena, enemy);
	ASSERT_NE(UntilDialog(arena), nullptr);
	const uint32_t shown = arena->GetTransceiver()->GetDisplayTime();
	for (const CPtr<NWorld::ICombatBase> &unit : units)
	{
		ASSERT_TRUE(IsValid(unit) && unit->IsDead());
		EXPECT_GT(unit->GetBusyUntil(), killedAt) << "the death is played";
		EXPECT_GE(shown, unit->GetBusyUntil()) << "the death has been shown when the dialog opens";
	}
}

TEST_F(CombatEndDialogTest, ALostBattleShowsTheDefeatAndTheHeroLeavesTheMap)
{
	NUI::CCombatArenaScreen *arena = OpenArena();
	ASSERT_NE(arena, nullptr);
	const int32_t before = Experience();
	NWorld::ICombatArmy *own = arena->GetOwnArmy();
	ASSERT_NE(own, nullptr);
	nstl::vector<CPtr<NWorld::ICombatBase>> units;
	own->GetUnits(&units);
	int32_t creatures = 0;
	for (const CPtr<NWorld::ICombatBase> &unit : units)
		if (auto *stack = dynamic_cast<NWorld::ICombatCreature *>(unit.GetPtr()))
			creatures += stack->GetStartCount();
	KillSide(arena, own);
	NUI::CCombatEndDialog *dialog = UntilDialog(arena);
	ASSERT_NE(dialog, nullptr);
	const std::string text = Narrow(dialog->GetMessageText());
	EXPECT_NE(text.find("Defeat"), std::string::npos) << text;
	EXPECT_EQ(text.find("Victory"), std::string::npos) << text;
	EXPECT_EQ(text.find(" gains "), std::string::npos) << "monsters have no hero to gain experience: " << text;
	EXPECT_NE(text.find("Your losses: " + std::to_string(creatures) + " creatures"), std::string::npos) << text;
	EXPECT_EQ(Experience(), before);

	SGameMessage escape = NInput::MakeMessage("close_window", 0, 0, GMK_MOUSE_WINDOW_EVENT);
	EXPECT_TRUE(arena->ProcessMessage(escape));
	BackToTheMap(arena);
	EXPECT_EQ(GetTopScreen(), adventure);
	EXPECT_EQ(World()->FindHero(hero), nullptr) << "the beaten hero has left the map";
}

// Counts the closes posted.
class CCloseCounter : public NWorld::ITransceiver
{
	OBJECT_NOCOPY_METHODS(CCloseCounter);

public:
	int closes = 0;
	int others = 0;
	void AddCommand(NWorld::CWorldCmd *command) override
	{
		const CObj<NWorld::CWorldCmd> hold(command);
		(dynamic_cast<NWorld::CCloseCombat *>(command) != nullptr ? closes : others) += 1;
	}
	bool ExecuteNow(NWorld::CWorldCmd *) override { return false; }
	void RunSegment() override {}
	void AdvanceClock(bool, uint32_t) override {}
	bool CanRunSegment(uint32_t *) override { return false; }
	void ResetClock() override {}
	uint32_t GetDisplayTime() override { return 0; }
};

TEST_F(CombatEndDialogTest, ExitAndEscapeEachCloseTheBattleOnceAndTheDialogIsCentred)
{
	NUI::CCombatArenaScreen *arena = OpenArena();
	ASSERT_NE(arena, nullptr);
	CObj<CCloseCounter> counter = new CCloseCounter();
	for (const char *message : {"MB_Button_Exit", "close_window"})
	{
		CObj<NUI::IWindow> parent = new NUI::CCombatEndDialog();
		parent->InitByDesc(NDb::Get<NDb::SWindowSimple>(NUI::CCombatEndDialog::RECORD));
		parent->SetPlacement(0, 0, 800, 600, 0xFFFF);
		NUI::IWindow *shown = NUI::ShowCombatEndDialog(parent, arena->GetCombat(), counter, u"text");
		ASSERT_NE(shown, nullptr);
		EXPECT_EQ(parent->GetChild("Options", false), shown);
		int32_t x = 0, y = 0, w = 0, h = 0;
		shown->GetPlacement(&x, &y, &w, &h);
		EXPECT_GT(w, 0);
		EXPECT_EQ(x, (800 - w) / 2);
		EXPECT_EQ(y, (600 - h) / 2);
		const int closes = counter->closes;
		EXPECT_TRUE(shown->ProcessMessage(NInput::MakeMessage(message, 0, 0, GMK_MOUSE_WINDOW_EVENT))) << message;
		EXPECT_EQ(counter->closes, closes + 1) << message;
		EXPECT_EQ(counter->others, 0);
		EXPECT_EQ(parent->GetChild("Options", false), nullptr) << message;
	}
	EXPECT_EQ(NUI::ShowCombatEndDialog(nullptr, arena->GetCombat(), counter, u"text"), nullptr);
	// A dialog read without its battle (a damaged save) closes nothing.
	CObj<NUI::CCombatEndDialog> empty = new NUI::CCombatEndDialog();
	empty->Close();
	EXPECT_EQ(counter->closes, 2);
	EXPECT_TRUE(NUI::MakeCombatEndText(arena->GetCombat(), Human()).empty()) << "the battle is not over";
}
} // namespace
