/*
 * Plays a world hero as a unit in a battle. Attack, defence, luck and similar values are read from
 * the world hero at each call, and spell points are taken straight from it; without a valid hero
 * the answers are 0, empty or false. The hero has two render objects, and timed entries decide
 * which one shows: BeginAction sets the resting state, PlayMeleeAttack swaps them for the length
 * of the attack and notes its end in nAttackEnd, and VisitRender compares that end with the
 * battle's clock. PlayCast builds on the base cast and may add a projectile.
 */
#include "world/combat/combat_hero.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/combat/combat_projectile.h"
#include "world/combat/combat_spell_rules.h"
#include "world/records/db_rpg_stats.h"
#include "world/records/db_spell.h"
#include "world/view/animation_kinds.h"

REGISTER_CLASS(NWorld::CCombatHero::CLASS_ID, NWorld::CCombatHero)

namespace NWorld
{
namespace
{
// Nudges a position off a cell border so that it falls into the cell the
// hero's 2x2 block ends at.
constexpr float CELL_NUDGE = 0.01f;
// The bolt of spell 5 flies from above the hero's head to the target (raised
// for a large one) as effect record 238, in a flat arc.
constexpr int32_t BOLT_SPELL = 5;
constexpr int32_t BOLT_EFFECT = 238;
constexpr float BOLT_FROM_HEIGHT = 2.0f;
constexpr float BOLT_LARGE_TARGET_HEIGHT = 1.0f;
// A share of the flight's length, not a height: a flight 10 units long rises 0.2 above the
// straight line at its middle.
constexpr float BOLT_ARC = 0.02f;
constexpr float BOLT_SPEED = 0.06f;
// A specialist's spell bonus is its level times the bonus times this.
constexpr double SPECIALIST_FACTOR = 1.02;
} // namespace

// The base part is built first, because the body already needs its version tracker and
// CreateRenderObject. An invalid army gives a null combat, and a missing character record gives
// null models, so the pointers are tested before they are followed.
CCombatHero::CCombatHero(ICombatArmy *army, CHero *hero, const CVec3 &position, float direction)
	: CCombatBase(IsValid(army) ? army->GetCombat() : nullptr, army, position, direction), pHero(hero)
{
	attackCharacter = NDb::Get<NDb::SCharacter>(ATTACK_CHARACTER);
	const NDb::SCharacter *attack = attackCharacter.GetPtr();
	pAttackRenderObject = new CRenderObject(CRMBase::GetVersionTracker(), attack != nullptr ? attack->model.GetPtr() : nullptr, nullptr,
		attack != nullptr ? attack->animSet.GetPtr() : nullptr);
	// The attack model gets the hero's position and direction here, though it stays out of sight
	// until the first attack.
	if (CAnimatedCreature *figure = pAttackRenderObject->GetFigure(); figure != nullptr)
		figure->SetAnimation(0, position, direction, false);
	// Hidden from time 0; PlayMeleeAttack adds the entry that shows it.
	pAttackRenderObject->AddEffect(0, false);

	const NDb::SCharacter *own = IsValid(hero) ? hero->GetInfo().pFirstCharacter.GetPtr() : nullptr;
	CreateRenderObject(own != nullptr ? own->model.GetPtr() : nullptr, own != nullptr ? own->animSet.GetPtr() : nullptr);
}

const SHeroInfo *CCombatHero::GetInfo() const { return IsValid(pHero) ? &pHero->GetInfo() : nullptr; }

////////////////////////////////////////////////////////////////////////////////
// ICombatHero

int32_t CCombatHero::GetKnowledge()
{
	const SHeroInfo *info = GetInfo();
	return info != nullptr ? info->nKnowledge : 0;
}

// Only BONUS_SPELL earns a bonus, 10 per level. For a specialist that bonus is multiplied by the
// level again, so it grows with the square of the level, and the fraction is dropped: level 3
// gives 30, and 3 * 30 * 1.02 = 91.8 becomes 91. Any other spell stays at 0 even for a specialist.
int32_t CCombatHero::GetSpellBonus(NDb::SSpell *spell)
{
	const int32_t level = GetLevel();
	int32_t bonus = spell != nullptr && spell->GetRecordNumber() == BONUS_SPELL ? 10 * level : 0;
	if (IsValid(pHero) && pHero->IsSpecialization(BONUS_SPECIALIZATION))
		bonus = static_cast<int32_t>(level * bonus * SPECIALIST_FACTOR);
	return bonus;
}

////////////////////////////////////////////////////////////////////////////////
// Placement and drawing

void CCombatHero::VisitRender(NVisit::IRenderVisitor *visitor)
{
	if (visitor == nullptr)
		return;
	NVisit::SFaderDesc fader;
	fader.owner = this;
	if (IsValid(pAttackRenderObject))
	{
		// The attack model's effects only while the attack plays.
		if (GetCombatTime() < nAttackEnd)
			pAttackRenderObject->Visit(visitor, false, 0, 0, CRenderObjectSync::NO_OWNER, fader);
		else
			pAttackRenderObject->VisitModel(visitor);
	}
	CRenderObject *own = GetRenderObject();
	if (!IsValid(own))
		return;
	IPlayer *player = IsValid(pHero) ? pHero->GetPlayer() : nullptr;
	own->Visit(visitor, false, 0, 0, IsValid(player) ? player->GetID() : CRenderObjectSync::NO_OWNER, fader);
}

// The cell answered is the one with the highest x and y of the hero's four, the same corner
// CanStandAt counts from. Without a battle it is (0, 0).
void CCombatHero::GetCell(int32_t *x, int32_t *y)
{
	ICombat *combat = GetCombat();
	const TCombatCell cell =
		IsValid(combat) ? combat->PositionToCell(*GetPosition() + CVec3(CELL_NUDGE, CELL_NUDGE, 0)) : TCombatCell(0, 0);
	*x = cell.x;
	*y = cell.y;
}

// The block reaches back from (x, y): for (5, 5) it tests (5, 5), (4, 5), (4, 4) and (5, 4). This
// must agree with the corner GetCell answers.
bool CCombatHero::CanStandAt(SCombatOccupancy &map, int32_t x, int32_t y)
{
	TCombatCells cells;
	cells.push_back(TCombatCell(x, y));
	cells.push_back(TCombatCell(x - 1, y));
	cells.push_back(TCombatCell(x - 1, y - 1));
	cells.push_back(TCombatCell(x, y - 1));
	return AreCellsFree(map, cells);
}

// Puts both models back to the resting state from time 0: attack model hidden, own model shown.
void CCombatHero::BeginAction()
{
	CCombatBase::BeginAction();
	if (IsValid(pAttackRenderObject))
		pAttackRenderObject->AddEffect(0, false);
	if (CRenderObject *own = GetRenderObject(); IsValid(own))
		own->AddEffect(0, true);
}

////////////////////////////////////////////////////////////////////////////////
// Animations

uint32_t CCombatHero::MoveAlongPath(uint32_t time, const nstl::vector<CVec3> &path, bool atStart)
{
	// The hero jumps straight to one end of the path and keeps its direction. The start time is
	// returned unchanged, so the move takes no time; an empty path leaves the hero in place.
	if (!path.empty())
		SetPlacement(atStart ? path.front() : path.back(), GetDirection());
	return time;
}

uint32_t CCombatHero::PlayMeleeAttack(uint32_t time, ICombatBase *, int32_t, nstl::vector<uint32_t> *hitTimes)
{
	CRenderObject *own = GetRenderObject();
	CAnimatedCreature *figure = IsValid(pAttackRenderObject) ? pAttackRenderObject->GetFigure() : nullptr;
	// With no figure to play, or in quiet mode, the attack lasts no time and hitTimes is left as
	// it was passed in.
	if (IsQuiet() || figure == nullptr)
		return time;
	MarkChanged();
	if (IsValid(own))
		own->AddEffect(time, false);
	pAttackRenderObject->AddEffect(time, true);
	figure->PlayAction(NVisit::ANIMATION_ATTACK, time, CVec3(), *GetPosition(), GetDirection(), hitTimes);
	// The hits come back counted from the start of the action and are turned into battle times: a
	// hit at 400 in an attack started at 5000 becomes 5400.
	if (hitTimes != nullptr)
	{
		for (uint32_t &hit : *hitTimes)
			hit += time;
	}
	const uint32_t end = time + figure->GetActionDuration(NVisit::ANIMATION_ATTACK, false, false);
	RaiseBusyUntil(end);
	// VisitRender draws the attack model's effects only before this time, so it must match the end
	// at which the models swap back.
	nAttackEnd = end;
	if (IsValid(own))
		own->AddEffect(end, true);
	pAttackRenderObject->AddEffect(end, false);
	return end;
}

uint32_t CCombatHero::PlayCast(uint32_t time, ICombatBase *target, NDb::SSpell *spell)
{
	const uint32_t t = CCombatBase::PlayCast(time, target, spell);
	if (spell == nullptr || GetSpellId(spell) != BOLT_SPELL || !IsValid(target) || IsQuiet())
		return t;
	// The bolt starts at t, the time the base cast answered, not at the time the cast was ordered.
	const CVec3 from = *GetPosition() + CVec3(0, 0, BOLT_FROM_HEIGHT);
	const CVec3 to = *target->GetPosition() + CVec3(0, 0, target->IsLarge() ? BOLT_LARGE_TARGET_HEIGHT : 0.0f);
	const uint32_t arrival =
		LaunchEffectProjectile(GetCombat(), GetRenderObject(), NDb::Get<NDb::SEffect>(BOLT_EFFECT), t, from, to, BOLT_ARC, BOLT_SPEED);
	// An arrival equal to t means there was no flight, for example because the battle shows no
	// visuals; the target's spell visual is then not started here.
	if (arrival != t)
	{
		RaiseBusyUntil(arrival);
		target->ShowSpellVisual(arrival, spell, nullptr, false);
	}
	// The flight is not part of the answer; it only lengthens the hero's busy time.
	return t;
}

////////////////////////////////////////////////////////////////////////////////
// What the hero is

nstl::wstring CCombatHero::GetName()
{
	const SHeroInfo *info = GetInfo();
	return info != nullptr ? info->wszName : nstl::wstring();
}

int32_t CCombatHero::GetAttack()
{
	const SHeroInfo *info = GetInfo();
	return info != nullptr ? info->nOffence : 0;
}

int32_t CCombatHero::GetDefence()
{
	const SHeroInfo *info = GetInfo();
	return info != nullptr ? info->nDefence : 0;
}

int32_t CCombatHero::GetLuck()
{
	const SHeroInfo *info = GetInfo();
	return info != nullptr ? info->nLuck : 0;
}

int32_t CCombatHero::GetMorale()
{
	const SHeroInfo *info = GetInfo();
	return info != nullptr ? info->nMorale : 0;
}

// Comes from the common statistics record, not from the world hero.
float CCombatHero::GetInitiative()
{
	const NDb::SRPGStats *stats = GetRPGStats();
	return stats != nullptr ? static_cast<float>(stats->heroInitiative) : 0.0f;
}

////////////////////////////////////////////////////////////////////////////////
// Spells

bool CCombatHero::SpendSpellPoints(uint32_t time, int32_t cost)
{
	if (!IsValid(pHero))
		return false;
	// Worked out in 64 bits so that the subtraction cannot overflow. A cost equal to the points is
	// paid and leaves 0; 12 points against a cost of 15 gives -3 and is refused before the points
	// or the bar are touched.
	const int64_t left = static_cast<int64_t>(pHero->GetSpellPoints()) - cost;
	if (left < 0)
		return false;
	pHero->SetSpellPoints(static_cast<int32_t>(left));
	ResetATB(time);
	return true;
}

int32_t CCombatHero::GetSpellPoints() { return IsValid(pHero) ? pHero->GetSpellPoints() : 0; }

int32_t CCombatHero::GetMaxSpellPoints() { return IsValid(pHero) ? pHero->GetMaxSpellPoints() : 0; }

int32_t CCombatHero::GetSpellPower()
{
	const SHeroInfo *info = GetInfo();
	return info != nullptr ? info->nSpellPower : 0;
}

int32_t CCombatHero::GetLevel()
{
	const SHeroInfo *info = GetInfo();
	return info != nullptr ? info->nLevel : 0;
}

int32_t CCombatHero::GetSchoolLevel(NDb::SSpell *spell)
{
	return IsValid(pHero) && spell != nullptr ? pHero->GetSchoolLevel(spell) : 0;
}

// The list is cleared first, so without a hero the caller gets an empty one and not its old
// contents. References that lead to no record are left out.
void CCombatHero::GetSpells(nstl::vector<NDb::SSpell *> *spells)
{
	spells->clear();
	const SHeroInfo *info = GetInfo();
	if (info == nullptr)
		return;
	for (const NDb::CRecordRef<NDb::SSpell> &spell : info->spells)
	{
		if (spell.GetPtr() != nullptr)
			spells->push_back(spell.GetPtr());
	}
}

bool CCombatHero::HasSkill(int32_t skill) { return IsValid(pHero) && pHero->GetSkillLevel(skill) > 0; }

// The numbers tell the fields apart in the saved data, so a field keeps its number even if the
// order of the members changes.
int CCombatHero::Serialize(IBinSaver &saver)
{
	saver.AddBase<CCombatBase>(this);
	saver.AddObj(2, &pHero);
	saver.AddRecordRef(3, &attackCharacter);
	saver.AddObj(4, &pAttackRenderObject);
	saver.Add(5, &nAttackEnd);
	return 0;
}
} // namespace NWorld
