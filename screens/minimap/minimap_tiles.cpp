/*
 * Reads a floor of the world into the plain grids that the minimap picture is made from. Terrain
 * kinds are filled first, then each valid map object marks its footprint and active cells as
 * covered and, if it can be owned, with its owner's id. Where objects overlap, the later ownable
 * one decides the owner.
 */
#include "screens/minimap/minimap_tiles.h"

#include <cmath>

#include "world/rules/terrain_info.h"
#include "world/state/player_interface.h"

namespace NUI
{
namespace
{
void MarkCells(SMinimapTiles *tiles, const CVec2 &cell, const nstl::vector<CVec2> &offsets, int32_t owner)
{
	for (const CVec2 &offset : offsets)
	{
		// Rounding puts a sum such as 5.98 on tile 6, where a cast would give 5. The range is
		// tested before the casts, which are undefined for floats that do not fit.
		const float x = std::nearbyint(cell.x + offset.x);
		const float y = std::nearbyint(cell.y + offset.y);
		if (!(x >= 0 && y >= 0 && x < static_cast<float>(tiles->width) && y < static_cast<float>(tiles->height)))
			continue;
		const int32_t column = static_cast<int32_t>(x), row = static_cast<int32_t>(y);
		tiles->covered.Get(column, row) = 1;
		// A negative owner covers the tile but keeps the id an earlier object left there; 0
		// overwrites it.
		if (owner >= 0)
			tiles->owners.Get(column, row) = owner;
	}
}
} // namespace

int32_t GetMinimapOwnerId(CObjectBase *object)
{
	auto *flagged = dynamic_cast<NWorld::IAdvMapFlagged *>(object);
	// -1 means the object cannot be owned, 0 that it can but has no valid owner.
	if (flagged == nullptr)
		return -1;
	NWorld::IPlayer *owner = flagged->GetOwner();
	return IsValidObject(owner) ? owner->GetID() : 0;
}

SMinimapTiles CollectMinimapTiles(NWorld::IAdvMapFloor *floor, int32_t width, int32_t height)
{
	SMinimapTiles tiles;
	// Sized before the early return, so a missing floor still yields cleared grids of the
	// requested size.
	tiles.SetSize(width, height);
	if (!IsValidObject(floor) || tiles.width == 0)
		return tiles;
	NWorld::ITerrain *terrain = floor->GetTerrain();
	if (const NVisit::STerrainInfo *info = IsValidObject(terrain) ? terrain->GetTerrainInfo() : nullptr)
		for (int32_t y = 0; y < tiles.height; ++y)
			for (int32_t x = 0; x < tiles.width; ++x)
				tiles.kinds.Get(x, y) = static_cast<uint8_t>(NVisit::GetTopLayerTypeAt(*info, x, y));
	for (const CObj<CObjectBase> &held : floor->GetObjects())
	{
		auto *object = dynamic_cast<NWorld::IAdvMapObject *>(held.GetPtr());
		if (!IsValidObject(object))
			continue;
		const int32_t owner = GetMinimapOwnerId(held.GetPtr());
		const CVec3 position = object->GetPosition();
		const CVec2 cell(std::floor(position.x * 0.5f), std::floor(position.y * 0.5f));
		MarkCells(&tiles, cell, object->GetFootprintCells(), owner);
		MarkCells(&tiles, cell, object->GetActiveCells(), owner);
	}
	return tiles;
}
} // namespace NUI
