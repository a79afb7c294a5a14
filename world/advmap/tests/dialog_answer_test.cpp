// The computer player's answers to dialog entries, one case per entry kind:
// what the answering command did to the world, or that nothing changed.
#include <gtest/gtest.h>

#include "world/advmap/attack_hero_cmd.h"
#include "world/advmap/dialog_answer.h"
#include "world/advmap/hero_map_commands.h"
#include "world/game/tests/adv_map_building_test_support.h"

namespace
{
using namespace NBuildingTest;

// A wandering band that is also a guarded object: its guard list is what
// joins a hero.
class CGuardedMonster : public CTestMonster, public IAdvMapGuarded
{
	OBJECT_BASIC_METHODS(CGuardedMonster);

public:
	// Holds references to the band's stacks. The monster's own creature and count go to the
	// CTestMonster base separately, so this list can be empty while the monster still stands on
	// the map.
	nstl::vector<CObj<CCreature>> guards;

	CGuardedMonster() = default;
	CGuardedMonster(IWorld *world, const TCell &cell, CCreature *stack) : CTestMonster(world, cell, 0, 2, 5)
	{
		// A null stack leaves the list empty instead of storing a null entry. The test of a join
		// offer without guards relies on this.
		if (stack != nullptr)
			guards.push_back(stack);
	}
	const nstl::vector<CObj<CCreature>> &GetGuards() override { return guards; }
	// Does nothing, so the list still holds a guard after it was taken. Test whether a band is
	// gone by looking at the floor, not at this list.
	void RemoveGuard(CCreature *) override {}
	void OnGuardsDefeated(IWorld *) override {}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CTestMonster>(this);
		saver.AddObjVector(4, &guards);
		return 0;
	}
};

// The battles started while the recorder is installed.
struct SStartedBattle
{
	// Plain pointers kept for comparison. The recorder holds no reference, so an entry does not
	// keep its target or attacker alive.
	CObjectBase *target;
	CObjectBase *attacker;
};
// RecordBattle gets no context argument, so its results need a place outside the fixture. The list
// outlives a single test, which is why SetUp empties it.
std::vector<SStartedBattle> startedBattles;

// Returns true so that the caller takes the battle as started, although none is fought. Both sides
// therefore stay in the world unchanged by it.
bool RecordBattle(IWorld *, CObjectBase *target, CObjectBase *attacker)
{
	startedBattles.push_back({target, attacker});
	return true;
}

class DialogAnswerTest : public CMapObjectGameTest
{
protected:
	// The handler found at SetUp. TearDown puts it back so that tests outside this fixture do not
	// record into the list.
	TAdventureCombatStart previousStart = nullptr;

	void SetUp() override
	{
		CMapObjectGameTest::SetUp();
		startedBattles.clear();
		previousStart = SetAdventureCombatStart(&RecordBattle);
	}
	void TearDown() override
	{
		SetAdventureCombatStart(previousStart);
		CMapObjectGameTest::TearDown();
	}
	CHero *Hero() { return game->redHero->GetHero(); }
	CRMVersionTracker *Tracker() { return game->tracker; }
	void Answer(IWorldDialogLogEntry *entry) { AnswerDialogEntry(game->world, entry); }
	// Places at the fixed cell (4, 10) on floor 0, so a test that needs a second monster must
	// choose another cell. Passing null gives a monster whose guard list is empty.
	CGuardedMonster *PlaceMonster(CCreature *stack)
	{
		return Place(game->world, 0, new CGuardedMonster(game->world, TCell(4, 10), stack));
	}
	// Compares addresses only and does not look into the object passed in, so it can be asked
	// about an object that has left the floor.
	bool IsOnFloor(CObjectBase *object)
	{
		for (const auto &placed : game->world->GetFloor(0)->GetObjects())
			if (placed.GetPtr() == object)
				return true;
		return false;
	}
};

TEST_F(DialogAnswerTest, AChestIsAnsweredWithItsExperienceOnly)
{
	// Starting from 100 gold rather than none shows that the balance is left alone: taking the
	// chest's 1500 gold would give 1600.
	game->red->SetResources(SResources(0, 0, 0, 0, 0, 0, 100));
	const int32_t experience = Hero()->GetInfo().nExperience;
	Answer(new CChestDialogLogEntry(Tracker(), game->red, nullptr, game->redHero, 1500, 40));
	EXPECT_EQ(Hero()->GetInfo().nExperience, experience + 40);
	EXPECT_EQ(game->red->GetResources().nGold, 100);
}

TEST_F(DialogAnswerTest, ALevelUpTakesTheFirstChoiceAndOneWithoutChoicesIsLeft)
{
	const SHeroInfo before = Hero()->GetInfo();
	const int32_t crc = Tracker()->GetCRC();
	// The empty choice list is the case under test: with nothing to choose from, neither the level
	// nor the stat may change. The checksum widens the check from the hero to the rest of the
	// tracked state.
	Answer(new CLevelUpDialogLogEntry(Tracker(), game->red, nullptr, Hero(), before.nLevel + 1, 1, {}));
	Tracker()->CommitVersion();
	EXPECT_EQ(Hero()->GetInfo(), before);
	EXPECT_EQ(Tracker()->GetCRC(), crc);

	// Stat 1 is Offence; skill 0 teaches nothing.
	Answer(new CLevelUpDialogLogEntry(Tracker(), game->red, nullptr, Hero(), before.nLevel + 1, 1, {{0, 0}, {13, 1}}));
	// The pair {0, 0} comes first and is the one taken, so the level and Offence rise by one while
	// skill 13 from the second pair stays at 0.
	EXPECT_EQ(Hero()->GetInfo().nLevel, before.nLevel + 1);
	EXPECT_EQ(Hero()->GetInfo().nOffence, before.nOffence + 1);
	EXPECT_EQ(Hero()->GetSkillLevel(13), 0);
}

TEST_F(DialogAnswerTest, GuardsAndMonstersAreAlwaysFought)
{
	CGuardedMonster *monster = PlaceMonster(CreateCreature(Tracker(), 2, 5));
	// The same monster can serve both entries because the recorder fights nothing: the first
	// answer leaves it in place for the second, and two battles are recorded.
	Answer(new CFightGuardsDialogLogEntry(Tracker(), game->red, game->redHero, monster));
	Answer(new CFleeFightDialogLogEntry(Tracker(), game->red, game->redHero, monster));
	ASSERT_EQ(startedBattles.size(), 2u);
	for (const SStartedBattle &battle : startedBattles)
	{
		// The monster has more than one base class, so its address can depend on the pointer type.
		// Both sides are compared as CObjectBase for that reason.
		EXPECT_EQ(battle.target, static_cast<CObjectBase *>(monster));
		EXPECT_EQ(battle.attacker, static_cast<CObjectBase *>(game->redHero.GetPtr()));
	}
}

TEST_F(DialogAnswerTest, AJoinOfferIsAcceptedAndTheMonsterLeavesTheMap)
{
	game->red->SetResources(SResources(0, 0, 0, 0, 0, 0, 300));
	CGuardedMonster *monster = PlaceMonster(CreateCreature(Tracker(), 2, 5));
	ASSERT_TRUE(IsOnFloor(monster));
	// The offer names army slot 0 and a price of 200 gold. From 300 gold that leaves 100, and the
	// band's 5 creatures bring the stack of 20 to 25.
	Answer(new CJoinFleeDialogLogEntry(Tracker(), game->red, game->redHero, monster, 0,
		SResources(0, 0, 0, 0, 0, 0, 200), {}, {}, 0));
	// Merged into the hero's 20 of the same creature, the price paid.
	ASSERT_TRUE(IsValid(Hero()->GetStack(0)));
	EXPECT_EQ(Hero()->GetStack(0)->GetCount(), 25);
	EXPECT_EQ(game->red->GetResources().nGold, 100);
	EXPECT_FALSE(IsOnFloor(monster));
}

TEST_F(DialogAnswerTest, AJoinOfferOfAMonsterWithoutGuardsChangesNothing)
{
	CGuardedMonster *monster = PlaceMonster(nullptr);
	// Committed before the checksum is read, so that placing the monster belongs to the starting
	// state and only the answer could make a difference.
	Tracker()->CommitVersion();
	const int32_t crc = Tracker()->GetCRC();
	Answer(new CJoinFleeDialogLogEntry(Tracker(), game->red, game->redHero, monster, 0, SResources(), {}, {}, 0));
	Tracker()->CommitVersion();
	EXPECT_EQ(Tracker()->GetCRC(), crc);
	EXPECT_TRUE(IsOnFloor(monster));
}

TEST_F(DialogAnswerTest, AShipIsAlwaysBuilt)
{
	NDb::SAdvMapShipyardShared *shared = NHeroTest::MakeRecord<NDb::SAdvMapShipyardShared>(1);
	FillType(shared);
	NDb::SAdvMapShipyard *placed = NHeroTest::MakeRecord<NDb::SAdvMapShipyard>(1403);
	placed->shared = shared;
	placed->shipOffset = CTPoint<int32_t>(4, 0);
	CAdvMapShipyard *shipyard = Place(game->world, 0, new CAdvMapShipyard(game->world, placed, nullptr, game->At(TCell(14, 3))));
	// The build command refers to this record by its own constant, not through the shipyard, so
	// the test has to create it separately.
	NHeroTest::MakeRecord<NDb::SAdvMapBuildingShared>(CBuildShipCmd::SHIP_RECORD);
	game->red->SetResources(SResources(10, 0, 0, 0, 0, 0, 1000));
	// Counted after the shipyard is placed, so the one extra object at the end is the ship alone.
	// The resources set above are exactly its cost, which is why the player ends with none.
	const size_t objects = game->world->GetFloor(0)->GetObjects().size();

	Answer(new CBuildShipDialogLogEntry(Tracker(), game->red, nullptr, game->redHero, shipyard, {}, {}));
	EXPECT_EQ(game->red->GetResources(), SResources());
	EXPECT_EQ(game->world->GetFloor(0)->GetObjects().size(), objects + 1);
}

// Treasure, hero visit, dwelling visit, victory, cut scene and interactive
// entries get no command: the world stays as it was.
TEST_F(DialogAnswerTest, TheOtherKindsAreNotAnswered)
{
	// The vector holds references, so the entries live until the loop has answered them. They are
	// created before the commit below, which keeps their creation out of the comparison.
	const std::vector<CObj<IWorldDialogLogEntry>> entries = {
		new CTreasureDialogLogEntry(),
		new CHeroVisitDwellingDialogLogEntry(Tracker(), game->red, nullptr, Hero(), nullptr, u"dwelling"),
		new CVictoryDialogLogEntry(Tracker(), game->red, nullptr, u"won"),
		new CCutSceneLogEntry(Tracker(), game->red, 1),
		new CInteractiveDialogLogEntry(Tracker(), game->red, nullptr, game->redHero, nullptr),
	};
	Tracker()->CommitVersion();
	const int32_t crc = Tracker()->GetCRC();
	for (const CObj<IWorldDialogLogEntry> &entry : entries)
		Answer(entry);
	Tracker()->CommitVersion();
	EXPECT_EQ(Tracker()->GetCRC(), crc);
	EXPECT_TRUE(startedBattles.empty());
}

// The world log answers the entries of a computer player at once and keeps
// none of them.
TEST_F(DialogAnswerTest, TheLogAnswersAComputerPlayerAtOnce)
{
	IPlayer *computer = CreatePlayer(game->world, 3, PLAYER_COMPUTER);
	CTestHero *hero = PlaceHero(game->world, game->MakeHero(computer), TCell(6, 12));
	const int32_t experience = hero->GetHero()->GetInfo().nExperience;
	// Nothing here calls Answer: the 25 experience can only come from the log handling the entry
	// inside Add.
	game->world->GetWorldLog()->Add(new CChestDialogLogEntry(Tracker(), computer, nullptr, hero, 700, 25));
	EXPECT_EQ(hero->GetHero()->GetInfo().nExperience, experience + 25);
	EXPECT_TRUE(game->TakeLog().empty());
}
} // namespace

REGISTER_CLASS(0x7E57A101, CGuardedMonster)
