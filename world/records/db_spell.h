#pragma once
// The spell record. Schools 0 to 3 are the magic schools; school 4 marks the
// abilities of creatures, war machines and heroes that are cast like spells.
// The record number is the spell's identity in the rules.
#include <cstdint>

#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "world/records/db_external_records.h"

namespace NDb
{
struct SSpell : public CResource
{
	DB_RECORD_METHODS(SSpell, 0x1611F380);

public:
	static constexpr int32_t ABILITY_SCHOOL = 4;
	// The spell that is the hero's attack, and the one with a special value.
	static constexpr int32_t HERO_ATTACK_SPELL = 13;

	// Written into the combat log.
	CRecordRef<SText> name;
	CRecordRef<SText> textB;
	CRecordRef<SText> textA;
	// Spell-book icon.
	CRecordRef<STexture> icon;
	int32_t level = 0;
	// 0 to 3 select the school skills that lower the cost; 4 an ability.
	int32_t school = 0;
	// Cast on a unit.
	uint8_t needsTarget = 0;
	// Cast on the caster's own side, else on the enemies.
	uint8_t onAllies = 0;
	uint8_t notInCombat = 0;
	// Spell points a caster without the school's skill pays, and with it.
	int32_t cost = 0;
	int32_t costWithSkill = 0;
	CRecordRef<SEffect> effect;
	CRecordRef<SSound> sound;

	// The plain questions combat and the combat screens ask.
	bool IsTargetKind4() const { return school == ABILITY_SCHOOL; }
	bool IsNotTargetKind4() const { return school != ABILITY_SCHOOL; }
	bool IsId13() const { return GetRecordNumber() == 13; }
	bool IsId17() const { return GetRecordNumber() == 17; }
	uint8_t GetByte41() const { return onAllies; }
	uint8_t GetByte42() const { return notInCombat; }
	int32_t GetSpecialValue() const { return GetRecordNumber() == HERO_ATTACK_SPELL ? 100 : 0; }

	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
