// A hero's possessions: creature stacks merging, moving and leaving the
// seven slots, war machines, artifacts in the nine slots and the unequipped
// list with their effects by kind, visit bonuses, and the marks every change
// leaves in the version tracker.
#include <gtest/gtest.h>

#include "world/kingdom/artifact.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/tests/hero_test_world.h"
#include "world/kingdom/war_machine.h"

using namespace NHeroTest;

namespace
{
// Gives each test a game with one hero that already belongs to the human player. The helpers make
// stacks and artifacts on the game's tracker, the same one the hero uses, so their changes are
// tracked together.
class HeroArmyTest : public CRecordsTest
{
protected:
	SGame game;
	CObj<CHero> hero;

	void SetUp() override
	{
		// The base set-up runs first, before the hero is created.
		CRecordsTest::SetUp();
		hero = CreateHeroForPlayer(game.human, game.tracker, HeroInfo());
		// Committing here takes the hero's creation out of the pending changes, so a test that
		// asks for changes sees only its own.
		game.tracker->CommitVersion();
	}
	CObj<CCreature> Stack(int32_t creature, int32_t count) { return CreateCreature(game.tracker, creature, count); }
	CObj<CArtifact> Artifact(int32_t kind) { return new CArtifact(game.tracker, ArtifactOfKind(kind)); }
	// Answers -1 for a slot that is empty or holds a destroyed stack, which keeps it apart from a
	// stack with a count of 0.
	int32_t CountIn(int slot) const { return IsValid(hero->GetStack(slot)) ? hero->GetStack(slot)->GetCount() : -1; }
	int32_t IncomeGold() const { return game.human->GetIncome().nGold; }
};
} // namespace

TEST_F(HeroArmyTest, ANewHeroHasEmptySlotsItsStartingSpellsAndFullPoints)
{
	EXPECT_NE(hero->GetObjectID(), 0);
	EXPECT_EQ(hero->GetPlayer(), game.human.GetPtr());
	EXPECT_EQ(hero->GetArmy().size(), 7u);
	EXPECT_EQ(hero->GetEquipment().size(), 9u);
	for (int slot = 0; slot < 7; ++slot)
		EXPECT_EQ(hero->GetStack(slot), nullptr);
	// The spells are compared by position, so their order matters as well as their presence.
	const int expected[] = {5, 6, 7, 8, 9, 2, 4, 10};
	ASSERT_EQ(hero->GetInfo().spells.size(), 8u);
	for (size_t i = 0; i < 8; ++i)
		EXPECT_EQ(hero->GetInfo().spells[i]->GetRecordNumber(), expected[i]);
	EXPECT_TRUE(hero->GetInfo().wszName == u"NoName");
	EXPECT_EQ(hero->GetMaxMovementPoints(), 1500);
	EXPECT_EQ(hero->GetMovementPoints(), 1500);
	EXPECT_EQ(hero->GetMaxSpellPoints(), 10);
	EXPECT_EQ(hero->GetSpellPoints(), 10);
	// The hero joined its player, whose income took the speciality-0 gold.
	ASSERT_EQ(game.human->GetHeroes().size(), 1u);
	EXPECT_EQ(IncomeGold(), 250);
}

TEST_F(HeroArmyTest, StacksMergeByTypeOrTakeTheFirstFreeSlot)
{
	// The answer is the slot number plus one, with 0 kept for a refusal: slot 0 gives 1, and the
	// second type in slot 1 gives 2.
	EXPECT_EQ(hero->AddCreatures(Stack(2, 10), -1), 1);
	EXPECT_EQ(hero->AddCreatures(Stack(7, 3), -1), 2);
	// The same type merges into the stack that holds it.
	EXPECT_EQ(hero->AddCreatures(Stack(2, 5), -1), 1);
	EXPECT_EQ(CountIn(0), 15);
	// Into a given slot: only a stack of the same type takes it.
	hero->SetCreature(4, Stack(9, 1));
	// Slot 4 answers 5, and its single creature grows to 1 + 10 = 11.
	EXPECT_EQ(hero->AddCreatures(Stack(9, 10), 4), 5);
	EXPECT_EQ(CountIn(4), 11);
	EXPECT_EQ(hero->AddCreatures(Stack(9, 10), 3), 0);  // an empty slot refuses
	EXPECT_EQ(hero->AddCreatures(Stack(2, 10), 4), 0);  // a different creature refuses
	EXPECT_EQ(hero->AddCreatures(Stack(2, 10), 7), 0);  // outside the army
	EXPECT_EQ(hero->AddCreatures(nullptr, -1), 0);
	// The refused calls must not have touched the stack, so it still counts 11.
	EXPECT_EQ(CountIn(4), 11);
}

TEST_F(HeroArmyTest, ADestroyedStackDoesNotFreeItsSlot)
{
	// The 0 leaves slot 2 open for the stack that is destroyed later; the other six slots are
	// filled with different types.
	const int32_t creatures[] = {1, 3, 0, 4, 6, 8, 10};
	for (int slot = 0; slot < 7; ++slot)
		if (creatures[slot] != 0)
			hero->SetCreature(slot, Stack(creatures[slot], 1));
	CObj<CCreature> doomed = Stack(12, 1);
	hero->SetCreature(2, doomed);
	// The slot still refers to the stack after its contents are destroyed. With the other slots
	// taken, a new type finds no free place and the answer is 0.
	doomed->ForceDestroyContents();
	EXPECT_EQ(hero->AddCreatures(Stack(14, 5), -1), 0);
	// Nor is it a stack of its type any more.
	EXPECT_FALSE(hero->HasCreatureOfType(Stack(12, 1)));
	EXPECT_TRUE(hero->HasCreatureOfType(Stack(6, 1)));
}

TEST_F(HeroArmyTest, StoredStacksTakeTheHerosLuckAndMorale)
{
	// Both values are set before the stack joins, so it can only have them by being refreshed on
	// entry.
	hero->AddLuck(2);
	hero->AddMorale(-1);
	CObj<CCreature> stack = Stack(2, 10);
	EXPECT_EQ(hero->AddCreatures(stack, -1), 1);
	EXPECT_EQ(stack->GetInfo().nLuck, 2);
	EXPECT_EQ(stack->GetInfo().nMorale, -1);
	// A stack put into a slot directly is refreshed as well.
	CObj<CCreature> other = Stack(3, 1);
	hero->SetCreature(6, other);
	EXPECT_EQ(other->GetInfo().nLuck, 2);
	// Slot 9 lies outside the seven, and the army must not grow to make room for it.
	hero->SetCreature(9, Stack(4, 1)); // ignored
	EXPECT_EQ(hero->GetArmy().size(), 7u);
}

TEST_F(HeroArmyTest, RemovingAStackEmptiesOnlyItsOwnSlot)
{
	// The two stacks are equal in type and count, so only their identity can tell them apart.
	CObj<CCreature> first = Stack(2, 1);
	CObj<CCreature> second = Stack(2, 1);
	hero->SetCreature(0, first);
	hero->SetCreature(1, second);
	hero->RemoveStack(Stack(2, 1)); // same type, another stack: nothing
	EXPECT_EQ(hero->GetStack(0), first.GetPtr());
	// The second stack goes although an equal one stands before it. Its slot is emptied, not
	// erased, so the army keeps its seven entries.
	hero->ClearArmySlotOf(second);
	EXPECT_EQ(hero->GetStack(1), nullptr);
	EXPECT_EQ(hero->GetStack(0), first.GetPtr());
	EXPECT_EQ(hero->GetArmy().size(), 7u);
}

TEST_F(HeroArmyTest, NewStacksAndMachinesGetTheirInnateSpells)
{
	// Creature 11 brings two spells, and their order, 9 before 4, is part of what is checked.
	// Creature 2 shows that a type may have none.
	CObj<CCreature> priests = Stack(11, 4);
	ASSERT_EQ(priests->GetInfo().spells.size(), 2u);
	EXPECT_EQ(priests->GetInfo().spells[0]->GetRecordNumber(), 9);
	EXPECT_EQ(priests->GetInfo().spells[1]->GetRecordNumber(), 4);
	EXPECT_TRUE(Stack(2, 1)->GetInfo().spells.empty());
	// Given spells are kept as they are.
	SCreatureInfo info;
	info.pCreature = NDb::Get<NDb::SCreature>(5);
	// The list is already filled with a single spell, so the innate spells must be neither added
	// to it nor put in its place.
	info.spells.push_back(NDb::Get<NDb::SSpell>(2));
	CObj<CCreature> archers = CreateCreature(game.tracker, info);
	ASSERT_EQ(archers->GetInfo().spells.size(), 1u);
	EXPECT_EQ(archers->GetInfo().spells[0]->GetRecordNumber(), 2);

	CObj<CWarMachine> caster = CreateWarMachine(game.tracker, 31, 2);
	ASSERT_EQ(caster->GetInfo().spells.size(), 1u);
	EXPECT_EQ(caster->GetInfo().spells[0]->GetRecordNumber(), 23);
	EXPECT_TRUE(CreateWarMachine(game.tracker, 29, 0)->GetInfo().spells.empty());
}

TEST_F(HeroArmyTest, TheFirstWarMachineStays)
{
	// The machine that has to stay is added first, and its removal is tried while the other two
	// are still there. Afterwards the cart has moved up to place 1, since machines, unlike army
	// slots, close the gap.
	CObj<CWarMachine> permanent = CreateWarMachine(game.tracker, 30, 1);
	CObj<CWarMachine> tent = CreateWarMachine(game.tracker, 29, 0);
	CObj<CWarMachine> cart = CreateWarMachine(game.tracker, 32, 3);
	hero->AddWarMachine(permanent);
	hero->AddWarMachine(tent);
	hero->AddWarMachine(cart);
	hero->RemoveWarMachine(permanent);
	hero->RemoveWarMachine(tent);
	hero->RemoveWarMachine(tent); // absent now: nothing
	ASSERT_EQ(hero->GetWarMachines().size(), 2u);
	EXPECT_EQ(hero->GetWarMachines()[0], permanent.GetPtr());
	EXPECT_EQ(hero->GetWarMachines()[1], cart.GetPtr());
}

TEST_F(HeroArmyTest, TheStartingArmyReplacesArmyAndMachines)
{
	// Slot 5 lies beyond the three starting stacks, so it ends up empty only if the whole army is
	// cleared and not just overwritten from the front. The two machines added here must give way
	// to the single starting one in the same manner.
	hero->SetCreature(5, Stack(13, 2));
	hero->AddWarMachine(CreateWarMachine(game.tracker, 29, 0));
	hero->AddWarMachine(CreateWarMachine(game.tracker, 32, 3));
	hero->ResetToStartingArmy();
	// Each pair is a creature and its count, in slot order.
	const int32_t expected[3][2] = {{2, 20}, {7, 5}, {5, 15}};
	for (int slot = 0; slot < 3; ++slot)
	{
		ASSERT_TRUE(IsValid(hero->GetStack(slot)));
		EXPECT_EQ(hero->GetStack(slot)->GetCreatureID(), expected[slot][0]);
		EXPECT_EQ(hero->GetStack(slot)->GetCount(), expected[slot][1]);
	}
	for (int slot = 3; slot < 7; ++slot)
		EXPECT_EQ(hero->GetStack(slot), nullptr);
	ASSERT_EQ(hero->GetWarMachines().size(), 1u);
	EXPECT_EQ(hero->GetWarMachines()[0]->GetCreatureID(), 30);
	EXPECT_EQ(hero->GetWarMachines()[0]->GetKind(), 1);
}

TEST_F(HeroArmyTest, EquippingAddsTheKindsBonusOnlyIntoAnEmptySlot)
{
	// Statistics are checked as differences from this copy, so the test does not depend on the
	// hero's starting values.
	const SHeroInfo before = hero->GetInfo();
	hero->EquipArtifact(Artifact(12), 0);
	EXPECT_EQ(hero->GetInfo().nOffence, before.nOffence + 2);
	EXPECT_EQ(hero->GetInfo().nDefence, before.nDefence + 2);
	EXPECT_EQ(hero->GetInfo().nSpellPower, before.nSpellPower + 2);
	EXPECT_EQ(hero->GetInfo().nKnowledge, before.nKnowledge + 2);
	// Into the occupied slot: the artifact is replaced and no stat moves.
	CObj<CArtifact> replacement = Artifact(43);
	hero->EquipArtifact(replacement, 0);
	EXPECT_EQ(hero->GetEquipped(0), replacement.GetPtr());
	EXPECT_EQ(hero->GetInfo().nSpellPower, before.nSpellPower + 2);
	// Taking it off subtracts the bonus of what the slot holds.
	hero->RemoveArtifact(replacement, 0);
	EXPECT_EQ(hero->GetEquipped(0), nullptr);
	// The swap left the +2 of the first artifact in place, and taking off the second subtracts its
	// own 6: 2 - 6 = -4.
	EXPECT_EQ(hero->GetInfo().nSpellPower, before.nSpellPower - 4);
	// Luck and morale bonuses are not clamped.
	hero->AddLuck(5);
	hero->EquipArtifact(Artifact(10), 3);
	// 5 + 2 = 7 goes past the 5 at which visit bonuses stop, which shows that artifacts add
	// without that limit.
	EXPECT_EQ(hero->GetInfo().nLuck, 7);
	EXPECT_EQ(hero->GetInfo().nMorale, 2);
	// With a slot given, the artifact argument may be null: the slot's content decides what is
	// taken off.
	hero->RemoveArtifact(nullptr, 3);
	EXPECT_EQ(hero->GetInfo().nLuck, 5);
	// Outside the nine slots nothing happens.
	hero->EquipArtifact(Artifact(12), 9);
	// Defence still holds the +2 of the first artifact, so a second +2 from slot 9 would show as
	// 4.
	EXPECT_EQ(hero->GetInfo().nDefence, before.nDefence + 2);
}

TEST_F(HeroArmyTest, BonusesByKindAddUpAndComeOffAgain)
{
	const SHeroInfo before = hero->GetInfo();
	const int32_t kinds[] = {0, 1, 7, 8, 13, 15, 18, 24, 30, 35, 36, 38, 39, 41};
	for (int slot = 0; slot < 9; ++slot)
		hero->EquipArtifact(Artifact(kinds[slot]), slot);
	// 0, 1, 7, 8, 13, 15, 18, 24, 30: offence 2 + 4 + 2, defence 2, spell power 2 + 2, luck 1 + 2, morale 1 + 2.
	EXPECT_EQ(hero->GetInfo().nOffence, before.nOffence + 8);
	EXPECT_EQ(hero->GetInfo().nDefence, before.nDefence + 2);
	EXPECT_EQ(hero->GetInfo().nSpellPower, before.nSpellPower + 4);
	EXPECT_EQ(hero->GetInfo().nKnowledge, before.nKnowledge);
	EXPECT_EQ(hero->GetInfo().nLuck, 3);
	EXPECT_EQ(hero->GetInfo().nMorale, 3);
	for (int slot = 0; slot < 9; ++slot)
		hero->RemoveArtifact(nullptr, slot);
	// The whole record is compared, so a bonus that was added to one statistic and taken from
	// another could not go unnoticed.
	EXPECT_EQ(hero->GetInfo(), before);
}

TEST_F(HeroArmyTest, CarriedGoldArtifactsFollowThePlayersIncome)
{
	EXPECT_EQ(IncomeGold(), 250);
	CObj<CArtifact> purse = Artifact(27);
	CObj<CArtifact> pouch = Artifact(28);
	// Slot -1 puts the artifact into the unequipped list, where gold artifacts earn. The two bring
	// 1000 and 500: 250 + 1500 = 1750.
	hero->EquipArtifact(purse, -1);
	hero->EquipArtifact(pouch, -1);
	EXPECT_EQ(IncomeGold(), 1750);
	// Equipped, a gold artifact earns nothing.
	hero->EquipArtifact(Artifact(27), 4);
	EXPECT_EQ(IncomeGold(), 1750);
	// Removing an artifact the list does not hold changes nothing.
	hero->RemoveArtifact(Artifact(27), -1);
	EXPECT_EQ(IncomeGold(), 1750);
	ASSERT_EQ(hero->GetUnequipped().size(), 2u);
	hero->RemoveArtifact(purse, -1);
	EXPECT_EQ(IncomeGold(), 750);
	EXPECT_EQ(hero->GetUnequipped()[0], pouch.GetPtr());
	// Clearing the list must give back the income of what it held: the pouch's 500 goes and the
	// hero's own 250 remains.
	hero->ClearUnequipped();
	EXPECT_TRUE(hero->GetUnequipped().empty());
	EXPECT_EQ(IncomeGold(), 250);
}

TEST_F(HeroArmyTest, VisitBonusesAddAndComeOffClamped)
{
	CObj<CTestMapObject> fountain = new CTestMapObject(game.tracker, CVec3(), 0, nullptr);
	// The bonus names the visited object, then luck, then morale, and is stored under the cell,
	// here x 3 and y 4.
	hero->SetVisitedAt(3, 4, CHero::SVisitBonus{fountain.GetPtr(), 2, 1});
	hero->SetVisitedAt(5, 6, CHero::SVisitBonus{fountain.GetPtr(), 4, 0});
	EXPECT_TRUE(hero->HasVisitedAt(3, 4));
	EXPECT_FALSE(hero->HasVisitedAt(4, 3));
	EXPECT_EQ(hero->GetLuck(), 5); // 2 + 4 clamped
	EXPECT_EQ(hero->GetMorale(), 1);
	// Cells with the same product x * y share a bucket but stay apart.
	hero->SetVisitedAt(2, 6, CHero::SVisitBonus{fountain.GetPtr(), 0, 1});
	hero->SetVisitedAt(3, 4, CHero::SVisitBonus{fountain.GetPtr(), 0, 1}); // replaces, adds its own bonus
	// Four visits leave three entries, because the second one at (3, 4) took the place of the
	// first.
	EXPECT_EQ(hero->GetVisitBonuses().size(), 3u);
	EXPECT_EQ(hero->GetMorale(), 3);
	// Only the stored bonuses are subtracted. The luck of 2 from the replaced visit is no longer
	// among them, and the sum had been held at 5, so 1 is left over.
	hero->ClearVisitBonuses();
	EXPECT_TRUE(hero->GetVisitBonuses().empty());
	EXPECT_EQ(hero->GetLuck(), 1);   // 5 - 4
	EXPECT_EQ(hero->GetMorale(), 1); // 3 - 1 - 1
}

TEST_F(HeroArmyTest, ChangesMarkTheHeroAndEqualValuesMarkNothing)
{
	EXPECT_FALSE(game.IsChanged(hero));
	// These three calls change nothing: the same points, a stack that is not in the army and an
	// artifact that is not in the list.
	hero->SetMovementPoints(hero->GetMovementPoints());
	hero->RemoveStack(Stack(2, 1));
	hero->RemoveArtifact(Artifact(27), -1);
	game.tracker->CommitVersion(); // the temporary objects come and go
	EXPECT_FALSE(game.IsChanged(hero));

	hero->SetMovementPoints(100);
	EXPECT_TRUE(game.IsChanged(hero));
	game.tracker->CommitVersion();
	hero->MarkVisitedObject(17);
	EXPECT_TRUE(game.IsChanged(hero));
	game.tracker->CommitVersion();
	// The number is already recorded, so neither way of adding it may mark the hero again.
	hero->MarkVisitedObject(17);
	hero->AddVisitedObject(17);
	EXPECT_FALSE(game.IsChanged(hero));
	EXPECT_TRUE(hero->HasVisitedObject(17));
	EXPECT_FALSE(hero->HasVisitedObject(18));

	hero->SetAtSea(true);
	EXPECT_TRUE(game.IsChanged(hero));
	// Going to sea uses up the 100 points that were left, so the hero cannot move on in the same
	// go.
	EXPECT_EQ(hero->GetMovementPoints(), 0);
	EXPECT_EQ(hero->GetMovementMode(), CHero::MODE_SEA);
	// Setting the day flag is also what makes the hero answer that its spell points were restored.
	hero->SetDayFlag();
	EXPECT_TRUE(hero->GetDayFlag());
	EXPECT_TRUE(hero->HasRestoredSpellPoints());
}

TEST_F(HeroArmyTest, ATrialOnTheArmyRollsBackToTheSameChecksum)
{
	hero->AddCreatures(Stack(2, 10), -1);
	hero->EquipArtifact(Artifact(12), 1);
	// The commit comes before the checksum, so both describe the same state, and the returned
	// number is what the restore asks for.
	const int32_t version = game.tracker->CommitVersion();
	const int32_t crc = game.tracker->GetCRC();
	// The plain pointer is kept to show later that the very same stack object comes back, not an
	// equal copy.
	CCreature *stack = hero->GetStack(0);

	// The trial touches each kind of state once: a merged count, a newly filled slot, equipment,
	// the carried list with its income, the whole army and the player's resources.
	hero->AddCreatures(Stack(2, 5), -1);
	hero->AddCreatures(Stack(7, 5), -1);
	hero->RemoveArtifact(nullptr, 1);
	hero->EquipArtifact(Artifact(27), -1);
	hero->ResetToStartingArmy();
	game.human->SetResources(SResources(1, 2, 3, 4, 5, 6, 7));
	game.tracker->CommitVersion();
	// The checksum has to differ here, or its equality after the restore would prove nothing.
	EXPECT_NE(game.tracker->GetCRC(), crc);

	game.tracker->RestoreVersion(version);
	EXPECT_EQ(game.tracker->GetCRC(), crc);
	EXPECT_EQ(hero->GetStack(0), stack);
	// The count is back at 10, although the stack had been merged to 15 and then replaced by the
	// starting army.
	EXPECT_EQ(stack->GetCount(), 10);
	EXPECT_EQ(hero->GetStack(1), nullptr);
	EXPECT_NE(hero->GetEquipped(1), nullptr);
	EXPECT_TRUE(hero->GetUnequipped().empty());
	// The carried gold artifact had raised the player's income, so the restore must reach the
	// player as well as the hero.
	EXPECT_EQ(IncomeGold(), 250);
	EXPECT_TRUE(game.human->GetResources().IsZero());
}
