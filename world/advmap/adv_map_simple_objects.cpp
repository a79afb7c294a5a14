/*
 * Implements the simpler things a hero meets on the map: decoration, treasure, artifacts, mines,
 * garrisons and signs. Each creator casts the placed record to its own type and builds the object
 * only if the cast succeeds; apart from decoration, the type record passed in takes precedence
 * over the placed record's own. A visit then changes the player, the hero or the object's owner
 * and usually reports it with a floating tag, while a treasure chest leaves the choice to a
 * dialog. Treasure rewards and mine production are worked out by free functions from plain
 * numbers, so they depend on no object state.
 */
#include "world/advmap/adv_map_simple_objects.h"

#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/dialog_entries.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/number_tags.h"
#include "world/kingdom/resource_tags.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_artifact.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/world_rules.h"
#include "world/state/player_interface.h"

REGISTER_CLASS(NWorld::CAdvMapStatic::CLASS_ID, NWorld::CAdvMapStatic)
REGISTER_CLASS(NWorld::CAdvMapTreasure::CLASS_ID, NWorld::CAdvMapTreasure)
REGISTER_CLASS(NWorld::CAdvMapArtifact::CLASS_ID, NWorld::CAdvMapArtifact)
REGISTER_CLASS(NWorld::CAdvMapMine::CLASS_ID, NWorld::CAdvMapMine)
REGISTER_CLASS(NWorld::CAdvMapAbanMine::CLASS_ID, NWorld::CAdvMapAbanMine)
REGISTER_CLASS(NWorld::CAdvMapGarrison::CLASS_ID, NWorld::CAdvMapGarrison)
REGISTER_CLASS(NWorld::CAdvMapSign::CLASS_ID, NWorld::CAdvMapSign)

namespace NWorld
{
namespace
{
// Treasure types.
constexpr int32_t TREASURE_GOLD = 2;
constexpr int32_t TREASURE_MIXED = 8;
constexpr int32_t TREASURE_CHEST = 9;
constexpr int32_t TREASURE_GOLD_CHANCE = 10;
constexpr int32_t TREASURE_CAMP = 11;
// The week kind that doubles mine production.
constexpr int32_t WEEK_OF_PLENTY = 3;
constexpr int32_t ABANDONED_MINE_GOLD = 1000;

// Keeps the low 32 bits of a 64-bit result, so oversized amounts wrap in a defined way instead of
// overflowing a signed int. For example, 2500000000 becomes -1794967296.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// A real amount turned back to an integer, kept within the 32-bit range.
int32_t Saturate(double value)
{
	// The negated comparison also catches NaN, which would fail a plain less-or-equal test and
	// reach the cast below, where converting it is undefined.
	if (!(value > -2147483648.0))
		return INT32_MIN;
	if (value >= 2147483647.0)
		return INT32_MAX;
	return static_cast<int32_t>(value);
}

int32_t ScaleAmount(int32_t amount, bool roundDown)
{
	// 1.2 as a single-precision constant, multiplied in single precision.
	const float scaled = static_cast<float>(amount) * 1.2f;
	// With 7 the product is about 8.4, giving 8 rounded down and 9 rounded up. Rounding up means
	// that even an amount of 1 gains something from the bonus.
	return Saturate(roundDown ? std::floor(scaled) : std::ceil(scaled));
}

NDb::SAdvMapObjectBaseShared *SharedOf(NDb::SAdvMapObjectBase *placed, NDb::SAdvMapObjectBaseShared *shared)
{
	// An explicitly passed type wins; the placed record's own type is only the fallback. With
	// neither, the result is null and the callers' casts of it give null too.
	if (shared != nullptr)
		return shared;
	return placed != nullptr ? placed->GetSharedRecord() : nullptr;
}

IPlayer *PlayerOfRecord(IWorld *world, int32_t owner) { return world != nullptr ? world->GetPlayer(owner) : nullptr; }

// Folds a missing hero and a hero without a player into one null result, so visits need a single
// test.
IPlayer *HeroPlayer(IAdvMapHero *hero) { return IsValidObject(hero) ? hero->GetPlayer() : nullptr; }
} // namespace

// ---- Decoration --------------------------------------------------------------------------

CAdvMapStatic::CAdvMapStatic(IWorld *world, NDb::SAdvMapStatic *placed, const SMapPlacement &placement)
	: CAdvMapObjectBase(world, placement, placed != nullptr ? placed->GetSharedRecord() : nullptr, placed, false)
{
}

int CAdvMapStatic::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapObjectBase>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	return 0;
}

// ---- Treasure ----------------------------------------------------------------------------

STreasureReward ComputeTreasureReward(int32_t type, int32_t n, int bonusSkillLevel, int experienceSkillLevel)
{
	// Works in three steps: turn n into a base amount, apply the skill bonuses, then hand the
	// result to a resource. The order matters, because the bonus applies to the base amount and
	// not to the finished resources. A type that is not listed yields an empty reward.
	STreasureReward reward;
	int32_t amount = n;
	int32_t experience = 0;
	int32_t rest = 0;
	if (type == TREASURE_CHEST)
	{
		// For n = 2 the chest holds 1500 gold or 1000 experience. The products are formed in 64
		// bits and wrapped afterwards.
		amount = Wrap(int64_t(500) * n + 500);
		experience = Wrap(int64_t(500) * n);
	}
	else if (type == TREASURE_GOLD)
		amount = Wrap(int64_t(100) * n);
	else if (type == TREASURE_MIXED)
	{
		// One number carries two values: the quotient is the quantity and the remainder picks the
		// resource. For n = 14 that is 2 units of resource 2, mercury, and later 200 gold as well.
		amount = n / 6;
		rest = n % 6;
	}
	// Any level above 0 gives the same factor; the level itself does not scale the amount. Gold
	// and chests round down, everything else rounds up. A chest of 1500 gold becomes 1800.
	if (bonusSkillLevel > 0)
		amount = ScaleAmount(amount, type == TREASURE_GOLD || type == TREASURE_CHEST);
	// Each level adds 5 percent, so level 2 turns 1000 experience into 1100, and fractions are cut
	// off. Types other than the chest have 0 experience here and stay at 0.
	if (experienceSkillLevel > 0)
		experience = Saturate(std::trunc((experienceSkillLevel * 0.05 + 1.0) * experience));

	if (type == TREASURE_CHEST)
	{
		// A chest returns early with its resources left empty, because gold and experience are
		// alternatives that the caller has to offer rather than add.
		reward.bChest = true;
		reward.nGold = amount;
		reward.nExperience = experience;
		return reward;
	}
	SResources &r = reward.resources;
	switch (type)
	{
	case 0:
		r.nCrystal = amount;
		break;
	case 1:
		r.nGems = amount;
		break;
	case TREASURE_GOLD:
		r.nGold = amount;
		break;
	case 3:
		r.nMercury = amount;
		break;
	case 4:
		r.nOre = amount;
		break;
	case 5:
		r.nSulfur = amount;
		break;
	case 6:
		r.nWood = amount;
		break;
	case TREASURE_MIXED:
		// Uses the amount after the bonus: for n = 14 the 2 units become 3, which gives 300 gold
		// and 3 mercury. A negative n can leave a negative remainder, and the range test below
		// keeps that from being used as an index.
		r.nGold = Wrap(int64_t(100) * amount);
		// The rest picks one of the first six resources (Wood to Gems).
		if (rest >= 0 && rest < 6)
			r[rest] = Wrap(int64_t(r[rest]) + amount);
		break;
	case TREASURE_GOLD_CHANCE:
		// From here on the amount selects an outcome and is not itself a quantity: 1 means an
		// empty find.
		if (amount != 1)
			r.nGold = 1500;
		break;
	case TREASURE_CAMP:
		if (amount == 2)
			r.nWood = 5;
		else if (amount == 3)
			r.nWood = 5, r.nGold = 200;
		else if (amount == 4)
			r.nWood = 10, r.nGold = 500;
		break;
	default:
		break;
	}
	return reward;
}

CAdvMapTreasure::CAdvMapTreasure(IWorld *world, NDb::SAdvMapTreasure *placed, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
	: CAdvMapInteractive(world, SharedOf(placed, shared), placed, placement)
{
}

int32_t CAdvMapTreasure::GetSeededAmount(IWorld *world)
{
	// A type that is not a treasure, or no type at all, gives 0 rather than failing.
	const NDb::SAdvMapTreasureShared *shared = dynamic_cast<const NDb::SAdvMapTreasureShared *>(GetShared());
	if (shared == nullptr)
		return 0;
	// The amount is not stored in the object. It is derived from a world value, this object's id
	// and the type's bounds, so Serialize has no amount to write. Changing any of these inputs
	// would change what an existing treasure holds.
	const int32_t seed = IsValidObject(world) ? world->GetParamB() : 0;
	return SeededRandomInRange(seed, GetObjectID(), shared->minimum, shared->maximum);
}

void CAdvMapTreasure::Visit(IWorld *world, IAdvMapHero *hero)
{
	IPlayer *player = HeroPlayer(hero);
	if (!IsValidObject(world) || !IsValidObject(player))
		return;
	const NDb::SAdvMapTreasureShared *shared = dynamic_cast<const NDb::SAdvMapTreasureShared *>(GetShared());
	// The type -1 matches no reward, so an object without a treasure record changes no stock.
	const int32_t type = shared != nullptr ? shared->type : -1;
	CHero *worldHero = hero->GetHero();
	// Without valid hero data both skill levels count as 0 and the plain reward is still paid.
	const bool heroAlive = IsValidObject(worldHero);
	const STreasureReward reward = ComputeTreasureReward(type, GetSeededAmount(world),
		heroAlive ? worldHero->GetSkillLevel(SKILL_AMOUNT_BONUS) : 0, heroAlive ? worldHero->GetSkillLevel(SKILL_EXPERIENCE_BONUS) : 0);
	// For a chest the stock is not touched here; the entry carries both amounts for the player's
	// choice. Without a log there is no way to ask, so nothing is given.
	if (reward.bChest)
	{
		CWorldLogList *log = world->GetWorldLog();
		if (log == nullptr)
			return;
		const CObj<CChestDialogLogEntry> entry =
			new CChestDialogLogEntry(GetVersionTracker(), player, GetVisitSound(), hero, reward.nGold, reward.nExperience);
		log->Add(entry);
		return;
	}
	// Changes a local copy and writes it back, so the player sees one complete update through
	// SetResources.
	SResources stock = player->GetResources();
	stock += reward.resources;
	player->SetResources(stock);
	AddResourceTags(dynamic_cast<IAdvMapObject *>(hero), world, reward.resources, GetVisitSound());
}

int CAdvMapTreasure::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapInteractive>(this);
	return 0;
}

// ---- Artifact ----------------------------------------------------------------------------

CAdvMapArtifact::CAdvMapArtifact(IWorld *world, NDb::SAdvMapArtifact *placed, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
	: CAdvMapInteractive(world, SharedOf(placed, shared), placed, placement), pOwnRecord(placed)
{
	// The base class is built first, so GetShared already returns the type chosen by SharedOf.
	const NDb::SAdvMapArtifactShared *artifactType = dynamic_cast<const NDb::SAdvMapArtifactShared *>(GetShared());
	NDb::SArtifact *record = artifactType != nullptr ? artifactType->artifact.GetPtr() : nullptr;
	// A type without an artifact falls back to the default record, so the object below is built
	// from that one.
	if (record == nullptr)
		record = NDb::Get<NDb::SArtifact>(DEFAULT_ARTIFACT);
	pArtifact = new CArtifact(GetVersionTracker(), record);
}

void CAdvMapArtifact::Visit(IWorld *world, IAdvMapHero *hero)
{
	if (!IsValidObject(world) || !IsValidObject(hero))
		return;
	CHero *worldHero = hero->GetHero();
	// Everything is checked before the artifact is handed over, so the tag appears only after
	// EquipArtifact has been called.
	if (!IsValidObject(worldHero) || !IsValidObject(pArtifact.GetPtr()))
		return;
	worldHero->EquipArtifact(pArtifact, -1);
	ShowTextTag(world, hero, TAG_GREEN, GetTextRecord(TAKEN_TEXT));
}

int CAdvMapArtifact::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapInteractive>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	// The artifact is saved as an object and not just as a record, so the instance made by the
	// constructor is what comes back.
	saver.AddObj(3, &pArtifact);
	return 0;
}

// ---- Mines -----------------------------------------------------------------------------------

SResources GetMineProduction(int32_t mineType, int32_t weekKind)
{
	SResources production;
	switch (mineType)
	{
	case 1:
		production.nMercury = 1;
		break;
	case 2:
		production.nCrystal = 1;
		break;
	case 3:
		production.nGems = 1;
		break;
	case 4:
		production.nGold = 1000;
		break;
	case 5:
		production.nOre = 2;
		break;
	case 6:
		production.nWood = 2;
		break;
	case 7:
		production.nSulfur = 1;
		break;
	default:
		break;
	}
	// Doubling comes after the choice, so it covers every kind alike: ore goes from 2 to 4 and
	// gold from 1000 to 2000. An unknown kind stays at zero.
	if (weekKind == WEEK_OF_PLENTY)
		production *= 2;
	return production;
}

CAdvMapMine::CAdvMapMine(IWorld *world, NDb::SAdvMapMine *placed, const SMapPlacement &placement, NDb::SAdvMapObjectBaseShared *shared)
	: CAdvMapFlagged(world, SharedOf(placed, shared), placed, placement, placed != nullptr ? PlayerOfRecord(world, placed->owner) : nullptr),
	  pOwnRecord(placed)
{
}

void CAdvMapMine::Visit(IWorld *world, IAdvMapHero *hero)
{
	IPlayer *player = HeroPlayer(hero);
	if (!IsValidObject(player))
		return;
	// A mine that already belongs to the player only gets a reminder; the owner is set again in no
	// case.
	if (GetOwner() == player)
	{
		ShowRecordTextTag(world, hero, TAG_YELLOW, 3);
		return;
	}
	SetOwner(player);
	const NDb::SAdvMapObjectBaseShared *shared = GetShared();
	// Text 2 is the third entry, so a type needs at least three texts. With fewer, the mine still
	// changes hands, just without a tag.
	if (shared != nullptr && shared->texts.size() >= 3)
		ShowRecordTextTag(world, hero, TAG_GREEN, 2);
}

void CAdvMapMine::GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status, IAdvMapHero *hero,
	IPlayer *player)
{
	CAdvMapFlagged::GetNameAndDescription(name, description, status, hero, player);
	// Comes after the base call, which receives the same status string, so that the owner's name
	// is applied last.
	GetOwnerName(status);
}

void CAdvMapMine::GetProduction(SResources *production)
{
	if (production == nullptr)
		return;
	// Computed anew on each call, so a new week kind takes effect without updating the mine. A
	// wrong type gives kind 0, which produces nothing, and a missing world counts as an ordinary
	// week.
	const NDb::SAdvMapMineShared *shared = dynamic_cast<const NDb::SAdvMapMineShared *>(GetShared());
	IWorld *world = GetWorld();
	*production = GetMineProduction(shared != nullptr ? shared->kind : 0, IsValidObject(world) ? world->GetWeekKind() : 0);
}

int CAdvMapMine::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapFlagged>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	return 0;
}

CAdvMapAbanMine::CAdvMapAbanMine(IWorld *world, NDb::SAdvMapAbanMine *placed, const SMapPlacement &placement,
	NDb::SAdvMapObjectBaseShared *shared)
	: CAdvMapFlagged(world, SharedOf(placed, shared), placed, placement, nullptr), pOwnRecord(placed)
{
}

void CAdvMapAbanMine::Visit(IWorld *world, IAdvMapHero *hero)
{
	IPlayer *player = HeroPlayer(hero);
	// Unlike the ordinary mine, a visit by the owning player ends without a tag.
	if (!IsValidObject(player) || GetOwner() == player)
		return;
	SetOwner(player);
	ShowRecordTextTag(world, hero, TAG_YELLOW, 2);
}

void CAdvMapAbanMine::GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status,
	IAdvMapHero *hero, IPlayer *player)
{
	CAdvMapFlagged::GetNameAndDescription(name, description, status, hero, player);
	GetOwnerName(status);
}

void CAdvMapAbanMine::GetProduction(SResources *production)
{
	if (production == nullptr)
		return;
	// The caller's structure may hold old amounts, so it is emptied before the gold is set. The
	// week kind has no effect on this mine.
	production->Clear();
	production->nGold = ABANDONED_MINE_GOLD;
}

int CAdvMapAbanMine::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapFlagged>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	return 0;
}

// ---- Garrison --------------------------------------------------------------------------------

CAdvMapGarrison::CAdvMapGarrison(IWorld *world, NDb::SAdvMapGarrison *placed, const SMapPlacement &placement,
	NDb::SAdvMapObjectBaseShared *shared)
	: CAdvMapFlagged(world, SharedOf(placed, shared), placed, placement, placed != nullptr ? PlayerOfRecord(world, placed->owner) : nullptr),
	  pOwnRecord(placed)
{
}

void CAdvMapGarrison::Visit(IWorld *world, IAdvMapHero *hero)
{
	// Casts across from the hero interface to its map object, which is what has a position to
	// move. A null hero gives null here and is caught by the next test.
	IAdvMapObject *heroObject = dynamic_cast<IAdvMapObject *>(hero);
	if (!IsValidObject(world) || heroObject == nullptr || !IsValidObject(heroObject))
		return;
	const TCell garrisonCell = GetTile();
	const CVec3 heroPosition = heroObject->GetPosition();
	const TCell heroCell = WorldToTile(heroPosition.x, heroPosition.y);
	// Mirrors the hero's cell through the garrison's, which lands him on the opposite side: from
	// (9, 5) past a garrison at (10, 5) he goes to (11, 5). Doubling in 64 bits keeps extreme
	// coordinates from overflowing before the range test.
	const int64_t targetX = 2 * int64_t(garrisonCell.x) - heroCell.x;
	const int64_t targetY = 2 * int64_t(garrisonCell.y) - heroCell.y;
	// The far side must lie on the floor; otherwise the hero stays.
	IAdvMapFloor *floor = world->GetFloor(GetFloor());
	ITerrain *terrain = floor != nullptr ? floor->GetTerrain() : nullptr;
	if (!IsValidObject(terrain))
		return;
	int32_t width = 0;
	int32_t height = 0;
	terrain->GetGridSize(&width, &height);
	// Valid cells run from 0 to width - 1 and height - 1. The test must precede the casts to 32
	// bits below, which rely on the values fitting.
	if (targetX < 0 || targetY < 0 || targetX >= width || targetY >= height)
		return;
	const TCell target(static_cast<int32_t>(targetX), static_cast<int32_t>(targetY));
	heroObject->SetPosition(TileToWorldOnFloor(target, terrain));
	// Follows the move, so the animation is updated with the hero already at his new position.
	heroObject->UpdateAnimation();
}

int CAdvMapGarrison::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapFlagged>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	return 0;
}

// ---- Sign ------------------------------------------------------------------------------------

CAdvMapSign::CAdvMapSign(IWorld *world, NDb::SAdvMapSign *placed, const SMapPlacement &placement, NDb::SAdvMapObjectBaseShared *shared)
	: CAdvMapInteractive(world, SharedOf(placed, shared), placed, placement), pOwnRecord(placed)
{
}

// A sign without a placed record passes null on, so the missing-text wording is shown instead of
// reading through a null record.
nstl::wstring CAdvMapSign::GetMessage() const { return GetTextOrMissing(pOwnRecord ? pOwnRecord->message.GetPtr() : nullptr); }

void CAdvMapSign::Visit(IWorld *world, IAdvMapHero *hero) { ShowTextTag(world, hero, TAG_YELLOW, GetMessage()); }

int CAdvMapSign::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapInteractive>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	return 0;
}

// ---- Creators --------------------------------------------------------------------------------

CObjectBase *CreateAdvMapStatic(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *,
	const SMapPlacement &placement)
{
	// The type parameter is left unnamed because decoration takes the type from its placed record
	// alone.
	NDb::SAdvMapStatic *placed = dynamic_cast<NDb::SAdvMapStatic *>(record);
	return placed != nullptr ? new CAdvMapStatic(world, placed, placement) : nullptr;
}

CObjectBase *CreateAdvMapTreasure(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapTreasure *placed = dynamic_cast<NDb::SAdvMapTreasure *>(record);
	return placed != nullptr ? new CAdvMapTreasure(world, placed, shared, placement) : nullptr;
}

CObjectBase *CreateAdvMapArtifact(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapArtifact *placed = dynamic_cast<NDb::SAdvMapArtifact *>(record);
	return placed != nullptr ? new CAdvMapArtifact(world, placed, shared, placement) : nullptr;
}

CObjectBase *CreateAdvMapMine(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	// The mine constructors, like those of the garrison and the sign, take the placement before
	// the type, the reverse of the treasure and artifact ones.
	NDb::SAdvMapMine *placed = dynamic_cast<NDb::SAdvMapMine *>(record);
	return placed != nullptr ? new CAdvMapMine(world, placed, placement, shared) : nullptr;
}

CObjectBase *CreateAdvMapAbanMine(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapAbanMine *placed = dynamic_cast<NDb::SAdvMapAbanMine *>(record);
	return placed != nullptr ? new CAdvMapAbanMine(world, placed, placement, shared) : nullptr;
}

CObjectBase *CreateAdvMapGarrison(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapGarrison *placed = dynamic_cast<NDb::SAdvMapGarrison *>(record);
	return placed != nullptr ? new CAdvMapGarrison(world, placed, placement, shared) : nullptr;
}

CObjectBase *CreateAdvMapSign(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapSign *placed = dynamic_cast<NDb::SAdvMapSign *>(record);
	return placed != nullptr ? new CAdvMapSign(world, placed, placement, shared) : nullptr;
}
} // namespace NWorld
