#pragma once
// The arena's overlays: translucent squares on the cells (where the active
// unit can go, the cell under the cursor, the cells of the active unit and of
// its target), an animated marker floating over the active unit and following
// it, and, on a developer command, spheres on the blocked cells.
//
// The state (SArenaOverlayState) is a plain record of the screen; CArenaOverlay
// adds the operations. The reach grid of the active unit is computed once per
// unit and copied afterwards; a cell whose mark did not change keeps its
// scene object, so an unchanged overlay builds nothing per frame.
//
// Mark values: 1 reachable, 2 the further cells of a large unit at a
// reachable place, 3 a cell of the active unit, 4 a target cell (or the cell
// under the cursor when it cannot be reached), 5 the cell under the cursor
// when it can be reached.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"
#include "world/state/combat_interface.h"

namespace NGScene
{
class CGameView;
}
namespace NRender
{
class IRenderWorld;
}

namespace NUI
{
// Members in this order; all empty when the screen is made. Destroyed in
// the reverse order: the reach unit, the reach grid, the marker unit, the
// cell objects, the marks, the quad, the marker, the spheres.
struct SArenaOverlayState
{
	// The spheres on the blocked cells.
	nstl::vector<CObj<CObjectBase>> spheres;
	// The marker over the active unit, and the shared geometry of a mark.
	CObj<CObjectBase> marker;
	CObj<CObjectBase> quad;
	CArray2D<int32_t> marks;
	CArray2D<CObj<CObjectBase>> cellObjects;
	CPtr<NWorld::ICombatBase> markerUnit;
	CArray2D<int32_t> reachCache;
	CPtr<NWorld::ICombatBase> reachUnit;
};

// What the marks are asked to show.
struct SArenaMarkRequest
{
	NWorld::ICombatBase *unit = nullptr;
	NWorld::ICombatBase *target = nullptr;
	int32_t x = 0;
	int32_t y = 0;
};

class CArenaOverlay : public SArenaOverlayState
{
public:
	static constexpr int32_t MARK_REACHABLE = 1;
	static constexpr int32_t MARK_LARGE_BODY = 2;
	static constexpr int32_t MARK_ACTOR = 3;
	static constexpr int32_t MARK_TARGET = 4;
	static constexpr int32_t MARK_CURSOR = 5;
	// Heights of the marker over a large and a small unit.
	static constexpr float MARKER_HEIGHT_LARGE = 4.0f;
	static constexpr float MARKER_HEIGHT = 2.4f;
	// The character record of the marker.
	static constexpr int32_t MARKER_CHARACTER = 67;
	// A mark's square: 2 by 2, this far above the cell's ground.
	static constexpr float MARK_LIFT = 0.025f;

	// The marks and the marker. The view may be null: the marks are then kept
	// without scene objects. The marker follows the unit's object in the
	// render world; without one (or without a view) there is no marker, and
	// the next call tries again.
	void UpdateSelection(NWorld::ICombat *combat, NRender::IRenderWorld *scene, NGScene::CGameView *view, const SArenaMarkRequest &request);
	void UpdateMarks(NWorld::ICombat *combat, NGScene::CGameView *view, const SArenaMarkRequest &request);
	// Brings the shown squares in line with the grid.
	void ShowMarks(NWorld::ICombat *combat, NGScene::CGameView *view, const CArray2D<int32_t> &grid);
	void ClearMarks();
	// ClearMarks and the marker, its unit and the reach unit dropped, so that
	// the next active unit gets a marker even when it was the last one.
	void Reset();
	// The spheres on the cells blocked for the marker unit (units not counted).
	void ToggleBlockedCells(NWorld::ICombat *combat, NGScene::CGameView *view);
	void RemoveBlockedCells();
	bool HasBlockedCells() const { return !spheres.empty(); }

	int Serialize(IBinSaver &saver);

	// Writes the value into every cell of the unit that lies in the grid.
	static void MarkUnitCells(CArray2D<int32_t> *grid, NWorld::ICombatBase *unit, int32_t value);
	// The cells the unit can walk to this turn as 1, and for a large unit the
	// rest of its body at such a place as 2.
	static void ComputeReachGrid(NWorld::ICombat *combat, NWorld::ICombatBase *unit, CArray2D<int32_t> *grid);
	// The colour of a mark value (red, green, blue, alpha), all 0 for none.
	static CVec4 GetMarkColour(int32_t value);

private:
	void MakeMarker(NRender::IRenderWorld *scene, NGScene::CGameView *view, NWorld::ICombatBase *unit);
	// The shared square of the marks, built on first need.
	CObjectBase *GetQuad();
};
} // namespace NUI
