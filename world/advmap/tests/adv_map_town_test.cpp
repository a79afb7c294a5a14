// The town on the map: its construction from records, capture, income,
// garrison, entrance cell, looks, and its saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/advmap/enter_town_cmd.h"
#include "world/game/tests/adv_map_town_test_world.h"
#include "world/view/render_cmd.h"
#include "world/view/render_visitor.h"
#include <algorithm>

namespace
{
using namespace NWorld;
using namespace NTownMapTest;
using NHeroTest::MakeRecord;

// Adds nothing to CTownMapTest; it gives the tests of this file a suite name of their own.
class AdvMapTownTest : public CTownMapTest
{
};

// Lists the keys in the order the hash table walks them, unsorted on purpose of the comparison: a
// loaded table with the same entries in another order counts as different.
nstl::vector<nstl::string> KeysInOrder(CAdvMapTown *town)
{
	nstl::vector<nstl::string> keys;
	for (const auto &entry : town->GetBuildings())
		keys.push_back(entry.first);
	return keys;
}

TEST_F(AdvMapTownTest, TownFromItsRecordsStartsWithTheRecordsBuildings)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	EXPECT_EQ(town->GetOwner(), game.human.GetPtr());
	ASSERT_EQ(game.human->GetTowns().size(), 1u);
	// The player's list holds the interface pointer, so the town is converted to IAdvMapTown
	// before the addresses are compared.
	EXPECT_EQ(game.human->GetTowns()[0].GetPtr(), static_cast<IAdvMapTown *>(town));
	// The hall gets level 1 with no entry naming it; the fort starts at 1.
	EXPECT_EQ(game.Level(town, "town_hall"), 1);
	EXPECT_EQ(game.Level(town, "fort"), 1);
	EXPECT_EQ(game.Level(town, "sawmill"), 0);
	EXPECT_EQ(game.Level(town, "thornfield"), 0);
	// A key the town does not have gives -1, while buildings that are merely not built give 0.
	EXPECT_EQ(game.Level(town, "broken"), -1);
	const TTownBuildings &buildings = town->GetBuildings();
	// These limits differ between buildings because the placed record can lower what the type
	// allows: the sawmill stops at 1 here, but reaches 2 in the town without entries further down.
	EXPECT_EQ(buildings.find(nstl::string("fort"))->second.nMaxLevel, 3);
	EXPECT_EQ(buildings.find(nstl::string("sawmill"))->second.nMaxLevel, 1);
	EXPECT_EQ(buildings.find(nstl::string("town_hall"))->second.nMaxLevel, 4);
	const STownBuilding &hall = buildings.find(nstl::string("town_hall"))->second;
	ASSERT_EQ(hall.levelCosts.size(), 4u);
	EXPECT_EQ(hall.levelCosts[2].nGold, 5000);
	EXPECT_EQ(hall.levelNames[1], nstl::wstring(u"level"));
	// The test of the damaged building table searches the saved bytes for this 13, so a change of
	// the bucket count has to be made there too.
	EXPECT_EQ(buildings.bucket_count(), 13u);

	EXPECT_EQ(town->GetBuildCooldown(), 0);
	EXPECT_EQ(town->GetOffers().size(), 7u);
	EXPECT_EQ(town->GetCreatureLevels().size(), 7u);
	EXPECT_EQ(town->GetCreatureLevels()[3].creatures, nstl::vector<int32_t>({1, 9}));
	EXPECT_EQ(town->GetExteriors().size(), size_t(EXTERIOR_MODELS));
	EXPECT_EQ(town->GetGarrison().size(), 7u);
	// An owner alone does not make a town occupied. The tests below show that a garrison stack or
	// a visiting hero does.
	EXPECT_FALSE(town->IsOccupied());
	EXPECT_EQ(town->GetRecordClassId(), NDb::SAdvMapTown::typeID);
	EXPECT_EQ(town->GetRecordNumber(), OWNED_TOWN);
	EXPECT_EQ(town->GetTownTypeID(), ARENA);
	EXPECT_EQ(town->GetName(), nstl::wstring(u"Thriving Hamlet"));
	EXPECT_EQ(town->GetMarkerOffset(), CVec2(0, -3));
	EXPECT_FLOAT_EQ(town->GetBuildingsValue(), 2.0f / 9.0f);
}

TEST_F(AdvMapTownTest, TownWithoutAnOwnerStartsWithTwoWeeksOfCreatureFive)
{
	SWorld game;
	CAdvMapTown *town = game.MakeTown(FREE_TOWN, TCell(4, 4));
	EXPECT_EQ(town->GetOwner(), nullptr);
	// The slot must hold a stack before the next lines read its creature and count.
	ASSERT_TRUE(IsValid(town->GetGarrison()[0]));
	EXPECT_EQ(town->GetGarrison()[0]->GetCreatureID(), 5);
	EXPECT_EQ(town->GetGarrison()[0]->GetCount(), 2 * Growth(5));
	EXPECT_TRUE(town->IsOccupied());
	EXPECT_EQ(town->GetName(), nstl::wstring(u"Town"));
	// Without entries every building may reach the type's last level.
	EXPECT_EQ(town->GetBuildings().find(nstl::string("sawmill"))->second.nMaxLevel, 2);
}

TEST_F(AdvMapTownTest, CaptureEmptiesTheTownAndMovesItsIncome)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	// Both hero places and one garrison slot are filled, so the capture has something to remove
	// from each.
	town->SetHero(game.MakeHero(game.human), true);
	town->SetHero(game.MakeHero(game.human), false);
	town->SetCreature(3, CreateCreature(game.tracker, 7, 5));
	// Incomes are noted before the visit. The capture should move exactly the 500 gold of a level
	// 1 hall from one player to the other.
	const SResources humanIncome = game.human->GetIncome();
	const SResources computerIncome = game.computer->GetIncome();

	// Visit itself hands the town over, even with heroes and a stack inside; no battle takes place
	// in this call.
	town->Visit(game.world, game.computerHero);
	EXPECT_EQ(town->GetOwner(), game.computer.GetPtr());
	EXPECT_TRUE(game.human->GetTowns().empty());
	ASSERT_EQ(game.computer->GetTowns().size(), 1u);
	EXPECT_EQ(town->GetHero(true), nullptr);
	EXPECT_EQ(town->GetHero(false), nullptr);
	EXPECT_FALSE(town->IsOccupied());
	EXPECT_EQ(game.human->GetIncome().nGold, humanIncome.nGold - 500);
	EXPECT_EQ(game.computer->GetIncome().nGold, computerIncome.nGold + 500);

	// A visit of the owner's own hero changes nothing.
	town->SetCreature(0, CreateCreature(game.tracker, 7, 5));
	// Putting the stack in has changed the town, so that change is committed first. IsChanged then
	// reports just what the second visit does.
	game.tracker->CommitVersion();
	town->Visit(game.world, game.computerHero);
	EXPECT_FALSE(game.tracker->IsChanged(town->GetObjectID()));
	EXPECT_TRUE(town->IsOccupied());
}

TEST_F(AdvMapTownTest, AHeroEnteringAnEmptyEnemyTownCapturesItAndStaysAsItsVisitor)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	// Unlike the plain Visit above, the command both captures the town and leaves the hero in the
	// visiting place, which is GetHero(false).
	const CObj<CWorldCmd> enter = new CEnterTownCmd(game.world, game.computerHero, town, nullptr);
	EXPECT_TRUE(ExecuteCommand(game.tracker, enter));
	EXPECT_EQ(town->GetOwner(), game.computer.GetPtr());
	EXPECT_EQ(town->GetHero(false), game.computerHero->GetHero());
	EXPECT_TRUE(town->IsOccupied());
	// The visiting place is taken: a second hero is refused.
	const CObj<CWorldCmd> second = new CEnterTownCmd(game.world, game.humanHero, town, nullptr);
	// The refused hero belongs to the former owner, so the owner check below also shows that a
	// refused command does not capture the town back.
	EXPECT_FALSE(ExecuteCommand(game.tracker, second));
	EXPECT_EQ(town->GetOwner(), game.computer.GetPtr());
}

TEST_F(AdvMapTownTest, IncomeFollowsTheHallSawmillAndTreasury)
{
	// A type without a hall: level 0 produces nothing, not even the treasury's gold.
	NDb::SAdvMapTownShared *hallless = MakeRecord<NDb::SAdvMapTownShared>(904);
	hallless->buildings.clear();
	// The treasury is the one building of this type, so the case of record 905 can raise it while
	// the hall stays absent.
	hallless->buildings.push_back(MakeRecord<NDb::STownBuildingSharedStats>(17));
	NDb::SAdvMapTown *placed = MakeRecord<NDb::SAdvMapTown>(905);
	placed->shared = hallless;

	struct SCase
	{
		int32_t record;
		// These are levels added to the starting ones, not final levels. The hall starts at 1, so
		// a 3 here means level 4.
		int hall, sawmill, treasury;
		int32_t flag;
		SResources expected;
	};
	// The hall's gold doubles with each level: 500, 1000, 2000, 4000. Sawmill level 2 adds one
	// unit of each of the first two resources unless the flag is set, and the treasury adds 5000
	// gold, giving 500 + 5000 = 5500.
	const SCase cases[] = {
		{FREE_TOWN, 0, 0, 0, 0, SResources(0, 0, 0, 0, 0, 0, 500)},
		{FREE_TOWN, 1, 0, 0, 0, SResources(0, 0, 0, 0, 0, 0, 1000)},
		{FREE_TOWN, 2, 0, 0, 0, SResources(0, 0, 0, 0, 0, 0, 2000)},
		{FREE_TOWN, 3, 0, 0, 0, SResources(0, 0, 0, 0, 0, 0, 4000)},
		{FREE_TOWN, 0, 1, 0, 0, SResources(0, 0, 0, 0, 0, 0, 500)},
		{FREE_TOWN, 0, 2, 0, 0, SResources(1, 1, 0, 0, 0, 0, 500)},
		{FREE_TOWN, 0, 2, 0, 1, SResources(0, 0, 0, 0, 0, 0, 500)},
		{FREE_TOWN, 0, 0, 1, 0, SResources(0, 0, 0, 0, 0, 0, 5500)},
		{905, 0, 0, 1, 0, SResources()},
	};
	for (const SCase &c : cases)
	{
		// The flag sits in the shared type record, not in the world, so it is written for each
		// case before the town is made. Otherwise the 1 of one case would carry over into the
		// next.
		MakeRecord<NDb::SAdvMapTownShared>(TOWN_TYPE)->noKind2Bonus = c.flag;
		SWorld game;
		CAdvMapTown *town = game.MakeTown(c.record, TCell(4, 4));
		// Zero levels are skipped, as the type without a hall has neither a hall nor a sawmill to
		// raise.
		if (c.hall > 0)
			game.Raise(town, "town_hall", c.hall);
		if (c.sawmill > 0)
			game.Raise(town, "sawmill", c.sawmill);
		if (c.treasury > 0)
			game.Raise(town, "treasury", c.treasury);
		// The sevens show that GetProduction overwrites its argument. If it only added, the first
		// case would give 507 gold and 7 of everything else.
		SResources production(7, 7, 7, 7, 7, 7, 7);
		town->GetProduction(&production);
		EXPECT_EQ(production, c.expected) << "record " << c.record << " hall +" << c.hall << " sawmill " << c.sawmill
										  << " treasury " << c.treasury << " flag " << c.flag;
	}
}

TEST_F(AdvMapTownTest, GarrisonMergesBeforeItFillsAnEmptySlot)
{
	SWorld game;
	CAdvMapTown *town = game.town;
	town->SetCreature(2, CreateCreature(game.tracker, 7, 5));
	// The result is the slot number plus one, and 0 means that nothing was placed. Slot 2 already
	// holds creature 7, so the answer is 3 and the stack grows to 5 + 4 = 9, although slots 0 and
	// 1 are empty.
	EXPECT_EQ(town->AddCreatures(CreateCreature(game.tracker, 7, 4), -1), 3);
	EXPECT_EQ(town->GetGarrison()[2]->GetCount(), 9);
	// No stack of creature 8 exists, so it takes the first empty slot, 0, and the answer is 1.
	EXPECT_EQ(town->AddCreatures(CreateCreature(game.tracker, 8, 1), -1), 1);
	// A given slot only merges: an empty slot or another creature places nothing.
	EXPECT_EQ(town->AddCreatures(CreateCreature(game.tracker, 7, 1), 5), 0);
	EXPECT_EQ(town->AddCreatures(CreateCreature(game.tracker, 7, 1), 0), 0);
	EXPECT_EQ(town->AddCreatures(CreateCreature(game.tracker, 7, 1), 2), 3);
	EXPECT_EQ(town->GetGarrison()[2]->GetCount(), 10);
	// Fills the seven slots with creatures 1 to 7. Creature 12 then finds neither a stack to join
	// nor an empty slot.
	for (int slot = 0; slot < 7; ++slot)
		town->SetCreature(slot, CreateCreature(game.tracker, 1 + slot, 1));
	EXPECT_EQ(town->AddCreatures(CreateCreature(game.tracker, 12, 1), -1), 0);
	// A slot number past the last one is ignored and does not lengthen the garrison.
	town->SetCreature(9, CreateCreature(game.tracker, 12, 1));
	EXPECT_EQ(town->GetGarrison().size(), 7u);
}

TEST_F(AdvMapTownTest, EntranceCellIsTheFirstActiveCellTurnedWithTheTown)
{
	SWorld game;
	EXPECT_EQ(game.town->GetEntranceCell(), TCell(8, 9));
	// After a quarter turn, the entrance of the town placed at (4, 4) lies one cell lower in x, at
	// (3, 4).
	CAdvMapTown *turned = game.MakeTown(FREE_TOWN, TCell(4, 4), float(M_PI / 2));
	EXPECT_EQ(turned->GetEntranceCell(), TCell(3, 4));
}

TEST_F(AdvMapTownTest, ExteriorIndexFollowsHallHarbourAndFort)
{
	struct SCase
	{
		int hall, harbour, fort;
		int expected;
	};
	// Raised from hall 1, fort 0 (the unowned town).
	const SCase cases[] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 3, 2}, {0, 1, 0, 3}, {0, 1, 3, 5}, {1, 1, 1, 4},
		{2, 0, 1, 7}, {2, 1, 3, 8}, {3, 0, 2, 9}};
	for (const SCase &c : cases)
	{
		SWorld game;
		CAdvMapTown *town = game.MakeTown(FREE_TOWN, TCell(4, 4));
		game.Raise(town, "town_hall", c.hall);
		game.Raise(town, "harbour", c.harbour);
		game.Raise(town, "fort", c.fort);
		EXPECT_EQ(town->GetExteriorIndex(), c.expected) << c.hall << " " << c.harbour << " " << c.fort;
	}
}

// Records the models of the render nodes and of the model commands with their owner ids.
class CModelRecorder : public NVisit::IRenderVisitor
{
public:
	std::vector<int32_t> nodes;
	// The second number is the owner id for the two mesh commands, but the geometry selector for
	// terrain objects.
	std::vector<std::pair<int32_t, int32_t>> commands;

	// Notes the request and returns null, so drawing has to go on without a real render node. A
	// null model is noted as 0.
	CObjectBase *CreateRenderNode(NDb::SModel *model) override
	{
		nodes.push_back(model != nullptr ? model->GetRecordNumber() : 0);
		return nullptr;
	}
	// Commands of other kinds are dropped, so an empty list means that no model was drawn, not
	// that no command came in.
	void AddRenderCmd(NVisit::CRenderCmd *command) override
	{
		if (auto *mesh = dynamic_cast<NVisit::CRenderCmdMeshStatic *>(command))
			commands.push_back({mesh->GetModel() ? mesh->GetModel()->GetRecordNumber() : 0, mesh->GetOwnerId()});
		else if (auto *anim = dynamic_cast<NVisit::CRenderCmdAnimMesh *>(command))
			commands.push_back({anim->GetModel() ? anim->GetModel()->GetRecordNumber() : 0, anim->GetOwnerId()});
	}
	CObjectBase *AddTerrainObject(NDb::SModel *model, const SFBTransform &, const nstl::vector<CVec2> &, uint8_t, CObjectBase *terrain,
		int32_t, CObjectBase *, CObjectBase *, int32_t, int32_t geometrySelector) override
	{
		// Takes a reference to the terrain object for the length of the call, so one that has no
		// other holder is released on return.
		const CObj<CObjectBase> held(terrain);
		commands.push_back({model ? model->GetRecordNumber() : 0, geometrySelector});
		return nullptr;
	}
	void AddSound3D(uint32_t, NDb::SSound *, CFuncBase<CVec3> *) override {}
	void AddWindModel(uint32_t, NDb::SEffect *, int32_t, const SFBTransform &) override {}

	// Needs the exact pair of model and second number, while DrewModel accepts the model with
	// whatever number came with it. The loose form suits checks that a model is absent.
	bool Drew(int32_t model, int32_t owner) const
	{
		return std::find(commands.begin(), commands.end(), std::make_pair(model, owner)) != commands.end();
	}
	bool DrewModel(int32_t model) const
	{
		return std::any_of(commands.begin(), commands.end(), [&](const auto &entry) { return entry.first == model; });
	}
};

TEST_F(AdvMapTownTest, DrawingShowsOneExteriorInFullAndTheMarkerWhileMarked)
{
	// The marker's model record has to exist before a marked town is drawn.
	MakeRecord<NDb::SModel>(CAdvMapTown::MARKER_MODEL);
	SWorld game;
	CAdvMapTown *town = game.town;
	// The expectations below name exterior 1, so a different starting exterior stops the test
	// here.
	ASSERT_EQ(town->GetExteriorIndex(), 1);
	{
		CModelRecorder recorder;
		town->Visit(static_cast<NVisit::IRenderVisitor *>(&recorder));
		// Nodes are requested for all the exteriors, though just the current one is drawn. That is
		// why nodes and commands are recorded apart.
		for (int i = 0; i < EXTERIOR_MODELS; ++i)
			EXPECT_NE(std::find(recorder.nodes.begin(), recorder.nodes.end(), FIRST_EXTERIOR_MODEL + i), recorder.nodes.end()) << i;
		EXPECT_TRUE(recorder.Drew(FIRST_EXTERIOR_MODEL + 1, 1));
		EXPECT_FALSE(recorder.DrewModel(FIRST_EXTERIOR_MODEL));
		EXPECT_FALSE(recorder.DrewModel(CAdvMapTown::MARKER_MODEL));
	}
	town->SetMarked();
	// Commits the mark, so that the IsChanged check after the drawing sees no earlier change.
	game.tracker->CommitVersion();
	{
		CModelRecorder recorder;
		town->Visit(static_cast<NVisit::IRenderVisitor *>(&recorder));
		EXPECT_TRUE(recorder.Drew(CAdvMapTown::MARKER_MODEL, 1));
	}
	// Drawing changes nothing in the world.
	EXPECT_FALSE(game.tracker->IsChanged(town->GetObjectID()));
	// A disabled town draws nothing.
	town->Disable();
	CModelRecorder recorder;
	town->Visit(static_cast<NVisit::IRenderVisitor *>(&recorder));
	EXPECT_TRUE(recorder.nodes.empty());
	EXPECT_TRUE(recorder.commands.empty());
}

TEST_F(AdvMapTownTest, ATownPaysItsIncomeEveryDay)
{
	SWorld game;
	game.world->RecomputeIncome();
	// Taking off the 500 gold of the level 1 hall leaves the part of the income that does not come
	// from this town.
	const int32_t heroesOnly = game.human->GetIncome().nGold - 500;
	game.Raise(game.town, "town_hall", 2);
	// Raising the hall directly does not go through the upgrade command, so the player's income is
	// worked out again by hand. Two levels up from 1 is level 3, worth 2000 gold.
	game.world->RecomputeIncome();
	EXPECT_EQ(game.human->GetIncome().nGold, heroesOnly + 2000);
	const int32_t gold = game.human->GetResources().nGold;
	game.world->NewDay();
	EXPECT_EQ(game.human->GetResources().nGold, gold + heroesOnly + 2000);
}

// ---- Saved state ------------------------------------------------------------------

void ExpectSameTown(CAdvMapTown *loaded, CAdvMapTown *saved)
{
	EXPECT_EQ(loaded->GetObjectID(), saved->GetObjectID());
	EXPECT_EQ(loaded->GetRecord(), saved->GetRecord());
	EXPECT_EQ(loaded->GetMarkerOffset(), saved->GetMarkerOffset());
	EXPECT_EQ(KeysInOrder(loaded), KeysInOrder(saved));
	for (const auto &entry : saved->GetBuildings())
	{
		// Looks the building up by key, so a difference is reported for the right building even
		// when the order of the tables differs.
		const auto found = loaded->GetBuildings().find(entry.first);
		ASSERT_NE(found, loaded->GetBuildings().end());
		EXPECT_EQ(found->second.nLevel, entry.second.nLevel);
		EXPECT_EQ(found->second.nMaxLevel, entry.second.nMaxLevel);
		EXPECT_EQ(found->second.levelNames, entry.second.levelNames);
		EXPECT_EQ(found->second.levelCosts, entry.second.levelCosts);
	}
	EXPECT_EQ(loaded->GetOffers(), saved->GetOffers());
	EXPECT_EQ(loaded->GetCreatureLevels(), saved->GetCreatureLevels());
	EXPECT_EQ(loaded->GetBuildCooldown(), saved->GetBuildCooldown());
	EXPECT_EQ(loaded->GetExteriors().size(), saved->GetExteriors().size());
	ASSERT_EQ(loaded->GetGarrison().size(), 7u);
	for (size_t i = 0; i < 7; ++i)
	{
		const CCreature *a = loaded->GetGarrison()[i];
		const CCreature *b = saved->GetGarrison()[i];
		// Both slots must be empty or both filled; after this check a non-null a means that b can
		// be read too.
		ASSERT_EQ(a == nullptr, b == nullptr) << i;
		if (a != nullptr)
		{
			EXPECT_EQ(a->GetCount(), b->GetCount());
		}
	}
	// Heroes and owners are compared by presence alone, because a loaded world has objects of its
	// own at other addresses.
	EXPECT_EQ(loaded->GetHero(true) == nullptr, saved->GetHero(true) == nullptr);
	EXPECT_EQ(loaded->GetOwner() == nullptr, saved->GetOwner() == nullptr);
	EXPECT_EQ(loaded->GetEntranceCell(), saved->GetEntranceCell());
}

// A town whose fields are moved away from their starting values, so that a field lost in saving or
// cloning shows up as a difference. The world is declared before the town, which means the
// reference to the town is dropped first on destruction.
struct SSavedTown
{
	SWorld game;
	CObj<CAdvMapTown> town;

	SSavedTown()
	{
		town = game.town.GetPtr();
		game.Raise(town, "thornfield", 2);
		game.Raise(town, "reedbank");
		town->SetCreature(1, CreateCreature(game.tracker, 7, 5));
		town->SetCreature(4, CreateCreature(game.tracker, 9, 2));
		town->SetHero(game.MakeHero(game.human), true);
		town->AddExtraGrowth(town->GetOffers()[0], 3);
		town->RemoveRecruits(2, 4);
		town->SetMarkerOffset(1, 2);
	}
};

TEST_F(AdvMapTownTest, SaveAndLoadKeepEveryField)
{
	// The same town must come back whole from both save versions, 4 and 1.
	for (int32_t version : {4, 1})
	{
		SSavedTown saved;
		// A cooldown of 0 would equal the starting value and hide a field that was not saved.
		ASSERT_EQ(saved.town->GetBuildCooldown(), 1);
		const std::vector<uint8_t> bytes = SaveObject(&saved.game.tracker, &saved.game.world, &saved.town, version);
		CObj<CRMVersionTracker> tracker;
		CObj<CWorld> world;
		CObj<CAdvMapTown> loaded;
		LoadObject(bytes, &tracker, &world, &loaded);
		ASSERT_TRUE(loaded) << "version " << version;
		ExpectSameTown(loaded, saved.town);
	}
}

TEST_F(AdvMapTownTest, CloneAndResetFollowTheCommonPattern)
{
	SSavedTown saved;
	// The copy is held by a CObj, which keeps it alive while the raw pointer below resets it.
	CObj<CAdvMapTown> copy = dynamic_cast<CAdvMapTown *>(saved.town->Clone());
	ASSERT_TRUE(copy);
	ExpectSameTown(copy, saved.town);
	// The copy holds the same stacks and heroes, not copies of them.
	EXPECT_EQ(copy->GetGarrison()[1].GetPtr(), saved.town->GetGarrison()[1].GetPtr());
	EXPECT_EQ(copy->GetHero(true), saved.town->GetHero(true));

	CAdvMapTown *reset = copy;
	reset->DestroyContents();
	EXPECT_TRUE(reset->GetBuildings().empty());
	EXPECT_TRUE(reset->GetGarrison().empty());
	EXPECT_EQ(reset->GetRecord(), nullptr);
	// With the record gone the number falls back to 0.
	EXPECT_EQ(reset->GetRecordNumber(), 0);
}

TEST_F(AdvMapTownTest, ABuildingTableWithoutBucketsIsRefusedAsDamaged)
{
	SSavedTown saved;
	std::vector<uint8_t> bytes = SaveObject(&saved.game.tracker, &saved.game.world, &saved.town);
	// Chunk 3 (the entry count) followed by chunk 4 (the bucket count, 13).
	const int32_t count = int32_t(saved.town->GetBuildings().size());
	// The entry count is written as one byte followed by three zeros, so the pattern fits a table
	// of fewer than 256 buildings.
	const std::vector<uint8_t> pattern = {3, 8, uint8_t(count), 0, 0, 0, 4, 8, 13, 0, 0, 0};
	auto found = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
	// If the saved layout or the bucket count changes, the test stops here and does not alter some
	// unrelated byte.
	ASSERT_NE(found, bytes.end());
	// Index 8 of the pattern is the 13, so this sets the bucket count to 0 and leaves the entry
	// count as it was.
	found[8] = 0;
	CObj<CRMVersionTracker> tracker;
	CObj<CWorld> world;
	CObj<CAdvMapTown> loaded;
	LoadObject(bytes, &tracker, &world, &loaded);
	ASSERT_TRUE(loaded);
	EXPECT_TRUE(loaded->GetBuildings().empty());
	// Asking for a level in the empty table gives 0.
	EXPECT_EQ(loaded->GetBuildingLevel(0), 0);
	// The rest of the town still loads.
	EXPECT_EQ(loaded->GetBuildCooldown(), 1);
	EXPECT_EQ(loaded->GetOffers(), saved.town->GetOffers());
}
} // namespace
