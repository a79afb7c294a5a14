/*
 * Draws the helpers of the combat arena into the scene: coloured quads on cells, a marker above
 * the selected unit and spheres on blocked cells. UpdateSelection leads each refresh: UpdateMarks
 * composes a grid of mark values, ShowMarks compares it with the grid last shown and replaces the
 * objects of changed cells, and the marker is rebuilt when the unit differs or its marker is
 * missing. A unit's reach is computed once and kept until another unit is asked for or Reset
 * forgets it. The spheres are separate, added by ToggleBlockedCells and taken away by
 * RemoveBlockedCells.
 */
#include "screens/combat/arena_overlay.h"

#include "ai/mem_object_info.h"
#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/matrix.h"
#include "render/render_world.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/records/animation_records.h"
#include "scene/view/game_view.h"
#include "scene/view/scene_parts.h"
#include "scene/view/view_objects.h"
#include "screens/combat/translate_pos.h"
#include "world/combat/combat_target_commands.h"
#include "world/rules/grid_path_search.h"
#include "world/view/animation_kinds.h"
#include "world/view/mem_mesh.h"

namespace NUI
{
namespace
{
// The spheres of the blocked cells.
constexpr float SPHERE_LIFT = 0.3f;
constexpr float SPHERE_RADIUS = 1.4f;
constexpr uint32_t SPHERE_COLOUR = 0x808080FFu;
// The marker plays its idle animation.
constexpr int32_t MARKER_ANIMATION = 0;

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
	// A handle whose object is already gone is only let go.
	if (IsValid(*shape))
		(*shape)->ForceDestroyContents();
	*shape = nullptr;
}

// The grid keeps its size, with every cell null afterwards.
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

// Writes the size first and then each cell's object under its own index, counted from 1 row by
// row: with a width of 10, cell (2, 1) is 1 + 2 + 10 = 13.
void SaveObjectGrid(IBinSaver &saver, uint8_t id, CArray2D<CObj<CObjectBase>> *grid)
{
	if (!saver.StartChunk(id, 1))
	{
		// A save without this chunk gives an empty grid, which ShowMarks then finds to differ from
		// the marks and builds anew.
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

CVec4 CArenaOverlay::GetMarkColour(int32_t value)
{
	switch (value)
	{
	// The two share a colour and differ only for the logic: a large unit can be anchored on a
	// reachable cell, but not on one that its body merely covers.
	case MARK_REACHABLE:
	case MARK_LARGE_BODY:
		return CVec4(0.7f, 1.0f, 0.5f, 0.4f);
	case MARK_ACTOR:
		return CVec4(138.0f / 255.0f, 218.0f / 255.0f, 250.0f / 255.0f, 0.7f);
	case MARK_TARGET:
		return CVec4(1.0f, 0.0f, 0.0f, 0.4f);
	case MARK_CURSOR:
		return CVec4(0.0f, 93.0f / 255.0f, 93.0f / 255.0f, 0.6f);
	default:
		return CVec4(0, 0, 0, 0);
	}
}

CObjectBase *CArenaOverlay::GetQuad()
{
	// Built on first use and then shared by all marked cells. If the mesh cannot be built the quad
	// stays null and the next call tries again.
	if (!quad)
	{
		// Two units wide around the cell's position and lifted by MARK_LIFT. The two triangles
		// meet along the diagonal from corner 0 to corner 2.
		const nstl::vector<CVec3> corners{CVec3(-1, -1, MARK_LIFT), CVec3(1, -1, MARK_LIFT), CVec3(1, 1, MARK_LIFT), CVec3(-1, 1, MARK_LIFT)};
		const nstl::vector<NWorld::SMeshTriangle> triangles{NWorld::SMeshTriangle{0, 1, 2}, NWorld::SMeshTriangle{2, 3, 0}};
		NWorld::CMemObject mesh;
		if (mesh.BuildFlatMesh(corners, triangles))
			quad = NGScene::CreateObjectInfo(&mesh);
	}
	return quad.GetPtr();
}

// Overwrites whatever the cells held, so the order of the calls decides which mark wins. Cells
// outside the grid are passed over.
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

// Expects a grid filled with 0. The first pass tests each cell as the place the unit would move
// to, the second adds the rest of a large unit's body.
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
			// An anchor at (5, 4) also covers (5, 3), (4, 3) and (4, 4). Only cells still at 0 are
			// changed, so another anchor stays an anchor; starting at 1 keeps x - 1 and y - 1
			// inside the grid.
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
		// Only the size of the map is used here, to shape the empty grid.
		NWorld::SBlockMap map;
		NWorld::BuildBlockMap(combat, &map, false, actor);
		grid.SetSizes(map.width, map.height);
		grid.FillEvery(0);
		if (actor == nullptr)
		{
			// Without an acting unit there is no reach to show, only the target; the reach kept
			// for an earlier unit is left as it is.
			MarkUnitCells(&grid, target, MARK_TARGET);
			ShowMarks(combat, view, grid);
			return;
		}
	}
	// The marks below are painted on a copy, so the kept reach never picks up a target, cursor or
	// actor. It is keyed by the unit alone: if the same unit's reach may have changed, Reset has
	// to come first.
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
		// Every cell but a reachable one gets the target's mark, including those that only a large
		// body would cover.
		const int32_t value = under == MARK_REACHABLE ? MARK_CURSOR : MARK_TARGET;
		// The cursor of a large unit shows all four cells it would stand on, anchored at the cell
		// pointed to.
		if (actor->IsLarge() && under == MARK_REACHABLE)
		{
			for (const CTPoint<int32_t> &cell : {CTPoint<int32_t>(x, y), CTPoint<int32_t>(x - 1, y), CTPoint<int32_t>(x - 1, y - 1), CTPoint<int32_t>(x, y - 1)})
				if (grid.IsInside(cell.x, cell.y))
					grid.Get(cell.x, cell.y) = value;
		}
		else if (grid.IsInside(x, y))
			grid.Get(x, y) = value;
	}
	// Painted last, so that the unit's own cells win over reach, target and cursor.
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
		// The shapes must leave the scene before the resize, which would lose the handles to them.
		DropShapes(&cellObjects);
		cellObjects.SetSizes(grid.GetSizeX(), grid.GetSizeY());
		cellObjects.FillEvery(nullptr);
	}
	for (int32_t y = 0; y < grid.GetSizeY(); ++y)
		for (int32_t x = 0; x < grid.GetSizeX(); ++x)
		{
			const int32_t value = grid.Get(x, y);
			// An unchanged cell keeps its object, so a still picture creates nothing.
			if (value == marks.Get(x, y))
				continue;
			marks.Get(x, y) = value;
			// The old object goes before the value is tested, which is how a cell turning to 0 is
			// cleared.
			DropShape(&cellObjects.Get(x, y));
			if (value < MARK_REACHABLE || value > MARK_CURSOR || !IsValid(combat))
				continue;
			if (!IsValid(view) || GetQuad() == nullptr)
				continue;
			nstl::vector<NGScene::SGeometryPart> parts(1);
			// The call of GetQuad above has filled quad.
			parts[0].mesh = dynamic_cast<NGScene::TGeometryNode *>(quad.GetPtr());
			parts[0].material = view->GetColorMaterial(GetMarkColour(value));
			parts[0].skinned = 0;
			const SFBTransform placement = Translation(combat->CellToPosition(NWorld::TCombatCell(x, y)));
			cellObjects.Get(x, y) = view->CreateDynamicObject(parts, new NGScene::CCFBTransform(placement), nullptr, NGScene::SCreateInfo());
		}
}

// Marks and objects are cleared together: a mark left without its object would count as already
// shown, and ShowMarks would skip the cell.
void CArenaOverlay::ClearMarks()
{
	marks.FillEvery(0);
	DropShapes(&cellObjects);
}

void CArenaOverlay::Reset()
{
	ClearMarks();
	DropShape(&marker);
	markerUnit = nullptr;
	// Makes the next UpdateMarks compute the reach again, even for the same unit.
	reachUnit = nullptr;
}

void CArenaOverlay::MakeMarker(NRender::IRenderWorld *scene, NGScene::CGameView *view, NWorld::ICombatBase *unit)
{
	if (!IsValid(scene) || !IsValid(view))
		return;
	CFuncBase<SFBTransform> *standing = scene->FindObjectValue(dynamic_cast<CObjectBase *>(unit));
	const NDb::SCharacter *character = NDb::Get<NDb::SCharacter>(MARKER_CHARACTER);
	if (standing == nullptr || character == nullptr || character->model.GetPtr() == nullptr)
		return;
	const NDb::SModel *model = character->model.GetPtr();
	// The marker hangs on the unit's own placement node, raised by a fixed height, so it goes
	// along as the unit moves.
	CObj<CTranslatePos> placement =
		new CTranslatePos(standing, CVec3(0, 0, unit->IsLarge() ? MARKER_HEIGHT_LARGE : MARKER_HEIGHT));
	CObj<NAnimation::CSkeletonAnimator> animator;
	// A model without a skeleton gets no animator and is shown as a still, unskinned object.
	if (model->Skeleton)
		animator = NAnimation::CreateSkeletonAnimator(NAnimation::SSkeletonKey{model->Skeleton->GetRecordNumber(), 0}, scene->GetTime());
	NGScene::SAnimatedModel animated;
	if (animator)
	{
		const int32_t animation = NVisit::FindAnimationByKind(character->animSet.GetPtr(), MARKER_ANIMATION);
		// When the character has no such animation the marker is still made, with nothing playing.
		if (animation >= 0)
			animator->PlayAnimation(0, NAnimation::SAnimationKey{animation, 0}, true, 1.0f, 1.0f, -1);
		animator->SetInputNode(placement);
		animated.model = model;
		animated.animator = animator;
	}
	nstl::vector<NGScene::SGeometryPart> parts;
	view->CreateGeometryParts(model, &parts, animator ? 1 : 0, 0);
	NGScene::SFixedPlacement fixed;
	fixed.node = placement;
	marker = view->CreateAnimatedObject(parts, fixed, NGScene::SObjectBound(), animator ? &animated : nullptr, NGScene::SCreateInfo(), nullptr);
}

void CArenaOverlay::UpdateSelection(NWorld::ICombat *combat, NRender::IRenderWorld *scene, NGScene::CGameView *view, const SArenaMarkRequest &request)
{
	UpdateMarks(combat, view, request);
	// A unit whose object the render world has not made yet is tried again
	// on the next frame.
	if (markerUnit.GetPtr() == request.unit && (IsValid(marker) || request.unit == nullptr))
		return;
	DropShape(&marker);
	// Kept even when null, so that a cleared selection loses its marker once and is then left
	// alone.
	markerUnit = request.unit;
	if (!IsValid(combat) || !IsValid(request.unit))
		return;
	MakeMarker(scene, view, request.unit);
}

void CArenaOverlay::RemoveBlockedCells()
{
	for (CObj<CObjectBase> &sphere : spheres)
		DropShape(&sphere);
	spheres.clear();
}

// Only adds spheres, on top of those already shown; RemoveBlockedCells takes them away.
void CArenaOverlay::ToggleBlockedCells(NWorld::ICombat *combat, NGScene::CGameView *view)
{
	if (!IsValid(combat))
		return;
	NWorld::SBlockMap map;
	NWorld::BuildBlockMap(combat, &map, true, IsValid(markerUnit) ? markerUnit.GetPtr() : nullptr);
	for (int32_t y = 0; y < map.height; ++y)
		for (int32_t x = 0; x < map.width; ++x)
		{
			// Rows of the map lie 256 cells apart whatever its width: cell (3, 2) is at 3 + 512 =
			// 515.
			if (map.cells[x + 256 * y] == 0)
				continue;
			CVec3 position = combat->CellToPosition(NWorld::TCombatCell(x, y));
			position.z += SPHERE_LIFT;
			// The shape takes its full size on each axis, hence twice the radius: 2.8.
			CObj<CObjectBase> sphere = MakeShape(view, NGScene::CShapeGeometry::SPHERE,
				CVec3(SPHERE_RADIUS * 2, SPHERE_RADIUS * 2, SPHERE_RADIUS * 2), position, SPHERE_COLOUR);
			if (sphere)
				spheres.push_back(sphere);
		}
}

// The marks are saved along with their objects, so that a loaded overlay knows which cells are
// already drawn. Each id must stay with its field for saves to load.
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
