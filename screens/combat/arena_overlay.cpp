#include "screens/combat/arena_overlay.h"

#include "fileio/bin_saver.h"
#include "misc/matrix.h"
#include "scene/view/game_view.h"
#include "scene/view/scene_parts.h"
#include "world/combat/combat_target_commands.h"
#include "world/rules/grid_path_search.h"

namespace NUI
{
namespace
{
// A mark lies flat, 0.025 over the ground of its cell, a little smaller than
// the cell so that the grid shows between marks: the shapes of the view are
// drawn opaque.
constexpr float MARK_LIFT = 0.025f;
constexpr float MARK_SIDE = 1.7f;
constexpr float MARK_THICKNESS = 0.01f;
// The spheres of the blocked cells.
constexpr float SPHERE_LIFT = 0.3f;
constexpr float SPHERE_RADIUS = 1.4f;
constexpr uint32_t SPHERE_COLOUR = 0x808080FFu;
// The marker's size.
constexpr float MARKER_SIZE = 0.6f;
constexpr uint32_t MARKER_COLOUR = 0xFFFFD040u;

uint32_t PackColour(float r, float g, float b, float a)
{
	auto channel = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
	return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

SFBTransform Translation(const CVec3 &position)
{
	SFBTransform placement;
	MakeFBTransformPos(&placement, position);
	return placement;
}

// A shape leaves the scene at once: the scene's combined parts hold on to
// it, so letting it go alone would leave it drawn.
void DropShape(CObj<CObjectBase> *shape)
{
	if (IsValid(*shape))
		(*shape)->ForceDestroyContents();
	*shape = nullptr;
}

void DropShapes(CArray2D<CObj<CObjectBase>> *grid)
{
	for (int32_t y = 0; y < grid->GetSizeY(); ++y)
		for (int32_t x = 0; x < grid->GetSizeX(); ++x)
			DropShape(&grid->Get(x, y));
}

CObj<CObjectBase> MakeShape(NGScene::CGameView *view, int32_t kind, const CVec3 &size, const CVec3 &position, uint32_t colour)
{
	if (!IsValid(view))
		return nullptr;
	return CObj<CObjectBase>(view->CreateShape(kind, size, Translation(position), colour));
}

void SaveObjectGrid(IBinSaver &saver, uint8_t id, CArray2D<CObj<CObjectBase>> *grid)
{
	if (!saver.StartChunk(id, 1))
	{
		if (saver.IsReading())
			grid->SetSizes(0, 0);
		return;
	}
	int32_t width = grid->GetSizeX();
	int32_t height = grid->GetSizeY();
	saver.Add(1, &width);
	saver.Add(2, &height);
	if (saver.IsReading())
	{
		// The arena grids are at most 256 cells a side.
		if (width <= 0 || height <= 0 || width > 256 || height > 256)
			width = height = 0;
		grid->SetSizes(width, height);
		grid->FillEvery(nullptr);
	}
	for (int32_t y = 0; y < height; ++y)
		for (int32_t x = 0; x < width; ++x)
			saver.AddObj(3, &grid->Get(x, y), 1 + x + y * width);
	saver.FinishChunk();
}
} // namespace

uint32_t CArenaOverlay::GetMarkColour(int32_t value)
{
	switch (value)
	{
	case MARK_REACHABLE:
	case MARK_LARGE_BODY:
		return PackColour(0.7f, 1.0f, 0.5f, 0.4f);
	case MARK_ACTOR:
		return PackColour(138.0f / 255.0f, 218.0f / 255.0f, 250.0f / 255.0f, 0.7f);
	case MARK_TARGET:
		return PackColour(1.0f, 0.0f, 0.0f, 0.4f);
	case MARK_CURSOR:
		return PackColour(0.0f, 93.0f / 255.0f, 93.0f / 255.0f, 0.6f);
	default:
		return 0;
	}
}

void CArenaOverlay::MarkUnitCells(CArray2D<int32_t> *grid, NWorld::ICombatBase *unit, int32_t value)
{
	if (grid == nullptr || !IsValid(unit))
		return;
	NWorld::TCombatCells cells;
	unit->GetCells(&cells);
	for (const NWorld::TCombatCell &cell : cells)
		if (grid->IsInside(cell.x, cell.y))
			grid->Get(cell.x, cell.y) = value;
}

void CArenaOverlay::ComputeReachGrid(NWorld::ICombat *combat, NWorld::ICombatBase *unit, CArray2D<int32_t> *grid)
{
	for (int32_t y = 0; y < grid->GetSizeY(); ++y)
		for (int32_t x = 0; x < grid->GetSizeX(); ++x)
			if (NWorld::CanMoveTo(combat, unit, NWorld::TCombatCell(x, y), unit->GetSpeed()))
				grid->Get(x, y) = MARK_REACHABLE;
	if (!unit->IsLarge())
		return;
	// A large unit anchored at (x, y) also covers the cells up and left of it.
	for (int32_t y = 1; y < grid->GetSizeY(); ++y)
		for (int32_t x = 1; x < grid->GetSizeX(); ++x)
		{
			if (grid->Get(x, y) != MARK_REACHABLE)
				continue;
			for (const CTPoint<int32_t> &body : {CTPoint<int32_t>(x, y - 1), CTPoint<int32_t>(x - 1, y - 1), CTPoint<int32_t>(x - 1, y)})
				if (grid->Get(body.x, body.y) == 0)
					grid->Get(body.x, body.y) = MARK_LARGE_BODY;
		}
}

void CArenaOverlay::UpdateMarks(NWorld::ICombat *combat, NGScene::CGameView *view, const SArenaMarkRequest &request)
{
	if (!IsValid(combat))
		return;
	NWorld::ICombatBase *actor = IsValid(request.unit) ? request.unit : nullptr;
	NWorld::ICombatBase *target = IsValid(request.target) ? request.target : nullptr;
	CArray2D<int32_t> grid;
	if (actor == nullptr || reachUnit.GetPtr() != actor)
	{
		NWorld::SBlockMap map;
		NWorld::BuildBlockMap(combat, &map, false, actor);
		grid.SetSizes(map.width, map.height);
		grid.FillEvery(0);
		if (actor == nullptr)
		{
			MarkUnitCells(&grid, target, MARK_TARGET);
			ShowMarks(combat, view, grid);
			return;
		}
	}
	if (reachUnit.GetPtr() == actor)
		grid = reachCache;
	else
	{
		ComputeReachGrid(combat, actor, &grid);
		reachCache = grid;
		reachUnit = actor;
	}

	if (target != nullptr)
		MarkUnitCells(&grid, target, MARK_TARGET);
	else
	{
		const int32_t x = request.x;
		const int32_t y = request.y;
		const int32_t under = grid.IsInside(x, y) ? grid.Get(x, y) : 0;
		const int32_t value = under == MARK_REACHABLE ? MARK_CURSOR : MARK_TARGET;
		if (actor->IsLarge() && under == MARK_REACHABLE)
		{
			for (const CTPoint<int32_t> &cell : {CTPoint<int32_t>(x, y), CTPoint<int32_t>(x - 1, y), CTPoint<int32_t>(x - 1, y - 1), CTPoint<int32_t>(x, y - 1)})
				if (grid.IsInside(cell.x, cell.y))
					grid.Get(cell.x, cell.y) = value;
		}
		else if (grid.IsInside(x, y))
			grid.Get(x, y) = value;
	}
	MarkUnitCells(&grid, actor, MARK_ACTOR);
	ShowMarks(combat, view, grid);
}

void CArenaOverlay::ShowMarks(NWorld::ICombat *combat, NGScene::CGameView *view, const CArray2D<int32_t> &grid)
{
	// A loaded overlay whose two grids disagree starts afresh too.
	if (grid.GetSizeX() != marks.GetSizeX() || grid.GetSizeY() != marks.GetSizeY() || cellObjects.GetSizeX() != marks.GetSizeX() ||
		cellObjects.GetSizeY() != marks.GetSizeY())
	{
		marks.SetSizes(grid.GetSizeX(), grid.GetSizeY());
		marks.FillEvery(0);
		DropShapes(&cellObjects);
		cellObjects.SetSizes(grid.GetSizeX(), grid.GetSizeY());
		cellObjects.FillEvery(nullptr);
	}
	for (int32_t y = 0; y < grid.GetSizeY(); ++y)
		for (int32_t x = 0; x < grid.GetSizeX(); ++x)
		{
			const int32_t value = grid.Get(x, y);
			if (value == marks.Get(x, y))
				continue;
			marks.Get(x, y) = value;
			DropShape(&cellObjects.Get(x, y));
			if (value < MARK_REACHABLE || value > MARK_CURSOR || !IsValid(combat))
				continue;
			CVec3 position = combat->CellToPosition(NWorld::TCombatCell(x, y));
			position.z += MARK_LIFT;
			cellObjects.Get(x, y) = MakeShape(view, NGScene::CShapeGeometry::BOX, CVec3(MARK_SIDE, MARK_SIDE, MARK_THICKNESS), position,
				GetMarkColour(value));
		}
}

void CArenaOverlay::ClearMarks()
{
	marks.FillEvery(0);
	DropShapes(&cellObjects);
}

void CArenaOverlay::Reset()
{
	ClearMarks();
	DropShape(&marker);
	reachUnit = nullptr;
}

void CArenaOverlay::MakeMarker(NWorld::ICombat *combat, NGScene::CGameView *view, NWorld::ICombatBase *unit)
{
	int32_t x = 0;
	int32_t y = 0;
	unit->GetCell(&x, &y);
	const CVec3 *standing = unit->GetPosition();
	CVec3 position = standing != nullptr ? *standing : combat->CellToPosition(NWorld::TCombatCell(x, y));
	position.z += unit->IsLarge() ? MARKER_HEIGHT_LARGE : MARKER_HEIGHT;
	marker = MakeShape(view, NGScene::CShapeGeometry::SPHERE, CVec3(MARKER_SIZE, MARKER_SIZE, MARKER_SIZE), position, MARKER_COLOUR);
}

void CArenaOverlay::UpdateSelection(NWorld::ICombat *combat, NGScene::CGameView *view, const SArenaMarkRequest &request)
{
	UpdateMarks(combat, view, request);
	if (markerUnit.GetPtr() == request.unit)
		return;
	DropShape(&marker);
	markerUnit = request.unit;
	if (!IsValid(combat) || !IsValid(request.unit))
		return;
	MakeMarker(combat, view, request.unit);
}

void CArenaOverlay::RemoveBlockedCells()
{
	for (CObj<CObjectBase> &sphere : spheres)
		DropShape(&sphere);
	spheres.clear();
}

void CArenaOverlay::ToggleBlockedCells(NWorld::ICombat *combat, NGScene::CGameView *view)
{
	if (!IsValid(combat))
		return;
	NWorld::SBlockMap map;
	NWorld::BuildBlockMap(combat, &map, true, IsValid(markerUnit) ? markerUnit.GetPtr() : nullptr);
	for (int32_t y = 0; y < map.height; ++y)
		for (int32_t x = 0; x < map.width; ++x)
		{
			if (map.cells[x + 256 * y] == 0)
				continue;
			CVec3 position = combat->CellToPosition(NWorld::TCombatCell(x, y));
			position.z += SPHERE_LIFT;
			CObj<CObjectBase> sphere = MakeShape(view, NGScene::CShapeGeometry::SPHERE,
				CVec3(SPHERE_RADIUS * 2, SPHERE_RADIUS * 2, SPHERE_RADIUS * 2), position, SPHERE_COLOUR);
			if (sphere)
				spheres.push_back(sphere);
		}
}

int CArenaOverlay::Serialize(IBinSaver &saver)
{
	saver.AddObjVector(2, &spheres);
	saver.AddObj(3, &marker);
	saver.AddObj(4, &quad);
	saver.Add(5, &marks);
	SaveObjectGrid(saver, 6, &cellObjects);
	saver.AddPtr(7, &markerUnit);
	saver.Add(8, &reachCache);
	saver.AddPtr(9, &reachUnit);
	return 0;
}
} // namespace NUI
