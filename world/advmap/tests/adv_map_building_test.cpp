// Visits of the buildings by kind: the weekly buildings and their reset,
// the buildings that serve each hero once, the luck and morale bonuses that
// last until the hero's next battle, the daily spell points, the map reveal,
// the message kinds, the default visit, the status texts and the teleports.
#include <gtest/gtest.h>

#include <typeinfo>

#include "world/game/tests/adv_map_building_test_support.h"

namespace
{
using namespace NBuildingTest;
using namespace NBuildingKind;

// The tests share the game of the base fixture: they place a building, send a hero to it and read
// the effect from the hero, the player's resources and the posted tags. TakeTags and TakeLog are
// called between visits so that each check sees only the entries of the latest one.
class AdvMapBuildingTest : public CMapObjectGameTest
{
protected:

	// The status starts with a marker text, so a building that sets no status can be told from one
	// that does. The weekly tests pass only a player and the once-per-hero tests only a hero,
	// because the state lies with one or the other.
	std::u16string Status(CAdvMapBuilding *building, IAdvMapHero *hero, IPlayer *player)
	{
		nstl::wstring name, description, status = u"untouched";
		building->GetNameAndDescription(name, description, status, hero, player);
		return Str(status);
	}
	int32_t Gold(IPlayer *player) { return player->GetResources().nGold; }
};

TEST_F(AdvMapBuildingTest, WeeklyBuildingServesOneVisitAWeekWhoeverComes)
{
	// Leaves the first week of the year, in which the gold would be 500 and not 1000.
	game->NewDays(7);
	CAdvMapBuilding *building = game->PlaceBuilding(WEEKLY_GOLD, TCell(4, 10));
	EXPECT_EQ(Status(building, nullptr, game->red), u"usable");

	const int32_t redGold = Gold(game->red);
	building->Visit(game->world, game->redHero);
	EXPECT_EQ(Gold(game->red), redGold + 1000);
	EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Green(u"+1000")});
	EXPECT_TRUE(building->IsVisitedThisWeek());
	EXPECT_EQ(Status(building, nullptr, game->red), u"used");
	// The player's own record only feeds the status: the other player still reads it as usable.
	EXPECT_EQ(Status(building, nullptr, game->blue), u"usable");

	const int32_t blueGold = Gold(game->blue);
	// The weekly flag belongs to the building, so the visit of the red hero also uses it up for
	// blue, although blue's status text still said usable.
	building->Visit(game->world, game->blueHero);
	EXPECT_EQ(Gold(game->blue), blueGold);
	EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Yellow(u"text 3")});

	// The next week the building pays again.
	game->NewDays(7);
	// The passing of the week cleared the flag, without a call to the building from here.
	EXPECT_FALSE(building->IsVisitedThisWeek());
	EXPECT_EQ(Status(building, nullptr, game->red), u"usable");
	const int32_t blueGoldNextWeek = Gold(game->blue);
	building->Visit(game->world, game->blueHero);
	EXPECT_EQ(Gold(game->blue), blueGoldNextWeek + 1000);
}

// A year is 12 months of 28 days, 336 days in all. Days 0 to 6 and 336 to 342 pay half: day 342 is
// day 6 of its year, while day 343 is day 7 and pays in full.
TEST_F(AdvMapBuildingTest, WeeklyGoldIsHalvedInTheFirstWeekOfEveryYearOfTwelveMonths)
{
	const struct
	{
		int32_t day;
		int32_t gold;
	} cases[] = {{0, 500}, {6, 500}, {7, 1000}, {335, 1000}, {336, 500}, {342, 500}, {343, 1000}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.day);
		// NewDays takes a number of days to pass, not a date, so the rows must stay in rising
		// order of day.
		game->NewDays(c.day - game->world->GetDay());
		CAdvMapBuilding *building = game->PlaceBuilding(WEEKLY_GOLD, TCell(4, 10));
		// Read after the days have passed, so that whatever they brought the player is not counted
		// as the building's gold.
		const int32_t before = Gold(game->red);
		building->Visit(game->world, game->redHero);
		EXPECT_EQ(Gold(game->red) - before, c.gold);
		// Clears the cell, so the next row starts with a new building that nobody has visited.
		game->world->GetFloor(0)->RemoveObject(building);
	}
}

// The test works out the draws ahead on a copy of the seed and then compares the real visits with
// them. The order of the draws is part of the rule: amount, resource, then the choice of the
// second building.
TEST_F(AdvMapBuildingTest, RandomWeeklyRewardsFollowTheWorldGenerator)
{
	for (int i = 0; i < 12; ++i)
	{
		// Taken before the buildings are placed, so placing one must not draw a number either.
		uint32_t seed = game->tracker->GetRandomSeed();
		CAdvMapBuilding *resource = game->PlaceBuilding(WEEKLY_RESOURCE, TCell(4, 10));
		SResources expected = game->red->GetResources();
		// The scaled draw is 0 to 3, which makes the amount 3 to 6.
		const int32_t amount = 3 + ScaleRandom(PeekRandom(&seed), 4);
		// Gives 0 to 5, used directly as the index of the resource.
		const int32_t which = ScaleRandom(PeekRandom(&seed), 6);
		expected[which] += amount;
		// The draw is 0 or 1, and 0 stands for gold. It is peeked here but used up only by the
		// visit to the second building.
		const bool gold = 1 + ScaleRandom(PeekRandom(&seed), 2) == 1;
		resource->Visit(game->world, game->redHero);
		EXPECT_EQ(game->red->GetResources(), expected);
		EXPECT_GE(amount, 3);
		EXPECT_LE(amount, 6);
		EXPECT_LE(which, 5);

		CAdvMapBuilding *goldOrGems = game->PlaceBuilding(WEEKLY_GOLD_OR_GEMS, TCell(4, 11));
		const SResources before = game->red->GetResources();
		goldOrGems->Visit(game->world, game->redHero);
		EXPECT_EQ(game->red->GetResources().nGold - before.nGold, gold ? 500 : 0);
		EXPECT_EQ(game->red->GetResources().nGems - before.nGems, gold ? 0 : 5);
		// Equal seeds prove that the two visits together drew exactly three numbers.
		EXPECT_EQ(game->tracker->GetRandomSeed(), seed);
	}
}

// The tags a visit floats over the hero play the building's visit sound:
// resources, a stat and a text alike.
TEST_F(AdvMapBuildingTest, TheTagsOfAVisitPlayTheVisitSound)
{
	game->NewDays(7);
	CAdvMapBuilding *weekly = game->PlaceBuilding(WEEKLY_GOLD, TCell(4, 10));
	weekly->Visit(game->world, game->redHero);
	// The second visit in the same week is refused, which gives the text tag among the three kinds
	// of tag.
	weekly->Visit(game->world, game->blueHero);
	game->PlaceBuilding(OFFENCE, TCell(6, 10))->Visit(game->world, game->redHero);
	int tags = 0;
	for (const CObj<CObjectBase> &entry : game->TakeLog())
		if (const CMessage *message = dynamic_cast<const CMessage *>(entry.GetPtr()))
		{
			++tags;
			EXPECT_EQ(message->GetSound(), NHeroTest::MakeRecord<NDb::SSound>(VISIT_SOUND));
		}
	// Without the count the loop would also pass on a log that holds no message at all.
	EXPECT_EQ(tags, 3);
}

TEST_F(AdvMapBuildingTest, StatBuildingsServeEveryHeroOnce)
{
	const struct
	{
		int32_t kind;
		// A pointer to the stat's field lets one loop body check all four buildings.
		int32_t SHeroInfo::*stat;
		const char16_t *tag;
	} cases[] = {
		{OFFENCE, &SHeroInfo::nOffence, u"+1"},
		{DEFENCE, &SHeroInfo::nDefence, u"+1"},
		{KNOWLEDGE, &SHeroInfo::nKnowledge, u"+1"},
		{SPELL_POWER, &SHeroInfo::nSpellPower, u"+1"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.kind);
		CAdvMapBuilding *building = game->PlaceBuilding(c.kind, TCell(4, 10));
		CHero *red = game->redHero->GetHero();
		const int32_t before = red->GetInfo().*c.stat;
		EXPECT_EQ(Status(building, game->redHero, nullptr), u"usable");
		building->Visit(game->world, game->redHero);
		EXPECT_EQ(red->GetInfo().*c.stat, before + 1);
		EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Green(c.tag)});
		EXPECT_EQ(Status(building, game->redHero, nullptr), u"used");
		// The visit is remembered for the hero, so the same building is still open to the other
		// one.
		EXPECT_EQ(Status(building, game->blueHero, nullptr), u"usable");

		building->Visit(game->world, game->redHero);
		EXPECT_EQ(red->GetInfo().*c.stat, before + 1);
		EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Yellow(u"text 3")});

		const int32_t blueBefore = game->blueHero->GetHero()->GetInfo().*c.stat;
		building->Visit(game->world, game->blueHero);
		EXPECT_EQ(game->blueHero->GetHero()->GetInfo().*c.stat, blueBefore + 1);
		game->TakeLog();
	}
	// Knowledge brings the maximum spell points along.
	EXPECT_EQ(game->redHero->GetHero()->GetMaxSpellPoints(), 10 * game->redHero->GetHero()->GetInfo().nKnowledge);

	// Two visits in a row must add 1000 experience once, not 2000.
	CAdvMapBuilding *school = game->PlaceBuilding(EXPERIENCE, TCell(4, 11));
	const int32_t experience = game->redHero->GetHero()->GetInfo().nExperience;
	school->Visit(game->world, game->redHero);
	school->Visit(game->world, game->redHero);
	EXPECT_EQ(game->redHero->GetHero()->GetInfo().nExperience, experience + 1000);
}

// Each row gives the change expected from one visit. Movement points raise no tag: MORALE_MOVE
// adds 1 morale and 400 points but posts a single +1, while luck and morale together post two.
// WEEKEND_MORALE and DAY_BONUS have several rows because their effect depends on the day.
TEST_F(AdvMapBuildingTest, BonusesByKindAndDay)
{
	const struct
	{
		int32_t kind;
		int32_t day;
		int32_t luck, morale, movement;
		std::vector<std::u16string> tags;
	} cases[] = {
		{MORALE_MOVE, 0, 0, 1, 400, {Green(u"+1")}},
		{LUCK, 0, 1, 0, 0, {Green(u"+1")}},
		{MORALE, 0, 0, 1, 0, {Green(u"+1")}},
		{LUCK_MORALE_MOVE, 0, 1, 1, 400, {Green(u"+1"), Green(u"+1")}},
		{WEEKEND_MORALE, 0, 0, 1, 0, {Green(u"+1")}},
		{WEEKEND_MORALE, 6, 0, 2, 0, {Green(u"+2")}},
		{DAY_BONUS, 0, 1, 0, 400, {Green(u"+1")}},
		{DAY_BONUS, 3, 0, 1, 400, {Green(u"+1")}},
		{DAY_BONUS, 6, 1, 1, 400, {Green(u"+1"), Green(u"+1")}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.kind << " on day " << c.day);
		// A new game for every row, because bonuses add up and a hero is served only once by a
		// kind.
		SMapObjectGame fresh;
		fresh.NewDays(c.day);
		CHero *hero = fresh.redHero->GetHero();
		const int32_t luck = hero->GetLuck();
		const int32_t morale = hero->GetMorale();
		const int32_t movement = hero->GetMovementPoints();
		CAdvMapBuilding *building = fresh.PlaceBuilding(c.kind, TCell(4, 10));
		building->Visit(fresh.world, fresh.redHero);
		EXPECT_EQ(hero->GetLuck() - luck, c.luck);
		EXPECT_EQ(hero->GetMorale() - morale, c.morale);
		EXPECT_EQ(hero->GetMovementPoints() - movement, c.movement);
		EXPECT_EQ(fresh.TakeTags(), c.tags);
		// The hero remembers the visit by the class and the kind, not by the single building.
		EXPECT_TRUE(hero->HasVisitedAt(int32_t(NDb::SAdvMapBuilding::typeID), c.kind));
	}
}

TEST_F(AdvMapBuildingTest, ABonusKindServesAHeroOnceUntilItsBattleEnds)
{
	CAdvMapBuilding *first = game->PlaceBuilding(MORALE_MOVE, TCell(4, 10));
	// Another building of the same kind, to show that the visit to the first one closes this one
	// too.
	CAdvMapBuilding *second = Place(game->world, 0,
		new CAdvMapBuilding(game->world, BuildingRecord(MORALE_MOVE), nullptr, game->At(TCell(4, 12))));
	CAdvMapBuilding *luck = game->PlaceBuilding(LUCK, TCell(4, 14));
	CHero *hero = game->redHero->GetHero();
	const int32_t morale = hero->GetMorale();

	first->Visit(game->world, game->redHero);
	EXPECT_EQ(hero->GetMorale(), morale + 1);
	// Reads as used although no hero has been here yet, since the red hero has already taken this
	// kind.
	EXPECT_EQ(Status(second, game->redHero, nullptr), u"used");
	EXPECT_EQ(Status(second, game->blueHero, nullptr), u"usable");
	game->TakeLog();

	const int32_t movement = hero->GetMovementPoints();
	second->Visit(game->world, game->redHero);
	EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Yellow(u"text 3")});
	EXPECT_EQ(hero->GetMorale(), morale + 1);
	// A refused visit must not hand out the movement points either.
	EXPECT_EQ(hero->GetMovementPoints(), movement);

	// A different kind is not affected by the visit remembered above.
	luck->Visit(game->world, game->redHero);
	EXPECT_EQ(hero->GetLuck(), 1);

	// The end of a battle takes the bonuses back; the movement points stay.
	hero->ClearVisitBonuses();
	EXPECT_EQ(hero->GetMorale(), morale);
	EXPECT_EQ(hero->GetLuck(), 0);
	EXPECT_EQ(hero->GetMovementPoints(), movement);
	// Clearing the bonuses also forgot the visits, so the kind serves the hero again.
	second->Visit(game->world, game->redHero);
	EXPECT_EQ(hero->GetMorale(), morale + 1);
}

TEST_F(AdvMapBuildingTest, LuckAndMoraleStayWithinFive)
{
	CHero *hero = game->redHero->GetHero();
	// Starts just under the limit. Luck would go from 4 to 7 with one point each from
	// LUCK_MORALE_MOVE, LUCK and, on day 0, DAY_BONUS, but must stop at 5.
	hero->AddLuck(4);
	hero->AddMorale(4);
	for (int32_t kind : {LUCK_MORALE_MOVE, LUCK, MORALE, MORALE_MOVE, DAY_BONUS})
		game->PlaceBuilding(kind, TCell(4, 10))->Visit(game->world, game->redHero);
	EXPECT_EQ(hero->GetLuck(), 5);
	EXPECT_EQ(hero->GetMorale(), 5);
}

TEST_F(AdvMapBuildingTest, RandomLuckFollowsTheWorldGenerator)
{
	for (int i = 0; i < 12; ++i)
	{
		SMapObjectGame fresh;
		// Round i throws away i numbers first, so the rounds start at different places in the
		// generator's sequence.
		for (int skip = 0; skip < i; ++skip)
			fresh.tracker->Random();
		uint32_t seed = fresh.tracker->GetRandomSeed();
		// The scaled draw is 0 to 4, so the luck is -1 to 3 and the visit can also do harm.
		const int32_t luck = ScaleRandom(PeekRandom(&seed), 5) - 1;
		fresh.PlaceBuilding(RANDOM_LUCK, TCell(4, 10))->Visit(fresh.world, fresh.redHero);
		EXPECT_EQ(fresh.redHero->GetHero()->GetLuck(), luck);
		const std::u16string tag = FormatSignedNumber(luck).c_str();
		// The colour follows the sign; a draw of no luck still posts its tag, in yellow.
		const std::u16string expected = luck < 0 ? Red(tag) : (luck == 0 ? Yellow(tag) : Green(tag));
		EXPECT_EQ(fresh.TakeTags(), std::vector<std::u16string>{expected});
	}
}

TEST_F(AdvMapBuildingTest, SpellPointsAreRestoredOnceADay)
{
	CHero *hero = game->redHero->GetHero();
	hero->SetSpellPoints(5);
	const int32_t maximum = hero->GetMaxSpellPoints();
	// With a maximum of 5 or less the first visit would have nothing to restore.
	ASSERT_GT(maximum, 5);
	CAdvMapBuilding *well = game->PlaceBuilding(SPELL_POINTS, TCell(4, 10));

	well->Visit(game->world, game->redHero);
	EXPECT_EQ(hero->GetSpellPoints(), maximum);
	EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Green(FormatSignedNumber(maximum - 5).c_str())});

	// The hero has no points left and is still turned away: the day's visit counts, not the need.
	hero->SetSpellPoints(0);
	well->Visit(game->world, game->redHero);
	EXPECT_EQ(hero->GetSpellPoints(), 0);
	EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Yellow(u"text 3")});

	// The next day with full points: the day flag is taken, text 4.
	game->NewDays(1);
	hero->SetSpellPoints(maximum);
	well->Visit(game->world, game->redHero);
	// Text 4 and not text 3 shows that the new day had cleared the flag before this visit took it
	// again.
	EXPECT_TRUE(hero->HasRestoredSpellPoints());
	EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Yellow(u"text 4")});
}

TEST_F(AdvMapBuildingTest, RevealAndMessageKinds)
{
	CAdvMapBuilding *tower = game->PlaceBuilding(REVEAL_MAP, TCell(20, 15));
	CRMBoolArray2D *explored = game->red->GetExploredMap(0);
	ASSERT_NE(explored, nullptr);
	EXPECT_FALSE(explored->IsExplored(20, 15));
	tower->Visit(game->world, game->redHero);
	EXPECT_TRUE(explored->IsExplored(20, 15));
	// These two cells lie 15 and 16 cells from the tower, one along each axis, so the reveal must
	// reach at least that far.
	EXPECT_TRUE(explored->IsExplored(20, 0));
	EXPECT_TRUE(explored->IsExplored(4, 15));
	// Only the visiting player's map is opened.
	EXPECT_FALSE(game->blue->GetExploredMap(0)->IsExplored(20, 15));
	EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Yellow(u"text 2")});

	for (int32_t kind : {MESSAGE_12, MESSAGE_33, MESSAGE_34, MESSAGE_55, MESSAGE_59})
	{
		SCOPED_TRACE(kind);
		game->PlaceBuilding(kind, TCell(4, 10))->Visit(game->world, game->redHero);
		EXPECT_EQ(game->TakeTags(), std::vector<std::u16string>{Yellow(u"text 2")});
	}
}

TEST_F(AdvMapBuildingTest, OtherKindsPostTheInteractiveDialog)
{
	// Kind 5 stands for those without an effect of their own: the visit only posts a dialog entry,
	// and the status text is left as it was.
	CAdvMapBuilding *building = game->PlaceBuilding(5, TCell(4, 10));
	EXPECT_EQ(Status(building, game->redHero, game->red), u"untouched");
	building->Visit(game->world, game->redHero);
	CObj<CInteractiveDialogLogEntry> entry = game->TakeOnlyEntry<CInteractiveDialogLogEntry>();
	ASSERT_TRUE(IsValid(entry));
	EXPECT_EQ(entry->GetPlayer(), game->red.GetPtr());
	EXPECT_EQ(entry->GetHero(), static_cast<CObjectBase *>(game->redHero.GetPtr()));
	EXPECT_EQ(entry->GetObject(), static_cast<CObjectBase *>(building));
	EXPECT_EQ(entry->GetSound(), NHeroTest::MakeRecord<NDb::SSound>(VISIT_SOUND));
	EXPECT_FALSE(building->IsRemovedAfterVisit());
}

// Sends the red hero through a teleport from a known side, so the cell where it comes out can be
// worked out from the partner's position.
class AdvMapTeleportTest : public AdvMapBuildingTest
{
protected:
	CVec3 Centre(const TCell &cell) { return CellCentre(game->world, 0, cell); }
	// The red hero placed next to the building (one cell east) and sent through it.
	TCell Through(CAdvMapBuilding *building)
	{
		// The start lies at offset (1, 0) from the building, and a successful teleport keeps that
		// offset.
		const TCell start(building->GetTile().x + 1, building->GetTile().y);
		game->redHero->SetPosition(Centre(start));
		building->Visit(game->world, game->redHero);
		return game->redHero->GetCell();
	}
};

// With just two teleports the random choice has one candidate, so the result is certain. From (7,
// 6) beside the first the hero comes out at (15, 14) beside the second, and the way back ends at
// (7, 6).
TEST_F(AdvMapTeleportTest, TwoTeleportsAreAPairAndKeepTheHerosOffset)
{
	CAdvMapBuilding *a = game->PlaceBuilding(TELEPORT, TCell(6, 6));
	CAdvMapBuilding *b = game->PlaceBuilding(TELEPORT, TCell(14, 14));
	CAdvMapBuilding *other = game->PlaceBuilding(MORALE, TCell(10, 6));
	EXPECT_TRUE(a->IsPairedWith(b));
	// A building of another kind is no partner, whichever of the two is asked.
	EXPECT_FALSE(a->IsPairedWith(other));
	EXPECT_FALSE(other->IsPairedWith(a));
	EXPECT_FALSE(a->IsPairedWith(game->redHero));

	EXPECT_EQ(Through(a), TCell(15, 14));
	EXPECT_EQ(game->redHero->GetPosition(), Centre(TCell(15, 14)));
	EXPECT_EQ(Through(b), TCell(7, 6));
}

TEST_F(AdvMapTeleportTest, WithoutAPartnerOnItsFloorOrInsideTheFloorNothingHappens)
{
	CAdvMapBuilding *a = game->PlaceBuilding(TELEPORT, TCell(6, 6));
	CAdvMapBuilding *b = game->PlaceBuilding(TELEPORT, TCell(14, 14));
	game->world->GetFloor(0)->RemoveObject(b);
	// The kind still matches, so it is the removal from the floor that ends the pairing.
	EXPECT_FALSE(a->IsPairedWith(b));
	const uint32_t seed = game->tracker->GetRandomSeed();
	EXPECT_EQ(Through(a), TCell(7, 6));
	// With no partner to choose from, no number may be drawn, or all later random results of the
	// world would shift.
	EXPECT_EQ(game->tracker->GetRandomSeed(), seed);

	// A partner on another floor is never chosen.
	game->world->AddFloor(MakeTestTerrain());
	Place(game->world, 1, new CAdvMapBuilding(game->world, BuildingRecord(TELEPORT), nullptr, [&] {
		// The placement's floor must be changed to 1 to agree with the floor the building is added
		// to.
		SMapPlacement placement = game->At(TCell(14, 14));
		placement.nFloor = 1;
		return placement;
	}()));
	EXPECT_EQ(Through(a), TCell(7, 6));

	// The partner at the east edge would put the hero off the floor (24 cells wide).
	game->PlaceBuilding(TELEPORT, TCell(23, 8));
	// The offset (1, 0) from (23, 8) gives column 24, and the last one is 23, so the hero stays
	// where it started.
	EXPECT_EQ(Through(a), TCell(7, 6));
	// None of the failed teleports may leave an entry in the log.
	EXPECT_TRUE(game->TakeLog().empty());
}
} // namespace

namespace
{
TEST_F(AdvMapBuildingTest, AnOwnableBuildingIsCapturedByItsVisitAndKeepsNoWeek)
{
	// Made empty, without a placed record, so capturing must work with no record data behind it.
	CAdvMapBuildingFlagged *building = Place(game->world, 0, new CAdvMapBuildingFlagged());
	EXPECT_EQ(building->GetOwner(), nullptr);
	building->Visit(game->world, game->redHero);
	EXPECT_EQ(building->GetOwner(), game->red.GetPtr());
	// A building that already has an owner changes hands just as a free one does.
	building->Visit(game->world, game->blueHero);
	EXPECT_EQ(building->GetOwner(), game->blue.GetPtr());
	building->WeeklyUpdate(game->world);
	EXPECT_EQ(building->GetOwner(), game->blue.GetPtr());
	EXPECT_FALSE(building->IsRemovedAfterVisit());
	EXPECT_TRUE(game->TakeLog().empty());
}

// Each creator must make exactly its own class from a matching placed record and return null for
// any other. The tent's record serves as the wrong one throughout, except for the tent's creator,
// which is given the seer hut's.
TEST_F(AdvMapBuildingTest, TheCreatorsBuildTheirClassFromItsPlacedRecordOnly)
{
	NDb::SAdvMapShrine *shrine = NHeroTest::MakeRecord<NDb::SAdvMapShrine>(1);
	shrine->shared = NHeroTest::MakeRecord<NDb::SAdvMapShrineShared>(1);
	shrine->spell = NHeroTest::MakeRecord<NDb::SSpell>(NEW_SPELL);
	NDb::SAdvMapShipyard *shipyard = NHeroTest::MakeRecord<NDb::SAdvMapShipyard>(1);
	NDb::SAdvMapTent *tent = NHeroTest::MakeRecord<NDb::SAdvMapTent>(1);
	NDb::SAdvMapPrison *prison = NHeroTest::MakeRecord<NDb::SAdvMapPrison>(1);
	NDb::SAdvMapSeerHut *hut = NHeroTest::MakeRecord<NDb::SAdvMapSeerHut>(1);
	// One record serves both the plain and the guarded creator, so the creator decides the class,
	// not the record.
	NDb::SAdvMapBuilding *building = BuildingRecord(GUARDED_TREASURY);
	const struct
	{
		TMapObjectCreator creator;
		NDb::SAdvMapObjectBase *record;
		const std::type_info &type;
	} cases[] = {
		{&CreateAdvMapBuilding, building, typeid(CAdvMapBuilding)},
		{&CreateAdvMapBuildingGuarded, building, typeid(CAdvMapBuildingGuarded)},
		{&CreateAdvMapShrine, shrine, typeid(CAdvMapShrine)},
		{&CreateAdvMapShipyard, shipyard, typeid(CAdvMapShipyard)},
		{&CreateAdvMapTent, tent, typeid(CAdvMapTent)},
		{&CreateAdvMapPrison, prison, typeid(CAdvMapPrison)},
		{&CreateAdvMapSeerHut, hut, typeid(CAdvMapSeerHut)},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.type.name());
		CObj<CObjectBase> made = c.creator(game->world, c.record, nullptr, game->At(TCell(4, 10)));
		ASSERT_TRUE(IsValid(made));
		// Through a reference to the base, typeid gives the class of the object itself, so a base
		// class made by mistake would be noticed.
		const CObjectBase &madeObject = *made;
		EXPECT_TRUE(typeid(madeObject) == c.type);
		CAdvMapObjectBase *object = dynamic_cast<CAdvMapObjectBase *>(made.GetPtr());
		ASSERT_NE(object, nullptr);
		EXPECT_EQ(object->GetRecord(), c.record);
		EXPECT_EQ(object->GetShared(), c.record->GetSharedRecord());
		EXPECT_EQ(object->GetRecordNumber(), c.record->GetRecordNumber());
		// A placed record of another class makes nothing.
		EXPECT_EQ(c.creator(game->world, c.record == tent ? static_cast<NDb::SAdvMapObjectBase *>(hut) : tent, nullptr,
					  game->At(TCell(4, 10))),
			nullptr);
	}
	// A random draw's type replaces the placed record's own.
	NDb::SAdvMapBuildingShared *drawn = BuildingRecord(LUCK)->shared;
	CObj<CAdvMapBuildingGuarded> chosen = dynamic_cast<CAdvMapBuildingGuarded *>(
		CreateAdvMapBuildingGuarded(game->world, building, drawn, game->At(TCell(4, 10))));
	ASSERT_TRUE(IsValid(chosen));
	// The placed record is a guarded treasury, so the kind and the empty guard list can only come
	// from the drawn type.
	EXPECT_EQ(chosen->GetKind(), LUCK);
	EXPECT_TRUE(chosen->GetGuards().empty());
}
} // namespace
