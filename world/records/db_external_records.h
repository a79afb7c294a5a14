#pragma once
// Records of the presentation code that the game-data records name. The
// scene's records (models with their geometries and skeletons, animations
// and animation sets, characters, effects, ambient and animated lights,
// particles; textures and materials) live in scene/records and come in
// through this header; the arena records (world/db_arena.h) come with them.
// The wind of a view: a direction, the speed at which gusts cross its
// greyscale wind map, the bending strength and the map's texels per world
// unit.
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

public:
	// Degrees; the unit direction is (cos, sin) of it.
	int32_t direction = 45;
	// Map texels travelled per millisecond of the effect clock.
	float speed = 0.025f;
	// The wind map image (TGA) in the data storage.
	nstl::string mapFile;
	float strength = 4.0f;
	// Map texels per world unit.
	float mapScale = 2.0f;

	// Chunks 1 direction, 2 speed, 3 map file, 4 strength, 5 map scale.
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb

// The arena records, which the map records name; they build on the records above.
#include "world/records/db_arena.h"
