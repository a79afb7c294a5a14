// Combat events: an action queues one event for each side's player in
// turn-based play only, a trial run or an ability queues none, a player's
// screen removes its own entry through CRemoveEvent, and every event class
// keeps its fields through its chunks, a saved battle and a clone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "misc/class_registry.h"
#include "world/combat/combat_attack.h"
#include "world/combat/combat_events.h"
#include "world/combat/combat_mode_commands.h"
#include "world/combat/tests/combat_blow_test_support.h"
#include "world/kingdom/player.h"
#include "world/records/tests/chunk_order_recorder.h"

// Builds a small battle with one unit on each side, then reads the battle's event list, whose
// entries pair a player with an event. The fixture's pointers stay null until a test calls Start,
// so each test begins with it. Events get in either through Attack, which runs the real attack
// command, or through QueueCombatEvent with hand-made events. The tests then look at the entries
// with FindEvent or GetEvents, remove them, or compare them after saving, loading or cloning.
REGISTER_CLASS(0x0CB20031, NBlowTest::CBlowUnit)
REGISTER_CLASS(0x0CB20032, NBlowTest::CHeroArmy)

namespace
{
using namespace NBlowTest;

class CombatEventsTest : public ::testing::Test
{
protected:
	// Borrowed from holder, which owns the battle; a second Start would replace it and leave older
	// copies of this pointer dangling.
	SBlowBattle *battle = nullptr;
	// Red plays the attacking army and blue the defending one. Both are declared before holder, so
	// the battle is destroyed while these references still stand.
	CObj<CPlayer> red, blue;
	CBlowUnit *attacker = nullptr;
	CBlowUnit *defender = nullptr;

	// Must run before Attack. The order inside matters: the record comes before the battle, and
	// the players are put on their armies before any attack can queue events for them.
	void Start(bool turnBased)
	{
		SetUpBarRecord();
		holder.reset(new SBlowBattle(2, turnBased));
		battle = holder.get();
		red = new CPlayer(battle->tracker, 1, 0);
		blue = new CPlayer(battle->tracker, 2, 0);
		battle->attacker->pPlayer = red.GetPtr();
		battle->defender->pPlayer = blue.GetPtr();
		attacker = battle->Add(battle->attacker, 4, 4);
		defender = battle->Add(battle->defender, 5, 4);
		TakeLogLines();
	}
	// The defaults give a plain attack with visuals; a test changes quiet or ability to reach the
	// cases that queue no action event.
	void Attack(bool quiet = false, int32_t ability = 0)
	{
		// The final 5, 4 repeats the cell where Start placed the defender, so the two must be
		// changed together. The empty vector passes no path points.
		ExecuteCreatureAttack(battle->tracker, attacker, defender, quiet, false, nstl::vector<CVec3>(), ability, 5, 4);
	}

private:
	std::unique_ptr<SBlowBattle> holder;
};

TEST_F(CombatEventsTest, TurnBasedPlayQueuesTheEventOnceForEachPlayer)
{
	Start(true);
	Attack();
	ICombatEvent *event = battle->combat->FindEvent(red);
	ASSERT_NE(event, nullptr);
	// Both entries hold the same event object, not a copy each.
	EXPECT_EQ(battle->combat->FindEvent(blue), event);
	EXPECT_NE(dynamic_cast<CCombatEventAction *>(event), nullptr);

	// Removal takes the player as well as the event, because the event alone would match the
	// entries of both players.
	CObj<CRemoveEvent> remove = new CRemoveEvent(battle->combat, red, event);
	EXPECT_TRUE(remove->Execute());
	EXPECT_EQ(battle->combat->FindEvent(red), nullptr);
	// The blue entry is untouched, and it still leads to the same object after the red one has
	// gone.
	EXPECT_EQ(battle->combat->FindEvent(blue), event);
	remove = new CRemoveEvent(battle->combat, blue, event);
	EXPECT_TRUE(remove->Execute());
	EXPECT_TRUE(battle->combat->GetEvents().empty());
	remove = new CRemoveEvent(nullptr, blue, event);
	// Without a combat to work on, the command reports failure.
	EXPECT_FALSE(remove->Execute());
}

TEST_F(CombatEventsTest, RealTimePlayQueuesNothing)
{
	Start(false);
	Attack();
	// The defender's count shows that the blow was really struck, so the missing events are due to
	// the mode and not to an attack that did nothing.
	EXPECT_EQ(defender->nCount, 9);
	EXPECT_EQ(battle->combat->FindEvent(red), nullptr);
	EXPECT_EQ(battle->combat->FindEvent(blue), nullptr);
}

TEST_F(CombatEventsTest, TrialRunsAndAbilitiesQueueNoActionEvent)
{
	// Turn-based on purpose: in real time nothing would be queued anyway, and the checks below
	// would prove nothing.
	Start(true);
	battle->combat->SetNoVisuals(true);
	Attack(true);
	EXPECT_TRUE(battle->combat->GetEvents().empty());
	// Visuals go back on, so that in the second attack the nonzero ability is the only thing that
	// can hold the action event back.
	battle->combat->SetNoVisuals(false);
	Attack(false, 14);
	// Only action events are ruled out here. Events of other classes may be in the list, and an
	// empty list passes too.
	for (const CCombat::SEventEntry &entry : battle->combat->GetEvents())
		EXPECT_EQ(dynamic_cast<CCombatEventAction *>(entry.event.GetPtr()), nullptr);
}

TEST_F(CombatEventsTest, EachClassWritesItsFieldsInOrderUnderItsId)
{
	Start(true);
	CRMVersionTracker *t = battle->tracker;
	// One event with the class id it must be registered under and the chunk numbers it must write,
	// in writing order.
	struct SCase
	{
		CObj<ICombatEvent> event;
		uint32_t classId;
		std::vector<int> chunks;
	};
	const SCase cases[] = {
		{new CCombatEventAction(t, 1, 100, attacker, defender), 0xB4420140, {1, 2, 3, 4, 5}},
		{new CCombatEventDeath(t, defender, 200), 0xB4420141, {1, 2, 3}},
		{new CCombatEventHit(t, defender, 300, 0), 0xB4420142, {1, 2, 3, 4}},
		{new CCombatEventSpell(t, 13, 400, CVec3(1, 2, 3), attacker, defender), 0xB4526170, {1, 2, 3, 4, 5, 6}},
		{new CCombatEventHero(t, 7, 500, CVec3(4, 5, 6), attacker, defender), 0xB4526171, {1, 2, 3, 4, 5, 6}},
	};
	for (const SCase &c : cases)
	{
		EXPECT_EQ(NClassRegistry::GetClassId(c.event.GetPtr()), c.classId);
		// A fresh recorder for each case, so the chunks of one event do not run into those of the
		// next.
		CObj<NDbTest::CChunkOrderRecorder> recorder = new NDbTest::CChunkOrderRecorder;
		c.event->Serialize(*recorder);
		// Comparing vectors checks the order as well as the set, so swapping two chunks in a
		// Serialize fails here.
		EXPECT_EQ(recorder->top, c.chunks) << std::hex << c.classId;
		// The way back from id to object: an id that creates something other than a combat event
		// would fail the cast.
		CObj<CObjectBase> created = NClassRegistry::CreateObjectById(c.classId);
		EXPECT_NE(dynamic_cast<ICombatEvent *>(created.GetPtr()), nullptr);
	}
}

TEST_F(CombatEventsTest, ASavedBattleRestoresEveryQueuedEventAndEntry)
{
	Start(true);
	CRMVersionTracker *t = battle->tracker;
	ICombat *combat = battle->combat;
	// Each call adds an entry for red and then one for blue, so the five calls make ten entries in
	// the order of the calls.
	QueueCombatEvent(combat, new CCombatEventAction(t, 1, 100, attacker, defender));
	QueueCombatEvent(combat, new CCombatEventDeath(t, defender, 200));
	QueueCombatEvent(combat, new CCombatEventHit(t, defender, 300, 0));
	QueueCombatEvent(combat, new CCombatEventSpell(t, 13, 400, CVec3(1, 2, 3), attacker, defender));
	QueueCombatEvent(combat, new CCombatEventHero(t, 7, 500, CVec3(4, 5, 6), attacker, defender));
	// FindEvent returns red's first event, which is the action event. Taking out that one entry
	// leaves nine: blue's action at 0, then death at 1 and 2, hit at 3 and 4, spell at 5 and 6,
	// hero at 7 and 8.
	battle->combat->RemoveEvent(red, battle->combat->FindEvent(red));
	battle->tracker->CommitVersion();
	const int32_t crc = battle->tracker->GetCRC();

	const std::vector<uint8_t> bytes = SaveBattle(&battle->tracker, &battle->combat);
	CObj<CRMVersionTracker> loadedTracker;
	CObj<CCombat> loaded;
	LoadBattle(bytes, &loadedTracker, &loaded);
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loadedTracker->GetCRC(), crc);
	const auto &events = loaded->GetEvents();
	// Fatal on failure, because the checks below index up to entry 7.
	ASSERT_EQ(events.size(), 9u);
	CHeroArmy *army = dynamic_cast<CHeroArmy *>(loaded->GetArmy(1));
	CHeroArmy *enemy = dynamic_cast<CHeroArmy *>(loaded->GetArmy(0));
	ASSERT_NE(army, nullptr);
	ASSERT_NE(enemy, nullptr);
	// The loaded units are new objects, so the loaded events must point at these and not at the
	// fixture's attacker and defender.
	ICombatBase *loadedAttacker = army->units[0];
	ICombatBase *loadedDefender = enemy->units[0];
	// The red entry of the action event is gone; the blue one leads.
	EXPECT_EQ(events[0].player.GetPtr(), enemy->GetPlayer());
	const CCombatEventAction *action = dynamic_cast<const CCombatEventAction *>(events[0].event.GetPtr());
	ASSERT_NE(action, nullptr);
	EXPECT_EQ(action->GetKind(), 1);
	EXPECT_EQ(action->GetTime(), 100u);
	EXPECT_EQ(action->GetActor(), loadedAttacker);
	EXPECT_EQ(action->GetTarget(), loadedDefender);
	const CCombatEventDeath *death = dynamic_cast<const CCombatEventDeath *>(events[1].event.GetPtr());
	ASSERT_NE(death, nullptr);
	EXPECT_EQ(events[1].player.GetPtr(), army->GetPlayer());
	// Red's and blue's entries still share one event after loading; the save did not split it into
	// two.
	EXPECT_EQ(events[2].event.GetPtr(), events[1].event.GetPtr());
	EXPECT_EQ(death->GetTime(), 200u);
	EXPECT_EQ(death->GetUnit(), loadedDefender);
	const CCombatEventHit *hit = dynamic_cast<const CCombatEventHit *>(events[3].event.GetPtr());
	ASSERT_NE(hit, nullptr);
	EXPECT_EQ(hit->GetKilled(), 0);
	EXPECT_EQ(hit->GetTime(), 300u);
	const CCombatEventSpell *spell = dynamic_cast<const CCombatEventSpell *>(events[5].event.GetPtr());
	ASSERT_NE(spell, nullptr);
	EXPECT_EQ(spell->GetSpell(), 13);
	EXPECT_EQ(spell->GetPoint(), CVec3(1, 2, 3));
	EXPECT_EQ(spell->GetCaster(), loadedAttacker);
	const CCombatEventHero *hero = dynamic_cast<const CCombatEventHero *>(events[7].event.GetPtr());
	ASSERT_NE(hero, nullptr);
	EXPECT_EQ(hero->GetSpell(), 7);
	EXPECT_EQ(hero->GetPoint(), CVec3(4, 5, 6));
	EXPECT_EQ(hero->GetTime(), 500u);
}

TEST_F(CombatEventsTest, AClonedEventKeepsItsFieldsAndIdentity)
{
	Start(true);
	CObj<CCombatEventSpell> event = new CCombatEventSpell(battle->tracker, 13, 400, CVec3(1, 2, 3), attacker, defender);
	CObj<CCombatEventSpell> copy = dynamic_cast<CCombatEventSpell *>(event->Clone());
	ASSERT_NE(copy, nullptr);
	// The clone carries the same object id, so it stands for the same object and not for a new
	// one.
	EXPECT_EQ(copy->GetObjectID(), event->GetObjectID());
	EXPECT_EQ(copy->GetSpell(), 13);
	EXPECT_EQ(copy->GetTime(), 400u);
	EXPECT_EQ(copy->GetPoint(), CVec3(1, 2, 3));
	// The units are not cloned along with the event: the copy points at the very same attacker and
	// defender.
	EXPECT_EQ(copy->GetCaster(), attacker);
	EXPECT_EQ(copy->GetTarget(), defender);
}
} // namespace
