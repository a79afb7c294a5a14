/*
 * Registers and serializes the skill record, and looks up a skill's name, icon and description by
 * level. The three look-ups share FindLevelEntry, which turns a level into a list index, and
 * differ in what they return when the entry or its record is absent.
 */
#include "world/records/db_skill.h"

#include "fileio/record_source.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NDb::SSkill::typeID, NDb::SSkill)
DEFINE_REGISTRATION_UNIT(SkillRecords)

namespace NDb
{
namespace
{
constexpr SFieldInfo LEVEL_ICON_ITEM[] = {{1, "Icon", EFieldKind::RecordRef, {}, &IsRecordOf<STexture>}};
constexpr SFieldInfo LEVEL_NAME_ITEM[] = {{1, "Name", EFieldKind::RecordRef, {}, &IsRecordOf<SText>}};
constexpr SFieldInfo LEVEL_DESCRIPTION_ITEM[] = {{1, "Description", EFieldKind::RecordRef, {}, &IsRecordOf<SText>}};
constexpr SFieldInfo RELATED_SKILL_ITEM[] = {{1, "Skill", EFieldKind::RecordRef, {}, &IsRecordOf<SSkill>}};

// These numbers are the chunk numbers in Serialize; a list field also names the table that
// describes one of its items.
constexpr SFieldInfo SKILL_FIELDS[] = {
	{7, "LevelIcons", EFieldKind::Vector, LEVEL_ICON_ITEM},
	{2, "LevelNames", EFieldKind::Vector, LEVEL_NAME_ITEM},
	{1, "LevelDescriptions", EFieldKind::Vector, LEVEL_DESCRIPTION_ITEM},
	{4, "BorrowsLevelA", EFieldKind::Bool},
	{5, "BorrowsLevelB", EFieldKind::Bool},
	{10, "Value", EFieldKind::Int},
	{11, "RelatedSkills", EFieldKind::Vector, RELATED_SKILL_ITEM},
};
} // namespace

REGISTER_RECORD_SOURCE(SSkill, "SSkill", SKILL_FIELDS)

int SSkill::Serialize(IBinSaver &saver)
{
	saver.Add(7, &levelIcons);
	saver.Add(2, &levelNames);
	saver.Add(1, &levelDescriptions);
	saver.Add(4, &borrowsLevelA);
	saver.Add(5, &borrowsLevelB);
	saver.Add(10, &value);
	saver.Add(11, &relatedSkills);
	return 0;
}
} // namespace NDb

namespace NWorld
{
const char16_t MISSING_SKILL_NAME[] = u"skill name missed";

namespace
{
// The entry of a per-level list for level (level 0 and below count as 1);
// false when the list has no such entry.
template <class T> bool FindLevelEntry(const nstl::vector<NDb::CRecordRef<T>> &list, int32_t level, T **entry)
{
	// Level 3 gives index 2, while 1, 0 and -5 give index 0, so the cast to size_t below cannot
	// meet a negative number.
	const int64_t index = level > 1 ? static_cast<int64_t>(level) - 1 : 0;
	if (index >= static_cast<int64_t>(list.size()))
		return false;
	*entry = list[static_cast<size_t>(index)].GetPtr();
	// True says that the slot exists; the pointer stored in it can still be null, and the callers
	// deal with that.
	return true;
}

nstl::wstring TextOf(const NDb::SText *text) { return text != nullptr ? text->wszText : nstl::wstring(); }
} // namespace


nstl::wstring GetSkillName(const NDb::SSkill *skill, int32_t level)
{
	NDb::SText *name = nullptr;
	if (skill == nullptr || !FindLevelEntry(skill->levelNames, level, &name))
		return nstl::wstring(MISSING_SKILL_NAME);
	// An entry without a text gives an empty string here; the placeholder name is for a null skill
	// or a list that is too short.
	return TextOf(name);
}

NDb::STexture *GetSkillIcon(const NDb::SSkill *skill, int32_t level)
{
	NDb::STexture *icon = nullptr;
	// Unlike a name, a null icon entry counts as missing and falls through to the placeholder
	// texture.
	if (skill != nullptr && FindLevelEntry(skill->levelIcons, level, &icon) && icon != nullptr)
		return icon;
	return NDb::Get<NDb::STexture>(MISSING_SKILL_ICON);
}

nstl::wstring GetSkillDescription(const NDb::SSkill *skill, int32_t level)
{
	NDb::SText *description = nullptr;
	if (skill == nullptr || !FindLevelEntry(skill->levelDescriptions, level, &description))
		return nstl::wstring();
	return TextOf(description);
}
} // namespace NWorld
