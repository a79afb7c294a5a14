// The test combat's battle: two heroes on the 16 x 16 arena of scenery 26,
// played by the combat's computer player on both sides to the end.
#include "transport/test_battle.h"

#include "world/combat/battle_start.h"
#include "world/combat/combat.h"
#include "world/combat/combat_run.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
constexpr int32_t TEST_SCENERY = 26;
// Open ground: the arena terrain of a battle off any terrain.
constexpr int32_t TEST_TERRAIN = 6;
// A battle that still runs after an hour of combat time is cut off there.
constexpr uint32_t TEST_TIME_LIMIT = 3600000;

bool AttackerWon(CCombat *combat)
{
	if (combat->GetState() == CCombat::STATE_ATTACKER_WON)
		return true;
	if (combat->GetState() == CCombat::STATE_DEFENDER_WON)
		return false;
	ICombatArmy *defender = combat->GetArmy(0);
	ICombatArmy *attacker = combat->GetArmy(1);
	return IsValid(defender) && defender->IsDefeated() && !(IsValid(attacker) && attacker->IsDefeated());
}
} // namespace

bool PlayHeroBattle(IWorld *world, CHero *attacker, CHero *defender, STestCombatResult *result)
{
	CRMVersionTracker *tracker = world->GetVersionTracker();
	const CObj<CCombat> combat = CreateCombat(tracker);
	if (!IsValid(combat))
		return false;
	// The battle knows its world and the grid its scenery belongs to, so
	// that its end settles both heroes as an adventure battle's does.
	combat->Init(world, world->GetParamA(), world->GetWeekKind(), GRID_LARGE, false, TEST_TERRAIN, 0);
	combat->CreateObjectSet(TEST_SCENERY, true);
	SetUpHeroBattle(combat, attacker, defender);
	tracker->CommitVersion();
	result->nCombatTime = RunCombatToEnd(combat, TEST_TIME_LIMIT);
	result->bAttackerWon = AttackerWon(combat);
	return true;
}
} // namespace NWorld
