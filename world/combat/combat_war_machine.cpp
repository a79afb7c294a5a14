/*
 * Puts an army's war machine on the arena and answers the battle's questions about it from the
 * creature record, the machine's kind and the skills of the army's hero. The constructor takes
 * health and figure from the record and prepares a wreck for the kinds that leave one. Damage then
 * lowers a single health value until the dead flag is set, while the death animation and its time
 * are entered by a separate call. Shots and deaths answer the time at which they are over, and
 * both mark the unit busy up to then when a projectile or a wreck is involved. Statistics are
 * worked out afresh on each call, so nothing has to be refreshed when the hero changes.
 */
#include "world/combat/combat_war_machine.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/combat/combat_abilities.h"
#include "world/combat/combat_events.h"
#include "world/combat/combat_projectile.h"
#include "world/kingdom/hero.h"
#include "world/records/db_creature.h"
#include "world/records/db_spell.h"
#include "world/view/animation_kinds.h"

REGISTER_CLASS(NWorld::CCombatWarMachine::CLASS_ID, NWorld::CCombatWarMachine)

namespace NWorld
{
namespace
{
// The wrecks of the machines that leave one (character records).
constexpr int32_t BALLISTA_WRECK = 72;
constexpr int32_t CATAPULT_WRECK = 91;
constexpr int32_t CART_WRECK = 73;
constexpr int32_t BALLISTA_BOLT_MODEL = 2902;
constexpr int32_t CATAPULT_STONE_MODEL = 2905;
// Keeps the wreck and the machine's own figure overlapping for a moment: for a death at 1000 the
// wreck's entry is stamped 1000 and that of the own figure 1200.
constexpr uint32_t MODEL_SWAP_DELAY = 200;
// Skills that give a ballista or a catapult its extra ability.
constexpr int32_t SKILL_BALLISTA_ABILITY = 7;
constexpr int32_t SKILL_CATAPULT_ABILITY = 8;


CVec3 Raised(const CVec3 &point, float height) { return CVec3(point.x, point.y, point.z + height); }

// The value is limited before the cast, so a product beyond 32 bits stops at the nearest limit
// instead of wrapping to the other sign.
int32_t ClampToInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }
} // namespace

CCombatWarMachine::CCombatWarMachine(ICombat *combat, CWarMachine *machine, ICombatArmy *army, const CVec3 &position, float direction)
	: CCombatBase(combat, army, position, direction), pMachine(machine)
{
	NDb::SCreature *record = GetRecord();
	nHealth = record != nullptr ? record->health : 0;
	NDb::SCharacter *character = record != nullptr ? record->character.GetPtr() : nullptr;
	CreateRenderObject(character != nullptr ? character->model.GetPtr() : nullptr, character != nullptr ? character->animSet.GetPtr() : nullptr);
	// Stays -1 for the caster and for a machine that is gone; no wreck is created then.
	int32_t wreck = -1;
	switch (GetKind())
	{
	case KIND_BALLISTA:
		wreck = BALLISTA_WRECK;
		break;
	case KIND_CATAPULT:
		SetBar(1.0f, 0);
		wreck = CATAPULT_WRECK;
		break;
	case KIND_CART:
		SetBar(0.0f, 0);
		wreck = CART_WRECK;
		break;
	default:
		break;
	}
	// A missing character record also leaves the wreck null, and PlayDeath then falls back to the
	// unit's own death animation.
	if (NDb::SCharacter *wreckCharacter = wreck >= 0 ? NDb::Get<NDb::SCharacter>(wreck) : nullptr; wreckCharacter != nullptr)
	{
		pWreckRenderObject =
			new CRenderObject(CRMBase::GetVersionTracker(), wreckCharacter->model.GetPtr(), nullptr, wreckCharacter->animSet.GetPtr());
		// The wreck starts with a false entry at time 0; PlayDeath adds the true one at the time
		// of death.
		pWreckRenderObject->AddEffect(0, false);
	}
}

NDb::SCreature *CCombatWarMachine::GetRecord() const { return IsValid(pMachine) ? pMachine->GetCreature() : nullptr; }

// The -1 of a machine that is gone equals no kind, so every test for a kind fails and the general
// branch is taken.
int32_t CCombatWarMachine::GetKind() const { return IsValid(pMachine) ? pMachine->GetKind() : -1; }

// Turns an invalid army or hero into null, so callers need only one null test.
ICombatHero *CCombatWarMachine::GetArmyHero()
{
	ICombatArmy *army = GetArmy();
	if (!IsValid(army))
		return nullptr;
	ICombatHero *hero = army->GetHero();
	return IsValid(hero) ? hero : nullptr;
}

// Level 0 stands both for a skill the hero lacks and for an army without a hero.
int32_t CCombatWarMachine::GetHeroSkillLevel(int32_t skill)
{
	ICombatHero *hero = GetArmyHero();
	CHero *world = hero != nullptr ? hero->GetHero() : nullptr;
	return IsValid(world) ? world->GetSkillLevel(skill) : 0;
}

// The wreck is visited on every call, before and after death, in addition to what the base draws;
// the dead flag is not consulted here.
void CCombatWarMachine::VisitRender(NVisit::IRenderVisitor *visitor)
{
	if (visitor != nullptr && IsValid(pWreckRenderObject))
	{
		NVisit::SFaderDesc fader;
		fader.owner = this;
		pWreckRenderObject->Visit(visitor, false, 0, 0, CRenderObjectSync::NO_OWNER, fader);
	}
	CCombatBase::VisitRender(visitor);
}

bool CCombatWarMachine::IsLarge()
{
	NDb::SCreature *record = GetRecord();
	return record != nullptr && record->size > 1;
}

void CCombatWarMachine::GetCell(int32_t *x, int32_t *y)
{
	CVec3 point = *GetPosition();
	// The nudge pushes a large machine's point off a cell border towards higher x and y before it
	// is turned into a cell. Without a battle the answer is cell (0, 0).
	if (IsLarge())
	{
		point.x += 0.01f;
		point.y += 0.01f;
	}
	const TCombatCell cell = IsValid(GetCombat()) ? GetCombat()->PositionToCell(point) : TCombatCell(0, 0);
	*x = cell.x;
	*y = cell.y;
}

// ---- Animations ------------------------------------------------------------------------

uint32_t CCombatWarMachine::FaceTarget(uint32_t time, ICombatBase *)
{
	// A machine never turns: it idles along its facing once it is free.
	return CCombatBase::FaceTarget(time, nullptr);
}

// Ballista and catapult play their own animation first and launch the projectile with that
// animation's end as its start time; other kinds use the base's shot alone.
uint32_t CCombatWarMachine::PlayShot(uint32_t time, ICombatBase *target)
{
	const int32_t kind = GetKind();
	if (kind != KIND_BALLISTA && kind != KIND_CATAPULT)
		return CCombatBase::PlayShot(time, target);
	uint32_t end = 0;
	CVec3 from;
	CVec3 to;
	NDb::SModel *model = nullptr;
	float arc = 0;
	float speed = 0;
	// Without a valid target the projectile is aimed at the machine's own position, so the call
	// still yields a usable time.
	const CVec3 targetPosition = IsValid(target) ? *target->GetPosition() : *GetPosition();
	if (kind == KIND_BALLISTA)
	{
		end = CCombatBase::PlayShot(time, target);
		from = Raised(*GetPosition(), 1.0f);
		to = Raised(targetPosition, IsValid(target) && target->IsLarge() ? 2.0f : 1.0f);
		model = NDb::Get<NDb::SModel>(BALLISTA_BOLT_MODEL);
		arc = 0.02f;
		speed = 0.06f;
	}
	else
	{
		// The catapult throws with the melee attack animation, not the shooting one.
		end = CCombatBase::PlayMeleeAttack(time, target, 0, nullptr);
		from = Raised(*GetPosition(), 4.0f);
		to = Raised(targetPosition, 4.0f);
		model = NDb::Get<NDb::SModel>(CATAPULT_STONE_MODEL);
		arc = 0.2f;
		speed = 0.03f;
	}
	// The machine stays busy until the projectile arrives, not just until its animation ends, and
	// the later of the two times is answered.
	const uint32_t arrival = LaunchProjectile(GetCombat(), GetRenderObject(), model, end, from, to, arc, speed);
	RaiseBusyUntil(arrival);
	return std::max(end, arrival);
}

uint32_t CCombatWarMachine::PlaySpecial(uint32_t time, ICombatBase *target, const TCombatCells &, int32_t,
	nstl::vector<uint32_t> *hitTimes)
{
	// The cells and the ability number are dropped: the animation depends only on the time and the
	// target, and cell (0, 0) fills the unused place.
	return PlaySpecialAnimation(time, target, TCombatCell(0, 0), hitTimes);
}

uint32_t CCombatWarMachine::PlayHit(uint32_t time, ICombatBase *source, bool, int32_t variant)
{
	// Wood and iron do not flash when hit.
	return CCombatBase::PlayHit(time, source, false, variant);
}

uint32_t CCombatWarMachine::PlayDeath(uint32_t time)
{
	// The death time is stored before the quiet test, so a battle without visuals records it too;
	// it then skips the animation and the event.
	ChangeValue(&nDeathTime, time);
	if (IsQuiet())
		return time;
	uint32_t end = time;
	CAnimatedCreature *wreck = IsValid(pWreckRenderObject) ? pWreckRenderObject->GetFigure() : nullptr;
	if (wreck != nullptr)
	{
		wreck->PlayAction(NVisit::ANIMATION_DEATH, time, CVec3(), *GetPosition(), GetDirection());
		end = time + wreck->GetActionDuration(NVisit::ANIMATION_DEATH, false, false);
		pWreckRenderObject->AddEffect(time, true);
		if (CRenderObject *own = GetRenderObject(); IsValid(own))
			own->AddEffect(time + MODEL_SWAP_DELAY, false);
		RaiseBusyUntil(end);
		MarkChanged();
	}
	else
		end = CCombatBase::PlayDeath(time);
	// Queued after either branch, so the event carries the end of the animation that was really
	// played.
	QueueCombatEvent(GetCombat(), new CCombatEventDeath(CRMBase::GetVersionTracker(), this, end));
	return end;
}

// ---- The bar -------------------------------------------------------------------------

void CCombatWarMachine::AdvanceATB(uint32_t elapsedMs)
{
	const int32_t kind = GetKind();
	if (IsDead() || kind == KIND_CART)
		return;
	if (kind == KIND_CATAPULT)
	{
		// The catapult waits while the town has nothing standing to batter.
		ICombat *combat = GetCombat();
		ICombatArmy *defender = IsValid(combat) ? combat->GetArmy(0) : nullptr;
		nstl::vector<CPtr<ICombatTownBuilding>> buildings;
		if (IsValid(defender))
			defender->GetTownBuildings(&buildings);
		// With no battle, no defender or no buildings the list is empty, any_of answers false and
		// the catapult's bar stays where it is.
		const bool standing = std::any_of(buildings.begin(), buildings.end(),
			[](const CPtr<ICombatTownBuilding> &building) { return IsValid(building) && !building->IsDead(); });
		if (!standing)
			return;
	}
	AdvanceBar(elapsedMs);
}

// ---- Statistics ----------------------------------------------------------------------

nstl::wstring CCombatWarMachine::GetName() { return GetCreatureName(GetTypeID()); }

int32_t CCombatWarMachine::GetAttack()
{
	if (GetKind() == KIND_BALLISTA)
	{
		static constexpr int32_t BY_ARTILLERY[] = {10, 12, 15, 17};
		const int32_t level = GetHeroSkillLevel(SKILL_ARTILLERY);
		// The range test guards the table index. Level 3 gives 15; level 0 or a level above 4
		// falls through to the record's attack.
		if (GetArmyHero() != nullptr && level >= 1 && level <= 4)
			return BY_ARTILLERY[level - 1];
	}
	NDb::SCreature *record = GetRecord();
	return record != nullptr ? record->attack : 0;
}

int32_t CCombatWarMachine::GetDefence()
{
	// A ballista defends with its attack value, so artillery level 2 gives 12 for both.
	if (GetKind() == KIND_BALLISTA)
		return GetAttack();
	NDb::SCreature *record = GetRecord();
	return record != nullptr ? record->defence : 0;
}

int32_t CCombatWarMachine::GetShots()
{
	NDb::SCreature *record = GetRecord();
	return record != nullptr ? record->shots : 0;
}

int32_t CCombatWarMachine::GetSpeed()
{
	NDb::SCreature *record = GetRecord();
	return record != nullptr ? record->speed : 0;
}

int32_t CCombatWarMachine::GetMaxHealth()
{
	NDb::SCreature *record = GetRecord();
	return record != nullptr ? record->health : 0;
}

float CCombatWarMachine::GetInitiative()
{
	NDb::SCreature *record = GetRecord();
	const float initiative = record != nullptr ? float(record->initiative) : 0.0f;
	ICombatHero *hero = GetArmyHero();
	// The skill doubles the record's value: 8 becomes 16.
	if (GetKind() == KIND_BALLISTA && hero != nullptr && hero->HasSkill(SKILL_FAST_BALLISTA))
		return initiative * 2.0f;
	return initiative;
}

int32_t CCombatWarMachine::GetMinDamage()
{
	NDb::SCreature *record = GetRecord();
	const int32_t damage = record != nullptr ? record->minDamage : 0;
	ICombatHero *hero = GetArmyHero();
	CHero *world = hero != nullptr ? hero->GetHero() : nullptr;
	if (!IsValid(world))
		return damage;
	// The hero's offence and knowledge are added and multiply the record's damage: 2 with offence
	// 3 and knowledge 4 gives 14. Sum and product are 64-bit, so only the final clamp limits them.
	return ClampToInt32(int64_t(damage) * (int64_t(world->GetInfo().nOffence) + world->GetInfo().nKnowledge));
}

int32_t CCombatWarMachine::GetMaxDamage()
{
	NDb::SCreature *record = GetRecord();
	const int32_t damage = record != nullptr ? record->maxDamage : 0;
	ICombatHero *hero = GetArmyHero();
	CHero *world = hero != nullptr ? hero->GetHero() : nullptr;
	if (!IsValid(world))
		return damage;
	// Must keep the same factor as GetMinDamage, or the minimum could exceed the maximum.
	return ClampToInt32(int64_t(damage) * (int64_t(world->GetInfo().nOffence) + world->GetInfo().nKnowledge));
}

uint32_t CCombatWarMachine::TakeDamage(uint32_t, int32_t damage)
{
	MarkChanged();
	// Health 30 and damage 45 give -15, which is stored as 0 with the dead flag set. The time is
	// ignored, so the loss holds at once for every time asked about.
	nHealth = ClampToInt32(int64_t(nHealth) - damage);
	if (nHealth > 0)
		return 0;
	nHealth = 0;
	bDead = 1;
	return 1;
}

bool CCombatWarMachine::SpendSpellPoints(uint32_t time, int32_t)
{
	ResetATB(time);
	return true;
}

int32_t CCombatWarMachine::GetSchoolLevel(NDb::SSpell *spell)
{
	// The hero's artillery level counts only for this one spell of the caster; any other spell or
	// kind is at level 0.
	if (GetKind() == KIND_CASTER && spell != nullptr && spell->GetRecordNumber() == SPELL_MACHINE_CAST)
		return GetHeroSkillLevel(SKILL_ARTILLERY);
	return 0;
}

void CCombatWarMachine::GetSpells(nstl::vector<NDb::SSpell *> *spells)
{
	// The caller's list is replaced, not extended, and is left empty when the machine is gone;
	// references without a record are skipped.
	spells->clear();
	if (!IsValid(pMachine))
		return;
	for (const NDb::CRecordRef<NDb::SSpell> &spell : pMachine->GetInfo().spells)
		if (spell.GetPtr() != nullptr)
			spells->push_back(spell.GetPtr());
}

int32_t CCombatWarMachine::GetTypeID() { return IsValid(pMachine) ? pMachine->GetCreatureID() : -1; }

bool CCombatWarMachine::HasAbility(int32_t n)
{
	return WarMachineHasAbility(GetKind(), GetHeroSkillLevel(SKILL_BALLISTA_ABILITY), GetHeroSkillLevel(SKILL_CATAPULT_ABILITY), n);
}

int CCombatWarMachine::Serialize(IBinSaver &saver)
{
	// The chunk numbers are the save layout, so a field must keep its number for existing saves to
	// load.
	saver.AddBase<CCombatBase>(this);
	saver.AddObj(2, &pMachine);
	saver.Add(3, &nHealth);
	saver.Add(4, &bDead);
	saver.AddPtrVector(5, &links);
	saver.AddObj(6, &pWreckRenderObject);
	saver.Add(7, &nDeathTime);
	return 0;
}
} // namespace NWorld
