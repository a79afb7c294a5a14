#pragma once
// The hero skill record with its per-level names, descriptions and icons,
// and the look-ups of a skill's texts by level. A base skill has both borrow
// flags clear and lists its sub-skills as related skills; a dependent skill
// (a sub-skill or a feat) has a flag set and names its base skill first.
#include <cstdint>

#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/records/db_external_records.h"

namespace NDb
{
struct SSkill : public CResource
{
	DB_RECORD_METHODS(SSkill, 0x75159B80);

public:
	// Each list holds level 1 first.
	nstl::vector<CRecordRef<STexture>> levelIcons;
	nstl::vector<CRecordRef<SText>> levelNames;
	nstl::vector<CRecordRef<SText>> levelDescriptions;
	// Either flag set: a hero's level in this skill is its level in the first
	// related skill.
	uint8_t borrowsLevelA = 1;
	uint8_t borrowsLevelB = 0;
	// Carried unchanged; its meaning is its readers'.
	int32_t value = 0;
	nstl::vector<CRecordRef<SSkill>> relatedSkills;

	bool IsDependent() const { return borrowsLevelA != 0 || borrowsLevelB != 0; }
	// The skill whose level a dependent skill borrows (its first related skill); null when none.
	SSkill *GetLevelSource() const { return relatedSkills.empty() ? nullptr : relatedSkills[0].GetPtr(); }

	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb

namespace NWorld
{
// Shown for a level the skill has no name for.
extern const char16_t MISSING_SKILL_NAME[];
// The texture shown for a level the skill has no icon for.
constexpr int32_t MISSING_SKILL_ICON = 2003;

// Entry max(level, 1) of the skill's per-level lists. A missing skill or too
// short a list gives MISSING_SKILL_NAME, texture MISSING_SKILL_ICON (also for
// an empty icon entry) or an empty description.
nstl::wstring GetSkillName(const NDb::SSkill *skill, int32_t level);
NDb::STexture *GetSkillIcon(const NDb::SSkill *skill, int32_t level);
nstl::wstring GetSkillDescription(const NDb::SSkill *skill, int32_t level);
} // namespace NWorld
