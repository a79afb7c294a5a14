// The arena screen on a small world: the battle runs in segments to its end
// and closes once; clicks on the arena become move and attack commands;
// auto combat plays the player's side as the computer plays a side; the
// retreat and surrender questions on their cases, answered only through the
// screen's own boxes; the options dialog's switches; the console commands.
#include "screens/combat/tests/combat_screen_test_support.h"

#include "console/console_buffer.h"
#include "misc/transform_stack.h"
#include "scene/view/game_view.h"
#include "screens/combat/combat_options.h"
#include "world/combat/combat_ai.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_mode_commands.h"

namespace
{
using namespace NCombatScreenTest;

nstl::wstring Wide(const char *text)
{
	nstl::wstring wide;
	for (; *text != 0; ++text)
		wide.push_back(static_cast<char16_t>(*text));
	return wide;
}

class CombatArenaScreenTest : public CCombatScreenTest
{
protected:
	// The pixel the camera shows the arena cell at.
	CVec2 PixelOfCell(const NWorld::TCombatCell &cell)
	{
		NGScene::SDrawRequest request;
		screen->UpdateCamera(&request, CVec2(0, 0));
		CTransformStack stack;
		stack.SetPerspectiveForScreen(request.screen, request.fovDegrees, request.nearZ, request.farZ, CVec2(0, 0));
		stack.SetCamera(request.camera);
		CVec2 pixel;
		EXPECT_TRUE(stack.ProjectToScreen(combat->CellToPosition(cell), request.screen, &pixel));
		return pixel;
	}
	bool ClickAt(const CVec2 &pixel)
	{
		const int32_t packed = NInput::PackMousePosition(static_cast<int32_t>(pixel.x + 0.5f), static_cast<int32_t>(pixel.y + 0.5f));
		Send("win_left_button_down", packed);
		return Send("win_left_button_up", packed);
	}
};

TEST_F(CombatArenaScreenTest, TheBattleStartsTurnBasedRunsInSegmentsAndClosesOnceAfterItsEnd)
{
	StartBattle({{FOOTMAN, 5}}, false);
	EXPECT_EQ(transceiver->Find("CSetCombatTurnBased"), 0) << "posted first, by Init";
	Frames(1000, 12);
	EXPECT_GT(transceiver->Count("CSetCombatTime"), 0);
	EXPECT_EQ(transceiver->Count("CCloseCombat"), 0);

	// The enemy side dies: the battle finishes, the close is posted once, and
	// once it has run the screen asks to be closed.
	// Out of turn-based play the clock runs without an order of the player.
	transceiver->AddCommand(new NWorld::CKillCombatEnemyCmd(combat, screen->GetEnemyArmy()));
	transceiver->AddCommand(new NWorld::CSetCombatTurnBased(combat, false));
	uint32_t now = Frames(2000, 80);
	EXPECT_EQ(transceiver->Count("CCloseCombat"), 1);
	EXPECT_FALSE(IsValid(combat)) << "closed: nobody holds the battle any more";
	EXPECT_TRUE(screen->IsCloseSent());
	EXPECT_EQ(battle->red->GetCombat(), nullptr);
	GetInterfaceCommandQueue().clear();
	Frames(now, 1);
	EXPECT_EQ(GetInterfaceCommandQueue().size(), 1u) << "the screen's own close";
}

TEST_F(CombatArenaScreenTest, AClickOnAFreeCellMovesTheActiveStackAndAClickOnAnEnemyAttacksIt)
{
	StartBattle({{FOOTMAN, 5}}, false);
	UntilOwnTurn(1000);
	NWorld::ICombatBase *actor = screen->GetActiveUnit();
	ASSERT_TRUE(IsValid(actor)) << "an own stack gets its turn";
	int32_t x = 0;
	int32_t y = 0;
	actor->GetCell(&x, &y);

	// An empty cell one step ahead.
	const NWorld::TCombatCell free(x + 1, y);
	ASSERT_EQ(NWorld::FindUnitAt(combat, free), nullptr);
	NUI::SCombatCursorAction action;
	screen->ResolveAction(&action, screen->PickAt(PixelOfCell(free)));
	EXPECT_EQ(action.kind, 2);
	EXPECT_EQ(action.cell.x, free.x);
	EXPECT_EQ(action.cell.y, free.y);
	EXPECT_EQ(NUI::GetCursorShapeOfAction(action.kind), 4);
	// A pick that met nothing is no cell, not the arena's corner: no move.
	const NUI::SCombatPick missed;
	EXPECT_EQ(missed.cell.x, -100);
	EXPECT_EQ(missed.cell.y, -100);
	NUI::SCombatCursorAction none;
	screen->ResolveAction(&none, missed);
	EXPECT_EQ(none.cell.x, -100);
	EXPECT_FALSE(IsValid(none.command));
	EXPECT_NE(none.kind, 2);
	const int before = transceiver->Count("CMoveAttackCreatureCmd");
	ClickAt(PixelOfCell(free));
	EXPECT_EQ(transceiver->Count("CMoveAttackCreatureCmd"), before + 1) << "the click posts the move";
	EXPECT_GE(transceiver->Find("CSetCombatPause"), 0);

	// The enemy's first stack, clicked when the next own turn comes.
	uint32_t now = Frames(5000, 60);
	now = UntilOwnTurn(now);
	ASSERT_TRUE(IsValid(screen->GetActiveUnit()));
	nstl::vector<CPtr<NWorld::ICombatBase>> enemies;
	screen->GetEnemyArmy()->GetActiveUnits(&enemies);
	ASSERT_FALSE(enemies.empty());
	int32_t ex = 0;
	int32_t ey = 0;
	enemies[0]->GetCell(&ex, &ey);
	screen->ResolveAction(&action, screen->PickAt(PixelOfCell(NWorld::TCombatCell(ex, ey))));
	EXPECT_EQ(action.kind, 3) << "move and attack";
	EXPECT_EQ(action.target, enemies[0].GetPtr());
	const int attacks = transceiver->Count("CMoveAttackCreatureCmd");
	ClickAt(PixelOfCell(NWorld::TCombatCell(ex, ey)));
	EXPECT_EQ(transceiver->Count("CMoveAttackCreatureCmd"), attacks + 1);
}

TEST_F(CombatArenaScreenTest, NoClickActsWhileNoOwnUnitIsReadyOrInAutoCombat)
{
	StartBattle({{FOOTMAN, 5}}, false);
	NUI::SCombatCursorAction action;
	NUI::SCombatPick pick;
	pick.cell = CTPoint<int32_t>(5, 5);
	if (!screen->GetOwnArmy()->HasReadyUnit())
	{
		screen->ResolveAction(&action, pick);
		EXPECT_EQ(action.kind, 1);
		EXPECT_EQ(NUI::GetCursorShapeOfAction(action.kind), 10);
	}
	UntilOwnTurn(1000);
	Send("Combat_AutoCombat");
	screen->ResolveAction(&action, pick);
	EXPECT_EQ(action.kind, 0);
	EXPECT_FALSE(IsValid(action.command));
}

// The same battle played to its end twice: once with the player's side on
// auto combat through the screen, once with both sides chosen by the combat
// computer player on the same clock. Both end in the same world.
TEST_F(CombatArenaScreenTest, AutoCombatPlaysToTheSameEndAsTheComputer)
{
	StartBattle({{FOOTMAN, 6}, {ARCHER, 4}}, false);
	Send("Combat_AutoCombat");
	ASSERT_TRUE(screen->IsAutoCombat());
	uint32_t now = 1000;
	for (int i = 0; i < 4000 && !screen->IsCloseSent(); ++i)
		now = Frames(now, 1);
	ASSERT_TRUE(combat->IsFinished()) << "auto combat ends the battle";
	const int32_t autoResult = combat->GetResult();
	const int32_t autoState = combat->GetState();
	const int32_t autoCRC = transceiver->lastCRC;
	const uint32_t autoTime = static_cast<uint32_t>(combat->GetTime());

	// The reference: the screen's clock protocol with the computer's choices
	// for both sides and nothing else.
	screen = nullptr;
	transceiver = nullptr;
	StartBattle({{FOOTMAN, 6}, {ARCHER, 4}}, false);
	screen = nullptr;
	CObj<CTestTransceiver> reference = new CTestTransceiver(battle->tracker);
	reference->AddCommand(new NWorld::CSetCombatTurnBased(combat, true));
	// The arena's grid follows the player's choice, as the screen's first step does.
	const bool showGrid = battle->red->GetFlag();
	if ((showGrid && combat->GetGridLevel() == 0) || (!showGrid && combat->GetGridLevel() == 1))
		reference->AddCommand(new NWorld::CSetGridLevelCmd(combat, showGrid ? 1 : 0));
	NWorld::ICombatArmy *armies[2] = {combat->GetArmy(1), combat->GetArmy(0)};
	bool closed = false;
	for (uint32_t t = 1000; !closed && t < now + 1000000; t += 50)
	{
		if (NWorld::ICombatEvent *event = combat->FindEvent(battle->red); IsValid(event) && !combat->IsFinished())
			reference->AddCommand(new NWorld::CRemoveEvent(combat, battle->red, event));
		if (combat->IsFinished() && !combat->IsBusy())
		{
			reference->AddCommand(new NWorld::CCloseCombat(combat));
			closed = true;
		}
		reference->AdvanceClock(true, t);
		uint32_t end = 0;
		while (reference->CanRunSegment(&end))
		{
			reference->RunSegment();
			if (combat->IsFinished() && !combat->IsBusy())
				continue;
			reference->AddCommand(new NWorld::CSetCombatTime(combat, static_cast<int32_t>(end)));
			for (NWorld::ICombatArmy *army : armies)
			{
				if (combat->IsBusy() || !army->HasReadyUnit())
					continue;
				if (CObj<NWorld::CWorldCmd> automatic = NWorld::ChooseAutomaticAction(combat, army); IsValid(automatic))
				{
					reference->AddCommand(automatic);
					if (combat->IsTurnBased())
						reference->AddCommand(new NWorld::CSetCombatPause(armies[0], false));
					continue;
				}
				if (static_cast<uint32_t>(combat->GetTime()) < combat->GetBusyUntil() + NUI::CCombatArenaScreen::COMPUTER_DELAY)
					continue;
				if (CObj<NWorld::CWorldCmd> chosen = NWorld::ChooseCreatureAction(combat, army, false); IsValid(chosen))
				{
					reference->AddCommand(chosen);
					if (combat->IsTurnBased())
						reference->AddCommand(new NWorld::CSetCombatPause(armies[0], false));
				}
			}
		}
	}
	ASSERT_TRUE(combat->IsFinished());
	EXPECT_EQ(combat->GetResult(), autoResult);
	EXPECT_EQ(combat->GetState(), autoState);
	EXPECT_EQ(static_cast<uint32_t>(combat->GetTime()), autoTime);
	EXPECT_EQ(reference->lastCRC, autoCRC) << "the same world, checksum for checksum";
}

TEST_F(CombatArenaScreenTest, RetreatAgainstMonstersAsksAndYesOnlyFromItsOwnBoxRetreats)
{
	StartBattle({{FOOTMAN, 5}}, false);
	UntilOwnTurn(1000);
	ASSERT_TRUE(screen->GetOwnArmy()->HasReadyUnit());
	EXPECT_TRUE(Send("Combat_Retreat"));
	EXPECT_EQ(screen->GetPendingQuestion(), NUI::CCombatArenaScreen::QUESTION_RETREAT);
	EXPECT_EQ(screen->GetQuestionArmy(), screen->GetOwnArmy());

	// The battle waits for the answer.
	const int times = transceiver->Count("CSetCombatTime");
	Frames(20000, 10);
	EXPECT_EQ(transceiver->Count("CSetCombatTime"), times);

	// Another box's answer is not the screen's.
	EXPECT_FALSE(Send("MB_Yes", 0x1616ECC0));
	EXPECT_EQ(transceiver->Count("CFinishCombat"), 0);
	EXPECT_EQ(screen->GetPendingQuestion(), NUI::CCombatArenaScreen::QUESTION_RETREAT);

	EXPECT_TRUE(Send("MB_Yes", NUI::CCombatArenaScreen::RETREAT_BOX_ID));
	EXPECT_EQ(transceiver->Count("CFinishCombat"), 1);
	EXPECT_EQ(screen->GetPendingQuestion(), NUI::CCombatArenaScreen::QUESTION_NONE);
	UntilFinished(30000);
	ASSERT_TRUE(IsValid(combat) && combat->IsFinished());
	EXPECT_EQ(combat->GetResult(), 2) << "a retreat";
	EXPECT_EQ(combat->GetLoserArmy(), combat->GetArmy(1));
}

TEST_F(CombatArenaScreenTest, SurrenderIsOfferedWhenTheGoldCoversTheCostExactly)
{
	struct SCase
	{
		int32_t goldBelowCost;
		int32_t question;
		int32_t boxId;
	};
	for (const SCase test : {SCase{0, NUI::CCombatArenaScreen::QUESTION_SURRENDER, NUI::CCombatArenaScreen::SURRENDER_BOX_ID},
			 SCase{1, NUI::CCombatArenaScreen::QUESTION_RETREAT, NUI::CCombatArenaScreen::RETREAT_BOX_ID}})
	{
		StartBattle({{FOOTMAN, 5}}, true, {{FOOTMAN, 40}});
		UntilOwnTurn(1000);
		NWorld::ICombatArmy *own = screen->GetOwnArmy();
		ASSERT_TRUE(own->CanRetreat()) << "both sides have heroes";
		const int32_t cost = own->GetSurrenderCost();
		ASSERT_GT(cost, 0);
		SResources gold = battle->red->GetResources();
		gold.nGold = cost - test.goldBelowCost;
		battle->red->SetResources(gold);
		EXPECT_TRUE(Send("Combat_Retreat"));
		EXPECT_EQ(screen->GetPendingQuestion(), test.question) << test.goldBelowCost;
		// Another box's answer is not taken.
		EXPECT_FALSE(Send("MB_No", 0x1616ECC0));
		EXPECT_TRUE(Send("MB_Yes", test.boxId));
		UntilFinished(30000);
		ASSERT_TRUE(IsValid(combat) && combat->IsFinished());
		EXPECT_EQ(combat->GetResult(), test.question);
		if (test.question == NUI::CCombatArenaScreen::QUESTION_SURRENDER)
		{
			EXPECT_EQ(battle->red->GetResources().nGold, 0) << "the price paid";
		}
		screen = nullptr;
		transceiver = nullptr;
	}
}

TEST_F(CombatArenaScreenTest, ADeclinedQuestionResumesTheBattleAndIsRemembered)
{
	StartBattle({{FOOTMAN, 5}}, false);
	UntilOwnTurn(1000);
	Send("Combat_Retreat");
	EXPECT_TRUE(Send("MB_Cancel", NUI::CCombatArenaScreen::RETREAT_BOX_ID));
	EXPECT_EQ(screen->GetPendingQuestion(), NUI::CCombatArenaScreen::QUESTION_DECLINED);
	EXPECT_EQ(screen->GetQuestionArmy(), nullptr);
	EXPECT_EQ(transceiver->Count("CFinishCombat"), 0);
	const int times = transceiver->Count("CSetCombatTime");
	Frames(20000, 10);
	EXPECT_GT(transceiver->Count("CSetCombatTime"), times) << "the battle goes on";
	// With no question pending an answer is not taken.
	EXPECT_FALSE(Send("MB_Yes", NUI::CCombatArenaScreen::RETREAT_BOX_ID));
}

TEST_F(CombatArenaScreenTest, TheOptionsSwitchesPostOnlyWhatChangedInOrder)
{
	StartBattle({{FOOTMAN, 5}}, false);
	Frames(1000, 4);
	// The dialog's record (the demo data has its buttons; here it is bare).
	NDb::GetOrCreate<NDb::SWindowSimple>(NUI::CCombatArenaScreen::OPTIONS_RECORD);
	CObj<NUI::IWindow> parent = new NUI::CCombatOptions();
	NUI::IWindow *shown = NUI::ShowCombatOptions(parent, combat, battle->red, transceiver);
	auto *options = dynamic_cast<NUI::CCombatOptions *>(shown);
	ASSERT_NE(options, nullptr);
	EXPECT_EQ(parent->GetChild("Options", false), shown);
	EXPECT_TRUE(options->IsTurnBased());
	const bool grid = battle->red->GetFlag();
	EXPECT_EQ(options->IsShowingGrid(), grid);
	transceiver->posted.clear();
	// Turn-based off and on again, the grid switched.
	for (const char *press : {"CO_Button_TurnBasedOk", "CO_Button_TurnBasedCancel", grid ? "CO_Button_ShowGridOk" : "CO_Button_ShowGridCancel"})
		EXPECT_TRUE(options->ProcessMessage(NInput::MakeMessage(press, 0, 0, GMK_MOUSE_WINDOW_EVENT)));
	EXPECT_EQ(options->IsShowingGrid(), !grid);
	EXPECT_TRUE(options->ProcessMessage(NInput::MakeMessage("MB_Button_Exit", 0, 0, GMK_MOUSE_WINDOW_EVENT)));
	EXPECT_EQ(parent->GetChild("Options", false), nullptr) << "the dialog has left";
	ASSERT_EQ(transceiver->posted.size(), 2u);
	EXPECT_NE(transceiver->posted[0].find("CShowGridCmd"), std::string::npos);
	EXPECT_NE(transceiver->posted[1].find("CSetGridLevelCmd"), std::string::npos);
}

TEST_F(CombatArenaScreenTest, TheCreatureCommandChecksThePositionFirstThenTheCount)
{
	StartBattle({{FOOTMAN, 5}}, false);
	struct SCase
	{
		const char *line;
		const char *message;
	};
	for (const SCase test : {SCase{"add_combat_creature 2 0 11", "The position is out of the bounds"},
			 SCase{"add_combat_creature 2 0 3", "Number of creatures must be positive"},
			 SCase{"add_combat_enemy_creature 999 4 3", "There ain't no any creature with ID=999 in the base"},
			 SCase{"add_combat_creature 2 4", "usage: add_combat_creature nID, nNum, nPos"}})
	{
		TakeConsoleLines();
		NGlobal::ProcessCommandLine(Wide(test.line));
		bool found = false;
		for (const std::string &line : TakeConsoleLines())
			found = found || line.find(test.message) != std::string::npos;
		EXPECT_TRUE(found) << test.line;
	}
	EXPECT_EQ(transceiver->Count("CAddCombatCreatureCmd"), 0);
	NGlobal::ProcessCommandLine(Wide("add_combat_creature 2 4 3"));
	EXPECT_EQ(transceiver->Count("CAddCombatCreatureCmd"), 1);
	// Only the exact word "off" switches test mode off.
	NGlobal::ProcessCommandLine(Wide("test_mode OFF"));
	NGlobal::ProcessCommandLine(Wide("kill_enemy"));
	Frames(1000, 10);
	EXPECT_TRUE(combat->GetTestMode());
	EXPECT_TRUE(screen->GetEnemyArmy()->IsDefeated());
}
} // namespace

namespace
{
using namespace NCombatScreenTest;

class ArenaOverlayTest : public CCombatScreenTest
{
};

// The marks of the active stack: the cell under the cursor in the "can go"
// colour when reachable and red when not, every cell of a target red, and
// the stack's own cells over them.
TEST_F(ArenaOverlayTest, TheCursorCellTheTargetAndTheActorAreMarked)
{
	StartBattle({{FOOTMAN, 5}}, false);
	UntilOwnTurn(1000);
	NWorld::ICombatBase *actor = screen->GetActiveUnit();
	ASSERT_TRUE(IsValid(actor));
	int32_t x = 0;
	int32_t y = 0;
	actor->GetCell(&x, &y);
	NUI::CArenaOverlay overlay;
	int32_t width = 0;
	int32_t height = 0;
	combat->GetGridSize(&width, &height);

	overlay.UpdateMarks(combat, nullptr, NUI::SArenaMarkRequest{actor, nullptr, x + 1, y});
	ASSERT_EQ(overlay.marks.GetSizeX(), width);
	EXPECT_EQ(overlay.marks.Get(x + 1, y), NUI::CArenaOverlay::MARK_CURSOR);
	EXPECT_EQ(overlay.marks.Get(x, y), NUI::CArenaOverlay::MARK_ACTOR);
	EXPECT_EQ(overlay.reachUnit.GetPtr(), actor) << "the reach is kept for the unit";
	// The far corner is beyond a footman's walk.
	const int32_t farX = x < width / 2 ? width - 1 : 0;
	overlay.UpdateMarks(combat, nullptr, NUI::SArenaMarkRequest{actor, nullptr, farX, height - 1 - y});
	EXPECT_EQ(overlay.marks.Get(farX, height - 1 - y), NUI::CArenaOverlay::MARK_TARGET);
	EXPECT_EQ(overlay.marks.Get(x + 1, y), NUI::CArenaOverlay::MARK_REACHABLE) << "the old cursor cell is plain reach again";

	nstl::vector<CPtr<NWorld::ICombatBase>> enemies;
	screen->GetEnemyArmy()->GetActiveUnits(&enemies);
	ASSERT_FALSE(enemies.empty());
	overlay.UpdateMarks(combat, nullptr, NUI::SArenaMarkRequest{actor, enemies[0], 0, 0});
	NWorld::TCombatCells cells;
	enemies[0]->GetCells(&cells);
	for (const NWorld::TCombatCell &cell : cells)
		EXPECT_EQ(overlay.marks.Get(cell.x, cell.y), NUI::CArenaOverlay::MARK_TARGET);

	overlay.Reset();
	EXPECT_EQ(overlay.marks.Get(x, y), 0);
	EXPECT_EQ(overlay.reachUnit.GetPtr(), nullptr);
}

// A mark that is no longer shown leaves the scene: the scene's combined
// parts hold on to what they draw, so a mark that was only let go stayed
// drawn (red cells the cursor had left). The marks are translucent squares
// of one shared geometry.
TEST_F(ArenaOverlayTest, AMarkNoLongerShownLeavesTheScene)
{
	StartBattle({{FOOTMAN, 5}}, false);
	UntilOwnTurn(1000);
	NWorld::ICombatBase *actor = screen->GetActiveUnit();
	ASSERT_TRUE(IsValid(actor));
	int32_t x = 0;
	int32_t y = 0;
	actor->GetCell(&x, &y);
	int32_t width = 0;
	int32_t height = 0;
	combat->GetGridSize(&width, &height);
	CObj<NGScene::CGameView> view = new NGScene::CGameView();
	NUI::CArenaOverlay overlay;

	// The far corner is beyond a footman's walk: one red cell.
	const int32_t farX = x < width / 2 ? width - 1 : 0;
	const int32_t farY = height - 1 - y;
	overlay.UpdateSelection(combat, nullptr, view, NUI::SArenaMarkRequest{actor, nullptr, farX, farY});
	ASSERT_EQ(overlay.marks.Get(farX, farY), NUI::CArenaOverlay::MARK_TARGET);
	const CPtr<CObjectBase> red = overlay.cellObjects.Get(farX, farY).GetPtr();
	ASSERT_TRUE(IsValid(red));
	ASSERT_TRUE(IsValid(overlay.quad)) << "the marks' shared square";
	const CPtr<CObjectBase> quad = overlay.quad.GetPtr();

	overlay.UpdateSelection(combat, nullptr, view, NUI::SArenaMarkRequest{actor, nullptr, x + 1, y});
	EXPECT_EQ(overlay.marks.Get(farX, farY), 0);
	EXPECT_FALSE(IsValid(red)) << "the red cell the cursor left is gone from the scene";
	EXPECT_EQ(overlay.quad.GetPtr(), quad.GetPtr()) << "built once";

	const CPtr<CObjectBase> shown = overlay.cellObjects.Get(x, y).GetPtr();
	overlay.Reset();
	EXPECT_FALSE(IsValid(shown));
}
} // namespace
