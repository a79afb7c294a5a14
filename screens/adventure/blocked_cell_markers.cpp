/*
 * Shows a floor's passability map in the 3D view by placing one small sphere on each cell that the
 * map marks. The passability map is built first, then a single sphere mesh and material are
 * prepared, and the loop reuses both for every marker, so only the placement differs.
 */
#include "screens/adventure/blocked_cell_markers.h"

#include <memory>

#include "ai/mem_object_info.h"
#include "scene/view/game_view.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/view_objects.h"
#include "world/advmap/movement_rules.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/grid_path_search.h"
#include "world/view/mem_mesh.h"

namespace NUI
{
namespace
{
constexpr float MARKER_RADIUS = 1.4f;
constexpr float MARKER_LIFT = 0.3f;
// Opaque: the view's translucent colour materials draw dark on the models'
// path, which would hide the cells instead of marking them.
const CVec4 MARKER_COLOUR(0.5f, 0.5f, 1.0f, 1.0f);
} // namespace

// Appends to the caller's list without clearing it, so a repeated call adds a second set; the
// early returns leave the list untouched.
void AddBlockedCellMarkers(NGScene::CGameView *view, NWorld::IWorld *world, int32_t floorIndex,
	NWorld::IPlayer *player, bool ship, int32_t mode, nstl::vector<CObj<CObjectBase>> *markers)
{
	if (view == nullptr || !IsValid(view) || view->GetScene() == nullptr || !IsValid(world))
		return;
	NWorld::IAdvMapFloor *floor = world->GetFloor(floorIndex);
	if (floor == nullptr)
		return;
	auto map = std::make_unique<NWorld::SPassabilityMap>();
	// Any non-zero mode selects the same map: 1 and 2 give equal results.
	NWorld::BuildPassabilityMap(map.get(), mode != 0, world, floorIndex, player, nullptr, ship, false);

	NWorld::CMemObject sphere;
	// The lift is built into the mesh, so the sphere spans heights -1.1 to 1.7 around the cell's
	// ground point.
	if (!sphere.BuildSphere(CVec3(0, 0, MARKER_LIFT), MARKER_RADIUS, 1))
		return;
	CObj<NGScene::CMemObjectInfo> geometry = NGScene::CreateObjectInfo(&sphere);
	NGScene::IMaterial *material = view->GetColorMaterial(MARKER_COLOUR);
	nstl::vector<NGScene::SGeometryPart> parts(1);
	parts[0].mesh = geometry.GetPtr();
	parts[0].material = material;
	parts[0].skinned = 0;
	NWorld::CGridPath cells;
	NWorld::CollectMarkedCells(&cells, *map);
	for (const NWorld::SGridCell &cell : cells)
	{
		const CVec3 centre = NWorld::TileToWorldOnFloor(NWorld::TCell(cell.x, cell.y), floor->GetTerrain());
		SFBTransform placement;
		placement.forward = SHMatrix::Translation(centre);
		// The inverse must match the forward move: a centre of (10, 4, 2) needs (-10, -4, -2).
		placement.backward = SHMatrix::Translation(CVec3(-centre.x, -centre.y, -centre.z));
		CObj<CObjectBase> marker =
			view->CreateDynamicObject(parts, new NGScene::CCFBTransform(placement), nullptr, NGScene::SCreateInfo());
		if (marker)
			markers->push_back(marker);
	}
}
} // namespace NUI
