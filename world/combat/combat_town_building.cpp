/*
 * Models a town's wall, gate, tower or keep as a combat unit with health, damage phases and, for
 * some kinds, a shooter. The constructor derives health and shooter from the kind and town level
 * and creates a render object per phase. TakeDamage then lowers the health, and the health alone
 * picks the one phase switched on. The shooter's render object decides whether the building can
 * shoot and whether its turn bar advances.
 */
#include "world/combat/combat_town_building.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "misc/string_utils.h"
#include "world/combat/combat_projectile.h"
#include "world/kingdom/creature.h"
#include "world/records/db_creature.h"
#include "world/state/world_interface.h"
#include "world/view/animation_kinds.h"

REGISTER_CLASS(NWorld::CCombatTownBuilding::CLASS_ID, NWorld::CCombatTownBuilding)

namespace NWorld
{
namespace
{
constexpr float MINUS_HALF_PI = -1.5707964f;
constexpr int32_t TOWER_ARROW_MODEL = 2790;
constexpr int32_t SIEGE_VALUE_STRONG_WALLS = 25;

// What the constructor needs to know about a kind. The shooter level matters only when a locator
// is named.
struct SKindRules
{
	int32_t maxHealth;
	// The locator of the shooter, null for a building without one.
	const char *shooterLocator;
	// The town level from which the shooter stands.
	int32_t shooterLevel;
};

// A wall in a level 3 town with siege value 25 has 300 + 50 = 350 health, and a gate at level 2
// has 300. The keep's shooter level is INT32_MIN, so its shooter stands at any town level, while
// the two towers need level 3.
SKindRules GetKindRules(int32_t kind, int32_t townLevel, int32_t siegeValue)
{
	switch (kind)
	{
	case CCombatTownBuilding::KIND_WALL:
		return {(townLevel >= 3 ? 300 : 200) + (siegeValue == SIEGE_VALUE_STRONG_WALLS ? 50 : 0), nullptr, 0};
	case CCombatTownBuilding::KIND_GATE:
		return {100 * townLevel + 100, nullptr, 0};
	case CCombatTownBuilding::KIND_TOWER_A:
		return {400, "ph_1", 3};
	case CCombatTownBuilding::KIND_KEEP:
		return {townLevel >= 3 ? 500 : 400, "ph_2", INT32_MIN};
	case CCombatTownBuilding::KIND_INERT:
		return {200, nullptr, 0};
	case CCombatTownBuilding::KIND_TOWER_B:
		return {400, "ph_3", 3};
	default:
		return {200, nullptr, 0};
	}
}

CVec3 Raised(const CVec3 &point, float height) { return CVec3(point.x, point.y, point.z + height); }
} // namespace

CCombatTownBuilding::CCombatTownBuilding(ICombat *combat, NDb::SArenaBuilding *record, ICombatArmy *army, const CVec3 &position,
	float direction, int32_t phaseSet, int32_t townLevel)
	: CCombatBase(combat, army, position, direction), nPhaseSet(phaseSet), building(record)
{
	CRMVersionTracker *tracker = CRMBase::GetVersionTracker();
	SetBar(0.0f, 0);
	// The base gets no model of its own; the phases and the shooter created below supply the
	// visuals.
	CreateRenderObject(nullptr, nullptr);
	// GetKind works here because the building record is set in the initialiser list. Without a
	// valid combat the siege value counts as 0.
	const SKindRules rules = GetKindRules(GetKind(), townLevel, IsValid(combat) ? combat->GetSiegeParam() : 0);
	nMaxHealth = rules.maxHealth;
	nHealth = nMaxHealth;
	if (rules.shooterLocator != nullptr && townLevel >= rules.shooterLevel && IsValid(combat))
	{
		pLocator = combat->FindLocator(rules.shooterLocator);
		NDb::SCreature *shooter = NDb::Get<NDb::SCreature>(SHOOTER_CREATURE);
		NDb::SCharacter *character = shooter != nullptr ? shooter->character.GetPtr() : nullptr;
		// If the arena lacks the named locator no shooter is created, and a tower then stays
		// inactive and unable to shoot.
		if (IsValid(pLocator))
		{
			pShooterRenderObject = new CRenderObject(tracker, character != nullptr ? character->model.GetPtr() : nullptr, nullptr,
				character != nullptr ? character->animSet.GetPtr() : nullptr);
			if (CAnimatedCreature *figure = pShooterRenderObject->GetFigure(); figure != nullptr)
				figure->SetAnimation(0, GetShooterPosition(), MINUS_HALF_PI, false);
			pShooterRenderObject->AddEffect(0, true);
			// Raises the bar from the 0 set at the start, so only buildings with a shooter begin
			// with it at 1.
			SetBar(1.0f, 0);
		}
	}
	const NDb::SArenaModObject *phases = record != nullptr ? record->modObject.GetPtr() : nullptr;
	// A phase set out of range leaves the building without phases, which GetPhaseIndex accepts.
	if (phases != nullptr && phaseSet >= 0 && phaseSet < int32_t(phases->states.size()))
	{
		for (const NDb::SArenaModVariant &variant : phases->states[phaseSet].variants)
		{
			CObj<CRenderObject> phase = new CRenderObject(tracker, variant.model.GetPtr(), nullptr, nullptr);
			if (CAnimatedCreature *figure = phase->GetFigure(); figure != nullptr)
				figure->SetAnimation(0, CVec3(), 0, false);
			phaseRenderObjects.push_back(phase);
		}
	}
	// Must follow the creation of the phases: it switches on the one for full health and the rest
	// off.
	UpdatePhases(0);
}

// ---- ICombatTownBuilding ---------------------------------------------------------------

int32_t CCombatTownBuilding::GetKind() { return building.GetPtr() != nullptr ? building->kind : -1; }

// Ignored for kinds other than the gate. An open gate reports no cells in GetCells, so it stops
// occupying the arena.
void CCombatTownBuilding::SetGateOpen(uint32_t, bool open)
{
	if (GetKind() == KIND_GATE)
		ChangeValue(&bGateOpen, static_cast<uint8_t>(open ? 1 : 0));
}

// With a buildings value of 3 a tower gives 150 and the keep 210; other kinds give 0, as does a
// defending side without a town.
int32_t CCombatTownBuilding::GetTownBonus()
{
	ICombat *combat = GetCombat();
	ICombatArmy *defender = IsValid(combat) ? combat->GetArmy(0) : nullptr;
	IAdvMapTown *town = IsValid(defender) ? defender->GetTown() : nullptr;
	if (!IsValid(town))
		return 0;
	const int32_t kind = GetKind();
	const double factor = kind == KIND_TOWER_A || kind == KIND_TOWER_B ? 50.0 : kind == KIND_KEEP ? 70.0 : 0.0;
	return static_cast<int32_t>(std::trunc(double(town->GetBuildingsValue()) * factor));
}

// Tests only that the shooter was created. TakeDamage switches the object off but does not release
// it, so CanShoot adds its own check for death.
bool CCombatTownBuilding::HasLiveShooter() const { return IsValid(pShooterRenderObject); }

// Towers count as active only with a shooter, while walls, the gate and the keep count without
// one. BuildShootCommand refuses catapult shots at inactive buildings.
bool CCombatTownBuilding::IsActive()
{
	switch (GetKind())
	{
	case KIND_TOWER_A:
	case KIND_TOWER_B:
		return HasLiveShooter();
	case KIND_INERT:
		return false;
	default:
		return true;
	}
}

bool CCombatTownBuilding::IsTargetable() { return IsActive(); }

// Scales the lost health to the phases, rounding down. With 400 health and three phases, 150 left
// gives 250 * 2 / 400 = 1, and the last phase appears only at 0 health.
int32_t CCombatTownBuilding::GetPhaseIndex() const
{
	const int64_t n = int64_t(phaseRenderObjects.size());
	if (n == 0 || nMaxHealth <= 0)
		return 0;
	const int64_t index = (int64_t(nMaxHealth) - nHealth) * (n - 1) / nMaxHealth;
	// Health above the maximum would give a negative index, for instance after negative damage;
	// the clamp keeps it on the first phase.
	return int32_t(std::clamp<int64_t>(index, 0, n - 1));
}

void CCombatTownBuilding::UpdatePhases(uint32_t time)
{
	const int32_t index = GetPhaseIndex();
	for (size_t i = 0; i < phaseRenderObjects.size(); ++i)
		if (IsValid(phaseRenderObjects[i]))
			phaseRenderObjects[i]->AddEffect(time, int32_t(i) == index);
}

// Falls back to the building's own position when there is no locator, so callers get a usable
// point either way.
CVec3 CCombatTownBuilding::GetShooterPosition() { return IsValid(pLocator) ? pLocator->GetPlacement().GetTranslation() : *GetPosition(); }

// ---- ICombatBase ------------------------------------------------------------------------

void CCombatTownBuilding::VisitRender(NVisit::IRenderVisitor *visitor)
{
	if (visitor != nullptr)
	{
		NVisit::SFaderDesc fader;
		fader.owner = this;
		for (const CObj<CRenderObject> &phase : phaseRenderObjects)
			if (IsValid(phase))
				phase->Visit(visitor, false, 0, 0, CRenderObjectSync::NO_OWNER, fader);
		// The shooter is drawn only while its locator is valid too, since that is where it stands.
		if (IsValid(pShooterRenderObject) && IsValid(pLocator))
			pShooterRenderObject->Visit(visitor, false, 0, 0, CRenderObjectSync::NO_OWNER, fader);
	}
	CCombatBase::VisitRender(visitor);
}

void CCombatTownBuilding::GetCell(int32_t *x, int32_t *y)
{
	const NDb::SArenaBuilding *record = building.GetPtr();
	*x = record != nullptr ? static_cast<int32_t>(record->cell.x) : 0;
	*y = record != nullptr ? static_cast<int32_t>(record->cell.y) : 0;
}

// Appends to the list, and adds nothing for an open gate or a destroyed building. A size of 2 by 1
// at (3, 4) gives (3, 4) and (4, 4); a fractional size rounds up, so 1.5 also covers two cells.
void CCombatTownBuilding::GetCells(TCombatCells *cells)
{
	const NDb::SArenaBuilding *record = building.GetPtr();
	if (record == nullptr || bGateOpen != 0 || nHealth == 0)
		return;
	for (int32_t j = 0; float(j) < record->size.y; ++j)
		for (int32_t i = 0; float(i) < record->size.x; ++i)
			cells->push_back(TCombatCell(static_cast<int32_t>(record->cell.x + float(i)), static_cast<int32_t>(record->cell.y + float(j))));
}

// Plays the shot and returns when it is over, or the given time unchanged when nothing can be
// shown. It deals no damage itself.
uint32_t CCombatTownBuilding::PlayShot(uint32_t time, ICombatBase *target)
{
	if (IsQuiet() || !IsValid(pShooterRenderObject) || !IsValid(target))
		return time;
	const CVec3 from = GetShooterPosition();
	uint32_t end = time;
	if (CAnimatedCreature *figure = pShooterRenderObject->GetFigure(); figure != nullptr)
	{
		const CVec3 aim = *target->GetPosition();
		figure->PlayAction(NVisit::ANIMATION_RANGE_ATTACK, time, aim, from, FacingTo(from, aim));
		// The arrow leaves when the attack animation ends; without a figure the end stays at the
		// start time and it leaves at once.
		end = time + figure->GetActionDuration(NVisit::ANIMATION_RANGE_ATTACK, false, false);
		RaiseBusyUntil(end);
	}
	// Aims above the ground point, higher for a large target.
	const CVec3 to = Raised(*target->GetPosition(), target->IsLarge() ? 2.0f : 1.0f);
	const uint32_t arrival = LaunchProjectile(GetCombat(), pShooterRenderObject, NDb::Get<NDb::SModel>(TOWER_ARROW_MODEL), end, Raised(from, 1.0f),
		to, 0.02f, 0.06f);
	RaiseBusyUntil(arrival);
	MarkChanged();
	// The building is kept busy until the later of animation and arrow, and the caller gets that
	// same moment.
	return std::max(end, arrival);
}

// The cells and the number are ignored: the animation gets the target and a fixed cell (0, 0).
uint32_t CCombatTownBuilding::PlaySpecial(uint32_t time, ICombatBase *target, const TCombatCells &, int32_t,
	nstl::vector<uint32_t> *hitTimes)
{
	return PlaySpecialAnimation(time, target, TCombatCell(0, 0), hitTimes);
}

// CanShoot is false without a shooter and after destruction, so the bar of a wall, a gate or a
// fallen tower stands still.
void CCombatTownBuilding::AdvanceATB(uint32_t elapsedMs)
{
	if (CanShoot() && IsActive())
		AdvanceBar(elapsedMs);
}

// The same name serves every kind, walls and gates included.
nstl::wstring CCombatTownBuilding::GetName() { return NStr::ToWideString(nstl::string("Tower")); }

bool CCombatTownBuilding::CanShoot() { return HasLiveShooter() && !IsDead(); }

// Returns 1 when the building ends at 0 health, else 0. With 50 health and 80 damage the result is
// -30, which is set to 0 and reported as destroyed.
uint32_t CCombatTownBuilding::TakeDamage(uint32_t time, int32_t damage)
{
	MarkChanged();
	// Subtracts in 64 bits so that extreme damage cannot overflow before the result is clamped.
	nHealth = int32_t(std::clamp<int64_t>(int64_t(nHealth) - damage, INT32_MIN, INT32_MAX));
	uint32_t destroyed = 0;
	if (nHealth <= 0)
	{
		nHealth = 0;
		if (IsValid(pShooterRenderObject))
			pShooterRenderObject->AddEffect(time, false);
		destroyed = 1;
	}
	// Runs after the health is final, because the phase is computed from it.
	UpdatePhases(time);
	return destroyed;
}

// Buildings have no points to pay with: the amount is ignored, the cast succeeds and costs the
// turn bar instead.
bool CCombatTownBuilding::SpendSpellPoints(uint32_t time, int32_t)
{
	ResetATB(time);
	return true;
}

// Replaces the caller's list and skips references without a record, so the result holds no null.
void CCombatTownBuilding::GetSpells(nstl::vector<NDb::SSpell *> *out)
{
	out->clear();
	for (const NDb::CRecordRef<NDb::SSpell> &spell : spells)
		if (spell.GetPtr() != nullptr)
			out->push_back(spell.GetPtr());
}

// Maximum health, shooter and locator are stored because the town level they were derived from is
// not. Keep each number with its field, or existing saves will no longer match.
int CCombatTownBuilding::Serialize(IBinSaver &saver)
{
	saver.AddBase<CCombatBase>(this);
	saver.Add(2, &nMaxHealth);
	saver.Add(3, &nHealth);
	saver.Add(4, &nPhaseSet);
	saver.Add(5, &bGateOpen);
	saver.AddRecordRef(6, &building);
	saver.Add(7, &spells);
	saver.AddObjVector(8, &phaseRenderObjects);
	saver.AddObj(9, &pShooterRenderObject);
	saver.AddPtr(10, &pLocator);
	return 0;
}
} // namespace NWorld
