/*
 * Carries out the abilities of units. CastAbility checks the request, fills one SAbilityCast
 * record and passes it to the handler for the spell id. The handler plays the action through the
 * caster and target and writes two times back into the record: the end of the action, which is the
 * answer, and the time stamped on the spell event. Both start as the present time, so a handler
 * that gives up early needs no clean-up. The ability tables, the walk search and the area
 * collection are separate queries that change no unit.
 */
#include "world/combat/combat_abilities.h"

#include <algorithm>
#include <memory>

#include "misc/string_utils.h"
#include "world/combat/combat.h"
#include "world/combat/combat_attack.h"
#include "world/combat/combat_events.h"
#include "world/combat/combat_spell_cast.h"
#include "world/combat/combat_spell_effect.h"
#include "world/combat/combat_spell_rules.h"
#include "world/combat/combat_target_commands.h"
#include "world/kingdom/hero.h"
#include "world/records/db_creature.h"
#include "world/records/db_rpg_stats.h"
#include "world/records/db_spell.h"
#include "world/rules/grid_path_search.h"
#include "world/rules/world_rules.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
// A third of the unit's full-bar time (seconds), in milliseconds.
constexpr double HASTE_SHARE_MS = 1000.0 / 3.0;
// The leap starts beside the target cell, this many cells towards the
// caster's side and this high above the arena.
constexpr float LEAP_START_OFFSET = 2.3f;
constexpr float LEAP_START_HEIGHT = 3.0f;
// The hero specialisation that lengthens the army blessing.
constexpr int32_t SPECIALISATION_BLESSING = 1;

// ---- The abilities ----------------------------------------------------------------------

struct SAbilityCast
{
	NDb::SSpell *spell = nullptr;
	ICombat *combat = nullptr;
	ICombatBase *caster = nullptr;
	ICombatBase *target = nullptr;
	TCombatCell cell;
	uint32_t now = 0;
	bool turnBased = true;
	bool noVisuals = false;
	int32_t power = 0;
	int32_t casterLevel = 0;
	int32_t level = 0;
	// The end of the caster's action and the time of the spell event.
	uint32_t result = 0;
	// Can be earlier than result: the event is stamped when the effect starts, while result also
	// covers the visual or the caster turning back.
	uint32_t eventTime = 0;
	// Cleared by the leap when it finds no landing cell, so that no spell event is shown.
	bool event = true;
};

// Moves the target's bar forward by a third of its full length. The target begins an action too,
// because its own bar and visuals change.
void CastHaste(SAbilityCast &cast)
{
	if (cast.target == nullptr)
		return;
	cast.caster->BeginAction();
	cast.target->BeginAction();
	cast.eventTime = cast.caster->PlayCast(cast.now, cast.target, nullptr);
	if (!cast.noVisuals)
		cast.target->ShowSpellVisual(cast.eventTime, cast.spell, nullptr, false);
	// The bar length is in seconds and the advance in whole milliseconds, cut down: a bar of 10
	// seconds gives 10 * 333.33, so 3333.
	cast.target->AdvanceATB(static_cast<uint32_t>(static_cast<double>(cast.target->GetATBDuration()) * HASTE_SHARE_MS));
	cast.result = cast.caster->FaceTarget(cast.eventTime, cast.target);
}

void CastAreaBlast(SAbilityCast &cast)
{
	// The blast is an ordinary creature attack with an empty path, the spell id and the aimed
	// cell. Its end time serves as both result and event time.
	cast.result = cast.eventTime = ExecuteCreatureAttack(cast.combat->GetVersionTracker(), cast.caster, cast.target, cast.noVisuals, true,
		nstl::vector<CVec3>(), NSpellId::AREA_BLAST, cast.cell.x, cast.cell.y);
}

void CastAreaStrike(SAbilityCast &cast)
{
	// The special takes a list of cells, here just the aimed one, and no target unit.
	cast.result = cast.eventTime = cast.caster->PlaySpecial(cast.now, nullptr, TCombatCells(1, cast.cell), NSpellId::AREA_STRIKE, nullptr);
	// The caster disappears at the time the special ends, not at once.
	cast.caster->SetVisible(cast.result, false);
}

// Walks to the target, restores its missing health, strips hostile spells, then plays the special.
// Times are chained through t, so each step starts where the one before it ended.
void CastLayHands(SAbilityCast &cast, CCombatLogLine *log)
{
	ICombatBase *target = cast.target;
	cast.caster->BeginAction();
	nstl::vector<CVec3> points;
	// Without a path within the caster's speed nothing is healed, and the result stays at the
	// present time.
	if (!FindWalkToTarget(cast.caster, target, &points))
		return;
	// A single point means the caster already stands beside the target, so there is no walk to
	// play.
	uint32_t t = points.size() > 1 ? cast.caster->MoveAlongPath(cast.now, points, false) : cast.now;
	// Asks for just the gap to full health, with raising switched off: 30 of 100 health asks for
	// 70.
	const int32_t healed = target->Heal(t, target->GetMaxHealth() - target->GetHealth(), false);
	nstl::vector<CPtr<CSpellEffect>> effects;
	GetUnitSpellEffects(target, &effects);
	// The loop runs over a separate list, so removing an effect from the unit does not disturb it.
	// Spells with onAllies set are kept.
	for (const CPtr<CSpellEffect> &effect : effects)
		if (NDb::SSpell *spell = effect->GetSpell(); spell != nullptr && spell->onAllies == 0)
			target->RemoveSpellEffect(spell);
	t = cast.caster->PlaySpecial(t, target, TCombatCells(), NSpellId::LAY_HANDS, nullptr);
	t = target->ShowSpellVisual(t, cast.spell, nullptr, false);
	cast.result = cast.eventTime = cast.caster->FaceTarget(t, target);
	*log << "Lay hands heal " << target->GetName() << " for " << healed << " hits.";
}

// Spends the caster's spell points to heal the target with raising switched on. The caster's count
// sets the strength.
void CastResurrect(SAbilityCast &cast, CCombatLogLine *log)
{
	ICombatBase *caster = cast.caster;
	ICombatBase *target = cast.target;
	// The caster must be able to pay before anything moves.
	if (!target->IsWounded(true) || caster->GetSpellPoints() < RESURRECT_COST)
		return;
	caster->BeginAction();
	const uint32_t t = caster->PlaySpecial(cast.now, target, TCombatCells(), NSpellId::RESURRECT, nullptr);
	// Payment is taken at the end of the special and can still be refused; the target is then left
	// as it was.
	if (!caster->SpendSpellPoints(t, RESURRECT_COST))
		return;
	// The gap to full health is added on top of the paid amount, so filling it does not eat into
	// the raising. With 10 casters and a target at 30 of 100 health the amount is 10 *
	// RESURRECT_COST + 70. The count is read at the end of the caster's busy time.
	const int32_t amount = RESURRECT_COST * caster->GetCountAt(caster->GetBusyUntil()) - target->GetHealth() + target->GetMaxHealth();
	const int32_t raised = target->Heal(t, amount, true);
	target->BeginAction();
	target->FaceTarget(t, caster);
	cast.eventTime = t;
	const uint32_t shown = target->ShowSpellVisual(t, cast.spell, nullptr, true);
	cast.result = caster->FaceTarget(shown, target);
	*log << "Resurrect Allies resurrect " << raised << " " << target->GetName() << " from the death.";
}

// Puts one spell effect of the same duration and level on the active units of the caster's army.
// The target only gives the caster something to face.
void CastArmyBlessing(SAbilityCast &cast)
{
	ICombatBase *caster = cast.caster;
	caster->BeginAction();
	cast.eventTime = caster->PlayCast(cast.now, cast.target, nullptr);
	int32_t duration = GetSpellDuration(cast.turnBased, NSpellId::ARMY_BLESSING, cast.power, cast.level, cast.casterLevel);
	// The caster need not be a hero; for other casters worldHero stays null and the duration is
	// not lengthened.
	ICombatHero *hero = dynamic_cast<ICombatHero *>(caster);
	CHero *worldHero = hero != nullptr ? hero->GetHero() : nullptr;
	// The bonus grows with the caster's level: ten levels add half of the curve value. The
	// fraction is cut after the sum.
	if (IsValid(worldHero) && worldHero->IsSpecialization(SPECIALISATION_BLESSING))
		duration = static_cast<int32_t>(RPGStatsCurveScaled(cast.turnBased) * cast.casterLevel * 0.05 + duration);
	if (ICombatArmy *army = caster->GetArmy(); IsValid(army))
	{
		nstl::vector<CPtr<ICombatBase>> units;
		army->GetActiveUnits(&units);
		for (const CPtr<ICombatBase> &unit : units)
		{
			if (!IsValid(unit))
				continue;
			unit->ShowSpellVisual(cast.eventTime, cast.spell, nullptr, false);
			unit->AddSpellEffect(cast.spell, duration, cast.level);
		}
	}
	cast.result = caster->FaceTarget(cast.eventTime, cast.target);
}

// Removes hostile spells first, then heals. The army's hero must be valid, otherwise nothing
// happens. No action is begun on the caster here, so the end time is that of the target's visual.
void CastFirstAid(SAbilityCast &cast, CCombatLogLine *log)
{
	ICombatArmy *army = cast.caster->GetArmy();
	if (!IsValid(army) || !IsValid(army->GetHero()))
		return;
	ICombatBase *target = cast.target;
	const SFirstAidStrength strength = GetFirstAidStrength(cast.level);
	const bool raising = FirstAidRaises(cast.caster);
	// The cleanse value is the highest spell level that can be removed: 2 strips hostile spells of
	// levels 1 and 2 and leaves level 3. Zero strips nothing.
	if (strength.cleanse > 0)
	{
		nstl::vector<CPtr<CSpellEffect>> effects;
		GetUnitSpellEffects(target, &effects);
		// The test compares before it lowers i, so the unsigned index runs from the last entry
		// down to 0 and an empty list is skipped.
		for (size_t i = effects.size(); i-- > 0;)
		{
			NDb::SSpell *spell = effects[i]->GetSpell();
			if (spell != nullptr && spell->level <= strength.cleanse && spell->onAllies == 0)
				target->RemoveSpellEffect(spell);
		}
	}
	// The same raising flag goes to the wound test and to the heal, so both agree on whether the
	// fallen count. An unhurt target gets 0 but still shows the visual.
	const int32_t healed = target->IsWounded(raising) ? target->Heal(cast.now, strength.heal, raising) : 0;
	cast.result = cast.eventTime = target->ShowSpellVisual(cast.now, cast.spell, nullptr, true);
	if (raising)
		*log << "First Aid resurrect " << healed << " " << target->GetName() << " from the death.";
	else
		*log << "First Aid heal " << target->GetName() << " for " << healed << " hits.";
}

// Picks a random free cell near the aimed cell, then attacks along a flight path that ends there.
void CastLeap(SAbilityCast &cast)
{
	ICombatBase *caster = cast.caster;
	auto map = std::make_unique<SBlockMap>();
	BuildBlockMap(cast.combat, map.get(), false, caster);
	SCombatOccupancy occupancy;
	occupancy.width = map->width;
	occupancy.height = map->height;
	// CanStandAt takes an occupancy record, so the block map is copied into that form once, before
	// the search.
	std::copy(map->cells, map->cells + GRID_CELLS, occupancy.cells.begin());

	const int32_t speed = caster->GetSpeed();
	const int32_t limit = 2 * std::max(map->width, map->height);
	float bound = 2.0f * speed;
	TCombatCells candidates;
	// Widens the search around the aimed cell until some cell fits. The bound stays at twice i:
	// speed 5 tries 10, then 12, then 14. A round that finds a cell is finished first, so all
	// cells within that bound can be drawn.
	for (int32_t i = speed; i < limit && candidates.empty(); ++i, bound += 2.0f)
		for (int32_t x = 0; x < map->width; ++x)
			for (int32_t y = 0; y < map->height; ++y)
				if (map->cells[x + GRID_SIDE * y] == 0 && CellDistance(x, y, cast.cell.x, cast.cell.y) <= bound &&
					caster->CanStandAt(occupancy, x, y))
					candidates.push_back(TCombatCell(x, y));
	if (candidates.empty())
	{
		cast.event = false;
		return;
	}
	// Drawn from the world's tracker, and after the empty check, so a leap with no landing uses up
	// no random number.
	const uint64_t draw = static_cast<uint32_t>(cast.combat->GetVersionTracker()->Random());
	// Scales a 32-bit draw to an index below the list size: a draw of 0x80000000 with 6 candidates
	// gives 3. The product needs the 64-bit type.
	const TCombatCell landing = candidates[static_cast<size_t>((draw * candidates.size()) >> 32)];

	ICombatArmy *attacker = cast.combat->GetArmy(1);
	const bool defender = caster->GetArmy() != attacker;
	// The fraction is lost when the column is made an integer: for column 8 a defender starts from
	// 5 and an attacker from 10.
	const float from = defender ? cast.cell.x - LEAP_START_OFFSET : cast.cell.x + LEAP_START_OFFSET;
	CVec3 start = cast.combat->CellToPosition(TCombatCell(static_cast<int32_t>(from), cast.cell.y));
	start.z += LEAP_START_HEIGHT;
	nstl::vector<CVec3> flight;
	flight.push_back(start);
	flight.push_back(cast.combat->CellToPosition(landing));
	// There is no target unit: the aimed cell goes in as coordinates, while the landing cell is
	// the last point of the flight.
	cast.result = cast.eventTime = ExecuteCreatureAttack(cast.combat->GetVersionTracker(), caster, nullptr, cast.noVisuals, false, flight,
		NSpellId::LEAP, cast.cell.x, cast.cell.y);
}
} // namespace

// ---- The ability table ------------------------------------------------------------------

bool CreatureHasAbility(int32_t creatureRecord, int32_t shots, int32_t n)
{
	const int32_t k = creatureRecord;
	switch (n)
	{
	// Ability 0 depends on the shots alone, whatever the creature record.
	case 0:
		return shots > 0;
	case 1:
		return k == 10 || k == 11;
	case 3:
	case 10:
		return k == 1 || k == 9;
	case 5:
		return k == 6;
	case 6:
		return k == 7 || k == 8;
	case 7:
		return k == 8;
	case 8:
		return k == 12 || k == 13;
	case 9:
		return k == 4 || k == 7 || k == 8;
	case 11:
		return k == 9;
	// Numbers without a row are false for creatures, among them 4, which WarMachineHasAbility
	// answers.
	default:
		return false;
	}
}

bool WarMachineHasAbility(int32_t kind, int32_t skill7Level, int32_t skill8Level, int32_t n)
{
	if (n != 4)
		return false;
	// Kind 0 depends on skill 7 and kind 1 on skill 8; kinds 2 and 3 never have it.
	return (kind == 0 && skill7Level > 0) || (kind == 1 && skill8Level > 0);
}

nstl::wstring GetCreatureName(int32_t creatureRecord)
{
	const NDb::SCreature *creature = NDb::Get<NDb::SCreature>(creatureRecord);
	if (creature == nullptr)
		return nstl::wstring();
	return NStr::ToWideString(creature->name);
}

// ---- Reaching a target ----------------------------------------------------------------

bool FindWalkToTarget(ICombatBase *caster, ICombatBase *target, nstl::vector<CVec3> *points)
{
	// Cleared first, so a call that fails on its checks leaves no points from an earlier one.
	points->clear();
	if (!IsValid(caster) || !IsValid(target) || !IsValid(caster->GetCombat()))
		return false;
	TCombatCell start;
	caster->GetCell(&start.x, &start.y);
	TCombatCell destination;
	target->GetCell(&destination.x, &destination.y);
	return ComputeMovePath(caster->GetCombat(), caster, start, target, destination, nullptr, false, caster->GetSpeed(), points);
}

// ---- Area targets ---------------------------------------------------------------------

bool CollectAreaTargets(nstl::vector<CPtr<ICombatBase>> *units, TCombatCells *cells, ICombatBase *caster, const TCombatCell &cell,
	int32_t spellId)
{
	if (spellId == NSpellId::AREA_STRIKE)
		return true;
	if (spellId != NSpellId::AREA_BLAST && spellId != NSpellId::LEAP)
		return false;
	// True only says that the spell is an area ability; without a valid combat the lists are left
	// as they were.
	ICombat *combat = IsValid(caster) ? caster->GetCombat() : nullptr;
	if (!IsValid(combat))
		return true;
	if (spellId == NSpellId::LEAP)
	{
		if (ICombatBase *unit = FindUnitAt(combat, cell); unit != nullptr)
			units->push_back(unit);
		cells->push_back(cell);
		return true;
	}
	auto map = std::make_unique<SBlockMap>();
	BuildBlockMap(combat, map.get(), false, caster);
	CGridPath area;
	GetNeighbourCells(&area, *map, SGridCell{cell.x, cell.y});
	// The search gives the neighbours, so the aimed cell is added by hand, last.
	area.push_back(SGridCell{cell.x, cell.y});
	for (const SGridCell &step : area)
	{
		const TCombatCell at(step.x, step.y);
		ICombatBase *unit = FindUnitAt(combat, at);
		// The caster's own cells are left out of both lists, also when it covers several of them.
		if (unit == caster)
			continue;
		cells->push_back(at);
		// A unit covering two of the cells adds both cells but is listed once.
		if (unit != nullptr && std::find(units->begin(), units->end(), unit) == units->end())
			units->push_back(unit);
	}
	return true;
}

// ---- Casting ----------------------------------------------------------------------------

uint32_t CastAbility(NDb::SSpell *spell, ICombatBase *caster, ICombatBase *target, const TCombatCell &cell)
{
	// The answer here is 0 and not a present time, since there is no combat to read the clock
	// from.
	if (!IsValid(caster) || !IsValid(caster->GetCombat()))
		return 0;
	SAbilityCast cast;
	cast.combat = caster->GetCombat();
	cast.now = static_cast<uint32_t>(cast.combat->GetTime());
	cast.turnBased = cast.combat->IsTurnBased();
	cast.result = cast.eventTime = cast.now;
	if (spell == nullptr || spell->school != NDb::SSpell::ABILITY_SCHOOL || GetSpellId(spell) == NSpellId::HERO_ATTACK)
		return cast.now;
	// An invalid target becomes null, so the handlers need to test for null alone.
	if (!IsValid(target))
		target = nullptr;
	if (!CheckCombatSpellCast(nullptr, spell, caster, target, cell))
		return cast.now;
	cast.spell = spell;
	cast.caster = caster;
	cast.target = target;
	cast.cell = cell;
	cast.noVisuals = cast.combat->IsNoVisuals();
	cast.power = caster->GetSpellPower();
	cast.casterLevel = caster->GetLevel();
	cast.level = caster->GetSchoolLevel(spell);

	CCombatLogLine log(!cast.noVisuals);
	// The three handlers guarded by this use the target without testing it.
	const bool onUnit = target != nullptr;
	switch (GetSpellId(spell))
	{
	case NSpellId::HASTE:
		CastHaste(cast);
		break;
	case NSpellId::AREA_BLAST:
		CastAreaBlast(cast);
		break;
	case NSpellId::AREA_STRIKE:
		CastAreaStrike(cast);
		break;
	case NSpellId::LAY_HANDS:
		if (onUnit)
			CastLayHands(cast, &log);
		break;
	case NSpellId::RESURRECT:
		if (onUnit)
			CastResurrect(cast, &log);
		break;
	case NSpellId::ARMY_BLESSING:
		CastArmyBlessing(cast);
		break;
	case NSpellId::FIRST_AID:
		if (onUnit)
			CastFirstAid(cast, &log);
		break;
	case NSpellId::LEAP:
		CastLeap(cast);
		break;
	default:
		break;
	}
	log.End();
	// Posted after the handler, because the event time is known only then. The position is that of
	// the aimed cell, not of the target.
	if (!cast.noVisuals && cast.event)
		cast.combat->AddEvent(new CCombatEventSpell(cast.combat->GetVersionTracker(), GetSpellId(spell), cast.eventTime,
			cast.combat->CellToPosition(cell), caster, target));
	return cast.result;
}
} // namespace NWorld
