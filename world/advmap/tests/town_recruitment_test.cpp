// The creatures a town offers: dwellings opening their offers, the weekly
// growth and update, and the two commands that hire creatures and put
// heroes into a town's places.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "world/advmap/adv_map_town_hero_cmd.h"
#include "world/advmap/hire_creatures_cmd.h"
#include "world/game/tests/adv_map_town_test_world.h"

namespace NTownRecruitmentTest
{
using namespace NWorld;
using namespace NTownMapTest;

// A world that answers a chosen week kind, for the town's weekly update.
class CWeekWorld : public CRMBase, public IWorld
{
	OBJECT_BASIC_METHODS(CWeekWorld);

public:
	// Returned unchanged by GetWeekKind, so a test picks the week by constructing the world with
	// it.
	int32_t nWeekKind = 0;

	CWeekWorld() = default;
	CWeekWorld(CRMVersionTracker *tracker, int32_t weekKind) : CRMBase(tracker), nWeekKind(weekKind) {}
	// The map queries below answer null or false, so the week kind is the only game data an update
	// can read from this world.
	IAdvMapFloor *GetFloor(int) override { return nullptr; }
	bool IsValidFloor(int) override { return false; }
	void AddPlayer(IPlayer *) override {}
	CRMVersionTracker *GetVersionTracker() override { return CRMBase::GetVersionTracker(); }
	IAdvMapHero *FindHero(CHero *) override { return nullptr; }
	CWorldLogList *GetWorldLog() override { return nullptr; }
	int32_t GetWeekKind() override { return nWeekKind; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.Add(2, &nWeekKind);
		return 0;
	}
};

// A map dwelling selling one creature.
class CSellingDwelling : public CRMBase, public IAdvMapDwelling
{
	OBJECT_BASIC_METHODS(CSellingDwelling);

public:
	// Public, so a test can read the remaining stock directly after a hire.
	nstl::vector<SRecruitOffer> offers;

	CSellingDwelling() = default;
	CSellingDwelling(CRMVersionTracker *tracker, int32_t creature, int32_t available) : CRMBase(tracker)
	{
		offers.push_back(SRecruitOffer{available, {creature}});
	}
	const nstl::vector<SRecruitOffer> &GetOffers() override { return offers; }
	bool CanHire() override { return true; }
	// Takes from the first offer that sells the creature and then stops. A count at or above the
	// stock leaves 0, not a negative number: 10 available less 4 gives 6, while 10 less 12 gives
	// 0. A creature that no offer sells changes no stock.
	void TakeCreatures(int32_t creature, int32_t count) override
	{
		MarkChanged();
		for (SRecruitOffer &offer : offers)
			if (offer.Sells(creature))
			{
				offer.available = offer.available > count ? offer.available - count : 0;
				return;
			}
	}
	void AdjustOwnerTowns(IWorld *, int32_t) override {}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.Add(2, &offers);
		return 0;
	}
};
} // namespace NTownRecruitmentTest

REGISTER_CLASS(0x7E57E001, NTownRecruitmentTest::CWeekWorld)
REGISTER_CLASS(0x7E57E002, NTownRecruitmentTest::CSellingDwelling)

namespace NTownRecruitmentTest
{
namespace
{
class TownRecruitmentTest : public CTownMapTest
{
};

// Builds the expected value for comparing a whole offer at once, so a test checks the stock and
// the creature list together, in the order given.
SRecruitOffer Offer(int32_t available, std::initializer_list<int32_t> creatures)
{
	SRecruitOffer offer;
	offer.available = available;
	for (int32_t creature : creatures)
		offer.creatures.push_back(creature);
	return offer;
}

// Raises dwellings level by level and compares the whole offer after each step. An offer's index
// belongs to its dwelling, not to the order of building: cinderpit is the third one raised here
// but fills index 5.
TEST_F(TownRecruitmentTest, BuildingADwellingOpensItsOfferWithAWeekOfCreatures)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	game.Raise(town, "thornfield");
	EXPECT_EQ(town->GetOffers()[0], Offer(Growth(2), {2}));
	// The second level adds the upgraded creature, no creatures.
	game.Raise(town, "thornfield");
	EXPECT_EQ(town->GetOffers()[0], Offer(Growth(2), {2, 4}));
	game.Raise(town, "reedbank");
	EXPECT_EQ(town->GetOffers()[1], Offer(Growth(5), {5}));
	// The sixth dwelling opens one level later.
	game.Raise(town, "cinderpit");
	EXPECT_EQ(town->GetOffers()[5], Offer(0, {}));
	game.Raise(town, "cinderpit");
	EXPECT_EQ(town->GetOffers()[5], Offer(Growth(12), {12}));
	game.Raise(town, "cinderpit");
	EXPECT_EQ(town->GetOffers()[5], Offer(Growth(12), {12, 13}));

	// Creatures 2 and 4 share one stock, so taking five of the upgraded creature also leaves five
	// fewer of the basic one.
	town->RemoveRecruits(4, 5);
	EXPECT_EQ(town->GetOffers()[0].available, Growth(2) - 5);
	// Asking for more than the stock empties it; the count stops at 0.
	town->RemoveRecruits(2, 1000);
	EXPECT_EQ(town->GetOffers()[0].available, 0);
}

// Each case adds one source of growth to the same base town and reads the result through
// GetWeeklyGrowth, which reports the coming growth without a weekly update being run.
TEST_F(TownRecruitmentTest, WeeklyGrowthAddsFortGroveDwellingsSpecializationAndTreasury)
{
	// Growth of creature 2 with no bonus. The halves below use integer division, so an odd value
	// rounds down: 15 would give 15 + 7 = 22.
	const int32_t g = Growth(2);
	struct SCase
	{
		const char *name;
		// Runs after the loop has raised thornfield once, so the grove case, with two more levels,
		// ends at the third level.
		std::function<void(SWorld &, CAdvMapTown *)> setup;
		int32_t expected;
	};
	// Makes a hero with skill 13 at level 1, owned by the human player. Each call creates a
	// separate hero, which lets one case fill both of the town's places.
	auto specialist = [](SWorld &game) {
		SHeroInfo info = NHeroTest::HeroInfo(1, 1);
		NHeroTest::GiveSkill(&info, 13, 1);
		return CreateHeroForPlayer(game.human, game.tracker, info);
	};
	const SCase cases[] = {
		{"fort 1", [](SWorld &, CAdvMapTown *) {}, g},
		{"fort 2", [](SWorld &game, CAdvMapTown *town) { game.Raise(town, "fort"); }, g + g / 2},
		{"fort 3", [](SWorld &game, CAdvMapTown *town) { game.Raise(town, "fort", 2); }, 2 * g},
		{"grove", [](SWorld &game, CAdvMapTown *town) { game.Raise(town, "thornfield", 2); }, g + 5},
		{"dwelling bonus", [](SWorld &, CAdvMapTown *town) { town->AddExtraGrowth(Offer(0, {2}), 3); }, g + 3},
		{"one specialist", [&](SWorld &game, CAdvMapTown *town) { town->SetHero(specialist(game), true); }, g + 3},
		{"two specialists",
			[&](SWorld &game, CAdvMapTown *town) {
				// The garrison place and the visiting place both count, and their bonuses add up:
				// 3 + 3 = 6.
				town->SetHero(specialist(game), true);
				town->SetHero(specialist(game), false);
			},
			g + 6},
		{"no specialist", [](SWorld &game, CAdvMapTown *town) { town->SetHero(game.MakeHero(game.human), true); }, g},
		{"treasury", [](SWorld &game, CAdvMapTown *town) { game.Raise(town, "treasury"); }, g + g / 2},
	};
	for (const SCase &c : cases)
	{
		// A new world for each case keeps the bonus of one from carrying over into the next.
		SWorld game;
		CAdvMapTown *town = game.town;
		game.Raise(town, "thornfield");
		c.setup(game, town);
		nstl::vector<SRecruitOffer> growth;
		town->GetWeeklyGrowth(&growth);
		// There are seven entries even though one dwelling is built. The assertion stops the test
		// before the indexing below could run past the end.
		ASSERT_EQ(growth.size(), 7u);
		EXPECT_EQ(growth[0].available, c.expected) << c.name;
		// The second dwelling is not built, so its entry stays empty whatever bonus the case
		// applied.
		EXPECT_EQ(growth[1], Offer(0, {})) << c.name;
	}
}

// Both offers already hold one week of creatures when the update runs. Week 0 adds another, giving
// 2a and 2b; week 2 brings both to four times the start; weeks 7 and 8 bring their own creature to
// three times and leave the other at two.
TEST_F(TownRecruitmentTest, WeeklyUpdateMultipliesByTheWeekBeforeItGrows)
{
	struct SCase
	{
		int32_t weekKind;
		int32_t first, second;
	};
	const int32_t a = Growth(2);
	const int32_t b = Growth(5);
	// Week 7 is the week of creature 2, week 8 the week of creature 5.
	const SCase cases[] = {{0, 2 * a, 2 * b}, {2, 4 * a, 4 * b}, {7, 3 * a, 2 * b}, {8, 2 * a, 3 * b}};
	for (const SCase &c : cases)
	{
		SWorld game;
		CAdvMapTown *town = game.town;
		game.Raise(town, "thornfield");
		game.Raise(town, "reedbank");
		// The week kind comes from the world passed to WeeklyUpdate, so this one stands in for
		// game.world while the town itself stays in the ordinary test world.
		const CObj<CWeekWorld> week = new CWeekWorld(game.tracker, c.weekKind);
		town->WeeklyUpdate(week);
		EXPECT_EQ(town->GetOffers()[0], Offer(c.first, {2})) << c.weekKind;
		EXPECT_EQ(town->GetOffers()[1], Offer(c.second, {5})) << c.weekKind;
	}
}

TEST_F(TownRecruitmentTest, ATownWithoutAnOwnerGrowsHalfAndGarrisonsItsOffers)
{
	SWorld game;
	CAdvMapTown *town = game.MakeTown(FREE_TOWN, TCell(4, 4));
	game.Raise(town, "thornfield");
	const CObj<CWeekWorld> week = new CWeekWorld(game.tracker, 0);
	town->WeeklyUpdate(week);
	// The stock has moved out, but the offer still lists its creature.
	EXPECT_EQ(town->GetOffers()[0], Offer(0, {2}));
	ASSERT_TRUE(IsValid(town->GetGarrison()[1]));
	EXPECT_EQ(town->GetGarrison()[1]->GetCreatureID(), 2);
	// The first update moves the opening stock, a full Growth(2), together with the halved weekly
	// growth.
	EXPECT_EQ(town->GetGarrison()[1]->GetCount(), Growth(2) + Growth(2) / 2);
	// Next week the same stack grows.
	town->WeeklyUpdate(week);
	// The offer was empty this time, so just the halved growth joins the stack. The half is
	// rounded down each week, which is why the sum is written as 2 * (Growth(2) / 2) and not as
	// Growth(2).
	EXPECT_EQ(town->GetGarrison()[1]->GetCount(), Growth(2) + 2 * (Growth(2) / 2));
}

// ---- Hiring ----------------------------------------------------------------------------

bool Hire(SWorld &game, CObjectBase *buyer, CObjectBase *seller, int32_t creature, int32_t count, bool free = false)
{
	const CObj<CWorldCmd> command = new CHireCreaturesCmd(buyer, seller, creature, count, free);
	return ExecuteCommand(game.tracker, command);
}

TEST_F(TownRecruitmentTest, ATownHiresFromItsOffersIntoItsGarrison)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	game.Raise(town, "thornfield");
	game.SetGold(game.human, 10000);
	EXPECT_TRUE(Hire(game, town, town, 2, 5));
	EXPECT_EQ(game.human->GetResources().nGold, 10000 - 5 * 200);
	EXPECT_EQ(town->GetOffers()[0].available, Growth(2) - 5);
	ASSERT_TRUE(IsValid(town->GetGarrison()[0]));
	EXPECT_EQ(town->GetGarrison()[0]->GetCount(), 5);
	EXPECT_TRUE(Hire(game, town, town, 2, 3));
	EXPECT_EQ(town->GetGarrison()[0]->GetCount(), 8);
	// The second hire joined the stack in slot 0 instead of opening a new one.
	EXPECT_FALSE(IsValid(town->GetGarrison()[1]));

	// Refusals change nothing: no money, no creatures, no seller.
	game.SetGold(game.human, 399);
	// Two creatures cost 400, one gold more than the player has.
	EXPECT_FALSE(Hire(game, town, town, 2, 2));
	EXPECT_FALSE(Hire(game, town, town, 2, 0));
	EXPECT_FALSE(Hire(game, town, town, 2, -3));
	// No offer of this town lists creature 99.
	EXPECT_FALSE(Hire(game, town, town, 99, 1));
	EXPECT_FALSE(Hire(game, town, game.humanHero->GetHero(), 2, 1));
	// The buyer here is the hero's object on the map. Hiring for a hero needs the CHero it holds,
	// as the dwelling test passes.
	EXPECT_FALSE(Hire(game, game.humanHero, town, 2, 1));
	// A count whose price does not fit into 32 bits is not a small price.
	EXPECT_FALSE(Hire(game, town, town, 2, 21474837));
	// 21474837 creatures at 200 gold cost 4294967400, which would wrap to 104 in 32 bits and look
	// affordable with 399 gold.
	EXPECT_EQ(game.human->GetResources().nGold, 399);
	// The two accepted hires took 5 + 3 = 8; the refused ones took nothing.
	EXPECT_EQ(town->GetOffers()[0].available, Growth(2) - 8);
	EXPECT_EQ(town->GetGarrison()[0]->GetCount(), 8);

	// Free creatures cost nothing but never come from an empty stock.
	EXPECT_TRUE(Hire(game, town, town, 2, 1, true));
	EXPECT_EQ(town->GetGarrison()[0]->GetCount(), 9);
	EXPECT_EQ(game.human->GetResources().nGold, 399);
	town->RemoveRecruits(2, 1000);
	EXPECT_FALSE(Hire(game, town, town, 4, 7, true));
	EXPECT_EQ(town->GetOffers()[0].available, 0);
	EXPECT_FALSE(IsValid(town->GetGarrison()[1]));
}

TEST_F(TownRecruitmentTest, AHeroHiresFromADwellingIntoHisArmy)
{
	SWorld game;
	CHero *hero = game.humanHero->GetHero();
	const CObj<CSellingDwelling> dwelling = new CSellingDwelling(game.tracker, 7, 10);
	game.SetGold(game.human, 5000);
	EXPECT_TRUE(Hire(game, hero, dwelling, 7, 4));
	EXPECT_EQ(game.human->GetResources().nGold, 5000 - 4 * 700);
	EXPECT_EQ(dwelling->offers[0].available, 6);
	// The hero starts with creature 2 in slot 0, so the new kind goes to the next empty slot.
	ASSERT_TRUE(IsValid(hero->GetStack(1)));
	EXPECT_EQ(hero->GetStack(1)->GetCreatureID(), 7);
	EXPECT_EQ(hero->GetStack(1)->GetCount(), 4);

	// A full army of other creatures refuses before anything is paid.
	for (int slot = 2; slot < 7; ++slot)
		hero->SetCreature(slot, CreateCreature(game.tracker, 8 + slot, 1));
	// Slots 2 to 6 now hold creatures 10 to 14, so no slot is free for a new kind.
	EXPECT_FALSE(Hire(game, hero, dwelling, 3, 1));
	EXPECT_EQ(game.human->GetResources().nGold, 5000 - 4 * 700);
	// A full army still accepts a kind it already has: the creature joins slot 1, making 4 + 1 =
	// 5.
	EXPECT_TRUE(Hire(game, hero, dwelling, 7, 1));
	EXPECT_EQ(hero->GetStack(1)->GetCount(), 5);
}

// The command is saved before it has run and is executed after loading, so the gold, stock and
// garrison checked at the end show which town it acts on.
TEST_F(TownRecruitmentTest, HireCommandSavesAndLoads)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	game.Raise(town, "thornfield");
	game.SetGold(game.human, 10000);
	CObj<CHireCreaturesCmd> command = new CHireCreaturesCmd(town, town, 2, 4, false);
	CObj<CAdvMapTown> held = town;
	// Saved with the town it names, loaded into a world of its own.
	CMemoryStream stream;
	{
		// The inner scope destroys the saver before the stream is rewound and read. Reading below
		// uses the same numbers for the same objects.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &game.tracker);
		saver->AddObj(2, &game.world);
		saver->AddObj(3, &held);
		saver->AddObj(4, &command);
	}
	stream.Seek(0);
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	CObj<CAdvMapTown> loadedTown;
	CObj<CHireCreaturesCmd> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &tracker);
		saver->AddObj(2, &world);
		saver->AddObj(3, &loadedTown);
		saver->AddObj(4, &loaded);
	}
	ASSERT_TRUE(loaded);
	ASSERT_TRUE(loadedTown);
	// The loaded command names the loaded town (and through it its owner).
	ASSERT_NE(loadedTown->GetOwner(), nullptr);
	EXPECT_TRUE(loaded->Execute());
	EXPECT_EQ(loadedTown->GetOwner()->GetResources().nGold, 10000 - 4 * 200);
	ASSERT_TRUE(IsValid(loadedTown->GetGarrison()[0]));
	EXPECT_EQ(loadedTown->GetGarrison()[0]->GetCount(), 4);
	EXPECT_EQ(loadedTown->GetOffers()[0].available, Growth(2) - 4);
	// The original is untouched.
	EXPECT_EQ(game.human->GetResources().nGold, 10000);
}

// ---- Heroes in towns -------------------------------------------------------------------

bool SetTownHero(SWorld &game, CAdvMapTown *town, CHero *hero, bool garrison)
{
	const CObj<CWorldCmd> command = new CSetTownHero(game.world, town, hero, garrison);
	return ExecuteCommand(game.tracker, command);
}

TEST_F(TownRecruitmentTest, AGarrisonHeroTakesTheGarrisonAndLeavesTheMap)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	CHero *hero = game.humanHero->GetHero();
	town->SetCreature(0, CreateCreature(game.tracker, 2, 5));
	town->SetCreature(3, CreateCreature(game.tracker, 7, 6));
	town->SetCreature(5, CreateCreature(game.tracker, 8, 7));
	ASSERT_NE(game.world->FindHero(hero), nullptr);
	EXPECT_TRUE(SetTownHero(game, town, hero, true));
	EXPECT_EQ(town->GetHero(true), hero);
	EXPECT_FALSE(town->IsOccupied() && town->GetGarrison()[0]);
	for (const CObj<CCreature> &stack : town->GetGarrison())
		EXPECT_FALSE(stack);
	// The town's 5 of creature 2 join the hero's 20. The other stacks take his first empty slots,
	// so town slots 3 and 5 end up in slots 1 and 2.
	EXPECT_EQ(hero->GetStack(0)->GetCount(), 25);
	EXPECT_EQ(hero->GetStack(1)->GetCreatureID(), 7);
	EXPECT_EQ(hero->GetStack(2)->GetCreatureID(), 8);
	EXPECT_EQ(game.world->FindHero(hero), nullptr);

	// Out again as the visiting hero: on the map at the entrance cell.
	EXPECT_TRUE(SetTownHero(game, town, nullptr, true));
	EXPECT_EQ(town->GetHero(true), nullptr);
	EXPECT_TRUE(SetTownHero(game, town, hero, false));
	EXPECT_EQ(town->GetHero(false), hero);
	IAdvMapHero *mapHero = game.world->FindHero(hero);
	ASSERT_NE(mapHero, nullptr);
	IAdvMapObject *object = dynamic_cast<IAdvMapObject *>(mapHero);
	ASSERT_NE(object, nullptr);
	const CVec3 position = object->GetPosition();
	// A cell is two world units wide, so halving and truncating gives the cell: 9.0 becomes 4.5
	// and then cell 4.
	EXPECT_EQ(TCell(int32_t(position.x * 0.5f), int32_t(position.y * 0.5f)), town->GetEntranceCell());
}

TEST_F(TownRecruitmentTest, AGarrisonThatDoesNotFitIsRefused)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	CHero *hero = game.humanHero->GetHero();
	// Creature 2 in slot 0 and four more kinds: two empty slots for three new kinds.
	for (int slot = 1; slot < 5; ++slot)
		hero->SetCreature(slot, CreateCreature(game.tracker, 9 + slot, 1));
	town->SetCreature(0, CreateCreature(game.tracker, 7, 1));
	town->SetCreature(1, CreateCreature(game.tracker, 8, 1));
	town->SetCreature(2, CreateCreature(game.tracker, 9, 1));
	town->SetCreature(3, CreateCreature(game.tracker, 2, 1));
	EXPECT_FALSE(SetTownHero(game, town, hero, true));
	EXPECT_EQ(town->GetHero(true), nullptr);
	EXPECT_TRUE(IsValid(town->GetGarrison()[0]));
	EXPECT_FALSE(IsValid(hero->GetStack(5)));
	// Creature 2 alone could have merged to 21. It stays at 20 because the move is refused as a
	// whole, not carried out in part.
	EXPECT_EQ(hero->GetStack(0)->GetCount(), 20);
	EXPECT_NE(game.world->FindHero(hero), nullptr);
}
} // namespace
} // namespace NTownRecruitmentTest
