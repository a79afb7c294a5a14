// The fort screen on demo map 149 over the recording device: opened by its
// command over the player's town, its rows and reserve built from the world,
// a hire asked in the question box and posted on "MB_Yes" (the gold taken
// when the segment runs), the refusals' boxes, the screen closing itself when
// the town is captured, and its save. Beside it, over the fort's window: the
// ballista box at the price edge (the ballista really given) and the tavern
// box hiring a hero.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "gfx/tests/gfx_test_support.h"
#include "main/game_messages.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "screens/commands/town_screen_commands.h"
#include "screens/fort/balista_box.h"
#include "screens/fort/fort_install.h"
#include "screens/fort/fort_screen.h"
#include "screens/fort/hire_creature_screen.h"
#include "screens/fort/tavern_box.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "ui/ui_factory.h"
#include "widgets/static_text.h"
#include "ui/virtual_screen.h"
#include "world/advmap/adv_map_town.h"
#include "world/advmap/adv_map_town_hero_cmd.h"
#include "world/advmap/town_view_commands.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/war_machine.h"
#include "world/rules/hero_rules.h"
#include "world/state/arena_town_interface.h"
#include "world/state/rm_base.h"
#include "world/state/world_cmd.h"

// The tests build windows from database records and read saved objects back by class, yet the code
// below never names most of those classes. The units that register them are therefore listed here.
LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(ScreenCommands)
LINK_REGISTRATION_UNIT(FortScreens)
LINK_REGISTRATION_UNIT(TransportClasses)

namespace
{
using namespace NUI;

// Used both to mount the database and to start the game, so the two cannot end up on different
// maps.
constexpr int32_t DEMO_MAP = 149;

// The open town as the player's current town.
// A world object of the game's tracker, as the world's own town view is: a
// trial run restores the player from his saved state, town included.
class CFortTownView : public NWorld::CRMBase, public NWorld::ITown
{
	OBJECT_NOCOPY_METHODS(CFortTownView);

public:
	// The number under which the class is registered below. It has to differ from that of every
	// other registered class, or a restored object could not be told apart.
	static constexpr uint32_t CLASS_ID = 0x7F2D0140;

	CPtr<NWorld::IAdvMapTown> pTown;

	// Makes an empty view that Serialize can then fill when the object is restored.
	CFortTownView() = default;
	CFortTownView(NWorld::CRMVersionTracker *tracker, NWorld::IAdvMapTown *town) : NWorld::CRMBase(tracker), pTown(town) {}
	NWorld::IAdvMapTown *GetAdvMapTown() override { return pTown; }
	// Runs in both directions, writing or reading by the saver's mode. The town pointer is what
	// GetAdvMapTown answers with, so a view restored without it would leave the player in no town.
	int Serialize(IBinSaver &saver) override
	{
		saver.AddPtr(2, &pTown);
		return 0;
	}
};

} // namespace
// Registered between two anonymous namespace blocks. The name is still visible here because
// members of an unnamed namespace can be used in the scope that encloses it.
REGISTER_CLASS(CFortTownView::CLASS_ID, CFortTownView)
namespace
{

// Posts what the boxes hand over, as the town screen does.
class CPostingNotify : public IBuildInTownNotify
{
	OBJECT_NOCOPY_METHODS(CPostingNotify);

public:
	CPtr<NWorld::IWorld> pWorld;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NWorld::ITransceiver> pTransceiver;
	// These count the calls made by the boxes, not completed purchases: they go up at once, while
	// the world may still refuse the command when its segment runs.
	int nBallistas = 0;
	int nHeroes = 0;

	CPostingNotify() = default;
	CPostingNotify(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
		: pWorld(world), pPlayer(player), pTransceiver(transceiver)
	{
	}
	// Changes neither the gold nor the hero. The price given by the box travels in the command and
	// takes effect in the next segment, so a test has to call RunSegment before it looks at the
	// result.
	void BuyBalista(NWorld::CHero *hero, int32_t price) override
	{
		++nBallistas;
		pTransceiver->AddCommand(new NWorld::CBuildBalistaCmd(pPlayer, price, hero));
	}
	void HireHero(NWorld::CHero *hero) override
	{
		++nHeroes;
		// The hero is hired into the player's current town, which SetUp sets through the view. A
		// player with no current town gives the command a null town.
		NWorld::ITown *town = pPlayer->GetTown();
		pTransceiver->AddCommand(new NWorld::CHireHeroCmd(pWorld, pPlayer, town ? town->GetAdvMapTown() : nullptr, hero));
	}
};

// Gives each test a freshly started local game, the player's first town as his current town, and a
// recording device to draw on. Tests change the world directly or through posted commands, then
// call Step on the screen so that it reads the world again.
class FortScreenTest : public NGfxTest::CGfxDeviceTest
{
protected:
	void SetUp() override
	{
		NGfxTest::CGfxDeviceTest::SetUp();
		// The screen record is looked up only once the mount has succeeded. A skip here keeps the
		// test body from running, but TearDown still runs, so it has to cope with a game, view and
		// folder that were never set.
		if (!NDemoWorldTest::MountDemoDatabase(DEMO_MAP) || NDb::Get<NDb::SWindowScreen>(CFortScreen::SCREEN_RECORD) == nullptr)
			GTEST_SKIP() << "the demo database is not built";
		UseProfile(NGfxDevice::SRecordingProfile::Default());
		ASSERT_TRUE(Start());
		SetScreenSizeGlobal(1024, 768);
		SetScreenOriginGlobal(0, 0);
		// Windows are made through this factory, so it must be in place before a screen is opened.
		SetSingleton(new CUIFactory(), SINGLETON_ID_UI_FACTORY);
		// The screen stack and the command queue are global and outlive a test. Leftovers would
		// upset the checks on the top screen and on the length of the queue.
		PopAllScreens();
		GetInterfaceCommandQueue().clear();
		// Set up before the game starts and released after the game is dropped in TearDown.
		folder = std::make_unique<NTransportTest::CGameFolder>();
		ASSERT_TRUE(NWorld::CreateLocalGame(DEMO_MAP, 1, true, &game));
		// The start's own commands run before the player enters his town.
		RunSegment();
		ASSERT_FALSE(Human()->GetTowns().empty());
		town = dynamic_cast<NWorld::CAdvMapTown *>(Human()->GetTowns()[0].GetPtr());
		ASSERT_NE(town, nullptr);
		view = new CFortTownView(World()->GetVersionTracker(), town);
		Human()->SetTown(view);
		// Without this version the first trial run would roll the player back to a state in which
		// he has not entered the town.
		Commit();
		InstallFortScreen();
	}
	void TearDown() override
	{
		// Screens and queued commands refer to the game's objects, so they go first. The view and
		// the game follow, then the folder, the factory and the database that all of them relied
		// on.
		PopAllScreens();
		GetInterfaceCommandQueue().clear();
		view = nullptr;
		game = NWorld::SLocalGame();
		folder.reset();
		SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
		NDemoWorldTest::UnmountDemoDatabase();
		NGfxTest::CGfxDeviceTest::TearDown();
	}

	// Player 0 is the one whose screens are tested. Player 1 serves as the new owner in the
	// capture test.
	NWorld::IPlayer *Human() const { return game.setup.players[0]; }
	NWorld::IWorld *World() const { return game.setup.pWorld; }
	NWorld::ITransceiver *Transceiver() const { return game.pTransceiver; }
	// Reads the resources, replaces the gold and writes them back, so the other resources keep
	// their amounts. The commit is included, so a trial made afterwards does not undo the new sum.
	void SetGold(int32_t gold)
	{
		NWorld::SResources resources = Human()->GetResources();
		resources.nGold = gold;
		Human()->SetResources(resources);
		Commit();
	}
	// What the test changed by hand becomes a version: a trial rolls back to the last one.
	void Commit() { World()->GetVersionTracker()->CommitVersion(); }

	// Opens the fort through its command, as the town screen does.
	CFortScreen *Open()
	{
		// Executed directly and not through the interface queue, so the screen is on top when this
		// returns. The result is null if the top screen is of another class, which is why callers
		// check it first.
		CObj<IInterfaceCommand> command = CreateFortScreenCommand(World(), Human(), Transceiver());
		command->Exec();
		return dynamic_cast<CFortScreen *>(GetTopScreen());
	}
	// The posted commands run in the next segments (a second of game time);
	// the clock is restarted around them so that the screen's own steps,
	// which run on the real time, count none of it.
	void RunSegment()
	{
		Transceiver()->ResetClock();
		// The two readings, 1 and 1001, lie 1000 apart, which gives the second of game time.
		Transceiver()->AdvanceClock(true, 1);
		Transceiver()->AdvanceClock(true, 1001);
		uint32_t end = 0;
		// More than one segment may fit into that time, so the loop runs until none is allowed.
		// The value returned in end is not used.
		while (Transceiver()->CanRunSegment(&end))
			Transceiver()->RunSegment();
		Transceiver()->ResetClock();
	}
	// The town's visiting place emptied, as when its hero walks out.
	void EmptyVisitingPlace()
	{
		// Executed on the world at once, with no segment needed. The false matches GetHero(false),
		// which reads the visiting place. A failed assertion here leaves this helper only; the
		// calling test goes on.
		ASSERT_TRUE(NWorld::ExecuteCommand(World()->GetVersionTracker(), new NWorld::CSetTownHero(World(), town, nullptr, false)));
	}
	// Hands the message straight to the screen and returns whether it was taken. For the question
	// box the value carries the id of the box being answered.
	bool Post(CFortScreen *screen, const char *name, int32_t value = 0)
	{
		return screen->ProcessMessage(NInput::MakeMessage(name, value, 0, GMK_KEY_WINDOW_EVENT));
	}
	static IWindow *MessageBox(CFortScreen *screen) { return screen->GetScreenWindow()->GetChild("MessageBox", false); }
	// Takes the box away without giving an answer, so a pending hire stays pending and can still
	// be answered with "MB_Yes". Does nothing when no box is open.
	static void CloseBox(CFortScreen *screen)
	{
		if (IWindow *box = MessageBox(screen))
			screen->GetScreenWindow()->RemoveChild(box);
	}
	int GarrisonStacks() const
	{
		// Counts the filled places, skipping invalid entries and stacks of zero creatures. The
		// result can therefore be compared with the number of garrison icons.
		int stacks = 0;
		for (const CObj<NWorld::CCreature> &stack : town->GetGarrison())
			stacks += IsValid(stack) && stack->GetCount() > 0 ? 1 : 0;
		return stacks;
	}

	// Members are destroyed in reverse order, so the folder, declared first, goes last even
	// without TearDown.
	std::unique_ptr<NTransportTest::CGameFolder> folder;
	NWorld::SLocalGame game;
	CPtr<NWorld::CAdvMapTown> town;
	CObj<CFortTownView> view;
};

TEST_F(FortScreenTest, TheFortOpensOverTheTownAndBuildsItsRows)
{
	CFortScreen *screen = Open();
	ASSERT_NE(screen, nullptr);
	EXPECT_TRUE(screen->IsModal());
	// The demo's hero stands in his town: the visiting row shows his seven slots.
	ASSERT_NE(town->GetHero(false), nullptr);
	for (int n = 1; n <= 7; ++n)
		EXPECT_TRUE(screen->GetScreenWindow()->GetChild(nstl::string(("VisArmySlot_" + std::to_string(n)).c_str()), true)->IsVisible());
	// Without a visiting hero the row shows no slot at all.
	EmptyVisitingPlace();
	// The row follows the world when the screen steps, so the change of hero shows after this
	// call.
	screen->Step(true);
	for (int n = 1; n <= 7; ++n)
		EXPECT_FALSE(screen->GetScreenWindow()->GetChild(nstl::string(("VisArmySlot_" + std::to_string(n)).c_str()), true)->IsVisible());
	EXPECT_TRUE(screen->GetVisitingIcons().empty());
	screen->Step(true);
	EXPECT_EQ(static_cast<int>(screen->GetGarrisonIcons().size()), GarrisonStacks());
	const nstl::vector<NWorld::SRecruitOffer> &offers = town->GetOffers();
	// The reserve counts run parallel to the town's offers: entry k of one belongs to entry k of
	// the other. The sizes are asserted first because the loop indexes both.
	ASSERT_EQ(screen->GetReserveCounts().size(), offers.size());
	for (size_t k = 0; k < offers.size(); ++k)
		EXPECT_EQ(screen->GetReserveCounts()[k], offers[k].available);
	ASSERT_NE(screen->GetGarrisonList(), nullptr);
	EXPECT_EQ(screen->GetGarrisonList()->GetEntryCount(), 1) << "the entry that stands for no garrison hero";
	ASSERT_NE(screen->GetTownList(), nullptr);
	// The cast brings both sides to the same base class, so the comparison is one of object
	// identity.
	EXPECT_EQ(screen->GetTownList()->GetSelectedObject(), static_cast<CObjectBase *>(town.GetPtr()));
}

TEST_F(FortScreenTest, AHireIsAskedThenPostedAndPaidWhenItsSegmentRuns)
{
	CFortScreen *screen = Open();
	ASSERT_NE(screen, nullptr);
	screen->Step(true);
	const nstl::vector<NWorld::SRecruitOffer> &offers = town->GetOffers();
	// Takes the first offer that has creatures left and names at least one kind; k stays -1 if
	// there is none.
	int32_t k = -1;
	for (size_t i = 0; i < offers.size() && k < 0; ++i)
		if (offers[i].available > 0 && !offers[i].creatures.empty())
			k = static_cast<int32_t>(i);
	ASSERT_GE(k, 0) << "the demo town offers creatures";
	// An offer may name several kinds, and the box is expected to ask for the last of them.
	const int32_t creature = offers[static_cast<size_t>(k)].creatures.back();
	const int32_t price = NDb::Get<NDb::SCreature>(creature)->cost.nGold;
	ASSERT_GT(price, 0);
	// Kept before the hire, because the last check counts down from the old number.
	const int32_t available = offers[static_cast<size_t>(k)].available;
	// Two and a half prices pay for two creatures but not three. At a price of 100 this is 250
	// gold: the box asks for 2, or 1 if only one is available, and hiring 2 leaves 50.
	SetGold(price * 2 + price / 2);
	const int stacksBefore = GarrisonStacks();

	EXPECT_TRUE(screen->OnReserveSlot(k));
	ASSERT_NE(MessageBox(screen), nullptr);
	EXPECT_EQ(screen->GetPendingCreature(), creature);
	EXPECT_EQ(screen->GetPendingCount(), std::min(2, available));
	EXPECT_FALSE(screen->OnReserveSlot(k)) << "the open box keeps the input";
	// The id does not match the hire box, so this answer must not use up the pending hire; the
	// matching answer below still finds it.
	EXPECT_TRUE(Post(screen, "MB_Yes", 12345)) << "another box's answer is taken";
	CloseBox(screen);
	EXPECT_TRUE(Post(screen, "MB_Yes", CFortScreen::HIRE_BOX_ID));
	EXPECT_EQ(MessageBox(screen), nullptr) << "the trial succeeded";
	// The answer runs the hire as a trial that is rolled back, then posts the real command. The
	// gold must therefore still be whole here.
	EXPECT_EQ(Human()->GetResources().nGold, price * 2 + price / 2) << "nothing is paid before the segment";
	RunSegment();
	EXPECT_EQ(Human()->GetResources().nGold, price * 2 + price / 2 - price * std::min(2, available));
	EXPECT_EQ(GarrisonStacks(), stacksBefore + 1);
	screen->Step(true);
	EXPECT_FALSE(screen->IsClosing());
	EXPECT_EQ(static_cast<int>(screen->GetGarrisonIcons().size()), GarrisonStacks());
	EXPECT_EQ(screen->GetReserveCounts()[static_cast<size_t>(k)], available - std::min(2, available));
}

TEST_F(FortScreenTest, HiresThePlayerCannotMakeShowWhyAndAskNothing)
{
	CFortScreen *screen = Open();
	ASSERT_NE(screen, nullptr);
	// With no gold the refusal opens a box, but the pending count stays 0, so there is no hire
	// that a later "MB_Yes" could confirm.
	SetGold(0);
	EXPECT_FALSE(screen->OnReserveSlot(0));
	ASSERT_NE(MessageBox(screen), nullptr) << "not enough money";
	EXPECT_EQ(screen->GetPendingCount(), 0);
	CloseBox(screen);
	// An index past the end is turned down silently, unlike a refusal for lack of money or room.
	EXPECT_FALSE(screen->OnReserveSlot(99)) << "no such reserve entry";
	EXPECT_EQ(MessageBox(screen), nullptr);

	// Ample gold, so that the refusal below can come from the full garrison and not from the
	// price.
	SetGold(1000000);
	const int32_t creature = town->GetOffers()[0].creatures.empty() ? 1 : town->GetOffers()[0].creatures.back();
	for (int slot = 0; slot < 7; ++slot)
		town->SetCreature(slot, NWorld::CreateCreature(World()->GetVersionTracker(), creature == 1 ? 2 : 1, 1));
	EXPECT_FALSE(screen->OnReserveSlot(0));
	ASSERT_NE(MessageBox(screen), nullptr) << "no room in the garrison";
	EXPECT_EQ(screen->GetPendingCount(), 0);
}

TEST_F(FortScreenTest, TheFortClosesWhenItsTownIsCaptured)
{
	CFortScreen *screen = Open();
	ASSERT_NE(screen, nullptr);
	screen->Step(true);
	EXPECT_FALSE(screen->IsClosing());
	// Changed directly in the world without telling the screen, which has to notice the new owner
	// in its next step.
	town->SetOwner(game.setup.players[1]);
	screen->Step(true);
	EXPECT_TRUE(screen->IsClosing());
	// A step while already closing must not queue a second request. SetUp emptied the queue, so
	// the single entry checked below is the screen's own.
	screen->Step(true);
	ASSERT_EQ(GetInterfaceCommandQueue().size(), 1u) << "asked once";
	// The screen leaves the stack when its queued command runs, not in the step that asked for it.
	RunInterfaceCommands();
	EXPECT_EQ(dynamic_cast<CFortScreen *>(GetTopScreen()), nullptr);
}

TEST_F(FortScreenTest, TheSavedFortKeepsItsRowsSelectionAndQuestion)
{
	CFortScreen *screen = Open();
	ASSERT_NE(screen, nullptr);
	// Puts a known stack in the first garrison place, so that there is something to select there.
	town->SetCreature(0, NWorld::CreateCreature(World()->GetVersionTracker(), 1, 7));
	screen->Step(true);
	SetGold(1000000);
	ASSERT_TRUE(screen->OnArmySlot(FORT_ROW_GARRISON, FORT_ROW_VISITING, 0));
	ASSERT_TRUE(screen->GetSelection().IsIn(FORT_ROW_GARRISON));
	// The result is not checked: the loaded screen is compared with the live one, so whatever
	// question this leaves pending must come back the same.
	screen->OnReserveSlot(0);
	CloseBox(screen);

	CMemoryStream stream;
	{
		CObj<CObjectBase> root = screen;
		CObj<CObjectBase> command = CreateFortScreenCommand(World(), Human(), Transceiver());
		CObj<CObjectBase> world = World();
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		// The world is saved along with the screen that refers to it. Reading below must use the
		// same numbers for the same objects: 1 for the world, 2 for the screen, 3 for the command.
		saver.Add(1, &world);
		saver.Add(2, &root);
		saver.Add(3, &command);
	}
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	CObj<CObjectBase> world, root, command;
	saver.Add(1, &world);
	saver.Add(2, &root);
	saver.Add(3, &command);
	CFortScreen *loaded = dynamic_cast<CFortScreen *>(root.GetPtr());
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->GetSelection().nRow, FORT_ROW_GARRISON);
	EXPECT_EQ(loaded->GetSelection().nPosition, 0);
	EXPECT_EQ(loaded->GetPendingCreature(), screen->GetPendingCreature());
	EXPECT_EQ(loaded->GetPendingCount(), screen->GetPendingCount());
	EXPECT_EQ(loaded->GetReserveCounts(), screen->GetReserveCounts());
	EXPECT_EQ(loaded->GetGarrisonIcons().size(), screen->GetGarrisonIcons().size());
	// Shows that an opening command still waiting at the time of a save comes back as its own
	// class.
	EXPECT_NE(dynamic_cast<CCreateFortScreen *>(command.GetPtr()), nullptr);
}

// ---- The ballista box ----------------------------------------------------------------

TEST_F(FortScreenTest, TheBallistaIsOfferedFromItsExactPriceAndReallyGiven)
{
	CFortScreen *screen = Open();
	ASSERT_NE(screen, nullptr);
	ASSERT_FALSE(Human()->GetHeroes().empty());
	NWorld::CHero *hero = Human()->GetHeroes()[0];
	CObj<CPostingNotify> notify = new CPostingNotify(World(), Human(), Transceiver());
	struct SCase
	{
		int32_t gold;
		bool enabled;
	};
	// The box judges by the gold passed to it, so the player's own gold need not be set here. At
	// 999 the button is off, at exactly 1000 it is on. Each box is cancelled before the next
	// opens.
	for (const SCase &test : {SCase{999, false}, SCase{1000, true}, SCase{1001, true}})
	{
		IWindow *box = ShowBalistaBox(screen->GetScreenWindow(), hero, test.gold, notify);
		ASSERT_NE(box, nullptr);
		EXPECT_EQ(box->GetChild("Buy", true)->IsEnabled(), test.enabled) << test.gold;
		EXPECT_TRUE(Post(screen, "MB_Cancel"));
		EXPECT_EQ(screen->GetScreenWindow()->GetChild(CBalistaBox::NAME, false), nullptr);
	}
	EXPECT_EQ(notify->nBallistas, 0) << "cancelling buys nothing";

	// The demo's hero starts with a ballista: he sells it first.
	for (bool sold = true; sold;)
	{
		sold = false;
		for (const CObj<NWorld::CWarMachine> &machine : hero->GetWarMachines())
			if (machine->GetKind() == NWorld::CBuildBalistaCmd::BALLISTA_KIND)
			{
				hero->RemoveWarMachine(machine);
				sold = true;
				break;
			}
	}
	SetGold(1000);
	// Counted after the sale, so that the purchase must raise it by exactly one.
	const size_t machines = hero->GetWarMachines().size();
	ShowBalistaBox(screen->GetScreenWindow(), hero, 1000, notify);
	EXPECT_TRUE(Post(screen, "MB_Build"));
	EXPECT_EQ(screen->GetScreenWindow()->GetChild(CBalistaBox::NAME, false), nullptr);
	EXPECT_EQ(notify->nBallistas, 1);
	RunSegment();
	EXPECT_EQ(Human()->GetResources().nGold, 0);
	ASSERT_EQ(hero->GetWarMachines().size(), machines + 1);
	EXPECT_EQ(hero->GetWarMachines().back()->GetCreatureID(), NWorld::CBuildBalistaCmd::BALLISTA_CREATURE);

	// A second ballista for the same hero is refused, and nothing is paid.
	SetGold(5000);
	ShowBalistaBox(screen->GetScreenWindow(), hero, 5000, notify);
	// The result is left unchecked: what matters is that the gold is still 5000 and the machine
	// count unchanged after the segment.
	Post(screen, "MB_Build");
	RunSegment();
	EXPECT_EQ(Human()->GetResources().nGold, 5000);
	EXPECT_EQ(hero->GetWarMachines().size(), machines + 1);
}

// ---- The tavern box ------------------------------------------------------------------

TEST_F(FortScreenTest, TheTavernHiresThePooledHeroIntoTheVisitingPlace)
{
	// Done before the fort opens, because a hired hero needs the visiting place free.
	EmptyVisitingPlace();
	CFortScreen *screen = Open();
	ASSERT_NE(screen, nullptr);
	NWorld::SHeroInfo info;
	info.wszName = u"Aldric";
	info.nLevel = 3;
	info.nClass = 2;
	CObj<NWorld::CHero> pooled = NWorld::CreateHeroForPlayer(Human(), World()->GetVersionTracker(), info);
	// Places 0 to 2 get kinds 1 to 3, five creatures each, and the other four are cleared. Any
	// starting army is thus replaced, and the description must speak of 3 stacks.
	for (int slot = 0; slot < 7; ++slot)
		pooled->SetCreature(slot, slot < 3 ? NWorld::CreateCreature(World()->GetVersionTracker(), slot + 1, 5) : nullptr);
	Human()->PoolHero(pooled);
	ASSERT_EQ(Human()->GetLastPooledHero(), pooled.GetPtr());
	EXPECT_EQ(CTavernBox::DescribeHero(pooled),
		nstl::wstring(u"Aldric is a level 3 ") + NWorld::GetHeroClassName(2) + nstl::wstring(u"with 3 creatures stacks.<br>with 0 artifacts."));

	CObj<CPostingNotify> notify = new CPostingNotify(World(), Human(), Transceiver());
	const int32_t price = NWorld::GetHeroHirePrice(pooled);
	ASSERT_GT(price, 0);
	SetGold(price - 1);
	CTavernBox *box = dynamic_cast<CTavernBox *>(ShowTavernBox(screen->GetScreenWindow(), Human(), notify));
	ASSERT_NE(box, nullptr);
	EXPECT_FALSE(box->GetBuyButton()->IsEnabled()) << "nothing is selected yet";
	// The click is given in absolute coordinates, so the middle of the face is taken from its
	// absolute rectangle.
	const CTRect<float> face = box->GetFace(CTavernBox::FACE_FIRST)->GetAbsoluteRect();
	const CVec2 centre((face.left + face.right) * 0.5f, (face.top + face.bottom) * 0.5f);
	box->OnButtonDown(centre, 0);
	EXPECT_EQ(box->GetSelectedFace(), CTavernBox::FACE_FIRST);
	EXPECT_FALSE(box->GetBuyButton()->IsEnabled()) << "one gold short";
	// The 7 gold over the price should be what remains after the hire. The face is clicked again
	// so that the button is decided with the new sum.
	SetGold(price + 7);
	box->OnButtonDown(centre, 0);
	EXPECT_TRUE(box->GetBuyButton()->IsEnabled());
	// The price shown is the one the hire takes.
	auto *cost = dynamic_cast<NWidgets::CWindowStaticText *>(box->GetChild("Cost", true));
	ASSERT_NE(cost, nullptr);
	nstl::wstring shown = u"<center>";
	// Decimal digits have the same codes in char and char16_t, so each can be widened by a plain
	// cast.
	for (char digit : std::to_string(price))
		shown += char16_t(digit);
	EXPECT_EQ(cost->GetViewText(), shown);

	// Sent to the screen, whose window holds the box. The box closes and calls HireHero once, but
	// the hero reaches the town when the segment runs.
	EXPECT_TRUE(Post(screen, "buy_hero"));
	EXPECT_EQ(screen->GetScreenWindow()->GetChild(CTavernBox::NAME, false), nullptr);
	EXPECT_EQ(notify->nHeroes, 1);
	RunSegment();
	EXPECT_EQ(town->GetHero(false), pooled.GetPtr());
	EXPECT_EQ(Human()->GetResources().nGold, 7) << "the hero's price is paid";
	screen->Step(true);
	ASSERT_NE(screen->GetHeroList(), nullptr);
	EXPECT_EQ(screen->GetHeroList()->GetSelectedObject(), static_cast<CObjectBase *>(pooled.GetPtr()));

	// With the visiting place taken the tavern sells nothing.
	CTavernBox *second = dynamic_cast<CTavernBox *>(ShowTavernBox(screen->GetScreenWindow(), Human(), notify));
	ASSERT_NE(second, nullptr);
	EXPECT_FALSE(second->CanBuy(pooled));
}
// ---- The hire-creature screen ---------------------------------------------------------

TEST(HireCreatureLayout, PlacesSpreadEvenlyAndTheFundsLimitTheAmount)
{
	// The free width, 520 - 100 = 420, is divided into five equal parts for four places, giving
	// 84, 168, 252 and 336. A single place gets half of it, 210, and so stands in the middle.
	for (int32_t w = 0; w < 4; ++w)
		EXPECT_EQ(CHireCreatureScreen::GetPlaceX(520, 100, w, 4), 420 * (w + 1) / 5);
	EXPECT_EQ(CHireCreatureScreen::GetPlaceX(520, 100, 0, 1), 210);
	struct SCase
	{
		int32_t available;
		int32_t gold;
		int32_t price;
		int32_t maximum;
	};
	// Gold limits the first case (700 / 100 = 7) and supply the second (50 could be paid for, 10
	// are there). No supply, or 99 gold at a price of 100, gives 0. A price of 0 must not be
	// divided by: all 10 can be had.
	for (const SCase &test : {SCase{10, 700, 100, 7}, SCase{10, 5000, 100, 10}, SCase{0, 5000, 100, 0}, SCase{10, 99, 100, 0},
			 SCase{10, 0, 0, 10}})
	{
		NWorld::SResources funds;
		funds.nGold = test.gold;
		EXPECT_EQ(CHireCreatureScreen::GetMaximum(test.available, funds, test.price), test.maximum) << test.available << " " << test.gold;
	}
}

TEST_F(FortScreenTest, TheHireDialogOffersWhatThePlayerCanPayAndHiresIt)
{
	ASSERT_FALSE(Human()->GetHeroes().empty());
	NWorld::CHero *hero = Human()->GetHeroes()[0];
	nstl::vector<NWorld::SRecruitOffer> offers;
	// Takes one offer with at least 8 creatures, so that the limit of 7 set by the gold below is
	// reached before the supply runs out.
	for (const NWorld::SRecruitOffer &offer : town->GetOffers())
		if (offers.empty() && offer.available >= 8 && !offer.creatures.empty())
			offers.push_back(offer);
	ASSERT_EQ(offers.size(), 1u) << "the demo town offers a creature";
	// Keeps the last kind alone, so the dialog has a single place to show. The vector holds copies
	// of the offers, and the town's own list stays as it was.
	offers[0].creatures.erase(offers[0].creatures.begin(), offers[0].creatures.end() - 1);
	const int32_t creature = offers[0].creatures[0];
	const int32_t price = NDb::Get<NDb::SCreature>(creature)->cost.nGold;
	// Pays for seven creatures with 1 gold left over, which is checked after the purchase.
	SetGold(price * 7 + 1);

	CObj<IInterfaceCommand> command = CreateHireCreatureScreenCommand(offers, Human(), hero, Transceiver(), town);
	command->Exec();
	CHireCreatureScreen *dialog = dynamic_cast<CHireCreatureScreen *>(GetTopScreen());
	ASSERT_NE(dialog, nullptr);
	ASSERT_EQ(dialog->GetPlaceCount(), 1);
	EXPECT_EQ(dialog->GetDialog()->GetChild("HeroBack2", true), nullptr) << "the unused places leave the dialog";
	const int32_t dialogWidth = dialog->GetDialog()->GetPlacementRect().GetSizeX();
	const CTRect<int32_t> place = dialog->GetPlace(0)->GetPlacementRect();
	// The single place is centred, the same rule as GetPlaceX with a count of one.
	EXPECT_EQ(place.left, (dialogWidth - place.GetSizeX()) / 2);
	EXPECT_EQ(dialog->GetMaximumAmount(), 7);
	EXPECT_EQ(dialog->GetAmount(), 7) << "the slider starts at its end";
	EXPECT_TRUE(dialog->GetDialog()->GetChild("Ok", true)->IsEnabled());
	EXPECT_TRUE(dialog->GetDialog()->GetChild("BuyAll", true)->IsEnabled());

	// The hero may already lead creatures of this kind, so the test compares the totals before and
	// after the purchase, summed over all his stacks.
	int32_t before = 0;
	for (const CObj<NWorld::CCreature> &stack : hero->GetArmy())
		before += IsValid(stack) && stack->GetCreatureID() == creature ? stack->GetCount() : 0;
	EXPECT_TRUE(dialog->OnBuy(NInput::MakeMessage("HC_Buy", 0, 0, GMK_KEY_WINDOW_EVENT)));
	RunSegment();
	int32_t after = 0;
	for (const CObj<NWorld::CCreature> &stack : hero->GetArmy())
		after += IsValid(stack) && stack->GetCreatureID() == creature ? stack->GetCount() : 0;
	EXPECT_EQ(after - before, 7);
	EXPECT_EQ(Human()->GetResources().nGold, 1);
	// Buying leaves the closing of the dialog to the interface queue, so the queue has to run
	// before the top screen is checked.
	RunInterfaceCommands();
	EXPECT_EQ(dynamic_cast<CHireCreatureScreen *>(GetTopScreen()), nullptr) << "the dialog closed";
}
} // namespace
