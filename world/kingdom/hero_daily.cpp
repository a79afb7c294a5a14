// The hero's day: maximum movement, the new day, daily income, and the
// spell rules heroes, combat and the screens ask about.
#include "world/kingdom/artifact.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/rules/hero_rules.h"
#include "world/state/version_tracker.h"

namespace NWorld
{
// Gathers army, skill, artifact and week figures for ComputeMaxMovement and stores two maxima,
// movement and spell points. The current points stay as they are; NewDay refills them afterwards.
void CHero::RecomputeMaxMovement(int32_t weekKind)
{
	SMovementInputs in;
	// The slowest stack of the army sets the pace; the search starts from 100.
	int32_t slowest = 100;
	bool anyStack = false;
	for (const CObj<CCreature> &stack : army)
	{
		if (stack == nullptr)
			continue;
		const NDb::SCreature *creature = stack->GetCreature();
		// A stack without a creature record counts as speed 0 and so sets the pace to 0, while an
		// empty slot is skipped.
		const int32_t speed = creature != nullptr ? creature->speed : 0;
		if (speed < slowest)
			slowest = speed;
		anyStack = true;
	}
	// Without this test an army with no stacks would report the starting 100. Speeds 5 and 7 give
	// 5.
	in.nSlowestSpeed = anyStack ? slowest : 0;
	in.nMode = nMovementMode;
	in.nLandMovementLevel = GetSkillLevel(NSkill::LAND_MOVEMENT);
	in.bSeaMovement = GetSkillLevel(NSkill::SEA_MOVEMENT) != 0;
	in.nSpeciality = info.nSpeciality;
	in.nHeroLevel = info.nLevel;
	in.nWeekKind = weekKind;
	in.nMovementArtifacts = CountArtifactsOfKind(equipment, ARTIFACT_KIND_MOVEMENT);
	ChangeValue(&nMaxMovementPoints, ComputeMaxMovement(in));
	ChangeValue(&nMaxSpellPoints, SpellPointsForKnowledge(info.nKnowledge));
}

void CHero::NewDay(int32_t weekKind)
{
	ChangeValue(&bDayFlag, uint8_t(0));
	ChangeValue(&nCastsToday, 0);
	// The new maximum has to be stored first, as the next line copies it into the current points.
	RecomputeMaxMovement(weekKind);
	ChangeValue(&nMovementPoints, nMaxMovementPoints);
	// One point comes back a day: 9 of 10 becomes 10, and a value at or above the maximum stays.
	if (nSpellPoints < nMaxSpellPoints)
		ChangeValue(&nSpellPoints, nSpellPoints + 1);
}

void CHero::GetDailyIncome(SResources *income) const
{
	income->Clear();
	if (info.nSpeciality == GOLD_SPECIALITY)
		income->nGold += 250;
	if (GetSkillLevel(NSkill::GOLD_INCOME) != 0)
		income->nGold += 250;
	// Counts the unequipped list, not the equipment that movement uses. Speciality, skill and two
	// of these artifacts give 250 + 250 + 2000 = 2500.
	income->nGold += 1000 * CountArtifactsOfKind(unequipped, ARTIFACT_KIND_GOLD_1000);
	income->nGold += 500 * CountArtifactsOfKind(unequipped, ARTIFACT_KIND_GOLD_500);
}

int CHero::GetSchoolLevel(const NDb::SSpell *spell) const
{
	if (spell == nullptr)
		return 0;
	const int skill = GetSchoolSkill(spell->school);
	return skill != 0 ? GetSkillLevel(skill) : 0;
}

bool CHero::CanLearnSpell(const NDb::SSpell *spell) const
{
	if (spell == nullptr)
		return false;
	return CanLearnSpellRule(spell->school, spell->level, GetSkillLevel(NSkill::THIRD_LEVEL) != 0, GetSchoolLevel(spell));
}

bool IsSpellTargeted(const CHero *hero, const NDb::SSpell *spell)
{
	if (spell == nullptr)
		return false;
	if (hero != nullptr)
	{
		const int32_t id = spell->GetRecordNumber();
		// With the matching skill the spell takes no target, whatever its record says; without a
		// hero the record alone decides.
		if (id == 4 && hero->GetSkillLevel(NSkill::UNTARGETED_4) != 0)
			return false;
		if (id == 9 && hero->GetSkillLevel(NSkill::UNTARGETED_9) != 0)
			return false;
	}
	return spell->needsTarget != 0;
}

NDb::SSpell *PickShrineSpell(int shrineLevel, float f)
{
	const int id = PickShrineSpellId(shrineLevel, f);
	return id != 0 ? NDb::Get<NDb::SSpell>(id) : nullptr;
}

NDb::SSpell *PickShrineSpellByDraw(int shrineLevel, uint32_t u)
{
	const int id = PickShrineSpellIdByDraw(shrineLevel, u);
	return id != 0 ? NDb::Get<NDb::SSpell>(id) : nullptr;
}
} // namespace NWorld
