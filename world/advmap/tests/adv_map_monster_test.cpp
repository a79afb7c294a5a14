// Wandering monsters: their bands from the map and from the weekly spawn,
// the weekly growth, their answers and names, their guards, and their saved
// form.
#include "world/game/tests/adv_map_mon_test_support.h"

#ifdef ENGINE_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif

using namespace NMonTest;

namespace
{
// Drives monsters through placing, spawning, weekly growth, naming, guard removal, saving, loading
// and cloning. Tests of placed bands fill a monster record first and let PlaceMonster make the
// band from it, so the fields have to be set before that call; spawned bands have no record and
// come from SpawnAdvMapMonster. A band is a list of guard stacks with a list of carries beside it,
// and WeeklyUpdate changes a stack's count together with its carry of hundredths.
class AdvMapMonsterTest : public CMonTest
{
};

// Gives the first stack. The result is null both for a band without entries and for one whose
// first entry was emptied by RemoveGuard.
CCreature *Band(CAdvMapMonster *monster) { return monster->GetGuards().empty() ? nullptr : monster->GetGuards()[0].GetPtr(); }

NDb::SAnimSet *AnimSetOf(CAdvMapMonster *monster)
{
	CRenderObject *render = monster->GetRenderObject();
	return render != nullptr && render->GetFigure() != nullptr ? render->GetFigure()->GetAnimSet() : nullptr;
}

NDb::SModel *ModelOf(CAdvMapMonster *monster)
{
	CRenderObject *render = monster->GetRenderObject();
	return render != nullptr ? render->GetModel() : nullptr;
}
} // namespace

TEST_F(AdvMapMonsterTest, ABandGrowsByATenthInHundredthsUpToTheCap)
{
	struct SCase
	{
		// Count and carry together are a number of hundredths: 5 with a carry of 50 is 550, a
		// tenth more is 605, and that splits into 6 and a carry of 5. At 4000 the growth stops and
		// the carry is dropped, as with 3999 and 99. The count of 2000000000 times 100 is past the
		// range of int32_t and still has to end at the cap.
		int32_t count, carry, grownCount, grownCarry;
	};
	const SCase cases[] = {
		{10, 0, 11, 0},
		{5, 0, 5, 50},
		{5, 50, 6, 5},
		{0, 0, 0, 0},
		{3900, 0, 4000, 0},
		{4000, 0, 4000, 0},
		{3999, 99, 4000, 0},
		{2000000000, 0, 4000, 0},
	};
	for (const SCase &c : cases)
	{
		int32_t count = c.count;
		int32_t carry = c.carry;
		GrowMonsterBand(&count, &carry);
		EXPECT_EQ(count, c.grownCount) << c.count << " with carry " << c.carry;
		EXPECT_EQ(carry, c.grownCarry) << c.count << " with carry " << c.carry;
	}
}

TEST_F(AdvMapMonsterTest, TheWeeklyUpdateGrowsThePlacedBandAndKeepsTheCarry)
{
	SMonGame game;
	struct SWeek
	{
		int32_t count, carry;
	};
	struct SCase
	{
		int32_t start;
		SWeek weeks[2];
	};
	const SCase cases[] = {{10, {{11, 0}, {12, 10}}}, {5, {{5, 50}, {6, 5}}}};
	for (const SCase &c : cases)
	{
		// The start goes into the record number, 710 and 705, so the two cases do not share a
		// record.
		NDb::SAdvMapMonster *record = game.MonsterRecord(700 + c.start, PEASANT_MONSTER);
		record->countGiven = 1;
		record->count = c.start;
		CObj<CAdvMapMonster> monster = game.PlaceMonster(record);
		for (const SWeek &week : c.weeks)
		{
			monster->WeeklyUpdate(game.world);
			EXPECT_EQ(Band(monster)->GetCount(), week.count) << c.start;
			ASSERT_EQ(monster->GetCarry().size(), 1u);
			EXPECT_EQ(monster->GetCarry()[0], week.carry) << c.start;
		}
	}
}

TEST_F(AdvMapMonsterTest, APlacedBandTakesItsSizeAndAnswersFromItsRecord)
{
	SMonGame game;
	NDb::SAdvMapMonster *given = game.MonsterRecord(801, PEASANT_MONSTER);
	given->countGiven = 1;
	given->count = 7;
	given->strengthClass = 3;
	given->disposition = 0;
	NDb::SAdvMapMonster *derived = game.MonsterRecord(802, PEASANT_MONSTER);
	// Without countGiven this 7 is ignored, and the band gets its size from the creature's growth.
	derived->count = 7;

	CObj<CAdvMapMonster> fixed = game.PlaceMonster(given);
	CObj<CAdvMapMonster> grown = game.PlaceMonster(derived);
	EXPECT_EQ(Band(fixed)->GetCount(), 7);
	EXPECT_EQ(Band(grown)->GetCount(), 12); // twice the peasants' growth of 6
	EXPECT_EQ(Band(grown)->GetCreatureID(), PEASANT);
	EXPECT_EQ(fixed->GetStrengthClass(), 3);
	EXPECT_EQ(fixed->GetDisposition(), 0);
	EXPECT_EQ(fixed->GetRecordNumber(), 801);
	EXPECT_TRUE(fixed->IsRemovedAfterVisit());
	// The type names no animations: the band moves as its creature's character.
	EXPECT_EQ(AnimSetOf(fixed), MakeRecord<NDb::SAnimSet>(PEASANT_ANIMS));

	// A type without a creature leaves the monster empty and nameless.
	NDb::SAdvMapMonster *empty = game.MonsterRecord(803, 9);
	CObj<CAdvMapMonster> nobody = game.PlaceMonster(empty);
	EXPECT_TRUE(nobody->GetGuards().empty());
	EXPECT_TRUE(nobody->GetCarry().empty());
	// Filled beforehand to show that GetLabel leaves both strings alone when there is no stack to
	// name.
	nstl::wstring name = u"kept", description = u"kept too";
	nobody->GetLabel(name, description);
	EXPECT_EQ(name, nstl::wstring(u"kept"));
	EXPECT_EQ(description, nstl::wstring(u"kept too"));
}

TEST_F(AdvMapMonsterTest, ABandThatMayNotGrowKeepsItsCountForEver)
{
	SMonGame game;
	NDb::SAdvMapMonster *record = game.MonsterRecord(810, PEASANT_MONSTER);
	record->countGiven = 1;
	// With 10 a single step would already give 11, so growth that slipped through shows in the
	// count at once.
	record->count = 10;
	record->noGrowth = 1;
	CObj<CAdvMapMonster> monster = game.PlaceMonster(record);
	for (int week = 0; week < 3; ++week)
		monster->WeeklyUpdate(game.world);
	EXPECT_EQ(Band(monster)->GetCount(), 10);
	EXPECT_EQ(monster->GetCarry()[0], 0);
}

TEST_F(AdvMapMonsterTest, TheNameIsTheCreaturesAndTheDescriptionTheBandsSize)
{
	SMonGame game;
	CObj<CAdvMapMonster> monster = game.PlaceMonster(game.MonsterRecord(820, PEASANT_MONSTER));
	// The status gets a text of its own because GetNameAndDescription is expected to leave it as
	// it is.
	nstl::wstring name, description, status = u"untouched";
	monster->GetNameAndDescription(name, description, status, game.hero, game.first);
	EXPECT_EQ(name, nstl::wstring(u"Peasant"));
	EXPECT_EQ(description, nstl::wstring(u"12"));
	EXPECT_EQ(status, nstl::wstring(u"untouched"));
}

TEST_F(AdvMapMonsterTest, ASpawnedBandTakesItsLookFromTheMonsterGroup)
{
	SMonGame game;
	struct SCase
	{
		int32_t creature;
		int32_t count;
		int32_t type;
		int32_t model;
	};
	// Footmen have no monster type: the group's first (the peasants', which
	// names no model) with the footmen's own model.
	const SCase cases[] = {
		{PEASANT, 12, PEASANT_MONSTER, PEASANT_MODEL},
		{ARCHER, 6, ARCHER_MONSTER, ARCHER_MONSTER_MODEL},
		{FOOTMAN, 8, PEASANT_MONSTER, FOOTMAN_MODEL},
	};
	for (const SCase &c : cases)
	{
		CObj<CAdvMapMonster> monster = dynamic_cast<CAdvMapMonster *>(SpawnAdvMapMonster(game.world, c.creature, game.At(3, 3)));
		ASSERT_TRUE(IsValid(monster)) << c.creature;
		EXPECT_EQ(Band(monster)->GetCreatureID(), c.creature);
		EXPECT_EQ(Band(monster)->GetCount(), c.count);
		EXPECT_EQ(monster->GetCarry()[0], 0);
		EXPECT_EQ(monster->GetStrengthClass(), 1);
		EXPECT_EQ(monster->GetDisposition(), 2);
		// A spawned band has no map record, so the record number is 0, but it still has a type,
		// checked below.
		EXPECT_EQ(monster->GetRecord(), nullptr);
		EXPECT_EQ(monster->GetRecordNumber(), 0);
		EXPECT_EQ(monster->GetShared(), MakeRecord<NDb::SAdvMapMonsterShared>(c.type)) << c.creature;
		EXPECT_EQ(ModelOf(monster), MakeRecord<NDb::SModel>(c.model)) << c.creature;
		EXPECT_EQ(monster->GetRecordText(0), nstl::wstring(u"t0"));
	}
	// A creature without a record spawns nothing.
	EXPECT_EQ(SpawnAdvMapMonster(game.world, UNKNOWN_CREATURE, game.At(3, 3)), nullptr);
}

TEST_F(AdvMapMonsterTest, ACreatureWeekSpawnsBandsThroughTheInstalledSpawner)
{
	// The class installs its spawn constructor in the turn cycle.
	const TMonsterSpawner installed = SetMonsterSpawner(&SpawnAdvMapMonster);
	// The setter returns the spawner it replaces. Handing it the expected function reads the
	// installed one and leaves the same one in place.
	EXPECT_EQ(installed, &SpawnAdvMapMonster);

	SMonGame game;
	// The first creature week (peasants) comes on day 7.
	game.world->SetCycle(0, 1, 1);
	game.world->SetCycle(1, 13, 1);
	game.world->SetCycle(2, 3, 1);
	for (int turn = 0; turn < 2 * DAYS_PER_WEEK; ++turn)
		game.world->EndTurn();
	ASSERT_EQ(game.world->GetWeekKind(), 7);
	int spawned = 0;
	for (const CPtr<IAdvMapObject> &object : game.world->GetFloor(0)->GetInteractiveObjects())
		if (CAdvMapMonster *monster = dynamic_cast<CAdvMapMonster *>(object.GetPtr()))
		{
			++spawned;
			EXPECT_EQ(Band(monster)->GetCreatureID(), PEASANT);
			// 12 is the size at spawn, twice the peasants' growth of 6. One weekly update would
			// have made it 13.
			EXPECT_EQ(Band(monster)->GetCount(), 12);
			EXPECT_EQ(monster->GetDisposition(), 2);
		}
	EXPECT_GT(spawned, 0);
	// They are on the weekly list: the next week they grow with the others.
	int weekly = 0;
	for (const CPtr<IAdvMapWeeklyUpdate> &object : game.world->GetFloor(0)->GetWeeklyObjects())
		weekly += dynamic_cast<CAdvMapMonster *>(object.GetPtr()) != nullptr ? 1 : 0;
	EXPECT_EQ(weekly, spawned);
}

TEST_F(AdvMapMonsterTest, ARemovedStackLeavesANullEntryAndABeatenBandLeavesTheFloor)
{
	SMonGame game;
	CObj<CAdvMapMonster> monster = game.PlaceMonster(game.MonsterRecord(830, PEASANT_MONSTER));
	// An owning reference keeps the stack alive after RemoveGuard lets go of it, so the calls
	// below work with a live object.
	CObj<CCreature> band = Band(monster);
	// The same creature as the band's but another object: RemoveGuard must match the stack itself
	// and not its creature.
	CObj<CCreature> stranger = CreateCreature(game.tracker, PEASANT, 3);
	game.tracker->CommitVersion();

	monster->RemoveGuard(stranger);
	EXPECT_EQ(monster->GetGuards().size(), 1u);
	EXPECT_EQ(Band(monster), band.GetPtr());

	monster->RemoveGuard(band);
	// The entry is emptied and not erased, so the list keeps its length and code that walks the
	// guards has to check for null.
	ASSERT_EQ(monster->GetGuards().size(), 1u);
	EXPECT_EQ(monster->GetGuards()[0].GetPtr(), nullptr);
	monster->WeeklyUpdate(game.world); // skips the empty entry
	nstl::wstring name = u"kept";
	nstl::wstring description;
	monster->GetLabel(name, description);
	EXPECT_EQ(name, nstl::wstring(u"kept"));

	// Compares addresses as CObjectBase pointers, because one object's address can differ between
	// its base classes.
	auto onFloor = [&] {
		for (const CObj<CObjectBase> &object : game.world->GetFloor(0)->GetObjects())
			if (object.GetPtr() == static_cast<CObjectBase *>(monster.GetPtr()))
				return true;
		return false;
	};
	EXPECT_TRUE(onFloor());
	monster->OnGuardsDefeated(game.world);
	EXPECT_FALSE(onFloor());
}

TEST_F(AdvMapMonsterTest, SavedBandsLoadInEveryFormatVersion)
{
	for (int version : {4, 1})
	{
		SMonGame game;
		NDb::SAdvMapMonster *record = game.MonsterRecord(840, PEASANT_MONSTER);
		record->countGiven = 1;
		record->count = 5;
		CObj<CObjectBase> monster = game.PlaceMonster(record);
		// The step before saving turns 5 into 5 with a carry of 50, so the save holds a carry
		// other than zero.
		dynamic_cast<CAdvMapMonster *>(monster.GetPtr())->WeeklyUpdate(game.world);
		const int32_t id = dynamic_cast<CAdvMapMonster *>(monster.GetPtr())->GetObjectID();

		auto [loadedTracker, loadedWorld, loaded] = LoadObject<CAdvMapMonster>(SaveObject(&game, &monster, version));
		ASSERT_TRUE(IsValid(loaded)) << version;
		EXPECT_EQ(loaded->GetObjectID(), id);
		ASSERT_EQ(loaded->GetGuards().size(), 1u) << version;
		EXPECT_EQ(Band(loaded)->GetCount(), 5);
		EXPECT_EQ(Band(loaded)->GetCreatureID(), PEASANT);
		EXPECT_EQ(loaded->GetCarry(), nstl::vector<int32_t>(1, 50));
		EXPECT_EQ(loaded->GetRecord(), record);
		EXPECT_EQ(loaded->GetStrengthClass(), record->strengthClass);
		// From 5 and 50 the next step gives 6 and 5. Had the load lost the carry, the count would
		// have stayed at 5.
		loaded->WeeklyUpdate(loaded->GetWorld());
		EXPECT_EQ(Band(loaded)->GetCount(), 6);
		EXPECT_EQ(loaded->GetCarry()[0], 5);
	}
}

TEST_F(AdvMapMonsterTest, AnEmptyOrSpawnedBandSavesEmptyVectorsAndNoRecords)
{
	SMonGame game;
	CObj<CObjectBase> empty = game.PlaceMonster(game.MonsterRecord(850, 9));
	// This band has a type but no record, while the one above has a record but no stack; each
	// leaves another part of the save empty.
	CObj<CObjectBase> spawned = SpawnAdvMapMonster(game.world, FOOTMAN, game.At(2, 2));
	for (int version : {4, 1})
	{
		auto [loadedEmptyTracker, loadedEmptyWorld, loadedEmpty] = LoadObject<CAdvMapMonster>(SaveObject(&game, &empty, version));
		ASSERT_TRUE(IsValid(loadedEmpty));
		EXPECT_TRUE(loadedEmpty->GetGuards().empty());
		EXPECT_TRUE(loadedEmpty->GetCarry().empty());

		auto [loadedSpawnTracker, loadedSpawnWorld, loadedSpawn] = LoadObject<CAdvMapMonster>(SaveObject(&game, &spawned, version));
		ASSERT_TRUE(IsValid(loadedSpawn));
		EXPECT_EQ(loadedSpawn->GetRecord(), nullptr);
		EXPECT_EQ(loadedSpawn->GetShared(), MakeRecord<NDb::SAdvMapMonsterShared>(PEASANT_MONSTER));
		EXPECT_EQ(loadedSpawn->GetDisposition(), 2);
		EXPECT_EQ(Band(loadedSpawn)->GetCount(), 8);
	}
}

TEST_F(AdvMapMonsterTest, CloneSharesTheStacksAndResetKeepsTheCounts)
{
	SMonGame game;
	CObj<CAdvMapMonster> monster = game.PlaceMonster(game.MonsterRecord(860, PEASANT_MONSTER));
	monster->WeeklyUpdate(game.world);
	{
		CObj<CObjectBase> cloneObject = monster->Clone();
		CAdvMapMonster *clone = dynamic_cast<CAdvMapMonster *>(cloneObject.GetPtr());
		ASSERT_NE(clone, nullptr);
		EXPECT_EQ(clone->GetObjectID(), monster->GetObjectID());
		EXPECT_EQ(Band(clone), Band(monster));
		EXPECT_EQ(clone->GetCarry(), monster->GetCarry());
		EXPECT_EQ(clone->GetRecord(), monster->GetRecord());
	}
	const uint32_t owning = monster->GetOwningWord();
	// DestroyContents empties the fields but must not touch the reference counts, as pointers such
	// as monster still hold the object and would release it too early or too late.
	monster->DestroyContents();
	EXPECT_TRUE(monster->GetGuards().empty());
	EXPECT_TRUE(monster->GetCarry().empty());
	EXPECT_EQ(monster->GetRecord(), nullptr);
	EXPECT_EQ(monster->GetOwningWord(), owning);
}

TEST_F(AdvMapMonsterTest, DamagedSavesNeverCrashTheLoad)
{
#ifdef ENGINE_SANITIZE
	// Damaged keys can tie owning pointers into cycles (or lose the world that
	// owns the map), which counted pointers never free; those objects are not
	// what this test looks for.
	__lsan::ScopedDisabler cyclesMayLeak;
#endif
	SMonGame game;
	CObj<CObjectBase> monster = game.PlaceMonster(game.MonsterRecord(870, PEASANT_MONSTER));
	const std::vector<uint8_t> bytes = SaveObject(&game, &monster);
	// Every cut-off length and a few flipped bytes load into something or nothing.
	for (size_t length = 0; length < bytes.size(); length += 7)
	{
		LoadObject<CAdvMapMonster>(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)));
	}
	for (size_t at = 3; at < bytes.size(); at += 11)
	{
		std::vector<uint8_t> damaged = bytes;
		// 0x5A has four bits set, so the exclusive or changes the byte whatever its value.
		damaged[at] ^= 0x5A;
		auto [loadedTracker, loadedWorld, loaded] = LoadObject<CAdvMapMonster>(damaged);
		// A damaged save may still give a monster, and its weekly update has to cope with its
		// contents and with a null world.
		if (IsValid(loaded))
			loaded->WeeklyUpdate(nullptr);
	}
}
