/*
 * Loads, checks, saves and queries the terrain of a floor. File bytes are parsed into a temporary
 * value, which replaces the current one after its sizes prove consistent; missing grids are then
 * filled and layers sorted. Failed loads leave default terrain and answer false. The queries clamp
 * or test coordinates and walk the layers in order, so layer order decides which terrain a cell
 * reports.
 */
#include "world/rules/terrain_info.h"

#include <cmath>
#include <cstdlib>

#include "fileio/bin_saver.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "misc/grid_routines.h"
#include "misc/nstl/string.h"
#include "platform/debug_output.h"
#include "world/rules/world_rules.h"

REGISTER_CLASS(NVisit::CCTerrainInfo::CLASS_ID, NVisit::CCTerrainInfo)

namespace NVisit
{
namespace
{
// Terrain files are small; anything larger is not one.
constexpr int MAX_TERRAIN_FILE = 64 * 1024 * 1024;

void Report(const char *name, const char *what)
{
	nstl::string line("terrain information \"");
	line += name;
	line += "\": ";
	line += what;
	line += "\n";
	NPlatform::OutputDebugText(line.c_str());
}

// A grid with both sizes 0 counts as not stored and passes; FillEmptyGrids supplies it later. One
// with a single zero side fails.
template <class T> bool HasSizeOrIsEmpty(const CArray2D<T> &grid, int32_t width, int32_t height)
{
	return (grid.GetSizeX() == 0 && grid.GetSizeY() == 0) || (grid.GetSizeX() == width && grid.GetSizeY() == height);
}

template <class T> void FillIfEmpty(CArray2D<T> *grid, int32_t width, int32_t height, T value)
{
	if (grid->GetSizeX() != 0 || width <= 0 || height <= 0)
		return;
	grid->SetSizes(width, height);
	grid->FillEvery(value);
}

bool IsRoad(int32_t type) { return type >= TERRAIN_TYPE_ROAD_FIRST && type <= TERRAIN_TYPE_ROAD_LAST; }

bool Covers(const STerrainLayer &layer, int32_t x, int32_t y)
{
	// The bounds test comes first because a layer's mask may be empty.
	return layer.mask.IsInside(x, y) && layer.mask.Get(x, y) != 0;
}

// The type of the first layer covering the cell that the filter accepts.
template <class TFilter> int32_t FindCoveringType(const STerrainInfo &info, int32_t x, int32_t y, TFilter accepts)
{
	// Tested against the terrain's own sizes, so cells outside answer the same whatever the masks
	// hold.
	if (x < 0 || y < 0 || x >= info.nColumns || y >= info.nRows)
		return TERRAIN_TYPE_NONE;
	for (const STerrainLayer &layer : info.layers)
	{
		const int32_t type = layer.GetType();
		if (Covers(layer, x, y) && accepts(type))
			return type;
	}
	return TERRAIN_TYPE_NONE;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }

// The mean of a cell's four corner levels, the cell clamped to the grid.
float MeanLevel(const CArray2D<uint8_t> &levels, int32_t x, int32_t y)
{
	// A cell reads corners x and x + 1, so the last valid cell is the corner count minus 2: 5
	// corners make cells 0 to 3. Callers ensure at least 2 corners each way.
	x = Clamp(x, 0, levels.GetSizeX() - 2);
	y = Clamp(y, 0, levels.GetSizeY() - 2);
	return (float(levels[y][x]) + float(levels[y][x + 1]) + float(levels[y + 1][x]) + float(levels[y + 1][x + 1])) * 0.25f;
}
} // namespace

int32_t STerrainLayer::GetType() const { return pTile ? pTile->terrainType : TERRAIN_TYPE_NONE; }

int STerrainLayer::Serialize(IBinSaver &saver)
{
	saver.Add(2, &mask);
	saver.AddRecordRef(3, &pTile);
	return 0;
}

int STerrainInfo::Serialize(IBinSaver &saver)
{
	// These chunk numbers are the stored format for both reading and writing; changing one cuts
	// off existing files.
	saver.Add(2, &nColumns);
	saver.Add(3, &nRows);
	saver.AddVector(4, &layers);
	saver.Add(5, &heights);
	saver.Add(7, &levels);
	saver.Add(8, &ramps);
	saver.Add(10, &decorations);
	return 0;
}

void STerrainInfo::SetDefault(int32_t columns, int32_t rows)
{
	nColumns = columns;
	nRows = rows;
	// The grids must be cleared first, because FillEmptyGrids leaves any grid with contents alone.
	heights.Clear();
	levels.Clear();
	ramps.Clear();
	decorations.Clear();
	FillEmptyGrids();
}

void STerrainInfo::FillEmptyGrids()
{
	FillIfEmpty(&heights, nColumns + 1, nRows + 1, TERRAIN_DEFAULT_HEIGHT);
	FillIfEmpty(&levels, nColumns + 1, nRows + 1, TERRAIN_GROUND_LEVEL);
	// The cast is needed: a plain 0 is an int and would conflict with the grid's element type when
	// T is deduced.
	FillIfEmpty(&ramps, nColumns + 1, nRows + 1, uint8_t(0));
	FillIfEmpty(&decorations, nColumns, nRows, uint8_t(0));
}

bool STerrainInfo::IsConsistent() const
{
	// The range test comes first, so the additions of 1 below cannot overflow.
	if (nColumns < 1 || nRows < 1 || nColumns > TERRAIN_MAX_SIDE || nRows > TERRAIN_MAX_SIDE)
		return false;
	if (!HasSizeOrIsEmpty(heights, nColumns + 1, nRows + 1) || !HasSizeOrIsEmpty(levels, nColumns + 1, nRows + 1) ||
		!HasSizeOrIsEmpty(ramps, nColumns + 1, nRows + 1) || !HasSizeOrIsEmpty(decorations, nColumns, nRows))
		return false;
	for (const STerrainLayer &layer : layers)
		if (!HasSizeOrIsEmpty(layer.mask, nColumns, nRows))
			return false;
	return true;
}

bool STerrainInfo::Load(const char *name, int32_t columns, int32_t rows)
{
	CObj<IDataStream> file = NFile::OpenRead(name, 1);
	if (!IsValid(file))
	{
		// A missing file is not reported as damage, and the layers already held are kept and
		// sorted.
		SetDefault(columns, rows);
		NormaliseLayers();
		return false;
	}
	const int size = file->GetSize();
	nstl::vector<char> bytes;
	// The size is checked before the buffer is allocated, so an absurd size costs no memory.
	bool readable = size >= 0 && size <= MAX_TERRAIN_FILE;
	if (readable)
	{
		bytes.resize(size_t(size));
		file->Seek(0, SEEK_FROM_START);
		// A short read counts as damage; an empty file skips the read and is judged by
		// LoadFromMemory.
		readable = size == 0 || file->Read(bytes.data(), size) == size;
	}
	if (readable)
		return LoadFromMemory(bytes.data(), size, name, columns, rows);
	Report(name, "damaged, replaced by a default terrain");
	layers.clear();
	SetDefault(columns, rows);
	return false;
}

bool STerrainInfo::LoadFromMemory(const char *bytes, int size, const char *name, int32_t columns, int32_t rows)
{
	if (size >= 0 && size <= MAX_TERRAIN_FILE)
	{
		CMemoryStream stream;
		if (size > 0)
			stream.Write(bytes, size);
		stream.Seek(0);
		// Parsing into a temporary keeps half-read data out of this value when the file turns out
		// damaged.
		STerrainInfo loaded;
		{
			CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
			saver->AddStruct(1, &loaded);
		}
		if (loaded.IsConsistent())
		{
			*this = loaded;
			// Must follow the consistency check, which lets absent grids through.
			FillEmptyGrids();
			NormaliseLayers();
			return true;
		}
	}
	Report(name, "damaged, replaced by a default terrain");
	layers.clear();
	SetDefault(columns, rows);
	return false;
}

bool STerrainInfo::Save(const char *name)
{
	CMemoryStream stream;
	{
		// The inner block releases the saver before the stream's size and buffer are taken.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddStruct(1, this);
	}
	CObj<IDataStream> file = NFile::OpenWrite(name, 1);
	if (!IsValid(file))
	{
		Report(name, "cannot be written");
		return false;
	}
	const int size = stream.GetSize();
	// Success needs both a complete write and a flush.
	return file->Write(stream.GetBuffer(), size) == size && file->Flush();
}

void STerrainInfo::NormaliseLayers()
{
	nstl::vector<STerrainLayer> kept;
	// Dropping layers without a tile first lets the sort below read each pTile unchecked.
	for (const STerrainLayer &layer : layers)
		if (layer.pTile)
			kept.push_back(layer);
	layers = kept;
	// For each place, the smallest later layer of the same class comes here;
	// every class keeps the places it holds.
	for (size_t i = 0; i < layers.size(); ++i)
	{
		// A selection sort within each class. Ground of order 5, road of order 1, ground of order
		// 2 become ground 2, road 1, ground 5: the road keeps the middle place. Swaps can reorder
		// layers of equal order among themselves.
		const int32_t layerClass = GetTerrainLayerClass(layers[i].GetType());
		size_t best = i;
		for (size_t j = i + 1; j < layers.size(); ++j)
			if (GetTerrainLayerClass(layers[j].GetType()) == layerClass &&
				layers[j].pTile->layerOrder < layers[best].pTile->layerOrder)
				best = j;
		if (best != i)
		{
			STerrainLayer moved = layers[i];
			layers[i] = layers[best];
			layers[best] = moved;
		}
	}
}

STerrainLayer *STerrainInfo::FindOrAddLayer(NDb::SAdvMapTile *tile)
{
	if (tile == nullptr)
		return nullptr;
	for (STerrainLayer &layer : layers)
		if (layer.pTile && layer.pTile->GetRecordNumber() == tile->GetRecordNumber())
			return &layer;
	size_t place = layers.size();
	// Orders are compared across all classes here. With orders 1, 4, 7 a new tile of order 4 goes
	// to index 1, before the existing 4; with no such layer it goes last.
	for (size_t i = 0; i < layers.size(); ++i)
		if (layers[i].pTile && layers[i].pTile->layerOrder >= tile->layerOrder)
		{
			place = i;
			break;
		}
	STerrainLayer layer;
	layer.pTile = tile;
	if (nColumns > 0 && nRows > 0)
	{
		layer.mask.SetSizes(nColumns, nRows);
		layer.mask.FillEvery(0);
	}
	// Inserting can move the other layers, so layer pointers obtained earlier must not be used
	// afterwards, and the one returned here lasts until the list next changes.
	layers.insert(layers.begin() + place, layer);
	return &layers[place];
}

int32_t GetTerrainLayerClass(int32_t type)
{
	if (IsRoad(type))
		return 1;
	if (type == 11)
		return 4;
	if (type == 12)
		return 3;
	return 0;
}

int32_t GetTerrainTypeAt(const STerrainInfo &info, int32_t x, int32_t y)
{
	return FindCoveringType(info, x, y, [](int32_t type) { return !IsRoad(type); });
}

int32_t GetRoadTypeAt(const STerrainInfo &info, int32_t x, int32_t y)
{
	return FindCoveringType(info, x, y, [](int32_t type) { return IsRoad(type); });
}

int32_t GetTopLayerTypeAt(const STerrainInfo &info, int32_t x, int32_t y)
{
	return FindCoveringType(info, x, y, [](int32_t) { return true; });
}

bool IsCellSteep(const STerrainInfo &info, int32_t x, int32_t y)
{
	const CArray2D<uint8_t> &levels = info.levels;
	if (levels.GetSizeX() < 2 || levels.GetSizeY() < 2)
		return false;
	x = Clamp(x, 0, levels.GetSizeX() - 2);
	y = Clamp(y, 0, levels.GetSizeY() - 2);
	const int a = levels[y][x];
	const int b = levels[y][x + 1];
	const int c = levels[y + 1][x];
	const int d = levels[y + 1][x + 1];
	// Along y, both corners of each row must match and the rows differ by less than 16. Levels 16,
	// 16 over 24, 24 pass; 16, 16 over 32, 32 are steep, and so is a cell with one raised corner.
	// A flat cell meets both tests.
	const bool rampAlongY = a == b && c == d && std::abs(a - c) < 16 && std::abs(b - d) < 16;
	const bool rampAlongX = a == c && b == d && std::abs(a - b) < 16 && std::abs(c - d) < 16;
	return !(rampAlongY || rampAlongX);
}

bool IsStepBlocked(const STerrainInfo &info, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
{
	const CArray2D<uint8_t> &levels = info.levels;
	if (levels.GetSizeX() < 2 || levels.GetSizeY() < 2)
		return false;
	// The ground level of 16 doubles as the height of a cliff step. From flat 16 to a slope of 16,
	// 16, 32, 32 the means differ by 8 and the step is open; to flat 32 they differ by 16 and it
	// is blocked.
	return std::fabs(MeanLevel(levels, fromX, fromY) - MeanLevel(levels, toX, toY)) >= float(TERRAIN_GROUND_LEVEL);
}

float GetTerrainHeight(const STerrainInfo &info, float x, float y)
{
	const CArray2D<float> &heights = info.heights;
	// NaN is caught here because fmax and fmin would quietly turn it into a border coordinate.
	if (heights.GetSizeX() < 2 || heights.GetSizeY() < 2 || std::isnan(x) || std::isnan(y))
		return 0.0f;
	const float maxColumn = float(heights.GetSizeX() - 2);
	const float maxRow = float(heights.GetSizeY() - 2);
	// Clamping before the conversion to int keeps huge and infinite coordinates in range.
	const float cx = std::fmin(std::fmax(x, 0.0f), maxColumn + 1.0f);
	const float cy = std::fmin(std::fmax(y, 0.0f), maxRow + 1.0f);
	// The far edge belongs to the last cell: with 5 corners, x = 4 gives column 3 and fraction 1,
	// so corner 5 is not read.
	const float column = std::fmin(std::floor(cx), maxColumn);
	const float row = std::fmin(std::floor(cy), maxRow);
	return SampleHeight(heights, int(column), int(row), cx - column, cy - row);
}

int CCTerrainInfo::Serialize(IBinSaver &saver)
{
	saver.AddStruct(1, &value);
	// A damaged saved game must not leave grids that disagree with the sizes
	// every query trusts.
	if (saver.IsReading() && !value.IsConsistent())
	{
		// A node that was never filled also fails the check through its zero sizes; it is valid,
		// so it is reset without a message.
		const bool empty = value.nColumns == 0 && value.nRows == 0 && value.layers.empty() &&
			value.heights.GetSizeX() == 0 && value.levels.GetSizeX() == 0 && value.ramps.GetSizeX() == 0 &&
			value.decorations.GetSizeX() == 0;
		if (!empty)
			Report("(saved game)", "damaged, replaced by an empty terrain");
		value = STerrainInfo();
	}
	return 0;
}
} // namespace NVisit

namespace NWorld
{
bool LoadTerrainInfo(NVisit::STerrainInfo *info, int32_t mapRecord, int floor, int32_t columns, int32_t rows)
{
	nstl::string name;
	if (!MakeTerrainInfoName(&name, mapRecord, floor))
	{
		// Without a file name the grids still get defaults, so the caller has a usable value
		// despite the false answer.
		info->SetDefault(columns, rows);
		return false;
	}
	return info->Load(name.c_str(), columns, rows);
}

bool SaveTerrainInfo(NVisit::STerrainInfo *info, int32_t mapRecord, int floor)
{
	nstl::string name;
	if (!MakeTerrainInfoName(&name, mapRecord, floor))
		return false;
	return info->Save(name.c_str());
}
} // namespace NWorld
