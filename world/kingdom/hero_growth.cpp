// How a hero grows: primary statistics, luck and morale, experience, the
// level-up offer drawn from the world generator, the chosen skill, feats and
// what each skill does.
#include "fileio/text_records.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/hero_visit_entry.h"
#include "world/kingdom/level_up_entry.h"
#include "world/kingdom/number_tags.h"
#include "world/kingdom/player.h"
#include "world/kingdom/world_log.h"
#include "world/rules/hero_rules.h"
#include "world/rules/world_rules.h"
#include "world/state/version_tracker.h"
#include "world/state/world_interface.h"

namespace NWorld
{
namespace
{
// A dependent skill borrows the level of its base skill; a chain that long
// only comes from damaged data.
constexpr int MAX_BORROW_DEPTH = 8;

// The sum is taken in 64 bits, so it cannot wrap before it is clamped: INT32_MAX plus 1 stays
// INT32_MAX.
int32_t AddSaturated(int32_t value, int32_t delta)
{
	const int64_t sum = int64_t(value) + delta;
	return sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : int32_t(sum));
}

int32_t ClampLuckMorale(int64_t value)
{
	return value < LUCK_MORALE_MIN ? LUCK_MORALE_MIN : (value > LUCK_MORALE_MAX ? LUCK_MORALE_MAX : int32_t(value));
}

int32_t SkillId(const NDb::SSkill *skill) { return skill != nullptr ? skill->GetRecordNumber() : 0; }

bool IsBaseSkillEntry(const SHeroSkill &entry) { return entry.pSkill != nullptr && !entry.pSkill->IsDependent(); }

// The pointer leads into info.skills, so it must not be kept across AppendSkill, whose push_back
// may move the entries.
const SHeroSkill *FindSkillEntry(const SHeroInfo &info, int32_t skillId)
{
	for (const SHeroSkill &entry : info.skills)
		if (entry.pSkill != nullptr && entry.pSkill->GetRecordNumber() == skillId)
			return &entry;
	return nullptr;
}

// Follows dependent skills to their base and returns the level stored there. A dependent entry
// stored at 1 whose base stands at 3 reads as 3; if the hero does not hold the base, it reads as 0
// although the entry exists.
int LevelOf(const SHeroInfo &info, int32_t skillId, int depth)
{
	const SHeroSkill *entry = FindSkillEntry(info, skillId);
	if (entry == nullptr)
		return 0;
	const NDb::SSkill *skill = entry->pSkill;
	if (!skill->IsDependent())
		return entry->nLevel;
	const NDb::SSkill *base = skill->GetLevelSource();
	// A dependent skill without a base (or a loop of them) keeps its own level.
	if (base == nullptr || base == skill || depth >= MAX_BORROW_DEPTH)
		return entry->nLevel;
	return LevelOf(info, base->GetRecordNumber(), depth + 1);
}

uint32_t DrawRandom(CRMVersionTracker *tracker) { return uint32_t(tracker->Random()); }
} // namespace

// ---- Statistics, luck and morale ------------------------------------------

void CHero::IncreaseStat(int stat)
{
	switch (stat)
	{
	case STAT_DEFENCE:
		ChangeValue(&info.nDefence, AddSaturated(info.nDefence, 1));
		break;
	case STAT_OFFENCE:
		ChangeValue(&info.nOffence, AddSaturated(info.nOffence, 1));
		break;
	case STAT_KNOWLEDGE:
		ChangeValue(&info.nKnowledge, AddSaturated(info.nKnowledge, 1));
		// The maximum is derived from knowledge, so it is refreshed along with it; the current
		// spell points do not move.
		ChangeValue(&nMaxSpellPoints, SpellPointsForKnowledge(info.nKnowledge));
		break;
	case STAT_SPELL_POWER:
		ChangeValue(&info.nSpellPower, AddSaturated(info.nSpellPower, 1));
		break;
	default:
		break;
	}
}

void CHero::IncreaseLevel() { ChangeValue(&info.nLevel, AddSaturated(info.nLevel, 1)); }

// The skill's level is added on each read and never stored in info.nMorale: a stored 1 with the
// skill at 2 reads as 3, within the bounds.
int32_t CHero::GetMorale() const
{
	const int moraleSkill = GetSkillLevel(NSkill::MORALE);
	return ClampLuckMorale(int64_t(info.nMorale) + (moraleSkill > 0 ? moraleSkill : 0));
}

void CHero::RefreshStacksLuck()
{
	for (const CObj<CCreature> &stack : army)
		if (IsValid(stack))
			stack->SetLuck(info.nLuck);
}

void CHero::RefreshStacksMorale()
{
	const int32_t morale = GetMorale();
	for (const CObj<CCreature> &stack : army)
		if (IsValid(stack))
			stack->SetMorale(morale);
}

void CHero::AddLuck(int32_t delta)
{
	// Adding 0 only refreshes the stacks: a luck that an artifact carried past
	// the bounds keeps its value, so taking the artifact off restores it.
	if (delta != 0)
		ChangeValue(&info.nLuck, ClampLuckMorale(int64_t(info.nLuck) + delta));
	RefreshStacksLuck();
}

void CHero::AddMorale(int32_t delta)
{
	if (delta != 0)
		ChangeValue(&info.nMorale, ClampLuckMorale(int64_t(info.nMorale) + delta));
	RefreshStacksMorale();
}

int CHero::GetViewRadius() const { return GetSkillLevel(NSkill::WIDE_VIEW) != 0 ? 7 : 5; }

int CHero::GetSkillLevel(int32_t skillId) const { return LevelOf(info, skillId, 0); }

// The list is edited in place rather than through ChangeValue, so the change is reported by hand
// with MarkChanged.
void CHero::AppendSkill(NDb::SSkill *skill, int32_t level)
{
	MarkChanged();
	SHeroSkill entry;
	entry.pSkill = skill;
	entry.nLevel = level;
	info.skills.push_back(entry);
}

// ---- Experience and level-ups -------------------------------------------------

void CHero::AddExperience(int32_t amount, IWorld *world)
{
	// The total must be stored before LevelUp runs at the end, since that compares it with the
	// level. An amount of 0 shows no tag but still checks for a due level-up.
	ChangeValue(&info.nExperience, AddSaturated(info.nExperience, amount));
	if (world != nullptr && amount != 0)
	{
		IAdvMapObject *mapObject = dynamic_cast<IAdvMapObject *>(world->FindHero(this));
		if (IsValid(mapObject))
			AddColouredTagWithIcon(world, GetPlayer(), mapObject, TAG_GREEN, FormatSignedNumber(amount), EXPERIENCE_ICON);
	}
	LevelUp(world != nullptr ? world->GetWorldLog() : nullptr);
}

// Builds up to four (skill id, level) pairs: at most two for base skills, then at most two for
// sub-skills. The draws come from the tracker's shared generator, so changing their number or
// order changes this offer and later results too.
nstl::vector<nstl::pair<int32_t, int32_t>> CHero::DrawLevelUpChoices()
{
	CRMVersionTracker *tracker = GetVersionTracker();
	nstl::vector<nstl::pair<int32_t, int32_t>> choices;
	if (tracker == nullptr)
		return choices;

	int baseSkills = 0;
	for (const SHeroSkill &entry : info.skills)
		if (IsBaseSkillEntry(entry))
			++baseSkills;
	// An empty list gives 0, which callers read as no skill, and uses up no random number.
	auto pick = [&](const nstl::vector<int> &candidates) {
		return candidates.empty() ? 0 : PickWeightedSkill(candidates, info.nClass, DrawRandom(tracker));
	};
	// An excluded id of 0 rules nothing out. Once the hero holds BASE_SKILL_COUNT base skills the
	// list stays empty, which sends the offer to its improvement-only branch.
	auto newBaseSkill = [&](int excluded) {
		nstl::vector<int> candidates;
		if (baseSkills < BASE_SKILL_COUNT)
			for (int id : BASE_SKILLS)
				if (id != excluded && GetSkillLevel(id) == 0)
					candidates.push_back(id);
		return pick(candidates);
	};
	auto baseSkillToImprove = [&](int excluded) {
		nstl::vector<int> candidates;
		for (const SHeroSkill &entry : info.skills)
			if (IsBaseSkillEntry(entry) && entry.nLevel < MAX_SKILL_LEVEL && SkillId(entry.pSkill) != excluded)
				candidates.push_back(SkillId(entry.pSkill));
		return pick(candidates);
	};
	// Offers the related skills of base skills the hero holds. The test is for a missing entry,
	// not for level 0, because a dependent skill's level is read from another skill.
	auto newSubSkill = [&](int excluded) {
		nstl::vector<int> candidates;
		for (const SHeroSkill &entry : info.skills)
		{
			if (!IsBaseSkillEntry(entry))
				continue;
			for (const NDb::CRecordRef<NDb::SSkill> &sub : entry.pSkill->relatedSkills)
			{
				const int id = SkillId(sub);
				if (id != 0 && id != excluded && FindSkillEntry(info, id) == nullptr)
					candidates.push_back(id);
			}
		}
		return pick(candidates);
	};
	auto levelOf = [&](int id) {
		const SHeroSkill *entry = FindSkillEntry(info, id);
		return entry != nullptr ? entry->nLevel : 0;
	};

	// One new base skill comes with one improvement, or with a second new skill when nothing can
	// be improved. A hero with a single base skill at level 1 and room for more gets a new skill
	// at 1 and the old one at 2.
	if (const int new1 = newBaseSkill(0))
	{
		choices.push_back({new1, 1});
		if (const int up1 = baseSkillToImprove(0))
			choices.push_back({up1, levelOf(up1) + 1});
		else if (const int new2 = newBaseSkill(new1))
			choices.push_back({new2, 1});
	}
	else
	{
		// No new base skill is available, so two different improvements are sought; passing up1 as
		// excluded keeps the second from repeating the first.
		const int up1 = baseSkillToImprove(0);
		if (up1 != 0)
			choices.push_back({up1, levelOf(up1) + 1});
		if (const int up2 = baseSkillToImprove(up1))
			choices.push_back({up2, levelOf(up2) + 1});
	}
	if (const int sub1 = newSubSkill(0))
	{
		// Sub-skills are listed with level 0, yet ApplyLevelUpChoice receives the id alone and
		// learns a new entry at level 1.
		choices.push_back({sub1, 0});
		if (const int sub2 = newSubSkill(sub1))
			choices.push_back({sub2, 0});
	}
	return choices;
}

// Posts one offer and changes neither level nor statistics; AnswerLevelUp does that. The random
// numbers are drawn even when there is no log to take the entry.
void CHero::LevelUp(CWorldLogList *log)
{
	CRMVersionTracker *tracker = GetVersionTracker();
	if (tracker == nullptr || !IsLevelUpDue(info.nExperience, info.nLevel))
		return;
	// The statistic is drawn ahead of the skills; swapping the two would give different results
	// from the same generator state.
	const int stat = PickLevelUpStat(info.nClass, PercentRoll(DrawRandom(tracker)));
	const nstl::vector<nstl::pair<int32_t, int32_t>> choices = DrawLevelUpChoices();
	const CObj<CLevelUpDialogLogEntry> entry =
		new CLevelUpDialogLogEntry(tracker, GetPlayer(), this, info.nLevel + 1, stat, choices);
	if (log != nullptr)
		log->Add(entry);
}

// The level rises first, because both AwardFeats and the closing LevelUp test it against the
// experience. With experience enough for two levels, the first answer raises one and LevelUp then
// posts the second offer.
void CHero::AnswerLevelUp(IWorld *world, int32_t stat, int32_t skillId)
{
	IncreaseLevel();
	IncreaseStat(stat);
	ApplyLevelUpChoice(world, skillId);
	LevelUp(world != nullptr ? world->GetWorldLog() : nullptr);
}

// A skillId of 0 teaches nothing, but feats are still checked.
void CHero::ApplyLevelUpChoice(IWorld *world, int32_t skillId)
{
	if (skillId != 0)
	{
		// The entry of this very record: a sub-skill, whose level reads as
		// its base skill's, is learnt as a new entry all the same.
		SHeroSkill *entry = nullptr;
		for (SHeroSkill &candidate : info.skills)
			if (SkillId(candidate.pSkill) == skillId)
			{
				entry = &candidate;
				break;
			}
		NDb::SSkill *skill = entry != nullptr ? entry->pSkill.GetPtr() : NDb::Get<NDb::SSkill>(skillId);
		if (skill != nullptr)
		{
			if (entry != nullptr)
			{
				MarkChanged();
				entry->nLevel = AddSaturated(entry->nLevel, 1);
			}
			else
				AppendSkill(skill, 1);
			SHeroSkill applied;
			applied.pSkill = skill;
			// The level here is nominal, also when an existing skill was raised: ApplySkillEffect
			// looks at the skill's id alone.
			applied.nLevel = 1;
			ApplySkillEffect(world, applied);
		}
	}
	// Comes after the skill is stored, since this very choice may have brought a base skill to its
	// maximum.
	AwardFeats(world);
	MarkChanged();
}

// Gives the feats whose level source is a base skill at maximum level, once OPENS_FEATS is at
// maximum too. They are collected first and appended later, as appending inside the loop over
// info.skills could invalidate it.
void CHero::AwardFeats(IWorld *world)
{
	if (GetSkillLevel(NSkill::OPENS_FEATS) < MAX_SKILL_LEVEL)
		return;
	nstl::vector<NDb::SSkill *> feats;
	for (const SHeroSkill &entry : info.skills)
	{
		if (!IsBaseSkillEntry(entry) || SkillId(entry.pSkill) == NSkill::OPENS_FEATS || entry.nLevel != MAX_SKILL_LEVEL)
			continue;
		for (int featId : FEATS)
		{
			NDb::SSkill *feat = NDb::Get<NDb::SSkill>(featId);
			if (feat == nullptr || feat->GetLevelSource() != entry.pSkill.GetPtr() || FindSkillEntry(info, featId) != nullptr)
				continue;
			// A feat met twice is listed once; otherwise the loop below would append it twice.
			bool listed = false;
			for (const NDb::SSkill *known : feats)
				listed = listed || known == feat;
			if (!listed)
				feats.push_back(feat);
		}
	}
	// The feats come after the last pending level-up.
	if (feats.empty() || IsLevelUpDue(info.nExperience, info.nLevel))
		return;
	nstl::vector<nstl::wstring> names;
	nstl::vector<CHeroVisitDialogLogEntry::TIcon> icons;
	for (NDb::SSkill *feat : feats)
	{
		names.push_back(GetSkillName(feat, 0));
		icons.push_back(GetSkillIcon(feat, 0));
	}
	// Without a world or log the message is dropped, but the feats are still learnt below.
	CWorldLogList *log = world != nullptr ? world->GetWorldLog() : nullptr;
	if (log != nullptr)
	{
		const CObj<CHeroVisitDialogLogEntry> entry = new CHeroVisitDialogLogEntry(
			GetVersionTracker(), GetPlayer(), nullptr, u"Feat(s)", u"New feat(s) received", names, icons);
		log->Add(entry);
	}
	for (NDb::SSkill *feat : feats)
	{
		AppendSkill(feat, 1);
		SHeroSkill applied;
		applied.pSkill = feat;
		applied.nLevel = 1;
		ApplySkillEffect(world, applied);
	}
}

// Applies what must happen at once when a skill is gained. The skill should already be in
// info.skills, because GetViewRadius and GetMorale read their levels from there.
void CHero::ApplySkillEffect(IWorld *world, const SHeroSkill &skill)
{
	switch (SkillId(skill.pSkill))
	{
	case NSkill::WIDE_VIEW:
	{
		IPlayer *player = GetPlayer();
		IAdvMapObject *mapObject = world != nullptr ? dynamic_cast<IAdvMapObject *>(world->FindHero(this)) : nullptr;
		if (player == nullptr || !IsValid(mapObject))
			break;
		const CVec3 position = mapObject->GetPosition();
		// GetViewRadius already counts the new skill, so the area opens at radius 7 without
		// waiting for the hero to move.
		player->RevealArea(mapObject->GetFloor(), WorldToCell(position.x), WorldToCell(position.y), GetViewRadius(), true);
		break;
	}
	case NSkill::MORALE:
		// A delta of 0 leaves the stored morale alone and hands the stacks the total that now
		// includes the skill.
		AddMorale(0);
		break;
	case NSkill::TEACHES_18:
		LearnSpell(NDb::Get<NDb::SSpell>(18));
		break;
	case NSkill::TEACHES_13:
		LearnSpell(NDb::Get<NDb::SSpell>(13));
		break;
	case NSkill::TEACHES_12:
		LearnSpell(NDb::Get<NDb::SSpell>(12));
		break;
	default:
		break;
	}
}

// Replays the effect of every entry held. Repeating it does not pile up morale, since the MORALE
// case stores nothing on the hero.
void CHero::ApplyAllSkillEffects(IWorld *world)
{
	// Copied: an effect may add to the hero's lists.
	const nstl::vector<SHeroSkill> skills = info.skills;
	for (const SHeroSkill &skill : skills)
		ApplySkillEffect(world, skill);
}
} // namespace NWorld
