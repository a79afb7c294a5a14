#pragma once
// The plain value records that describe a creature stack, a war machine and a
// hero. They are built from game-data records, copied into commands and
// screens, and embedded in the world objects; they hold game-data records by
// plain references (a copy takes its own) and own nothing else. Each is saved
// as a nested chunk by its owner: saver.Add(chunk, &info).
#include <concepts>
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/records/db_artifact.h"
#include "world/records/db_creature.h"
#include "world/records/db_external_records.h"
#include "world/records/db_skill.h"
#include "world/records/db_spell.h"

namespace NWorld
{
// The length of the page-start lists of the spell book.
constexpr int SPELL_BOOK_PAGES = 7;

struct SCreatureInfo
{
	int32_t nCount = 0;
	// The spell-book tab shown for the stack.
	int32_t nSpellBookTab = 0;
	// Always SPELL_BOOK_PAGES values: where each page of the spell book starts.
	nstl::vector<int32_t> pageStarts = nstl::vector<int32_t>(SPELL_BOOK_PAGES, 0);
	// Empty: a new stack gets its creature type's innate spells.
	nstl::vector<NDb::CRecordRef<NDb::SSpell>> spells;
	NDb::CRecordRef<NDb::SCreature> pCreature;
	int32_t nLuck = 0;
	int32_t nMorale = 0;

	bool operator==(const SCreatureInfo &other) const = default;
	// Chunks 2 count, 3 tab, 4 page starts, 5 spells, 6 creature, 7 luck, 8 morale.
	int Serialize(IBinSaver &saver);
};

struct SWarMachineInfo
{
	NDb::CRecordRef<NDb::SCreature> pCreature;
	// The machine's kind 0 to 3, which is also its slot among the hero's war machines.
	int32_t nKind = 3;
	nstl::vector<NDb::CRecordRef<NDb::SSpell>> spells;

	bool operator==(const SWarMachineInfo &other) const = default;
	// Chunks 2 creature, 3 kind, 4 spells.
	int Serialize(IBinSaver &saver);
};

// One learnt skill of a hero.
struct SHeroSkill
{
	NDb::CRecordRef<NDb::SSkill> pSkill;
	int32_t nLevel = 0;

	bool operator==(const SHeroSkill &other) const = default;
	// Chunk 2 the skill (class id and record number, 0 and 0 for none), chunk 3 the level.
	int Serialize(IBinSaver &saver);
};

struct SHeroInfo
{
	// The price in Gold every hero creation gives a hero.
	static constexpr int32_t HIRE_PRICE = 2500;

	int32_t nOffence = 0;
	int32_t nDefence = 0;
	int32_t nSpellPower = 0;
	int32_t nKnowledge = 0;
	int32_t nLuck = 0;
	int32_t nMorale = 0;
	int32_t nExperience = 0;
	int32_t nLevel = 1;
	// The hero's price in Gold: what the tavern shows and hiring takes.
	int32_t nPrice = HIRE_PRICE;
	nstl::wstring wszName;
	// The terrain kind the hero calls home: a wandering band whose creature
	// shares it is readier to join (a placed hero's per-hero value).
	int32_t nNativeTerrain = 0;
	int32_t nClass = 1;
	int32_t nSpeciality = 0;
	nstl::vector<SHeroSkill> skills;
	// The spell-book tab; 0 at every hero creation.
	int32_t nSpellBookTab = 0;
	// Always SPELL_BOOK_PAGES values.
	nstl::vector<int32_t> pageStarts = nstl::vector<int32_t>(SPELL_BOOK_PAGES, 0);
	nstl::vector<NDb::CRecordRef<NDb::SSpell>> spells;
	NDb::CRecordRef<NDb::SCharacter> pFirstCharacter;
	NDb::CRecordRef<NDb::SCharacter> pSecondCharacter;
	// The two portrait textures.
	NDb::CRecordRef<NDb::STexture> pFirstPortrait;
	NDb::CRecordRef<NDb::STexture> pSecondPortrait;

	bool operator==(const SHeroInfo &other) const = default;
	// Chunks 2 to 10 the nine numbers from nOffence to nPrice, 11 name,
	// 12 nNativeTerrain, 13 class, 14 speciality, 15 skills, 16 tab, 17 page starts,
	// 18 spells (the list inside its chunk 2), 19 and 20 the characters, 21 and
	// 22 the portraits.
	int Serialize(IBinSaver &saver);
};

// An artifact object as CountArtifactsOfKind sees it: it answers its record.
template <class T>
concept CArtifactObject = requires(const T &artifact) {
	{ artifact.GetRecord() } -> std::convertible_to<const NDb::SArtifact *>;
};

// How many of the artifacts are set, not destroyed, have a record and are of
// that kind.
template <CArtifactObject T, class P>
int32_t CountArtifactsOfKind(const nstl::vector<NObjectPtr::CCountedPtr<T, P>> &artifacts, int32_t kind)
{
	int32_t count = 0;
	for (const auto &artifact : artifacts)
	{
		if (!IsValid(artifact))
			continue;
		const NDb::SArtifact *record = artifact->GetRecord();
		if (record != nullptr && record->kind == kind)
			++count;
	}
	return count;
}
} // namespace NWorld
