// The creatures a town offers for hire: the dwellings of its seven creature
// levels, the weekly growth of the offers and the weekly update that
// multiplies and grows them (and, in a town without an owner, turns them
// into garrison stacks).
#include "world/advmap/town_recruitment.h"

#include <limits>

#include "world/advmap/adv_map_town.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/records/db_creature.h"
#include "world/records/db_town_records.h"
#include "world/rules/world_rules.h"

namespace NWorld
{
namespace
{
// Basic and upgraded creature of each dwelling level.
constexpr int32_t LEVEL_CREATURES[TOWN_DWELLING_LEVELS][2] = {{2, 4}, {5, 6}, {7, 8}, {1, 9}, {10, 11}, {12, 13}, {3, 14}};
// The dwelling of level 1 at its third level adds to both of its creatures.
constexpr int32_t GROVE_BONUS = 5;
// The week in which every offer triples.
constexpr int32_t TRIPLE_WEEK = 2;
// Heroes with this skill raise the growth of their town's specialization.
constexpr int SPECIALIZATION_SKILL = 13;
// Both ends of the range are 64-bit operands when Clamp32 compares them, so a result that has left
// the 32-bit range is still seen as it is.
constexpr int32_t INT32_LIMIT = std::numeric_limits<int32_t>::max();
constexpr int32_t INT32_FLOOR = std::numeric_limits<int32_t>::min();

int32_t Clamp32(int64_t value) { return value > INT32_LIMIT ? INT32_LIMIT : (value < INT32_FLOOR ? INT32_FLOOR : int32_t(value)); }
} // namespace

// Widening one operand before the addition is what prevents overflow: 2147483647 + 1 is formed in
// 64 bits and then held at 2147483647. A negative b subtracts and stops at the lower end in the
// same way.
int32_t AddSaturated(int32_t a, int32_t b) { return Clamp32(int64_t(a) + b); }

// The product of two 32-bit numbers always fits in 64 bits, so it too is clamped only after it has
// been formed exactly.
int32_t MultiplySaturated(int32_t a, int32_t n) { return Clamp32(int64_t(a) * n); }

// Entry i belongs to dwelling level i + 1. OpenDwelling uses a position found here directly as an
// index into the offers, so the order must stay that of LEVEL_CREATURES.
nstl::vector<SCreatureLevel> MakeTownCreatureLevels()
{
	nstl::vector<SCreatureLevel> levels(TOWN_DWELLING_LEVELS);
	for (int i = 0; i < TOWN_DWELLING_LEVELS; ++i)
	{
		levels[size_t(i)].creatures.push_back(LEVEL_CREATURES[i][0]);
		levels[size_t(i)].creatures.push_back(LEVEL_CREATURES[i][1]);
	}
	return levels;
}

int GetTownDwelling(int32_t kind, int32_t level, nstl::vector<int32_t> *creatures)
{
	// Cleared before any test, so each return of 0 leaves the list empty and callers may read
	// creatures[0] after any other result.
	creatures->clear();
	if (kind < FIRST_DWELLING_KIND || kind > LAST_DWELLING_KIND)
		return 0;
	const int index = int(kind - FIRST_DWELLING_KIND);
	// The sixth dwelling needs one level more for each of its creatures.
	const int32_t effective = index == 5 ? level - 1 : level;
	// Kind 12 has index 5: at level 1 its effective level is 0 and it offers nothing, at level 2
	// it offers creature 12, and at level 3 creatures 12 and 13.
	if (effective < 1)
		return 0;
	creatures->push_back(LEVEL_CREATURES[index][0]);
	if (effective >= 2)
		creatures->push_back(LEVEL_CREATURES[index][1]);
	return index + 1;
}

int32_t GetCreatureGrowth(int32_t creatureId)
{
	const NDb::SCreature *creature = NDb::Get<NDb::SCreature>(creatureId);
	return creature != nullptr ? creature->weeklyGrowth : 0;
}

// ---- The town's offers ------------------------------------------------------------------

int CAdvMapTown::FindLevelIndex(int32_t basicCreature) const
{
	// Only the basic creature identifies a level. Searching for an upgraded one, such as 14, gives
	// -1 although the last level holds it.
	for (size_t i = 0; i < creatureLevels.size(); ++i)
		if (creatureLevels[i].GetFirstCreature() == basicCreature)
			return int(i);
	return -1;
}

void CAdvMapTown::OpenDwelling(int32_t kind, int32_t level)
{
	nstl::vector<int32_t> creatures;
	if (GetTownDwelling(kind, level, &creatures) == 0)
		return;
	// The offer is found through the creature levels because an unbuilt dwelling's offer has no
	// creatures to compare yet. This relies on both vectors keeping the same order; the size check
	// covers a shorter offer list.
	const int index = FindLevelIndex(creatures[0]);
	if (index < 0 || size_t(index) >= offers.size())
		return;
	MarkChanged();
	SRecruitOffer &offer = offers[size_t(index)];
	// Must be read before the creature list is replaced. Only the first opening grants a week's
	// growth at once; a later level widens the choice of creatures and leaves the number available
	// alone.
	const bool firstBuilt = offer.creatures.empty();
	offer.creatures = creatures;
	if (firstBuilt)
		offer.available = AddSaturated(offer.available, GetCreatureGrowth(creatures[0]));
}

void CAdvMapTown::RemoveRecruits(int32_t creatureId, int32_t count)
{
	for (SRecruitOffer &offer : offers)
		if (offer.Sells(creatureId))
		{
			MarkChanged();
			// Subtracting in 64 bits and stopping at zero means that taking 10 from an offer of 7
			// leaves 0. Only the first offer that sells the creature is reduced.
			const int64_t left = int64_t(offer.available) - count;
			offer.available = left < 0 ? 0 : Clamp32(left);
			return;
		}
}

void CAdvMapTown::AddExtraGrowth(const SRecruitOffer &entry, int32_t count)
{
	// The growth is stored with the creature level, not with the offer, so it lasts from week to
	// week and GetWeeklyGrowth adds it each time. A negative count takes it back.
	const int32_t first = entry.GetFirstCreature();
	for (SCreatureLevel &level : creatureLevels)
		if (level.GetFirstCreature() == first)
		{
			MarkChanged();
			level.extraGrowth = AddSaturated(level.extraGrowth, count);
			return;
		}
}

int32_t CAdvMapTown::GetSpecializationBonus(int dwellingLevel)
{
	const NDb::SAdvMapTown *record = pTownRecord.GetPtr();
	const NDb::STownSpecialization *specialization = record != nullptr ? record->specialization.GetPtr() : nullptr;
	if (specialization == nullptr)
		return 0;
	int32_t heroes = 0;
	// The garrison and the visiting place each count on their own, so two skilled heroes double
	// the bonus: with value 1 the first dwelling level gains 3 * 2 = 6. A specialization value
	// helps only the dwelling level of the same number.
	for (CHero *hero : {pGarrisonHero.GetPtr(), pVisitingHero.GetPtr()})
		if (IsValid(hero) && hero->GetSkillLevel(SPECIALIZATION_SKILL) > 0)
			++heroes;
	const int32_t value = specialization->value;
	if (value == 1 && dwellingLevel == 1)
		return 3 * heroes;
	if (value == 2 && dwellingLevel == 2)
		return 2 * heroes;
	if (value == 3 && dwellingLevel == 3)
		return heroes;
	return 0;
}

void CAdvMapTown::GetWeeklyGrowth(nstl::vector<SRecruitOffer> *growth)
{
	growth->clear();
	// Entry i of the result speaks of offer i, which WeeklyUpdate relies on when it adds the two
	// lists together.
	growth->resize(offers.size());
	const int32_t fort = GetBuildingLevel(FORT_KIND);
	const int32_t grove = GetBuildingLevel(FIRST_DWELLING_KIND);
	const bool treasury = GetBuildingLevel(TREASURY_KIND) != 0;
	for (const auto &entry : buildings)
	{
		nstl::vector<int32_t> creatures;
		const int dwellingLevel = GetTownDwelling(entry.second.nKind, entry.second.nLevel, &creatures);
		if (dwellingLevel == 0)
			continue;
		const int32_t basic = creatures[0];
		const int32_t base = GetCreatureGrowth(basic);
		// Worked example for creature 2 with base growth 10: fort level 2 adds 5, the grove at
		// level 3 adds 5, an extra growth of 4 and one specialized hero's 3 make 27, and the
		// treasury adds 13 for a total of 40. The 64-bit sum is clamped only when it is stored.
		int64_t sum = base;
		if (fort == 2)
			sum += base / 2;
		else if (fort == 3)
			sum += base;
		if ((basic == 2 || basic == 4) && grove >= 3)
			sum += GROVE_BONUS;
		for (const SCreatureLevel &level : creatureLevels)
			if (level.Holds(basic))
			{
				sum += level.extraGrowth;
				break;
			}
		sum += GetSpecializationBonus(dwellingLevel);
		// Applied last, so the half is taken of all the earlier additions and not just of the
		// base; an odd sum loses its fraction.
		if (treasury)
			sum += sum / 2;
		for (size_t i = 0; i < offers.size(); ++i)
			if (offers[i].GetFirstCreature() == basic)
			{
				(*growth)[i].available = Clamp32(sum);
				(*growth)[i].creatures = creatures;
				break;
			}
	}
}

void CAdvMapTown::WeeklyUpdate(IWorld *world)
{
	if (world == nullptr)
		return;
	MarkChanged();
	const int32_t weekKind = world->GetWeekKind();
	const int32_t weekCreature = GetWeekCreature(weekKind);
	// The multipliers act on what was left over from earlier weeks, before growth is added. With
	// 10 left and a growth of 5, a tripling week gives 35, not 45.
	for (SRecruitOffer &offer : offers)
	{
		if (offer.creatures.empty())
			continue;
		// The creature of the week is tested first, so its offer doubles even in a tripling week
		// and is never multiplied twice.
		if (weekCreature != 0 && offer.creatures[0] == weekCreature)
			offer.available = MultiplySaturated(offer.available, 2);
		else if (weekKind == TRIPLE_WEEK)
			offer.available = MultiplySaturated(offer.available, 3);
	}

	const bool owned = IsValid(GetOwner());
	nstl::vector<SRecruitOffer> growth;
	GetWeeklyGrowth(&growth);
	for (size_t i = 0; i < growth.size() && i < offers.size(); ++i)
	{
		// A town without an owner grows at half rate, rounded down: 7 becomes 3, and 1 becomes 0
		// and is skipped.
		const int32_t amount = owned ? growth[i].available : growth[i].available / 2;
		if (amount <= 0)
			continue;
		offers[i].available = AddSaturated(offers[i].available, amount);
		offers[i].creatures = growth[i].creatures;
	}

	// Without an owner the whole offer, leftovers included, becomes a stack of the basic creature,
	// even where the upgraded one is offered. Without a tracker no stack can be created, and the
	// offers are kept instead.
	CRMVersionTracker *tracker = world->GetVersionTracker();
	if (!owned && tracker != nullptr)
		for (SRecruitOffer &offer : offers)
		{
			if (offer.creatures.empty() || offer.available <= 0)
				continue;
			// A stack that finds no room in the garrison is dropped.
			const CObj<CCreature> stack = CreateCreature(tracker, offer.creatures[0], offer.available);
			AddCreatures(stack, -1);
			offer.available = 0;
		}
	MarkChanged();
}
} // namespace NWorld
