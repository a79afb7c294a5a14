// The visit of a building, by the kind of its shared record.
#include "world/advmap/adv_map_buildings.h"

#include "world/advmap/movement_rules.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/number_tags.h"
#include "world/kingdom/resource_tags.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/hero_rules.h"
#include "world/rules/random_draw.h"
#include "world/rules/world_rules.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
namespace
{
// Icons of the tags.
constexpr int32_t ICON_SPELL_POINTS = 990;
constexpr int32_t ICON_LUCK = 991;
constexpr int32_t ICON_MORALE = 992;
constexpr int32_t ICON_OFFENCE = 994;
constexpr int32_t ICON_DEFENCE = 995;
constexpr int32_t ICON_SPELL_POWER = 996;
constexpr int32_t ICON_KNOWLEDGE = 997;

// What the bonus buildings add to the movement points.
constexpr int32_t MOVEMENT_BONUS = 400;
constexpr int32_t EXPERIENCE_BONUS = 1000;
constexpr int32_t REVEAL_RADIUS = 16;

// Messages of a building's text list.
constexpr int TEXT_VISITED = 2;
constexpr int TEXT_ALREADY_USED = 3;
constexpr int TEXT_NOTHING_TO_DO = 4;

// trunc(u * range / (2^32 - 1)): 0 .. range - 1, and range itself only for
// the largest u.
int32_t ScaleRandom(CRMVersionTracker *tracker, int32_t range)
{
	// Without a tracker the draw counts as 0, the lowest outcome: a weekly resource visit then
	// gives 3 units of resource 0, and RANDOM_LUCK gives -1.
	const uint32_t u = tracker != nullptr ? static_cast<uint32_t>(tracker->Random()) : 0;
	return ScaleRandomDraw(u, range);
}

// A cast across from the hero interface to the map object interface; it gives null when the hero
// is null or its object does not implement both.
IAdvMapObject *HeroObject(IAdvMapHero *hero) { return dynamic_cast<IAdvMapObject *>(hero); }

// The reward added to the player's stock and shown over the hero.
void GiveResources(IWorld *world, IAdvMapHero *hero, IPlayer *player, const SResources &reward, NDb::SSound *sound)
{
	// The stock is changed in a local value and takes effect only through SetResources. The tags
	// get the reward alone, not the new total.
	SResources stock = player->GetResources();
	stock += reward;
	player->SetResources(stock);
	AddResourceTags(HeroObject(hero), world, reward, sound);
}

void ShowGreenPlusOne(IWorld *world, IAdvMapHero *hero, int32_t icon, NDb::SSound *sound)
{
	AddColouredTagWithIcon(world, hero->GetPlayer(), HeroObject(hero), TAG_GREEN, FormatSignedNumber(1), icon, sound);
}

// The first week of the first month of each twelve-month year pays half.
bool IsFirstWeekOfYear(int32_t day)
{
	// Days count from 0, with 28 to a month and 7 to a week. Days 0 to 6 give month 1, week 1; day
	// 7 is already week 2. Day 336 is 12 * 28, wraps back to month 1 and starts the next such
	// week.
	const int32_t month = (day / 28) % 12 + 1;
	const int32_t week = (day % 28) / 7 + 1;
	return month == 1 && week == 1;
}
} // namespace

// True means that the hero already holds this building's bonus and has been shown the message, so
// the caller must stop without giving anything. The record is looked up by bonus key and kind, the
// same pair that SetVisitedAt stores.
bool CAdvMapBuilding::RefuseRepeatedBonus(IWorld *world, IAdvMapHero *hero, CHero *heroData, int32_t kind)
{
	if (!heroData->HasVisitedAt(GetBonusKey(), kind))
		return false;
	ShowRecordTextTag(world, hero, TAG_YELLOW, TEXT_ALREADY_USED);
	return true;
}

void CAdvMapBuilding::Visit(IWorld *world, IAdvMapHero *hero)
{
	if (!IsValidObject(world) || !IsValidObject(hero))
		return;
	const int32_t kind = GetKind();
	// The three limited uses keep their own record of who has visited, so each goes to its own
	// method and returns. Kinds under OTHER fall through to the second switch, where one without a
	// case gets the base class visit.
	switch (NBuildingKind::GetUse(kind))
	{
	case NBuildingKind::EUse::WEEKLY:
		VisitWeekly(world, hero, kind);
		return;
	case NBuildingKind::EUse::ONCE_PER_HERO:
		VisitOncePerHero(world, hero, kind);
		return;
	case NBuildingKind::EUse::BONUS:
		VisitBonus(world, hero, kind);
		return;
	case NBuildingKind::EUse::OTHER:
		break;
	}
	switch (kind)
	{
	case NBuildingKind::SPELL_POINTS:
		VisitSpellPoints(world, hero);
		break;
	case NBuildingKind::REVEAL_MAP:
		// Only the revealing needs a valid player; the message below is shown either way.
		if (IPlayer *player = hero->GetPlayer(); IsValidObject(player))
		{
			const TCell tile = GetTile();
			player->RevealArea(GetFloor(), tile.x, tile.y, REVEAL_RADIUS, true);
		}
		ShowRecordTextTag(world, hero, TAG_YELLOW, TEXT_VISITED);
		break;
	case NBuildingKind::TELEPORT:
		Teleport(world, hero);
		break;
	case NBuildingKind::MESSAGE_12:
	case NBuildingKind::MESSAGE_33:
	case NBuildingKind::MESSAGE_34:
	case NBuildingKind::MESSAGE_55:
	case NBuildingKind::MESSAGE_59:
		ShowRecordTextTag(world, hero, TAG_YELLOW, TEXT_VISITED);
		break;
	default:
		CAdvMapInteractive::Visit(world, hero);
		break;
	}
}

// Records the week in two places. The building's flag turns away later visitors until WeeklyUpdate
// clears it, while the player's record is what GetNameAndDescription reads for the status text.
void CAdvMapBuilding::UseWeek(IPlayer *player)
{
	MarkChanged();
	bVisitedThisWeek = 1;
	player->SetVisitedThisWeek(GetObjectID());
}

void CAdvMapBuilding::VisitWeekly(IWorld *world, IAdvMapHero *hero, int32_t kind)
{
	// The flag belongs to the building, not to a hero or player, so one visit uses it up for
	// everybody.
	if (bVisitedThisWeek != 0)
	{
		ShowRecordTextTag(world, hero, TAG_YELLOW, TEXT_ALREADY_USED);
		return;
	}
	// Tested before UseWeek, so a hero without a valid player does not spend the building's week.
	IPlayer *player = hero->GetPlayer();
	if (!IsValidObject(player))
		return;
	UseWeek(player);
	SResources reward;
	if (kind == NBuildingKind::WEEKLY_GOLD)
		reward.nGold = IsFirstWeekOfYear(world->GetDay()) ? 500 : 1000;
	else if (kind == NBuildingKind::WEEKLY_RESOURCE)
	{
		// The amount is drawn first and the resource second from the same tracker, so swapping the
		// two lines changes the reward for a given random state. A draw of 2^31 scaled to 4 gives
		// 2, hence 3 + 2 = 5 units.
		const int32_t amount = 3 + ScaleRandom(GetVersionTracker(), 4);
		const int32_t resource = ScaleRandom(GetVersionTracker(), 6);
		reward[resource] = amount;
	}
	else if (1 + ScaleRandom(GetVersionTracker(), 2) == 1)
		reward.nGold = 500;
	else
		reward.nGems = 5;
	GiveResources(world, hero, player, reward, GetVisitSound());
}

void CAdvMapBuilding::VisitOncePerHero(IWorld *world, IAdvMapHero *hero, int32_t kind)
{
	CHero *heroData = hero->GetHero();
	if (!IsValidObject(heroData))
		return;
	// The visit is remembered on the hero by object id, so another hero can still use the
	// building, and this hero can use a second building of the same kind.
	if (heroData->HasVisitedObject(GetObjectID()))
	{
		ShowRecordTextTag(world, hero, TAG_YELLOW, TEXT_ALREADY_USED);
		return;
	}
	switch (kind)
	{
	case NBuildingKind::EXPERIENCE:
		heroData->AddExperience(EXPERIENCE_BONUS, world);
		break;
	case NBuildingKind::OFFENCE:
		ShowGreenPlusOne(world, hero, ICON_OFFENCE, GetVisitSound());
		heroData->IncreaseStat(STAT_OFFENCE);
		break;
	case NBuildingKind::DEFENCE:
		ShowGreenPlusOne(world, hero, ICON_DEFENCE, GetVisitSound());
		heroData->IncreaseStat(STAT_DEFENCE);
		break;
	case NBuildingKind::KNOWLEDGE:
		ShowGreenPlusOne(world, hero, ICON_KNOWLEDGE, GetVisitSound());
		heroData->IncreaseStat(STAT_KNOWLEDGE);
		break;
	// GetUse sends five kinds here and four have a case above, so this branch is SPELL_POWER. A
	// new once-per-hero kind without its own case would raise spell power too.
	default:
		ShowGreenPlusOne(world, hero, ICON_SPELL_POWER, GetVisitSound());
		heroData->IncreaseStat(STAT_SPELL_POWER);
		break;
	}
	heroData->AddVisitedObject(GetObjectID());
}

void CAdvMapBuilding::VisitBonus(IWorld *world, IAdvMapHero *hero, int32_t kind)
{
	CHero *heroData = hero->GetHero();
	if (!IsValidObject(heroData) || RefuseRepeatedBonus(world, hero, heroData, kind))
		return;
	IPlayer *player = hero->GetPlayer();
	CHero::SVisitBonus bonus;
	bonus.pObject = this;
	bool moves = false;
	const int32_t day = world->GetDay();
	switch (kind)
	{
	case NBuildingKind::MORALE_MOVE:
		ShowGreenPlusOne(world, hero, ICON_MORALE, GetVisitSound());
		bonus.nMorale = 1;
		moves = true;
		break;
	case NBuildingKind::LUCK:
		ShowGreenPlusOne(world, hero, ICON_LUCK, GetVisitSound());
		bonus.nLuck = 1;
		break;
	case NBuildingKind::RANDOM_LUCK:
	{
		// Subtracting 1 makes a bad result possible: draws 0, 1 and 2 become luck -1, 0 and 1. A
		// result of 0 is still shown and recorded, so the hero cannot draw again for a better one.
		const int32_t luck = ScaleRandom(GetVersionTracker(), 5) - 1;
		bonus.nLuck = luck;
		// LuckIndex is also the colour kind: red, yellow, green.
		AddColouredTagWithIcon(world, player, HeroObject(hero), LuckIndex(luck), FormatSignedNumber(luck), ICON_LUCK, GetVisitSound());
		break;
	}
	case NBuildingKind::WEEKEND_MORALE:
		// Days count from 0, so the remainder 6 is the seventh day of the week: days 6 and 13 give
		// 2, day 12 gives 1.
		bonus.nMorale = day % 7 == 6 ? 2 : 1;
		AddColouredTagWithIcon(world, player, HeroObject(hero), TAG_GREEN, FormatSignedNumber(bonus.nMorale), ICON_MORALE, GetVisitSound());
		break;
	case NBuildingKind::MORALE:
		bonus.nMorale = 1;
		ShowGreenPlusOne(world, hero, ICON_MORALE, GetVisitSound());
		break;
	case NBuildingKind::LUCK_MORALE_MOVE:
		bonus.nLuck = 1;
		bonus.nMorale = 1;
		moves = true;
		ShowGreenPlusOne(world, hero, ICON_MORALE, GetVisitSound());
		ShowGreenPlusOne(world, hero, ICON_LUCK, GetVisitSound());
		break;
	default: // NBuildingKind::DAY_BONUS
	{
		// Weekdays 0, 2 and 4 give luck, 1, 3 and 5 give morale, and 6 gives both. Day 9 has
		// weekday 2 and gives luck only; day 13 has weekday 6 and gives both. No day is without a
		// bonus, and the movement points come on top each time.
		const int32_t weekday = day % 7;
		bonus.nLuck = weekday % 2 == 0 ? 1 : 0;
		bonus.nMorale = weekday % 2 == 1 || weekday == 6 ? 1 : 0;
		moves = true;
		if (bonus.nMorale != 0)
			ShowGreenPlusOne(world, hero, ICON_MORALE, GetVisitSound());
		if (bonus.nLuck != 0)
			ShowGreenPlusOne(world, hero, ICON_LUCK, GetVisitSound());
		break;
	}
	}
	// This record is what RefuseRepeatedBonus finds on the next visit. It is written for each
	// kind, and the movement points are added only after it, so they too are given once for as
	// long as the record stands.
	heroData->SetVisitedAt(GetBonusKey(), kind, bonus);
	if (moves)
		heroData->SetMovementPoints(heroData->GetMovementPoints() + MOVEMENT_BONUS);
}

void CAdvMapBuilding::VisitSpellPoints(IWorld *world, IAdvMapHero *hero)
{
	CHero *heroData = hero->GetHero();
	if (!IsValidObject(heroData))
		return;
	if (heroData->HasRestoredSpellPoints())
	{
		ShowRecordTextTag(world, hero, TAG_YELLOW, TEXT_ALREADY_USED);
		return;
	}
	// Marked before the missing points are known, so a hero who arrives with full spell points
	// uses up the visit as well.
	heroData->SetRestoredSpellPoints();
	// Worked out before the refill, since afterwards the difference would be 0. With 12 of 30
	// points the hero is filled to 30 and the tag shows 18.
	const int32_t missing = heroData->GetMaxSpellPoints() - heroData->GetSpellPoints();
	// A hero holding more than the maximum has a negative difference and lands in the other
	// branch, which leaves the surplus alone.
	if (missing > 0)
	{
		heroData->SetSpellPoints(heroData->GetMaxSpellPoints());
		AddColouredTagWithIcon(world, hero->GetPlayer(), HeroObject(hero), TAG_GREEN, FormatSignedNumber(missing),
			ICON_SPELL_POINTS, GetVisitSound());
	}
	else
		ShowRecordTextTag(world, hero, TAG_YELLOW, TEXT_NOTHING_TO_DO);
}

void CAdvMapBuilding::Teleport(IWorld *world, IAdvMapHero *hero)
{
	IAdvMapObject *heroObject = HeroObject(hero);
	if (heroObject == nullptr)
		return;
	IAdvMapObject *partner = FindPairedObject(world, this);
	if (partner == nullptr)
		return;
	// The hero keeps its offset from the building.
	const TCell anchor = GetTile();
	const TCell from = GetObjectCell(heroObject);
	const TCell target = GetObjectCell(partner);
	// With this building at (10, 10), the hero at (10, 11) and the partner at (40, 20), the hero
	// arrives at (40, 21).
	const TCell destination(from.x - anchor.x + target.x, from.y - anchor.y + target.y);
	// A destination off the partner's floor is refused.
	IAdvMapFloor *floor = world->GetFloor(partner->GetFloor());
	ITerrain *terrain = IsValidObject(floor) ? floor->GetTerrain() : nullptr;
	if (!IsValidObject(terrain))
		return;
	int32_t width = 0;
	int32_t height = 0;
	terrain->GetGridSize(&width, &height);
	// Cells run from 0 to width - 1 and height - 1, so a destination equal to the width or height
	// is already outside. The hero then stays where it is, and no message is shown.
	if (destination.x < 0 || destination.y < 0 || destination.x >= width || destination.y >= height)
		return;
	heroObject->SetPosition(TileToWorldOnFloor(destination, terrain));
	heroObject->UpdateAnimation();
}
} // namespace NWorld
