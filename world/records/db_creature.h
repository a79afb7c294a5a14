#pragma once
// The creature type record: the numbers of one creature of a stack, its
// price and growth, and how it looks. Its record number is the creature's id;
// records 29 to 32 are the heroes' war machines.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "world/records/db_external_records.h"
#include "world/records/resources.h"

namespace NDb
{
struct SCreature : public CResource
{
	DB_RECORD_METHODS(SCreature, 0x4E11A3C0);

public:
	int32_t attack = 0;
	int32_t defence = 0;
	// Shots a stack brings into a combat.
	int32_t shots = 0;
	int32_t minDamage = 0;
	int32_t maxDamage = 0;
	// Health of one creature.
	int32_t health = 0;
	// Read by the army's map movement and by combat movement.
	int32_t speed = 0;
	// A stack's starting and maximum spell points in combat.
	int32_t spellPoints = 0;
	// 8-bit; widened for display and the combat log.
	nstl::string name;
	// Read as a real number by the active-time bar.
	int32_t initiative = 0;
	// A flying creature's combat path ignores obstacles and units.
	uint8_t flying = 0;
	CRecordRef<SCharacter> character;
	// Creatures added per week by dwellings, towns and wandering bands; also
	// the divisor of a stack's spell power.
	int32_t weeklyGrowth = 0;
	// Price of one creature.
	NWorld::SResources cost;
	// Above 1: the creature stands on 2 x 2 cells.
	int32_t size = 1;
	CRecordRef<STexture> icon;
	// Carried unchanged; its meaning is its readers'.
	uint8_t flag = 0;
	// The arena terrain kind on which the creature gains +1 attack and +1 defence.
	int32_t nativeTerrain = 0;

	bool IsLarge() const { return size > 1; }

	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
