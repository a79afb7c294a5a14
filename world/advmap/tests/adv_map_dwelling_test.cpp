// Dwellings: their offers and guards from the records, the weekly refill,
// hiring, capture with the growth it moves between the owners' towns, the
// dialog entries of a visit, and their saved form.
#include "world/game/tests/adv_map_mon_test_support.h"

#ifdef ENGINE_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif

using namespace NMonTest;

namespace
{
// Places dwellings in a small two-player game and checks their state after weekly updates, hiring,
// visits and reloads. The helpers below flatten offers and guards into plain vectors, so one
// expectation compares a whole dwelling. Owner number 1 is game.first, whose hero is game.hero,
// and 2 is game.second; 0 means nobody. A visit by a hero who does not own the dwelling captures
// it only once OnGuardsDefeated has emptied the guards, so the capture tests call that first.
// WeeklyUpdate restores both offers and guards, which is why some tests defeat the guards again
// after it.
class AdvMapDwellingTest : public CMonTest
{
};

// One count per offer, in offer order, so a changed order fails a comparison as surely as a
// changed count.
std::vector<int32_t> Available(CAdvMapDwelling *dwelling)
{
	std::vector<int32_t> result;
	for (const SRecruitOffer &offer : dwelling->GetOffers())
		result.push_back(offer.available);
	return result;
}

// Kept apart from the counts because an offer stays in its place even when nothing of it is left
// to hire.
std::vector<int32_t> FirstCreatures(CAdvMapDwelling *dwelling)
{
	std::vector<int32_t> result;
	for (const SRecruitOffer &offer : dwelling->GetOffers())
		result.push_back(offer.GetFirstCreature());
	return result;
}

// (creature, count) of every guard stack.
std::vector<std::pair<int32_t, int32_t>> Guards(CAdvMapDwelling *dwelling)
{
	std::vector<std::pair<int32_t, int32_t>> result;
	for (const CObj<CCreature> &stack : dwelling->GetGuards())
		result.emplace_back(stack->GetCreatureID(), stack->GetCount());
	return result;
}

using TGuards = std::vector<std::pair<int32_t, int32_t>>;
} // namespace

// Each row is one dwelling type. The state at placement is compared first, then guards and
// creatures are taken away, and two weekly updates must bring back the same full state.
TEST_F(AdvMapDwellingTest, OffersAndGuardsComeFromTheTypeAndAreRefilledEveryWeek)
{
	SMonGame game;
	struct SCase
	{
		int32_t type;
		std::vector<int32_t> creatures;
		// Counts right after placement. They can be lower than a refill: the archers start at 0
		// and reach 3 only with the first weekly update.
		std::vector<int32_t> first;
		// Counts expected after every weekly update, whatever was left before it.
		std::vector<int32_t> refilled;
		TGuards guards;
	};
	// A weekly count of 0 means the creature's own growth from the first
	// week on (creature 99 grows by nothing).
	const SCase cases[] = {
		{PEASANT_DWELLING, {PEASANT}, {0}, {6}, {{PEASANT, 20}}},
		{THREE_OFFER_DWELLING, {PEASANT, ARCHER, MISSING_CREATURE}, {4, 0, 0}, {4, 3, 0}, {{ARCHER, 10}}},
		{THREE_GUARD_DWELLING, {FOOTMAN}, {2}, {2}, {{FOOTMAN, 5}}},
	};
	for (const SCase &c : cases)
	{
		CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(c.type, 0);
		EXPECT_EQ(FirstCreatures(dwelling), c.creatures) << c.type;
		EXPECT_EQ(Available(dwelling), c.first) << c.type;
		EXPECT_EQ(Guards(dwelling), c.guards) << c.type;
		// A counted pointer keeps the old stack alive, so a new stack cannot be given the same
		// address and spoil the pointer comparison at the end.
		const CObj<CCreature> firstGuard = dwelling->GetGuards()[0];

		// Emptying the guards and hiring one creature gives the update something to restore. For
		// THREE_OFFER_DWELLING the peasants go from 4 to 3 here and back to 4 below.
		dwelling->OnGuardsDefeated(game.world);
		EXPECT_TRUE(dwelling->GetGuards().empty());
		dwelling->TakeCreatures(c.creatures[0], 1);
		// The second week shows that a refill sets the count and does not add to it: the peasant
		// dwelling shows 6 both times, not 6 and then 12.
		for (int week = 0; week < 2; ++week)
		{
			dwelling->WeeklyUpdate(game.world);
			EXPECT_EQ(Available(dwelling), c.refilled) << c.type;
			EXPECT_EQ(Guards(dwelling), c.guards) << c.type;
		}
		// The refilled guards equal the old ones in creature and count but are new stack objects.
		EXPECT_NE(dwelling->GetGuards()[0].GetPtr(), firstGuard.GetPtr());
	}
}

// A request larger than the stock takes what is there and stops at zero; a request for a creature
// not offered, or for a negative count, leaves the offers as they were.
TEST_F(AdvMapDwellingTest, HiringNeverDrivesAnOfferBelowZero)
{
	SMonGame game;
	CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(THREE_OFFER_DWELLING, 0);
	dwelling->WeeklyUpdate(game.world); // 4, 3, 0
	struct SCase
	{
		int32_t creature, count;
		// State after this row and all rows before it, since the rows run in order on one
		// dwelling. Reordering them changes the expected values.
		std::vector<int32_t> left;
	};
	// Starting from 4, 3, 0: asking for 5 archers empties the 3, one peasant leaves 3 of 4, the
	// next two rows change nothing, and the largest int32_t takes the last 3 peasants without
	// wrapping round.
	const SCase cases[] = {
		{ARCHER, 5, {4, 0, 0}},
		{PEASANT, 1, {3, 0, 0}},
		{FOOTMAN, 1, {3, 0, 0}}, // not sold here
		{PEASANT, -2, {3, 0, 0}}, // hiring gives nothing back
		{PEASANT, 2147483647, {0, 0, 0}},
	};
	for (const SCase &c : cases)
	{
		dwelling->TakeCreatures(c.creature, c.count);
		EXPECT_EQ(Available(dwelling), c.left) << c.creature << " x " << c.count;
	}
	// The offers are still listed, but all their counts are 0, and that is what HasCreatures looks
	// at.
	EXPECT_FALSE(dwelling->HasCreatures());
}

// Only kinds 65, 66 and 67 refuse hiring. The values 64 and 68 sit just outside that range and
// catch a boundary that is off by one.
TEST_F(AdvMapDwellingTest, ThreeKindsOfDwellingCannotHire)
{
	SMonGame game;
	CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(NO_HIRE_DWELLING, 0);
	// This is the record the placed dwelling already uses, so CanHire has to read the kind at each
	// call for the changes in the loop to show.
	NDb::SAdvMapDwellingShared *shared = MakeRecord<NDb::SAdvMapDwellingShared>(NO_HIRE_DWELLING);
	for (const auto &[kind, hires] : {std::pair{1, true}, {64, true}, {65, false}, {66, false}, {67, false}, {68, true}})
	{
		shared->kind = kind;
		EXPECT_EQ(dwelling->CanHire(), hires) << kind;
	}
}

// Placing a dwelling with an owner number sets the owner at once, without a visit, and leaves that
// player's income alone.
TEST_F(AdvMapDwellingTest, ARecordsOwnerOwnsTheDwellingFromTheStart)
{
	SMonGame game;
	// Read before the dwelling is placed, so that a change made by the placement itself would be
	// seen.
	const SResources income = game.second->GetIncome();
	CObj<CAdvMapDwelling> owned = game.PlaceDwelling(PEASANT_DWELLING, 2);
	CObj<CAdvMapDwelling> free = game.PlaceDwelling(PEASANT_DWELLING, 0);
	EXPECT_EQ(owned->GetOwner(), game.second.GetPtr());
	EXPECT_EQ(free->GetOwner(), nullptr);
	EXPECT_EQ(game.second->GetIncome(), income);
	EXPECT_EQ(owned->GetOwnRecord(), owned->GetRecord());

	// The status starts with a marker text. An unowned dwelling must leave it as it is, while name
	// and description are overwritten.
	nstl::wstring name, description, status = u"none";
	free->GetNameAndDescription(name, description, status, nullptr, nullptr);
	EXPECT_EQ(name, nstl::wstring(u"t0"));
	EXPECT_EQ(description, nstl::wstring(u"t1"));
	EXPECT_EQ(status, nstl::wstring(u"none"));
	// The status of an owned dwelling is the text numbered OWNER_NAME_TEXT_BASE plus the owner's
	// number, here 2. The record has to exist before the second query.
	MakeText(CAdvMapFlagged::OWNER_NAME_TEXT_BASE + 2, u"Blue");
	owned->GetNameAndDescription(name, description, status, nullptr, nullptr);
	EXPECT_EQ(status, nstl::wstring(u"Blue"));
}

// With guards standing, a stranger's visit neither captures nor logs anything, while the owner
// gets the dialog entry despite them.
TEST_F(AdvMapDwellingTest, GuardsStopAStrangerButNotTheOwner)
{
	SMonGame game;
	CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(PEASANT_DWELLING, 2);
	dwelling->WeeklyUpdate(game.world);
	const CObj<CCreature> guard = dwelling->GetGuards()[0];
	// Removing one stack leaves the list at its size; the list is emptied by OnGuardsDefeated. The
	// visits below therefore still meet a guarded dwelling.
	dwelling->RemoveGuard(guard);
	EXPECT_EQ(dwelling->GetGuards().size(), 1u);

	dwelling->Visit(game.world, game.hero);
	EXPECT_EQ(dwelling->GetOwner(), game.second.GetPtr());
	EXPECT_EQ(game.LogSize(), 0u);

	dwelling->Visit(game.world, game.secondHero);
	EXPECT_EQ(game.LogSize(), 1u);
	CHeroVisitDwellingDialogLogEntry *entry = dynamic_cast<CHeroVisitDwellingDialogLogEntry *>(game.LastLogEntry());
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->GetPlayer(), game.second.GetPtr());
}

// Which entry and text a visit logs depends on two things: whether the hero's player already owned
// the dwelling, and whether creatures are left to hire.
TEST_F(AdvMapDwellingTest, EveryVisitTellsThePlayerWhatHappened)
{
	struct SCase
	{
		const char *what;
		int32_t owner;
		// Leaves out the weekly update. A fresh peasant dwelling has 0 to hire, so it then stays
		// empty.
		bool empty;
		int32_t kind;
		const char16_t *text;
	};
	const SCase cases[] = {
		{"own with creatures", 1, false, DIALOG_DWELLING_VISIT, u"t3"},
		{"own emptied", 1, true, DIALOG_HERO_VISIT, u"t5"},
		{"captured with creatures", 2, false, DIALOG_DWELLING_VISIT, u"t2"},
		{"captured emptied", 0, true, DIALOG_HERO_VISIT, u"t4"},
	};
	for (const SCase &c : cases)
	{
		// A new game for every row keeps the log empty at the start, so exactly one entry has to
		// come from the visit.
		SMonGame game;
		CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(PEASANT_DWELLING, c.owner);
		// Called once more after the update, because the update puts the guards back and they
		// would stop a stranger's visit.
		dwelling->OnGuardsDefeated(game.world);
		if (!c.empty)
			dwelling->WeeklyUpdate(game.world);
		dwelling->OnGuardsDefeated(game.world);
		dwelling->Visit(game.world, game.hero);
		EXPECT_EQ(dwelling->GetOwner(), game.first.GetPtr()) << c.what;
		ASSERT_EQ(game.LogSize(), 1u) << c.what;
		IWorldDialogLogEntry *entry = dynamic_cast<IWorldDialogLogEntry *>(game.LastLogEntry());
		ASSERT_NE(entry, nullptr);
		EXPECT_EQ(entry->GetType(), c.kind) << c.what;
		EXPECT_EQ(entry->GetPlayer(), game.first.GetPtr());
		// With creatures left the entry is the dwelling dialog, which carries the hero and the
		// dwelling. An emptied one gives the plain hero message, with its text in the title and an
		// empty body.
		if (CHeroVisitDwellingDialogLogEntry *visit = dynamic_cast<CHeroVisitDwellingDialogLogEntry *>(entry))
		{
			EXPECT_EQ(visit->GetText(), nstl::wstring(c.text)) << c.what;
			EXPECT_EQ(visit->GetHero(), game.hero->GetHero());
			EXPECT_EQ(visit->GetDwelling(), static_cast<CObjectBase *>(dwelling.GetPtr()));
		}
		else if (CHeroVisitDialogLogEntry *message = dynamic_cast<CHeroVisitDialogLogEntry *>(entry))
		{
			EXPECT_EQ(message->GetTitle(), nstl::wstring(c.text)) << c.what;
			EXPECT_TRUE(message->GetText().empty());
		}
		else
			ADD_FAILURE() << c.what;
	}
}

// Capture takes 1 growth of each offered creature from every town of the old owner and adds 1 to
// every town of the new one. The amount is not shared out: both towns of the first player get the
// full 1.
TEST_F(AdvMapDwellingTest, ACaptureMovesTheBonusGrowthBetweenTheOwnersTowns)
{
	SMonGame game;
	CGrowthTown *firstA = game.AddTown(game.first);
	CGrowthTown *firstB = game.AddTown(game.first);
	CGrowthTown *secondTown = game.AddTown(game.second);
	CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(THREE_OFFER_DWELLING, 2);
	// Building the dwelling moves nothing.
	EXPECT_TRUE(secondTown->growth.empty());

	dwelling->OnGuardsDefeated(game.world);
	dwelling->Visit(game.world, game.hero);
	EXPECT_EQ(dwelling->GetOwner(), game.first.GetPtr());
	// The creature that grows by nothing is included, since the bonus follows the list of offers
	// and not their counts.
	for (int32_t creature : {PEASANT, ARCHER, MISSING_CREATURE})
	{
		EXPECT_EQ(firstA->GrowthOf(creature), 1) << creature;
		EXPECT_EQ(firstB->GrowthOf(creature), 1) << creature;
		EXPECT_EQ(secondTown->GrowthOf(creature), -1) << creature;
	}
	// The owner's own visit moves nothing more.
	dwelling->Visit(game.world, game.hero);
	EXPECT_EQ(firstA->GrowthOf(PEASANT), 1);

	// The world's update of the dwellings of either player reaches it too.
	game.world->UpdateDwellingsOf(game.second, game.first, 2);
	// The new owner's town goes from 1 to 1 + 2 = 3. The former owner no longer holds the
	// dwelling, so its town stays at -1.
	EXPECT_EQ(firstA->GrowthOf(PEASANT), 3);
	EXPECT_EQ(secondTown->GrowthOf(PEASANT), -1);

	// Without an owner no town is touched.
	CObj<CAdvMapDwelling> unowned = game.PlaceDwelling(PEASANT_DWELLING, 0);
	unowned->AdjustOwnerTowns(game.world, 5);
	EXPECT_EQ(firstA->GrowthOf(PEASANT), 3);
}

// The guards are beaten first, so only the missing player can be the reason that the visit neither
// captures nor logs.
TEST_F(AdvMapDwellingTest, AHeroWithoutAPlayerChangesNothing)
{
	SMonGame game;
	CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(PEASANT_DWELLING, 0);
	dwelling->OnGuardsDefeated(game.world);
	CObj<NHeroTest::CTestMapHero> stray = new NHeroTest::CTestMapHero(game.tracker, nullptr, CVec3(1, 1, 0), 0);
	dwelling->Visit(game.world, stray);
	EXPECT_EQ(dwelling->GetOwner(), nullptr);
	EXPECT_EQ(game.LogSize(), 0u);
}

// The dwelling is written in format versions 4 and 1, and both must load to the same state.
TEST_F(AdvMapDwellingTest, SavedDwellingsLoadInEveryFormatVersion)
{
	for (int version : {4, 1})
	{
		SMonGame game;
		CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(THREE_OFFER_DWELLING, 2);
		dwelling->WeeklyUpdate(game.world);
		// Leaves 3, 3, 0, which matches neither a fresh dwelling nor a refilled one, so the counts
		// have to come from the save.
		dwelling->TakeCreatures(PEASANT, 1);
		CObj<CObjectBase> object = dwelling.GetPtr();

		auto [loadedTracker, loadedWorld, loaded] = LoadObject<CAdvMapDwelling>(SaveObject(&game, &object, version));
		ASSERT_TRUE(IsValid(loaded)) << version;
		EXPECT_EQ(loaded->GetOffers(), dwelling->GetOffers()) << version;
		EXPECT_EQ(Guards(loaded), (TGuards{{ARCHER, 10}})) << version;
		EXPECT_EQ(loaded->GetOwnRecord(), dwelling->GetOwnRecord());
		ASSERT_TRUE(IsValidObject(loaded->GetOwner()));
		EXPECT_EQ(loaded->GetOwner()->GetID(), 2);
		// A refill after loading brings the peasants from 3 back to 4, so the loaded offers still
		// know their weekly counts.
		loaded->WeeklyUpdate(loaded->GetWorld());
		EXPECT_EQ(Available(loaded), (std::vector<int32_t>{4, 3, 0}));
	}
}

TEST_F(AdvMapDwellingTest, AnOfferOfACreatureMissingFromTheDatabaseRefillsToZero)
{
	SMonGame game;
	CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(THREE_OFFER_DWELLING, 0);
	CObj<CObjectBase> object = dwelling.GetPtr();
	// Written while the creature's record exists. The cache is cleared and the records reinstalled
	// only afterwards, so the load looks for a record that is gone.
	const std::vector<uint8_t> bytes = SaveObject(&game, &object);
	NDb::ClearCache();
	InstallMonRecords(false);
	ASSERT_EQ(NDb::Get<NDb::SCreature>(MISSING_CREATURE), nullptr);

	auto [loadedTracker, loadedWorld, loaded] = LoadObject<CAdvMapDwelling>(bytes);
	ASSERT_TRUE(IsValid(loaded));
	// The offer without a record keeps its place and its creature number; dropping it would shift
	// or shorten the list.
	EXPECT_EQ(FirstCreatures(loaded), (std::vector<int32_t>{PEASANT, ARCHER, MISSING_CREATURE}));
	loaded->WeeklyUpdate(loaded->GetWorld());
	EXPECT_EQ(Available(loaded), (std::vector<int32_t>{4, 3, 0}));
}

TEST_F(AdvMapDwellingTest, ADwellingWithoutOffersSavesEmptyVectors)
{
	SMonGame game;
	// The type has an empty list of offers and one pair of PEASANT and 3, yet the placed dwelling
	// has no guards either. Empty lists must pass through both format versions.
	MakeDwellingType(9, 1, {}, {Pair(PEASANT, 3)});
	CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(9, 0);
	EXPECT_TRUE(dwelling->GetOffers().empty());
	EXPECT_TRUE(dwelling->GetGuards().empty());
	EXPECT_FALSE(dwelling->HasCreatures());
	CObj<CObjectBase> object = dwelling.GetPtr();
	for (int version : {4, 1})
	{
		auto [loadedTracker, loadedWorld, loaded] = LoadObject<CAdvMapDwelling>(SaveObject(&game, &object, version));
		ASSERT_TRUE(IsValid(loaded));
		EXPECT_TRUE(loaded->GetOffers().empty());
		EXPECT_TRUE(loaded->GetGuards().empty());
	}
}

TEST_F(AdvMapDwellingTest, CloneSharesTheGuardsAndResetKeepsTheCounts)
{
	SMonGame game;
	CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(PEASANT_DWELLING, 1);
	{
		// The clone holds the same guard stack objects and not copies of them. The inner block
		// releases it before the original is reset.
		CObj<CObjectBase> cloneObject = dwelling->Clone();
		CAdvMapDwelling *clone = dynamic_cast<CAdvMapDwelling *>(cloneObject.GetPtr());
		ASSERT_NE(clone, nullptr);
		EXPECT_EQ(clone->GetObjectID(), dwelling->GetObjectID());
		EXPECT_EQ(clone->GetGuards()[0].GetPtr(), dwelling->GetGuards()[0].GetPtr());
		EXPECT_EQ(clone->GetOffers(), dwelling->GetOffers());
		EXPECT_EQ(clone->GetOwner(), dwelling->GetOwner());
	}
	// DestroyContents clears the members, but this word must come out unchanged, as the dwelling
	// is still held by the pointer above.
	const uint32_t owning = dwelling->GetOwningWord();
	dwelling->DestroyContents();
	EXPECT_TRUE(dwelling->GetOffers().empty());
	EXPECT_TRUE(dwelling->GetGuards().empty());
	EXPECT_EQ(dwelling->GetOwner(), nullptr);
	EXPECT_EQ(dwelling->GetOwnRecord(), nullptr);
	EXPECT_EQ(dwelling->GetOwningWord(), owning);
}

TEST_F(AdvMapDwellingTest, DamagedSavesNeverCrashTheLoad)
{
#ifdef ENGINE_SANITIZE
	// Damaged keys can tie owning pointers into cycles (or lose the world that
	// owns the map), which counted pointers never free; those objects are not
	// what this test looks for.
	__lsan::ScopedDisabler cyclesMayLeak;
#endif
	SMonGame game;
	CObj<CAdvMapDwelling> dwelling = game.PlaceDwelling(THREE_OFFER_DWELLING, 1);
	CObj<CObjectBase> object = dwelling.GetPtr();
	const std::vector<uint8_t> bytes = SaveObject(&game, &object);
	// Cuts the save at every seventh length, starting with an empty one. Nothing is compared;
	// reaching the end is the result.
	for (size_t length = 0; length < bytes.size(); length += 7)
	{
		LoadObject<CAdvMapDwelling>(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
	}
	for (size_t at = 3; at < bytes.size(); at += 11)
	{
		std::vector<uint8_t> damaged = bytes;
		// XOR with a nonzero value always changes the byte, and each pass starts from a fresh
		// copy, so exactly one byte differs from the good save.
		damaged[at] ^= 0x5A;
		auto [loadedTracker, loadedWorld, loaded] = LoadObject<CAdvMapDwelling>(damaged);
		if (IsValid(loaded))
		{
			// The damage may have cost the object its world or records, so the update gets no
			// world at all and still has to return.
			loaded->WeeklyUpdate(nullptr);
			loaded->TakeCreatures(PEASANT, 1);
			loaded->HasCreatures();
		}
	}
}
