#pragma once
// Every game-data record of the world model in one include. A program that
// reads these records from database files or record sources registers their
// classes with one line in a file that is linked anyway:
//
//     LINK_REGISTRATION_UNIT(GameDataRecords)
//
// (the text and script records of the resource database come with it).
#include "world/records/db_arena.h"
#include "world/records/db_artifact.h"
#include "world/records/db_creature.h"
#include "world/records/db_external_records.h"
#include "world/records/db_map_desc.h"
#include "world/records/db_map_hero_town.h"
#include "world/records/db_map_objects.h"
#include "world/records/db_map_shared.h"
#include "world/records/db_rpg_stats.h"
#include "world/records/db_skill.h"
#include "world/records/db_spell.h"
#include "world/records/db_town_records.h"
