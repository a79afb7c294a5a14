// The hero screens' editing of a hero's army and artifacts on a small world:
// every rule changes only the screen's side, and the world follows once the
// commands handed to the transceiver run; each change is sent once.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "screens/hero/hero_army_edit.h"
#include "screens/hero/hero_equipment_edit.h"
#include "screens/hero/param_screen.h"
#include "world/records/db_skill.h"
#include "screens/hero/tests/hero_test_support.h"

namespace
{
using namespace NHeroScreenTest;
using NCmdTest::ArmyOf;
using NCmdTest::TArmy;

// Reads the army as the screen shows it into the same (creature, count) pairs that ArmyOf gives
// for the world's army, so the two can be compared directly. An empty position reads as {0, 0}.
TArmy ShownArmy(const NUI::CHeroArmyEdit &edit)
{
	nstl::vector<CObj<NWorld::CCreature>> shown;
	for (int i = 0; i < NUI::CHeroArmyEdit::SLOTS; ++i)
		shown.push_back(edit.GetShown(i));
	return ArmyOf(shown);
}

// Holds a hero with a small army, the edit under test and a transceiver that keeps commands until
// RunAll. That delay lets a test look at the world between sending a change and carrying it out.
class CHeroArmyEditTest : public CHeroScreenTest
{
protected:
	void SetUp() override
	{
		CHeroScreenTest::SetUp();
		Prepare();
	}
	// Builds everything anew, and is called again for each table case so that no case sees the
	// changes of the one before. The sink is cleared first, as its commands belong to the world
	// about to be replaced.
	void Prepare()
	{
		sink.Clear();
		game = std::make_unique<SHeroWorld>();
		// Creature 2 stands at positions 0 and 3 so that a merge is possible, creature 3 at 1 for
		// swaps, and position 2 is a gap between stacks. Positions 4 to 6 are not given and are
		// expected empty.
		NCmdTest::SetArmy(game->game, game->hero, {{2, 20}, {3, 5}, {0, 0}, {2, 7}});
		copyTracker = NWorld::CreateVersionTracker();
		edit.Reset(game->hero, copyTracker);
	}
	void TearDown() override
	{
		// The world goes while the base fixture's set-up still stands.
		game.reset();
		CHeroScreenTest::TearDown();
	}
	std::unique_ptr<SHeroWorld> game;
	CObj<NWorld::CRMVersionTracker> copyTracker;
	NUI::CHeroArmyEdit edit;
	CRecordingTransceiver sink;
};

// One row of the click table. The test reads results[i] for every clicks[i], so results must have
// at least as many entries as clicks.
struct SClickCase
{
	const char *name;
	std::vector<std::pair<int, int>> clicks; // (selected, clicked)
	std::vector<NUI::CHeroArmyEdit::EClick> results;
	TArmy shown;
	// What the first Apply must return, which is 0 for clicks that only select, deselect or are
	// refused.
	int commands;
};

// Each case goes through three stages: the clicks change the shown army alone, Apply hands over
// commands without touching the world, and RunAll brings the world to what was shown. In "a move
// then a merge" the 20 go from position 0 to 2 and then onto the 7 at position 3, giving 27 there
// and two commands.
TEST_F(CHeroArmyEditTest, CreatureRulesChangeOnlyTheScreenUntilTheCommandsRun)
{
	const TArmy start = {{2, 20}, {3, 5}, {0, 0}, {2, 7}, {0, 0}, {0, 0}, {0, 0}};
	using E = NUI::CHeroArmyEdit;
	const SClickCase cases[] = {
		{"nothing selected selects", {{-1, 1}}, {E::CLICK_SELECT}, start, 0},
		{"the same stack again deselects", {{1, 1}}, {E::CLICK_DESELECT}, start, 0},
		{"two empty positions deselect", {{2, 4}}, {E::CLICK_DESELECT}, start, 0},
		{"different creatures swap", {{0, 1}}, {E::CLICK_SWAP}, {{3, 5}, {2, 20}, {0, 0}, {2, 7}, {0, 0}, {0, 0}, {0, 0}}, 1},
		{"a stack moves to an empty position", {{1, 6}}, {E::CLICK_MOVE}, {{2, 20}, {0, 0}, {0, 0}, {2, 7}, {0, 0}, {0, 0}, {3, 5}}, 1},
		{"the same creature merges into the clicked", {{0, 3}}, {E::CLICK_MERGE}, {{0, 0}, {3, 5}, {0, 0}, {2, 27}, {0, 0}, {0, 0}, {0, 0}}, 1},
		{"a move then a merge", {{0, 2}, {2, 3}}, {E::CLICK_MOVE, E::CLICK_MERGE},
			{{0, 0}, {3, 5}, {0, 0}, {2, 27}, {0, 0}, {0, 0}, {0, 0}}, 2},
		{"a merge then a move", {{3, 0}, {0, 5}}, {E::CLICK_MERGE, E::CLICK_MOVE},
			{{0, 0}, {3, 5}, {0, 0}, {0, 0}, {0, 0}, {2, 27}, {0, 0}}, 2},
		{"positions outside the army are refused", {{0, 7}, {-2, 0}, {0, -1}}, {E::CLICK_REFUSED, E::CLICK_REFUSED, E::CLICK_REFUSED}, start, 0},
	};
	for (const SClickCase &test : cases)
	{
		Prepare();
		for (size_t i = 0; i < test.clicks.size(); ++i)
			EXPECT_EQ(edit.Click(test.clicks[i].first, test.clicks[i].second), test.results[i]) << test.name << " click " << i;
		EXPECT_EQ(ShownArmy(edit), test.shown) << test.name;
		// The world has not moved, its counts included.
		EXPECT_EQ(ArmyOf(game->hero->GetArmy()), start) << test.name;
		EXPECT_EQ(edit.Apply(&sink), test.commands) << test.name;
		// The commands have not run yet, so the edit can't learn from the world that they were
		// sent; it has to remember that itself.
		EXPECT_EQ(edit.Apply(&sink), 0) << test.name << ": sent twice";
		EXPECT_EQ(ArmyOf(game->hero->GetArmy()), start) << test.name;
		EXPECT_TRUE(sink.RunAll()) << test.name;
		// The army shown before sending must be exactly what the commands produce, counts and
		// positions alike.
		EXPECT_EQ(ArmyOf(game->hero->GetArmy()), test.shown) << test.name;
	}
}

// Like SClickCase, with a third value per click that asks for a split. The results again pair up
// with the clicks by index.
struct SSplitClickCase
{
	const char *name;
	std::vector<std::tuple<int, int, bool>> clicks; // (selected, clicked, split)
	std::vector<NUI::CHeroArmyEdit::EClick> results;
	TArmy shown;
	int commands;
};

// The split flag matters only when the clicked position is empty; on the same creature the click
// merges and on another it swaps, as without the flag. A stack of 5 keeps 3 and sends 2 to the new
// position. Once a split is shown, further clicks are refused, because the new stack does not
// exist in the world until its command has run.
TEST_F(CHeroArmyEditTest, ASplitLeavesHalfTheStackInAnEmptyPositionOnceItsCommandRuns)
{
	const TArmy start = {{2, 20}, {3, 5}, {0, 0}, {2, 7}, {0, 0}, {0, 0}, {0, 0}};
	using E = NUI::CHeroArmyEdit;
	const SSplitClickCase cases[] = {
		{"half to an empty position", {{0, 2, true}}, {E::CLICK_SPLIT}, {{2, 10}, {3, 5}, {2, 10}, {2, 7}, {0, 0}, {0, 0}, {0, 0}}, 1},
		{"an odd stack keeps the larger part", {{1, 4, true}}, {E::CLICK_SPLIT}, {{2, 20}, {3, 3}, {0, 0}, {2, 7}, {3, 2}, {0, 0}, {0, 0}}, 1},
		{"a move, then a split from where it stands", {{1, 6, false}, {6, 5, true}}, {E::CLICK_MOVE, E::CLICK_SPLIT},
			{{2, 20}, {0, 0}, {0, 0}, {2, 7}, {0, 0}, {3, 2}, {3, 3}}, 2},
		{"onto the same creature it merges", {{0, 3, true}}, {E::CLICK_MERGE}, {{0, 0}, {3, 5}, {0, 0}, {2, 27}, {0, 0}, {0, 0}, {0, 0}}, 1},
		{"onto another creature it swaps", {{0, 1, true}}, {E::CLICK_SWAP}, {{3, 5}, {2, 20}, {0, 0}, {2, 7}, {0, 0}, {0, 0}, {0, 0}}, 1},
		{"nothing selected selects", {{-1, 0, true}}, {E::CLICK_SELECT}, start, 0},
		{"clicks wait for the split's stack", {{0, 2, true}, {3, 5, false}, {1, 6, true}}, {E::CLICK_SPLIT, E::CLICK_REFUSED, E::CLICK_REFUSED},
			{{2, 10}, {3, 5}, {2, 10}, {2, 7}, {0, 0}, {0, 0}, {0, 0}}, 1},
	};
	for (const SSplitClickCase &test : cases)
	{
		Prepare();
		for (size_t i = 0; i < test.clicks.size(); ++i)
		{
			const auto &[selected, clicked, split] = test.clicks[i];
			EXPECT_EQ(edit.Click(selected, clicked, split), test.results[i]) << test.name << " click " << i;
		}
		EXPECT_EQ(ShownArmy(edit), test.shown) << test.name;
		EXPECT_EQ(ArmyOf(game->hero->GetArmy()), start) << test.name;
		// TakeUpSplitStack has to fail at two points, before sending and again after sending but
		// before running, since neither has made the stack in the world.
		EXPECT_FALSE(edit.TakeUpSplitStack()) << test.name << ": nothing sent yet";
		EXPECT_EQ(edit.Apply(&sink), test.commands) << test.name;
		EXPECT_EQ(edit.Apply(&sink), 0) << test.name << ": sent twice";
		EXPECT_EQ(ArmyOf(game->hero->GetArmy()), start) << test.name;
		EXPECT_FALSE(edit.TakeUpSplitStack()) << test.name << ": the world has not run it";
		EXPECT_TRUE(sink.RunAll()) << test.name;
		EXPECT_EQ(ArmyOf(game->hero->GetArmy()), test.shown) << test.name;
		// Only a split has a stack to take up, and only once.
		const bool split = std::find(test.results.begin(), test.results.end(), E::CLICK_SPLIT) != test.results.end();
		// Cases without a split must answer false here as well, so the expected value is taken
		// from the listed results and not written into each row.
		EXPECT_EQ(edit.TakeUpSplitStack(), split) << test.name;
		EXPECT_FALSE(edit.TakeUpSplitStack()) << test.name;
		EXPECT_FALSE(edit.IsAwaitingSplit()) << test.name;
	}
}

// Follows one split stack through its whole life: shown, sent, made by the world, taken up by the
// edit and then moved like an ordinary stack. The ASSERTs stop the test early because each step
// builds on the one before.
TEST_F(CHeroArmyEditTest, TheSplitStackOnceTakenUpMovesAsTheWorldsOwn)
{
	ASSERT_EQ(edit.Click(0, 2, true), NUI::CHeroArmyEdit::CLICK_SPLIT);
	ASSERT_EQ(edit.Apply(&sink), 1);
	ASSERT_TRUE(sink.RunAll());
	ASSERT_TRUE(edit.TakeUpSplitStack());
	// This stack was made by the split command. The pointer is kept so that the test can later
	// tell the same stack from an equal copy.
	NWorld::CCreature *made = game->hero->GetStack(2);
	ASSERT_NE(made, nullptr);
	// Taking up the split ties the shown stack to the world's own, which a later move needs in
	// order to name it.
	EXPECT_EQ(edit.GetWorldStack(2), made);
	// Moved on, the new stack stays itself: the army set names it.
	EXPECT_EQ(edit.Click(2, 6), NUI::CHeroArmyEdit::CLICK_MOVE);
	EXPECT_EQ(edit.Apply(&sink), 1);
	ASSERT_TRUE(sink.RunAll());
	// Compares the object itself; the counts alone would also match if the move had made a new
	// stack of 10.
	EXPECT_EQ(game->hero->GetStack(6), made);
	EXPECT_EQ(ArmyOf(game->hero->GetArmy()), (TArmy{{2, 10}, {3, 5}, {0, 0}, {2, 7}, {0, 0}, {0, 0}, {2, 10}}));
	// With the split and the move both carried out, nothing may be left to send.
	EXPECT_EQ(edit.Apply(&sink), 0);
}

// Saves an edit that has one change queued and one not yet sent, loads it beside a second copy of
// the world, and checks that both changes still reach that copy.
TEST_F(CHeroArmyEditTest, PendingChangesSurviveASavedGame)
{
	// A move, then a merge: the merge's commands are queued, the move is not sent yet.
	ASSERT_EQ(edit.Click(1, 6), NUI::CHeroArmyEdit::CLICK_MOVE);
	ASSERT_EQ(edit.Click(0, 3), NUI::CHeroArmyEdit::CLICK_MERGE);
	// Position 1's 5 are now at 6 and the 20 are merged into position 3, so 27 and 5 are shown.
	// The loaded edit is held against this.
	const TArmy shown = ShownArmy(edit);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		// The trackers and the world go into the same saver as the edit, so the hero the edit
		// refers to is loaded along with it. The reading block below uses the same chunk numbers
		// for the same objects.
		saver->AddObj(1, &game->game.tracker);
		saver->AddObj(2, &game->game.world);
		saver->AddObj(3, &copyTracker);
		saver->Add(4, &edit);
	}
	stream.Seek(0);
	CObj<NWorld::CRMVersionTracker> loadedTracker, loadedCopies;
	CObj<NWorld::CWorld> loadedWorld;
	NUI::CHeroArmyEdit loaded;
	nstl::vector<CPtr<CObjectBase>> graph;
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddObj(1, &loadedTracker);
		loader->AddObj(2, &loadedWorld);
		loader->AddObj(3, &loadedCopies);
		loader->Add(4, &loaded);
		// The list of loaded objects is collected while the loader still exists; the clean-up at
		// the end needs it.
		if (const CStructureSaver *reader = dynamic_cast<const CStructureSaver *>(loader.GetPtr()))
			reader->GetLoadedObjects(&graph);
	}
	ASSERT_TRUE(loaded.GetHero() != nullptr);
	// The loaded edit must work on the loaded world's hero; pointing at the original would send
	// its commands to the wrong world.
	EXPECT_NE(loaded.GetHero(), game->hero.GetPtr());
	EXPECT_EQ(ShownArmy(loaded), shown);
	// Two commands: the merge that was queued before saving and the move that was still unsent.
	EXPECT_EQ(loaded.Apply(&sink), 2);
	ASSERT_TRUE(sink.RunAll());
	EXPECT_EQ(ArmyOf(loaded.GetHero()->GetArmy()), shown);
	// The loaded world holds itself and its trackers through counted cycles.
	loaded = NUI::CHeroArmyEdit();
	// Destroying one object's contents can end others in the list, so each is checked just before
	// its turn.
	for (const CPtr<CObjectBase> &object : graph)
		if (IsValid(object))
			object->ForceDestroyContents();
}

// A null transceiver must not use up the change: Apply reports 0, the merge stays pending for a
// later call, and the world's first stack still counts 20.
TEST_F(CHeroArmyEditTest, WithoutATransceiverNothingIsSent)
{
	edit.Click(0, 3);
	EXPECT_EQ(edit.Apply(nullptr), 0);
	EXPECT_TRUE(edit.HasUnsentChanges());
	EXPECT_EQ(ArmyOf(game->hero->GetArmy())[0], std::make_pair(2, 20));
}

// Gives the hero two worn artifacts and three carried ones. The artifact members are plain
// pointers that serve to tell the pieces apart, so the tests check which ring or helmet lies
// where, not just its kind; they are good only while the world lives.
class CHeroEquipmentEditTest : public CHeroScreenTest
{
protected:
	void SetUp() override
	{
		CHeroScreenTest::SetUp();
		game = std::make_unique<SHeroWorld>();
		// Slot 2 (a finger) holds a ring, slot 1 (the head) a helmet; the
		// backpack a ring, a helmet and a cloak.
		ring = game->Equip(ARTIFACT_RING, 2);
		helmet = game->Equip(ARTIFACT_HELMET, 1);
		// The order of these calls fixes the backpack indices the tests click: 0 the spare ring, 1
		// the spare helmet, 2 the cloak.
		spareRing = game->Carry(ARTIFACT_RING);
		spareHelmet = game->Carry(ARTIFACT_HELMET);
		cloak = game->Carry(ARTIFACT_CLOAK);
		game->game.tracker->CommitVersion();
		// The edit takes its starting state from the hero, so this follows the equipping above.
		edit.Reset(game->hero);
	}
	void TearDown() override
	{
		game.reset();
		CHeroScreenTest::TearDown();
	}
	// The world's side, slot by slot with null for an empty one. EditWorn gives the same layout
	// from the edit, so equality means the same artifact in the same slot.
	std::vector<NWorld::CArtifact *> Worn() const
	{
		std::vector<NWorld::CArtifact *> worn;
		for (int i = 0; i < NUI::HERO_SLOT_COUNT; ++i)
			worn.push_back(game->hero->GetEquipped(i));
		return worn;
	}
	std::vector<NWorld::CArtifact *> EditWorn() const
	{
		std::vector<NWorld::CArtifact *> worn;
		for (int i = 0; i < NUI::HERO_SLOT_COUNT; ++i)
			worn.push_back(edit.GetSlot(i));
		return worn;
	}
	// The edit's backpack in order; Backpack gives the world's. Comparing the two checks the order
	// too.
	std::vector<NWorld::CArtifact *> EditBackpack() const
	{
		std::vector<NWorld::CArtifact *> backpack;
		for (const CPtr<NWorld::CArtifact> &artifact : edit.GetBackpack())
			backpack.push_back(artifact);
		return backpack;
	}
	std::vector<NWorld::CArtifact *> Backpack() const
	{
		std::vector<NWorld::CArtifact *> backpack;
		for (const CObj<NWorld::CArtifact> &artifact : game->hero->GetUnequipped())
			backpack.push_back(artifact);
		return backpack;
	}
	std::unique_ptr<SHeroWorld> game;
	NWorld::CArtifact *ring = nullptr, *helmet = nullptr, *spareRing = nullptr, *spareHelmet = nullptr, *cloak = nullptr;
	NUI::CHeroEquipmentEdit edit;
	CRecordingTransceiver sink;
};

TEST_F(CHeroEquipmentEditTest, SlotsTakeTheirKindsOnly)
{
	// Kind 5 goes on either finger; kind 2 on no finger.
	EXPECT_TRUE(NUI::CHeroEquipmentEdit::Fits(ring, 2));
	EXPECT_TRUE(NUI::CHeroEquipmentEdit::Fits(ring, 3));
	EXPECT_FALSE(NUI::CHeroEquipmentEdit::Fits(helmet, 2));
	EXPECT_FALSE(NUI::CHeroEquipmentEdit::Fits(helmet, 9));
	// Slot 2 is the answer although the ring already occupies it and finger 3 is free: the search
	// does not pass over a taken slot here.
	EXPECT_EQ(edit.FindSlotFor(spareRing), 2);
	EXPECT_EQ(edit.FindSlotFor(cloak), 0);
	EXPECT_STREQ(NUI::GetHeroSlotKind(3).szTemplate, "ArtFinger2");
}

// The first click on a slot picks its artifact up and the second puts it down. Slot 2 is empty and
// slot 3 filled in the edit at once, while the world keeps its state through Apply and changes
// only with RunAll.
TEST_F(CHeroEquipmentEditTest, RingMovesBetweenFingersAsOneCommand)
{
	const std::vector<NWorld::CArtifact *> before = Worn();
	ASSERT_TRUE(edit.ClickSlot(2));
	EXPECT_TRUE(edit.IsCarrying());
	// A helmet slot refuses the ring; the hand keeps it.
	EXPECT_FALSE(edit.ClickSlot(1));
	// A refused click leaves the selection at slot 2, so the next click can still place the ring.
	EXPECT_EQ(edit.GetSelectedSlot(), 2);
	ASSERT_TRUE(edit.ClickSlot(3));
	EXPECT_FALSE(edit.IsCarrying());
	EXPECT_EQ(edit.GetSlot(3), ring);
	EXPECT_EQ(edit.GetSlot(2), nullptr);
	EXPECT_EQ(Worn(), before);
	ASSERT_TRUE(edit.Apply(&sink));
	// The second Apply must answer false even though the command has not run and the world still
	// shows the old slots.
	EXPECT_FALSE(edit.Apply(&sink));
	EXPECT_EQ(Worn(), before);
	ASSERT_TRUE(sink.RunAll());
	EXPECT_EQ(Worn(), EditWorn());
	EXPECT_EQ(Backpack(), EditBackpack());
}

TEST_F(CHeroEquipmentEditTest, EquippingIntoAnOccupiedSlotLeavesTheOldArtifactInItsPlace)
{
	ASSERT_TRUE(edit.ClickBackpack(1));
	EXPECT_EQ(edit.GetSelectedBackpack(), 1);
	ASSERT_TRUE(edit.ClickSlot(1));
	EXPECT_EQ(edit.GetSlot(1), spareHelmet);
	// The worn helmet takes index 1, the place its replacement came from, so the ring at 0 and the
	// cloak at 2 do not shift.
	EXPECT_EQ(EditBackpack(), (std::vector<NWorld::CArtifact *>{spareRing, helmet, cloak}));
	ASSERT_TRUE(edit.Apply(&sink));
	ASSERT_TRUE(sink.RunAll());
	EXPECT_EQ(Worn(), EditWorn());
	EXPECT_EQ(Backpack(), EditBackpack());
}

TEST_F(CHeroEquipmentEditTest, BackpackMoves)
{
	// A slot's artifact clicked past the last entry goes to the end.
	ASSERT_TRUE(edit.ClickSlot(2));
	// While an artifact is carried, -1 stands for a click beyond the last entry.
	ASSERT_TRUE(edit.ClickBackpack(-1));
	EXPECT_EQ(EditBackpack(), (std::vector<NWorld::CArtifact *>{spareRing, spareHelmet, cloak, ring}));
	// Into an empty slot the artifact leaves the backpack.
	ASSERT_TRUE(edit.ClickBackpack(2));
	ASSERT_TRUE(edit.ClickSlot(0));
	EXPECT_EQ(edit.GetSlot(0), cloak);
	// The cloak left from index 2, so the ring that was appended at 3 moves down to 2; the swap
	// below relies on that.
	EXPECT_EQ(EditBackpack(), (std::vector<NWorld::CArtifact *>{spareRing, spareHelmet, ring}));
	// Two backpack entries swap; outside the entries nothing is picked up.
	ASSERT_TRUE(edit.ClickBackpack(0));
	ASSERT_TRUE(edit.ClickBackpack(2));
	EXPECT_EQ(EditBackpack(), (std::vector<NWorld::CArtifact *>{ring, spareHelmet, spareRing}));
	// Three entries are left, so index 5 has nothing to pick up and the hand stays empty.
	EXPECT_FALSE(edit.ClickBackpack(5));
	EXPECT_FALSE(edit.IsCarrying());
	ASSERT_TRUE(edit.Apply(&sink));
	ASSERT_TRUE(sink.RunAll());
	// Only the worn slots are compared; the backpack swap is a change of order, which is not sent
	// for its own sake.
	EXPECT_EQ(Worn(), EditWorn());
}

// Swaps the first and last entries. Nothing worn or carried has changed hands, so Apply answers
// false and the sink stays empty.
TEST_F(CHeroEquipmentEditTest, BackpackOrderAloneSendsNothing)
{
	ASSERT_TRUE(edit.ClickBackpack(0));
	ASSERT_TRUE(edit.ClickBackpack(2));
	EXPECT_FALSE(edit.Apply(&sink));
	EXPECT_EQ(sink.GetCount(), 0);
}
} // namespace

namespace
{
using NHeroScreenTest::CHeroScreenTest;

// The parameter screen's grid rows: each base skill with the ability and the
// perks that name it as their first related skill, in the hero's order.
TEST_F(CHeroScreenTest, SkillRowsGatherEachBaseSkillsAbilityAndPerks)
{
	// One learnt skill of the table. A base of 0 means that it names no related skill and so heads
	// a row of its own.
	struct SSkillCase
	{
		int32_t id;
		bool perk;
		bool ability;
		int32_t base;
	};
	// The skills are mixed on purpose: 905 comes before 904 and 903, which belong to 901, so rows
	// cannot be formed by taking neighbours together. A base must stand ahead of the skills that
	// name it, because the loop makes records in this order and looks the base up by its number.
	const SSkillCase skills[] = {{901, false, false, 0}, {902, true, false, 901}, {905, false, false, 0},
		{904, false, true, 901}, {903, true, false, 901}, {906, true, false, 905}};
	NWorld::SHeroInfo info;
	for (const SSkillCase &test : skills)
	{
		NDb::SSkill *skill = NHeroTest::MakeRecord<NDb::SSkill>(test.id);
		skill->borrowsLevelA = test.perk ? 1 : 0;
		skill->borrowsLevelB = test.ability ? 1 : 0;
		if (test.base != 0)
			skill->relatedSkills.push_back(NDb::Get<NDb::SSkill>(test.base));
		NWorld::SHeroSkill learnt;
		learnt.pSkill = skill;
		learnt.nLevel = 1;
		info.skills.push_back(learnt);
	}
	CObj<NWorld::CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
	CObj<NWorld::CHero> hero = new NWorld::CHero(nullptr, tracker, info);
	const nstl::vector<NUI::SSkillRow> rows = NUI::BuildSkillRows(hero);
	// Six skills give two rows: 901 with ability 904 and perks 902 and 903, then 905 with perk
	// 906. Rows and perks keep the order in which the hero has them.
	ASSERT_EQ(rows.size(), 2u);
	EXPECT_EQ(rows[0].pSkill->GetRecordNumber(), 901);
	ASSERT_NE(rows[0].pAbility, nullptr);
	EXPECT_EQ(rows[0].pAbility->GetRecordNumber(), 904);
	ASSERT_EQ(rows[0].perks.size(), 2u);
	EXPECT_EQ(rows[0].perks[0]->GetRecordNumber(), 902);
	EXPECT_EQ(rows[0].perks[1]->GetRecordNumber(), 903);
	EXPECT_EQ(rows[1].pSkill->GetRecordNumber(), 905);
	// A base skill without an ability still has its row, with a null ability, so code that reads a
	// row must test for that.
	EXPECT_EQ(rows[1].pAbility, nullptr);
	ASSERT_EQ(rows[1].perks.size(), 1u);
	EXPECT_EQ(rows[1].perks[0]->GetRecordNumber(), 906);
}
} // namespace
