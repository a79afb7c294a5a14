#pragma once
// The terrain information of one map floor: a grid of square cells (two world
// units wide), a height, an elevation level and a ramp flag at every cell
// corner, a decoration byte per cell, and an ordered list of layers, each
// covering cells with one terrain kind (a ground or a road, an SAdvMapTile
// record). The floor's logic terrain holds it in a value node; the movement
// rules read the road and ground kinds, the steepness and the water of cells
// from it, and the views draw the terrain from it.
//
// Corner grids are (columns + 1) x (rows + 1), the decoration grid and the
// layer masks columns x rows; all are indexed [row][column]. Levels: 16 is
// the ground, each further 16 one cliff step; a cell whose four corner levels
// are 0 lies under open water.
//
// File (the structure saver's, also the node's saved form): chunk 1 holds
// 2 columns, 3 rows, 4 the layers (count in chunk 2, layer i in chunk (1, i + 1)
// holding 2 its mask and 3 its tile record), 5 heights, 7 levels, 8 ramps,
// 10 decorations (each grid: 1 columns, 2 rows, 3 the elements row by row).
#include <cstdint>

#include "fileio/resource_db.h"
#include "fileio/value_nodes.h"
#include "misc/nstl/array2d.h"
#include "misc/nstl/vector.h"
#include "world/records/db_map_tile.h"

class IBinSaver;

namespace NVisit
{
// What the type queries answer for a cell that nothing covers or that lies outside.
constexpr int32_t TERRAIN_TYPE_NONE = 9;
constexpr int32_t TERRAIN_TYPE_ROAD_FIRST = 6;
constexpr int32_t TERRAIN_TYPE_ROAD_LAST = 8;
constexpr uint8_t TERRAIN_GROUND_LEVEL = 16;
constexpr float TERRAIN_DEFAULT_HEIGHT = 2.0f;
// Floors are at most this many cells along each side.
constexpr int32_t TERRAIN_MAX_SIDE = 256;

struct STerrainLayer
{
	CArray2D<uint8_t> mask; // non-zero where the layer covers the cell
	NDb::CRecordRef<NDb::SAdvMapTile> pTile;

	// The tile's terrain type, TERRAIN_TYPE_NONE without a tile.
	int32_t GetType() const;
	// Chunk 2 the mask, 3 the tile record.
	int Serialize(IBinSaver &saver);
};

struct STerrainInfo
{
	int32_t nColumns = 0;
	int32_t nRows = 0;
	nstl::vector<STerrainLayer> layers;
	CArray2D<float> heights;
	CArray2D<uint8_t> levels;
	CArray2D<uint8_t> ramps;
	CArray2D<uint8_t> decorations;

	// Chunks 2 to 10 of the value (the caller opens chunk 1).
	int Serialize(IBinSaver &saver);

	// Fills the value from the data-storage file. A missing file gives a
	// default terrain of columns x rows (layers kept); a damaged one (sizes
	// outside 1..256, grids or masks of the wrong size) is refused with a
	// line on the debugger output and gives the default terrain without
	// layers. False in both cases.
	bool Load(const char *name, int32_t columns, int32_t rows);
	// The same from the bytes of a file (name only for the message).
	bool LoadFromMemory(const char *bytes, int size, const char *name, int32_t columns, int32_t rows);
	// Writes the value to the data-storage file; false when it cannot be written.
	bool Save(const char *name);

	// Sizes the value and gives every grid its default contents (height 2,
	// level 16, no ramps, no decorations); the layers stay.
	void SetDefault(int32_t columns, int32_t rows);
	// Gives the grids that are still empty their default contents at the current size.
	void FillEmptyGrids();
	// Whether sizes, grids and masks agree (empty grids allowed).
	bool IsConsistent() const;
	// Drops layers without a tile and orders the layers of each class by
	// their tiles' layer order, keeping the positions each class holds.
	void NormaliseLayers();
	// The layer of the tile record (matched by record number), inserted with
	// an empty mask before the first layer whose order is not below the tile's.
	STerrainLayer *FindOrAddLayer(NDb::SAdvMapTile *tile);
};

// 1 roads (6, 7, 8), 4 for type 11, 3 for type 12, 0 every other ground.
int32_t GetTerrainLayerClass(int32_t type);
// The first covering layer that is not a road; TERRAIN_TYPE_NONE when none
// covers the cell or it lies outside.
int32_t GetTerrainTypeAt(const STerrainInfo &info, int32_t x, int32_t y);
// The first covering road layer (6, 7 or 8); TERRAIN_TYPE_NONE otherwise.
int32_t GetRoadTypeAt(const STerrainInfo &info, int32_t x, int32_t y);
// The first covering layer of any type; TERRAIN_TYPE_NONE otherwise.
int32_t GetTopLayerTypeAt(const STerrainInfo &info, int32_t x, int32_t y);
// Whether the four corner levels of the cell make it impassable: it is
// passable when flat or an even ramp along one axis of less than a cliff
// step. Coordinates are clamped to the grid; false without a level grid.
bool IsCellSteep(const STerrainInfo &info, int32_t x, int32_t y);
// Whether the terrain blocks a step between two cells: their mean corner
// levels differ by a cliff step or more (a ship docks at a sloping shore,
// not under a cliff). The terrain renderer's own step test may refine it.
bool IsStepBlocked(const STerrainInfo &info, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
// The terrain height at a point given in cell units, clamped to the grid;
// 0 without a height grid.
float GetTerrainHeight(const STerrainInfo &info, float x, float y);

// The value node a floor's terrain holds (it never recalculates: its owner fills it).
class CCTerrainInfo : public CFuncBase<STerrainInfo>
{
	OBJECT_BASIC_METHODS(CCTerrainInfo);

public:
	static constexpr uint32_t CLASS_ID = 0x200C0B00;

	CCTerrainInfo() = default;
	explicit CCTerrainInfo(const STerrainInfo &info) { value = info; }

	STerrainInfo &GetMutableValue() { return value; }
	// Chunk 1 the value.
	int Serialize(IBinSaver &saver) override;
};
} // namespace NVisit

namespace NWorld
{
// The terrain file of a floor of a map ("TerrainInfo/%d" for floor 0,
// "TerrainInfo/%d-1" for floor 1; other floors have none), read into info
// with columns x rows as the default size. False when the floor has no file
// name or the file is missing or damaged (info then holds the default terrain).
bool LoadTerrainInfo(NVisit::STerrainInfo *info, int32_t mapRecord, int floor, int32_t columns, int32_t rows);
bool SaveTerrainInfo(NVisit::STerrainInfo *info, int32_t mapRecord, int floor);
} // namespace NWorld
