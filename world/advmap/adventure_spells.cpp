/*
 * Prices, checks and performs the two spells a hero can cast on the adventure map.
 * CanCastAdventureSpell tests spell points, movement, casts of the day, range and the target cell;
 * CastAdventureSpell repeats none of the refusals except the missing-object ones, so the check has
 * to come first. Both take the price from GetHeroSpellCost and the movement cost from
 * TeleportCost, so what is checked is what is paid.
 */
#include "world/advmap/adventure_spells.h"

#include "fileio/resource_db.h"
#include "world/advmap/movement_rules.h"
#include "world/kingdom/hero.h"
#include "world/records/db_spell.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/hero_rules.h"
#include "world/rules/terrain_info.h"

namespace NWorld
{
namespace
{
// The hero of a living map object.
CHero *GetCaster(IAdvMapHero *hero)
{
	if (!IsValid(hero) || dynamic_cast<IAdvMapObject *>(hero) == nullptr)
		return nullptr;
	CHero *caster = hero->GetHero();
	return IsValid(caster) ? caster : nullptr;
}

// School level 2 is the step that lowers the movement cost from 800 to 500; the same level allows
// a second cast per day in the check below.
int32_t TeleportCost(int schoolLevel) { return schoolLevel >= 2 ? TELEPORT_MOVEMENT_COST_EXPERT : TELEPORT_MOVEMENT_COST; }

bool IsFreeInFullMap(IWorld *world, IAdvMapObject *object, IPlayer *player, bool atSea, const TCell &target)
{
	SPassabilityMap map;
	BuildPassabilityMap(&map, true, world, object->GetFloor(), player, nullptr, atSea, false);
	return IsPassable(map, target);
}

// The centre of the target cell on the hero's floor.
CVec3 CellCentre(IWorld *world, IAdvMapObject *object, const TCell &target)
{
	IAdvMapFloor *floor = world->GetFloor(object->GetFloor());
	return TileToWorldOnFloor(target, IsValid(floor) ? floor->GetTerrain() : nullptr);
}
} // namespace

int32_t GetHeroSpellCost(const NDb::SSpell *spell, CHero *hero, int32_t weekKind)
{
	if (spell == nullptr)
		return 0;
	const int32_t id = spell->GetRecordNumber();
	int schoolLevel = 0;
	bool massDefence = false;
	bool massWeakness = false;
	if (hero != nullptr)
	{
		schoolLevel = hero->GetSchoolLevel(spell);
		massDefence = hero->GetSkillLevel(NSkill::UNTARGETED_4) > 0;
		massWeakness = hero->GetSkillLevel(NSkill::UNTARGETED_9) > 0;
	}
	int32_t cost;
	// With the matching skill, spells 4 and 9 cost double the skilled price whatever the school
	// level: a costWithSkill of 5 gives 10, and 5 in the week of magic.
	if ((id == 4 && massDefence) || (id == 9 && massWeakness))
		cost = 2 * spell->costWithSkill;
	else
		cost = schoolLevel != 0 ? spell->costWithSkill : spell->cost;
	// Integer division rounds down, so a cost of 7 becomes 3. Without a hero the price is not
	// halved.
	if (hero != nullptr && weekKind == WEEK_OF_MAGIC)
		cost /= 2;
	return cost;
}

bool CanCastAdventureSpell(IWorld *world, IAdvMapHero *hero, NDb::SSpell *spell, const TCell &target)
{
	CHero *caster = GetCaster(hero);
	IAdvMapObject *object = dynamic_cast<IAdvMapObject *>(hero);
	if (world == nullptr || caster == nullptr || spell == nullptr)
		return false;
	if (caster->GetSpellPoints() < GetHeroSpellCost(spell, caster, world->GetWeekKind()))
		return false;
	switch (spell->GetRecordNumber())
	{
	case SPELL_TELEPORT:
	{
		const int schoolLevel = caster->GetSchoolLevel(spell);
		if (caster->GetMovementPoints() < TeleportCost(schoolLevel))
			return false;
		if (caster->GetCastsToday() >= (schoolLevel >= 2 ? 2 : 1))
			return false;
		const TCell cell = GetObjectCell(object);
		// Widened to 64 bits before subtracting and squaring, so a far-off target cannot overflow
		// into a small distance. The limit is a circle of radius 8: an offset of (8, 0) gives 64
		// and passes, (6, 6) gives 72 and is refused.
		const int64_t dx = int64_t(target.x) - cell.x;
		const int64_t dy = int64_t(target.y) - cell.y;
		if (dx * dx + dy * dy > TELEPORT_RANGE_SQUARED)
			return false;
		return IsFreeInFullMap(world, object, hero->GetPlayer(), hero->HasShip(), target);
	}
	case SPELL_RELOCATE:
		// Relocation has no limit on range, movement or casts per day; beyond the spell points
		// only the target cell matters.
		return IsFreeInFullMap(world, object, nullptr, false, target);
	default:
		return false;
	}
}

void CastAdventureSpell(IWorld *world, IAdvMapHero *hero, NDb::SSpell *spell, const TCell &target)
{
	CHero *caster = GetCaster(hero);
	IAdvMapObject *object = dynamic_cast<IAdvMapObject *>(hero);
	if (world == nullptr || caster == nullptr || spell == nullptr)
		return;
	const int32_t cost = GetHeroSpellCost(spell, caster, world->GetWeekKind());
	// Points are taken only when they cover the cost, so they cannot go below zero here.
	if (caster->GetSpellPoints() >= cost)
		caster->SetSpellPoints(caster->GetSpellPoints() - cost);
	switch (spell->GetRecordNumber())
	{
	case SPELL_TELEPORT:
	{
		const int32_t points = caster->GetMovementPoints() - TeleportCost(caster->GetSchoolLevel(spell));
		caster->SetMovementPoints(points > 0 ? points : 0);
		caster->SetCastsToday(caster->GetCastsToday() + 1);
		const uint32_t time = world->GetWorldTime();
		// The old path starts from the place the hero is leaving, so it is replaced with an empty
		// one.
		hero->SetWalkPath(TCellPath());
		object->ClearEffects();
		object->UpdateAnimation();
		// Vanishing where the hero stands, appearing at the target when that effect ends.
		const uint32_t arrival = hero->AddEffectAt(time, object->GetPosition(), spell);
		hero->AddEffect(time + 1000, false);
		const CVec3 centre = CellCentre(world, object, target);
		hero->PlayAnimation(arrival, centre, object->GetDirection());
		NDb::SSpell *arrivalEffect =
			NDb::Get<NDb::SSpell>(SPELL_ARRIVAL_EFFECT);
		hero->AddEffectAt(arrival, centre, arrivalEffect);
		hero->AddEffect(arrival + 500, true);
		// The position changes last because the vanishing effect above reads the old one.
		object->SetPosition(centre);
		break;
	}
	case SPELL_RELOCATE:
		object->SetPosition(CellCentre(world, object, target));
		object->UpdateAnimation();
		hero->SetWalkPath(TCellPath());
		break;
	default:
		break;
	}
}
} // namespace NWorld
