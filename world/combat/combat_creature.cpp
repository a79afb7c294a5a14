/*
 * Runs one creature stack through a battle: placement, animations, action bar, statistics, damage,
 * healing and spell effects. The creature count is held twice, in the time-stamped history and in
 * the army's own stack, and TakeDamage and a raising Heal change both together. Record data comes
 * through GetRecord and hero bonuses through GetArmyHero, with neutral values used when either is
 * missing. Attack, defence and the like are worked out anew on each call, so laying or dropping an
 * effect needs no refresh. The Play methods take a start time and answer an end time, so
 * animations can be chained.
 */
#include "world/combat/combat_creature.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/combat/combat_abilities.h"
#include "world/combat/combat_events.h"
#include "world/combat/combat_projectile.h"
#include "world/kingdom/hero.h"
#include "world/records/db_creature.h"
#include "world/records/db_spell.h"
#include "world/view/animation_kinds.h"

REGISTER_CLASS(NWorld::CCombatCreature::CLASS_ID, NWorld::CCombatCreature)

namespace NWorld
{
namespace
{
// Creature types with a magic shot, and the archers whose arrows fly.
bool HasMagicShot(int32_t type) { return type == 10 || type == 11; }
bool ShootsArrows(int32_t type) { return type == 5 || type == 6; }
// The same two types as ShootsArrows, but this test picks the stacks that gain from the hero's
// ranger speciality in GetAttack and GetDefence, not the ones that launch a projectile.
bool IsRanger(int32_t type) { return type == 5 || type == 6; }

// Model record numbers: type 5 launches the first and type 6 the second. The area ability launches
// the first one too.
constexpr int32_t ARROW_MODEL = 2790;
constexpr int32_t BOLT_MODEL = 2903;
constexpr float ARROW_ARC = 0.1f;
constexpr float ARROW_SPEED = 0.03f;
// The area ability's flights get three times the arc value and half the speed value of an aimed
// arrow.
constexpr float SPLASH_ARC = 0.3f;
constexpr float SPLASH_SPEED = 0.015f;
constexpr uint32_t MAGIC_SHOT_DELAY = 500;
// The figure is switched off this long after the corpse is switched on, so the two overlap and the
// stack never blinks out in between.
constexpr uint32_t CORPSE_SWAP_DELAY = 200;
// Special abilities that move or hide the stack (spell record numbers).
constexpr int32_t ABILITY_SPLASH = 14;
// These two work as a pair: 15 records the destination cell in storedCell, and 27 brings the stack
// out at that cell.
constexpr int32_t ABILITY_BURROW = 15;
constexpr int32_t ABILITY_EMERGE = 27;

// Products of health and count are formed in 64 bits and brought back through here, so 3000000000
// becomes 2147483647 instead of wrapping to a negative number.
int32_t ClampToInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Lifts a point off the ground so that a projectile flies from body to body, not along the floor.
CVec3 Raised(const CVec3 &point, float height) { return CVec3(point.x, point.y, point.z + height); }
} // namespace

// The base part and pStack are set first because the body already asks for the record and, through
// GetMaxHealth, for the army's hero.
CCombatCreature::CCombatCreature(ICombat *combat, CCreature *stack, ICombatArmy *army, const CVec3 &position, float direction)
	: CCombatBase(combat, army, position, direction), pStack(stack)
{
	CRMVersionTracker *tracker = CRMBase::GetVersionTracker();
	NDb::SCreature *record = GetRecord();
	nStartCount = IsValid(pStack) ? pStack->GetCount() : 0;
	pHistory = new CTimedStats(tracker);
	// The history needs an entry at time 0 before anyone reads it. Health is kept at 1 or more
	// even without a record, so a creature in the history starts with some health.
	pHistory->Add(0, SStats{nStartCount, std::max(GetMaxHealth(), 1)});
	nShots = record != nullptr ? record->shots : 0;
	nSpellPoints = record != nullptr ? record->spellPoints : 0;
	NDb::SCharacter *character = record != nullptr ? record->character.GetPtr() : nullptr;
	CreateRenderObject(character != nullptr ? character->model.GetPtr() : nullptr, character != nullptr ? character->animSet.GetPtr() : nullptr);
	// The corpse is built up front and switched off at time 0; PlayDeath only has to switch it on.
	// Without a corpse model the pointer stays empty and the figure itself remains the shown
	// object after death.
	if (character != nullptr && character->corpseModel.GetPtr() != nullptr)
	{
		pCorpseRenderObject = new CRenderObject(tracker, character->corpseModel.GetPtr(), nullptr, nullptr);
		pCorpseRenderObject->AddEffect(0, false);
	}
}

// ---- The stack's links -----------------------------------------------------------

NDb::SCreature *CCombatCreature::GetRecord() const { return IsValid(pStack) ? pStack->GetCreature() : nullptr; }

// Walks from army to combat hero to the kingdom's hero and answers null at the first missing link,
// so an army without a hero simply gives no bonuses.
CHero *CCombatCreature::GetArmyHero()
{
	ICombatArmy *army = GetArmy();
	if (!IsValid(army))
		return nullptr;
	ICombatHero *hero = army->GetHero();
	return IsValid(hero) ? hero->GetHero() : nullptr;
}

int32_t CCombatCreature::GetHeroSkillLevel(int32_t skill)
{
	CHero *hero = GetArmyHero();
	return IsValid(hero) ? hero->GetSkillLevel(skill) : 0;
}

bool CCombatCreature::HeroHasSpecialization(int32_t speciality)
{
	CHero *hero = GetArmyHero();
	return IsValid(hero) && hero->IsSpecialization(speciality);
}

// Power 0 is a real effect, so callers must test for >= 0 and not for > 0. The answer -1 is kept
// for no effect.
int32_t CCombatCreature::GetEffectPower(int32_t spellId) const
{
	const CSpellEffect *effect = FindSpellEffectOfRecord(effects, spellId);
	return effect != nullptr ? effect->GetPower() : -1;
}

bool CCombatCreature::OnNativeTerrain()
{
	NDb::SCreature *record = GetRecord();
	return record != nullptr && IsValid(GetCombat()) && GetCombat()->GetTerrainKind() == record->nativeTerrain;
}

// Keeps the army's stack in step with the battle. The sum is made in 64 bits and held at 0 or
// above: 3 creatures with a delta of -5 leave 0. A zero delta leaves the stack untouched.
void CCombatCreature::WriteBackCount(int32_t delta)
{
	if (delta == 0 || !IsValid(pStack))
		return;
	pStack->SetCount(std::max(ClampToInt32(int64_t(pStack->GetCount()) + delta), 0));
}

void CCombatCreature::GetStoredCell(int32_t *x, int32_t *y)
{
	*x = storedCell.x;
	*y = storedCell.y;
}

// Uses the record's plain health, without the 2 points that GetMaxHealth may add for the hero's
// skill. 20 creatures of 15 health give 300.
int32_t CCombatCreature::GetStartHealth()
{
	NDb::SCreature *record = GetRecord();
	return record != nullptr ? ClampToInt32(int64_t(record->health) * nStartCount) : 0;
}

// Counts the creatures now in the army's stack as if each had full record health; wounds of the
// top creature are not deducted. The stack needs no test of its own, since a record is found only
// through a valid stack.
int32_t CCombatCreature::GetCurrentHealth()
{
	NDb::SCreature *record = GetRecord();
	return record != nullptr ? ClampToInt32(int64_t(record->health) * pStack->GetCount()) : 0;
}

// ---- Placement and looks -------------------------------------------------------------

CRenderObject *CCombatCreature::GetShownRenderObject()
{
	// The switch follows the bDead flag, not the time of the death animation, so from the killing
	// blow on this answers the corpse.
	if (IsValid(pCorpseRenderObject) && IsDead())
		return pCorpseRenderObject;
	return GetRenderObject();
}

void CCombatCreature::VisitRender(NVisit::IRenderVisitor *visitor)
{
	// The corpse is handed to the visitor whether or not the stack is dead; the effects added to
	// it decide when it shows. The figure follows through the base class.
	if (visitor != nullptr && IsValid(pCorpseRenderObject))
	{
		NVisit::SFaderDesc fader;
		fader.owner = this;
		pCorpseRenderObject->Visit(visitor, false, 0, 0, CRenderObjectSync::NO_OWNER, fader);
	}
	CCombatBase::VisitRender(visitor);
}

bool CCombatCreature::IsLarge()
{
	NDb::SCreature *record = GetRecord();
	return record != nullptr && record->size > 1;
}

void CCombatCreature::GetCell(int32_t *x, int32_t *y)
{
	CVec3 point = *GetPosition();
	if (IsLarge())
	{
		// A large stack stands on the corner of its four cells.
		point.x += 0.01f;
		// The nudge settles which side of the corner PositionToCell picks: the cell with the
		// higher x and y of the four. CanStandAt and MoveAlongPath count the block from that same
		// cell.
		point.y += 0.01f;
	}
	const TCombatCell cell = IsValid(GetCombat()) ? GetCombat()->PositionToCell(point) : TCombatCell(0, 0);
	*x = cell.x;
	*y = cell.y;
}

// The given cell is the high corner of a large stack's block: at (5, 5) it also needs (4, 5), (4,
// 4) and (5, 4). All four go into one query.
bool CCombatCreature::CanStandAt(SCombatOccupancy &map, int32_t x, int32_t y)
{
	TCombatCells cells;
	cells.push_back(TCombatCell(x, y));
	if (IsLarge())
	{
		cells.push_back(TCombatCell(x - 1, y));
		cells.push_back(TCombatCell(x - 1, y - 1));
		cells.push_back(TCombatCell(x, y - 1));
	}
	return AreCellsFree(map, cells);
}

// Readies the stack for a new action: the history is asked to keep its last entry, and the shown
// object gets its present visibility again from time 0.
void CCombatCreature::BeginAction()
{
	if (IsValid(pHistory))
		pHistory->KeepLast();
	CCombatBase::BeginAction();
	if (CRenderObject *shown = GetShownRenderObject(); IsValid(shown))
		shown->AddEffect(0, bVisible != 0);
}

void CCombatCreature::SetVisible(uint32_t time, bool visible)
{
	// When ChangeValue reports no change, no second fade is added to the object.
	if (!ChangeValue(&bVisible, static_cast<uint8_t>(visible ? 1 : 0)))
		return;
	if (CRenderObject *shown = GetShownRenderObject(); IsValid(shown))
		shown->AddEffect(time, visible);
}

// A stack acts by itself only while it is hidden and has the hiding ability; once visible it takes
// orders again.
bool CCombatCreature::ActsOnItsOwn() { return HasAbility(ABILITY_HIDES) && bVisible == 0; }

// ---- Animations ----------------------------------------------------------------------

uint32_t CCombatCreature::MoveAlongPath(uint32_t time, const nstl::vector<CVec3> &path, bool atStart)
{
	ICombat *combat = GetCombat();
	if (!IsLarge() || !IsValid(combat))
		return CCombatBase::MoveAlongPath(time, path, atStart);
	// A large stack walks through the centres of its 2x2 blocks.
	nstl::vector<CVec3> centres;
	for (const CVec3 &point : path)
	{
		// Averaging the cell with its diagonal neighbour (x - 1, y - 1) gives the point where the
		// four cells meet. For cell (5, 5) that is the corner shared with (4, 4), which is where a
		// large stack stands.
		const TCombatCell cell = combat->PositionToCell(point);
		const CVec3 a = combat->CellToPosition(cell);
		const CVec3 b = combat->CellToPosition(TCombatCell(cell.x - 1, cell.y - 1));
		centres.push_back(CVec3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f));
	}
	return CCombatBase::MoveAlongPath(time, centres, atStart);
}

uint32_t CCombatCreature::PlayShot(uint32_t time, ICombatBase *target)
{
	// An empty quiver plays nothing and answers the start time unchanged.
	if (nShots < 1)
		return time;
	ICombatArmy *army = GetArmy();
	// An ammunition cart keeps the quivers full.
	if (!IsValid(army) || !army->HasWarMachine(3))
	{
		// War machine 3 saves the shot; a missing army or machine costs one.
		MarkChanged();
		--nShots;
	}
	const uint32_t shotEnd = CCombatBase::PlayShot(time, target);
	const int32_t type = GetTypeID();
	// A magic shot has no flying model. The target shows the spell's visual when the shooting
	// animation ends, and the fixed delay gives it time before the hit is counted.
	if (HasMagicShot(type))
	{
		if (IsValid(target))
			target->ShowSpellVisual(shotEnd, NDb::Get<NDb::SSpell>(SPELL_MAGIC_SHOT), this, false);
		return shotEnd + MAGIC_SHOT_DELAY;
	}
	NDb::SCreature *record = GetRecord();
	if (ShootsArrows(type) && record != nullptr && record->shots > 0 && IsValid(target))
	{
		// Large units shoot from, and are hit at, twice the height of small ones.
		const CVec3 from = Raised(*GetPosition(), IsLarge() ? 2.0f : 1.0f);
		const CVec3 to = Raised(*target->GetPosition(), target->IsLarge() ? 2.0f : 1.0f);
		const uint32_t arrival = LaunchProjectile(GetCombat(), GetRenderObject(), NDb::Get<NDb::SModel>(type == 5 ? ARROW_MODEL : BOLT_MODEL),
			shotEnd, from, to, ARROW_ARC, ARROW_SPEED);
		// The stack stays busy until the arrow lands, so the impact falls within its busy time and
		// not after it.
		RaiseBusyUntil(arrival);
		return arrival;
	}
	return shotEnd;
}

// Plays one of the special abilities and answers when it is over. A quiet stack or a missing
// battle returns at once, before the stored cell, the visibility or the placement is touched.
uint32_t CCombatCreature::PlaySpecial(uint32_t time, ICombatBase *target, const TCombatCells &cells, int32_t ability,
	nstl::vector<uint32_t> *hitTimes)
{
	ICombat *combat = GetCombat();
	if (IsQuiet() || !IsValid(combat))
		return time;
	const TCombatCell first = cells.empty() ? TCombatCell(0, 0) : cells.front();
	CRenderObject *renderObject = GetRenderObject();
	CAnimatedCreature *figure = IsValid(renderObject) ? renderObject->GetFigure() : nullptr;
	switch (ability)
	{
	case ABILITY_SPLASH:
	{
		// Aimed with the first cell; one stone to every cell of the area.
		const uint32_t end = PlaySpecialAnimation(time, target, first, hitTimes);
		// Every projectile leaves at the end of the throw, but the flights differ in length, so
		// the answer is the latest arrival. With no cells it is the end of the animation.
		uint32_t latest = end;
		NDb::SModel *stone = NDb::Get<NDb::SModel>(ARROW_MODEL);
		for (const TCombatCell &cell : cells)
		{
			const uint32_t arrival =
				LaunchProjectile(combat, renderObject, stone, end, *GetPosition(), combat->CellToPosition(cell), SPLASH_ARC, SPLASH_SPEED);
			RaiseBusyUntil(arrival);
			latest = std::max(latest, arrival);
		}
		return latest;
	}
	case ABILITY_BURROW:
	{
		MarkChanged();
		// Remembered, and saved in chunk 12, because the emerging ability may run much later and
		// takes its place from here.
		storedCell = first;
		const CVec3 centre = combat->CellToPosition(first);
		uint32_t length = 0;
		if (figure != nullptr)
		{
			// Must come before SetPlacement: the animation needs the old position as its start,
			// and after the move both points would be the same.
			figure->PlayAction(NVisit::ANIMATION_SPEC_ABILITY1, time, centre, *GetPosition(), GetDirection());
			length = figure->GetActionDuration(NVisit::ANIMATION_SPEC_ABILITY1, false, false);
		}
		// The logical position jumps to the destination at once, while the animation covers the
		// time between. Without a figure the length is 0 and the move takes no time.
		SetPlacement(centre, GetDirection());
		RaiseBusyUntil(time + length);
		return time + length;
	}
	case ABILITY_EMERGE:
	{
		// The stack is shown and placed first, so that the rising animation and the strike after
		// it both start from the stored cell.
		SetVisible(time, true);
		SetPlacement(combat->CellToPosition(storedCell), GetDirection());
		uint32_t length = 0;
		if (figure != nullptr)
		{
			figure->PlayAction(NVisit::ANIMATION_SPEC_ABILITY2, time, CVec3(), *GetPosition(), GetDirection());
			length = figure->GetActionDuration(NVisit::ANIMATION_SPEC_ABILITY2, false, false);
		}
		RaiseBusyUntil(time + length);
		// The strike is chained behind the rising animation; its hit times are therefore counted
		// from time + length.
		return PlaySpecialAnimation(time + length, target, first, hitTimes);
	}
	default:
		return PlaySpecialAnimation(time, target, TCombatCell(0, 0), hitTimes);
	}
}

// The corpse appears when the dying animation ends, and the figure goes a little later. With a
// death ending at 1000, the corpse is on from 1000 and the figure off from 1200. A quiet stack
// gets no corpse and no event.
uint32_t CCombatCreature::PlayDeath(uint32_t time)
{
	const uint32_t end = CCombatBase::PlayDeath(time);
	if (IsQuiet())
		return end;
	if (IsValid(pCorpseRenderObject))
	{
		if (CRenderObject *own = GetRenderObject(); IsValid(own))
			own->AddEffect(end + CORPSE_SWAP_DELAY, false);
		if (CAnimatedCreature *corpse = pCorpseRenderObject->GetFigure(); corpse != nullptr)
			corpse->SetAnimation(end, *GetPosition(), GetDirection(), false);
		pCorpseRenderObject->AddEffect(end, true);
	}
	QueueCombatEvent(GetCombat(), new CCombatEventDeath(CRMBase::GetVersionTracker(), this, end));
	return end;
}

// ---- The bar -----------------------------------------------------------------------

void CCombatCreature::AdvanceATB(uint32_t elapsedMs)
{
	if (IsDead())
		return;
	// Time carried over from an earlier step is added to this one: 30 carried and 100 elapsed age
	// the effects and move the bar by 130.
	const uint32_t elapsed = elapsedMs + static_cast<uint32_t>(GetCarriedTime());
	// The carried time is spent here, whether the bar moves or not.
	AddCarriedTime(-GetCarriedTime());
	if (!effects.empty())
	{
		MarkChanged();
		AgeSpellEffects(&effects, elapsed);
	}
	// Checked after the ageing, so the freeze's remaining duration already counts this step. While
	// any is left the bar stands still, though the effects have still aged.
	if (const CSpellEffect *freeze = FindSpellEffectOfRecord(effects, SPELL_FREEZE); freeze != nullptr && freeze->GetDuration() > 0)
		return;
	CATBInfo *bar = GetATBInfo();
	const float before = IsValid(bar) ? bar->GetPosition() : 0.0f;
	AdvanceBar(elapsed);
	const float after = IsValid(bar) ? bar->GetPosition() : 0.0f;
	if (after >= 1.0f)
	{
		// Only the step that carries the bar over 1.0 gives the retaliation back. A further call
		// while the bar is still full must not refill one that was used meanwhile.
		if (before < 1.0f)
			ChangeValue(&nRetaliations, 1);
		// The defending stance ends when the stack's next turn comes up.
		ChangeValue(&bDefending, static_cast<uint8_t>(0));
	}
}

void CCombatCreature::ResetATB(uint32_t time)
{
	ChangeValue(&bDefending, static_cast<uint8_t>(0));
	CCombatBase::ResetATB(time);
}

// ---- Statistics ----------------------------------------------------------------------

bool CCombatCreature::IsDeadAt(uint32_t time) { return GetCountAt(time) == 0; }

// Any value other than 0 in the record counts as flying.
bool CCombatCreature::CanFly()
{
	NDb::SCreature *record = GetRecord();
	return record != nullptr && record->flying != 0;
}

nstl::wstring CCombatCreature::GetName() { return GetCreatureName(GetTypeID()); }

int32_t CCombatCreature::GetAttack()
{
	NDb::SCreature *record = GetRecord();
	int32_t attack = record != nullptr ? record->attack : 0;
	CHero *hero = GetArmyHero();
	if (IsValid(hero))
	{
		// Half of the levels above the first, rounded down: a level 5 hero gives 2, a level 2 hero
		// gives 0.
		if (hero->IsSpecialization(SPEC_RANGERS) && IsRanger(GetTypeID()))
			attack += (hero->GetInfo().nLevel - 1) / 2;
		attack += hero->GetInfo().nOffence;
	}
	// The might effect is worth 1, or 2 under a hero who specialises in it; the power of the
	// effect plays no part beyond being present.
	if (GetEffectPower(SPELL_MIGHT) >= 0)
		attack += IsValid(hero) && hero->IsSpecialization(SPEC_MIGHT) ? 2 : 1;
	if (IsValid(hero))
	{
		const int32_t artillery = hero->GetSkillLevel(SKILL_ARTILLERY);
		ICombatArmy *army = GetArmy();
		// The skill level counts only while the army has war machine 3, the same one that spares
		// the shots in PlayShot.
		if (artillery > 0 && IsValid(army) && army->HasWarMachine(3))
			attack += artillery;
	}
	if (OnNativeTerrain())
		attack += 1;
	return attack;
}

int32_t CCombatCreature::GetDefence()
{
	NDb::SCreature *record = GetRecord();
	int32_t defence = record != nullptr ? record->defence : 0;
	CHero *hero = GetArmyHero();
	if (IsValid(hero))
	{
		// One level behind the attack bonus: a level 5 hero gives 1 here and 2 there. At level 1
		// the division yields 0, not a loss.
		if (hero->IsSpecialization(SPEC_RANGERS) && IsRanger(GetTypeID()))
			defence += (hero->GetInfo().nLevel - 2) / 2;
		defence += hero->GetInfo().nDefence;
	}
	// Power 2 gives 5 and power 3 gives 8; any other power, 0 included, gives 3.
	if (const int32_t power = GetEffectPower(SPELL_STONE_SKIN); power >= 0)
		defence += power == 2 ? 5 : power == 3 ? 8 : 3;
	if (GetEffectPower(SPELL_MIGHT) >= 0)
		defence += IsValid(hero) && hero->IsSpecialization(SPEC_MIGHT) ? 2 : 1;
	if (OnNativeTerrain())
		defence += 1;
	// Defending comes last so that it multiplies all the bonuses above. A defence of 12 becomes 15
	// (15.6 cut down), and the shielding skill then adds its 2 unmultiplied, for 17.
	if (bDefending != 0)
	{
		// In double: 10 x 1.3 must stay 13.
		defence = ClampToInt32(static_cast<int64_t>(std::trunc(defence * 1.3)));
		if (IsValid(hero) && hero->GetSkillLevel(SKILL_SHIELDING) > 0)
			defence += 2;
	}
	return defence;
}

int32_t CCombatCreature::GetSpeed()
{
	NDb::SCreature *record = GetRecord();
	return record != nullptr ? record->speed : 0;
}

// The vitality skill adds a flat 2 at any level. Damage, healing and the kill preview all take the
// health of one creature from here.
int32_t CCombatCreature::GetMaxHealth()
{
	NDb::SCreature *record = GetRecord();
	const int32_t health = record != nullptr ? record->health : 0;
	return GetHeroSkillLevel(SKILL_VITALITY) > 0 ? health + 2 : health;
}

int32_t CCombatCreature::GetLuck()
{
	const int32_t luck = IsValid(pStack) ? pStack->GetInfo().nLuck : 0;
	return GetEffectPower(SPELL_MIGHT) >= 0 ? luck + 1 : luck;
}

int32_t CCombatCreature::GetMorale()
{
	const int32_t morale = IsValid(pStack) ? pStack->GetInfo().nMorale : 0;
	if (GetEffectPower(SPELL_MIGHT) < 0)
		return morale;
	return morale + (HeroHasSpecialization(SPEC_MIGHT) ? 3 : 1);
}

float CCombatCreature::GetInitiative()
{
	NDb::SCreature *record = GetRecord();
	float initiative = record != nullptr ? float(record->initiative) : 0.0f;
	// Slow replaces the record's value instead of reducing it, and must come before the might
	// bonus: a slowed stack under might has 0.5 + 1 = 1.5.
	if (GetEffectPower(SPELL_SLOW) >= 0)
		initiative = 0.5f;
	if (GetEffectPower(SPELL_MIGHT) >= 0)
		initiative += HeroHasSpecialization(SPEC_MIGHT) ? 3.0f : 1.0f;
	return initiative;
}

// A hidden stack makes no roll at all here; neither bad morale nor luck touches it.
bool CCombatCreature::RollBadMorale() { return bVisible != 0 && CCombatBase::RollBadMorale(); }

int32_t CCombatCreature::RollLuck() { return bVisible != 0 ? CCombatBase::RollLuck() : 0; }

// ---- Health, damage and retaliation -----------------------------------------------------

int32_t CCombatCreature::GetCountAt(uint32_t time) { return IsValid(pHistory) ? pHistory->GetAt(time).count : 0; }

int32_t CCombatCreature::GetHealth() { return IsValid(pHistory) ? pHistory->GetLast().health : 0; }

// The top creature's remaining health plus full health for the others: 4 creatures of 10 with 7
// left on top make 37. An empty stack is answered first, since count - 1 would go below zero.
int32_t CCombatCreature::GetTotalHealthAt(uint32_t time)
{
	if (!IsValid(pHistory))
		return 0;
	const SStats stats = pHistory->GetAt(time);
	if (stats.count == 0)
		return 0;
	return ClampToInt32(int64_t(stats.health) + int64_t(GetMaxHealth()) * (stats.count - 1));
}

// Shots must be left and no unit may be reported near; one neighbour in the list is enough to
// force melee.
bool CCombatCreature::CanShoot()
{
	if (nShots <= 0)
		return false;
	nstl::vector<CPtr<ICombatBase>> near;
	GetUnitsNear(&near, true);
	return near.empty();
}

bool CCombatCreature::IsFarTarget(ICombatBase *target)
{
	ICombat *combat = GetCombat();
	if (!IsValid(combat) || !IsValid(target))
		return false;
	int32_t width = 0;
	int32_t height = 0;
	// Far means more than the grid's height away. ComputeDamage halves a shot at such a target.
	combat->GetGridSize(&width, &height);
	return combat->GetDistance(this, target) > float(height);
}

void CCombatCreature::UseRetaliation()
{
	if (HasAbility(ABILITY_UNLIMITED_RETALIATION))
		return;
	MarkChanged();
	--nRetaliations;
}

// Bless lifts the minimum to the maximum damage, scaled by power: 1.0 at power 0 or 1, 1.2 at 2,
// 1.4 at 3. A maximum of 10 at power 2 gives 12. Weakness scales the minimum down: 4 at power 2
// gives 3.2, cut to 3. Bless is looked up first, so with both effects weakness has no say.
int32_t CCombatCreature::GetMinDamage()
{
	NDb::SCreature *record = GetRecord();
	const int32_t minDamage = record != nullptr ? record->minDamage : 0;
	const int32_t maxDamage = record != nullptr ? record->maxDamage : 0;
	if (const int32_t power = GetEffectPower(SPELL_BLESS); power >= 0)
		return ClampToInt32(int64_t(std::trunc((0.8 + 0.2 * (power == 0 ? 1 : power)) * maxDamage)));
	if (const int32_t power = GetEffectPower(SPELL_WEAKNESS); power >= 0)
		return std::min(minDamage, ClampToInt32(int64_t(std::trunc((1.2 - 0.2 * (power == 0 ? 1 : power)) * minDamage))));
	return minDamage;
}

// Mirrors GetMinDamage: under bless or weakness both bounds come from the same formula, so the
// spread closes and RollDamage has nothing left to roll. The two methods must be changed together.
int32_t CCombatCreature::GetMaxDamage()
{
	NDb::SCreature *record = GetRecord();
	const int32_t minDamage = record != nullptr ? record->minDamage : 0;
	const int32_t maxDamage = record != nullptr ? record->maxDamage : 0;
	if (const int32_t power = GetEffectPower(SPELL_BLESS); power >= 0)
		return std::max(maxDamage, ClampToInt32(int64_t(std::trunc((0.8 + 0.2 * (power == 0 ? 1 : power)) * maxDamage))));
	if (const int32_t power = GetEffectPower(SPELL_WEAKNESS); power >= 0)
		return ClampToInt32(int64_t(std::trunc((1.2 - 0.2 * (power == 0 ? 1 : power)) * minDamage)));
	return maxDamage;
}

// Applies a hit that lands at the given time. The history works out the kills, the army's stack
// loses them, and a stack brought to 0 is marked dead, loses its effects and has its bar reset.
uint32_t CCombatCreature::TakeDamage(uint32_t time, int32_t damage)
{
	if (!IsValid(pHistory))
		return 0;
	const int32_t killed = pHistory->TakeDamage(time, damage, GetMaxHealth());
	RaiseBusyUntil(time);
	WriteBackCount(-killed);
	MarkChanged();
	// A hit wakes a frozen stack, however small the damage.
	RemoveSpellEffectsOfRecord(&effects, SPELL_FREEZE);
	const SStats after = pHistory->GetLast();
	if (after.count == 0)
	{
		ChangeValue(&bDead, static_cast<uint8_t>(1));
		effects.clear();
		ResetATB(time);
	}
	// A quiet stack creates no hit event.
	QueueCombatEvent(GetCombat(), IsQuiet() ? nullptr : new CCombatEventHit(CRMBase::GetVersionTracker(), this, time, killed));
	return static_cast<uint32_t>(killed);
}

int32_t CCombatCreature::Heal(uint32_t time, int32_t amount, bool raise)
{
	if (!IsValid(pHistory))
		return 0;
	// The start count goes in as the limit for raising. The meaning of the result depends on
	// raise: creatures if set, otherwise health points, which must not reach WriteBackCount.
	const int32_t result = pHistory->Heal(time, amount, raise, GetMaxHealth(), nStartCount);
	RaiseBusyUntil(time);
	if (raise)
	{
		// The raised creatures rejoin the army's stack, which holds the survivors.
		WriteBackCount(result);
		if (pHistory->GetLast().count > 0)
			ChangeValue(&bDead, static_cast<uint8_t>(0));
	}
	return result;
}

bool CCombatCreature::IsWounded(bool countLost)
{
	if (!IsValid(pHistory))
		return false;
	const SStats last = pHistory->GetLast();
	// A wounded top creature is enough. With countLost a stack of 8 that began with 10 also
	// counts, even when its top creature is unhurt.
	return last.health < GetMaxHealth() || (countLost && last.count < nStartCount);
}

void CCombatCreature::Defend()
{
	// Raises GetDefence until the bar fills, the bar is reset or ClearDefending is called.
	ChangeValue(&bDefending, static_cast<uint8_t>(1));
	CCombatBase::Defend();
}

void CCombatCreature::ClearDefending() { ChangeValue(&bDefending, static_cast<uint8_t>(0)); }

// ---- Spells ------------------------------------------------------------------------

bool CCombatCreature::SpendSpellPoints(uint32_t time, int32_t cost)
{
	// When the points fall short nothing changes, and the bar keeps its position. A paid spell
	// uses up the turn by resetting the bar.
	if (int64_t(GetSpellPoints()) - cost < 0)
		return false;
	MarkChanged();
	nSpellPoints -= cost;
	ResetATB(time);
	return true;
}

int32_t CCombatCreature::GetMaxSpellPoints()
{
	NDb::SCreature *record = GetRecord();
	return record != nullptr ? record->spellPoints : 0;
}

int32_t CCombatCreature::GetSpellPower()
{
	NDb::SCreature *record = GetRecord();
	// A creature without weekly growth is taken as growing by one.
	const int64_t growth = record != nullptr && record->weeklyGrowth > 0 ? record->weeklyGrowth : 1;
	const int64_t count = IsValid(pHistory) ? std::max(pHistory->GetLast().count, 0) : 0;
	// Power grows with the logarithm of the stack's size measured in weeks of growth. 20 creatures
	// growing by 20 a week give log10(20), so 27.3 - 22 = 5; ten-fold steps add about 21 at most.
	// An empty stack would come to -1 and is lifted to 1.
	const double power = std::trunc(21.0 * std::log10(double(10 * count / growth + 10)) - 22.0);
	return std::max(1, ClampToInt32(int64_t(power)));
}

void CCombatCreature::GetSpells(nstl::vector<NDb::SSpell *> *spells)
{
	spells->clear();
	if (!IsValid(pStack))
		return;
	for (const NDb::CRecordRef<NDb::SSpell> &spell : pStack->GetInfo().spells)
		if (spell.GetPtr() != nullptr)
			spells->push_back(spell.GetPtr());
}

int32_t CCombatCreature::GetTypeID() { return IsValid(pStack) ? pStack->GetCreatureID() : -1; }

void CCombatCreature::GetSpellEffects(nstl::vector<CPtr<CObjectBase>> *out) { CopySpellEffects(effects, out); }

CObjectBase *CCombatCreature::FindSpellEffect(NDb::SSpell *spell) { return FindSpellEffectIn(effects, spell); }

void CCombatCreature::AddSpellEffect(NDb::SSpell *spell, uint32_t duration, int32_t power)
{
	if (spell == nullptr)
		return;
	// Immunity is enforced here, where effects are laid, so the bar and the retaliation check need
	// no test for it.
	if (HasAbility(ABILITY_NO_FREEZE) && spell->GetRecordNumber() == SPELL_FREEZE)
		return;
	MarkChanged();
	LaySpellEffect(&effects, GetCombat(), spell, static_cast<int32_t>(duration), power);
}

void CCombatCreature::RemoveSpellEffect(NDb::SSpell *spell)
{
	MarkChanged();
	RemoveSpellEffectsOf(&effects, spell);
}

void CCombatCreature::ClearSpellEffects()
{
	MarkChanged();
	effects.clear();
}

bool CCombatCreature::HasAbility(int32_t n)
{
	NDb::SCreature *record = GetRecord();
	// Passes the record's shots, not the shots left, so firing the last arrow does not change
	// which abilities the stack has.
	return CreatureHasAbility(GetTypeID(), record != nullptr ? record->shots : 0, n);
}

// ---- Saving --------------------------------------------------------------------------

int CCombatCreature::Serialize(IBinSaver &saver)
{
	// The chunk numbers identify the fields in a save. An existing number has to keep its field,
	// and a new field needs a number of its own.
	saver.AddBase<CCombatBase>(this);
	saver.AddObj(2, &pStack);
	saver.Add(3, &nStartCount);
	saver.AddObj(4, &pHistory);
	saver.Add(5, &nShots);
	saver.Add(6, &nSpellPoints);
	saver.Add(7, &nRetaliations);
	saver.Add(8, &bDead);
	saver.Add(9, &bDefending);
	saver.AddObjVector(10, &effects);
	saver.Add(11, &bVisible);
	saver.Add(12, &storedCell);
	saver.AddObj(13, &pCorpseRenderObject);
	return 0;
}
} // namespace NWorld
