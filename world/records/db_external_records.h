#pragma once
// Records of the presentation code that the game-data records name. The
// scene's records (models with their geometries and skeletons, animations
// and animation sets, characters, effects, ambient and animated lights,
// particles; textures and materials) live in scene/records and come in
// through this header; the arena records (world/db_arena.h) come with them.
// The wind carries only its class id, so that typed references to it resolve
// (or read as null for a record of another class) and record sources may
// name it.
#include "scene/records/animation_records.h"
#include "scene/records/effect_records.h"
#include "scene/records/light_records.h"
#include "scene/records/model_records.h"
#include "scene/records/surface_records.h"

namespace NDb
{
// The wind of a map's view.
struct SWind : public CResource
{
	DB_RECORD_METHODS(SWind, 0x131683C0);
};
} // namespace NDb

// The arena records, which the map records name; they build on the records above.
#include "world/records/db_arena.h"
