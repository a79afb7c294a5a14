#include "screens/cursor/game_map_display_view.h"

#include "fileio/resource_db.h"
#include "scene/records/model_records.h"
#include "screens/base/base_screen.h"
#include "terrain/features/terra_aligner.h"
#include "world/view/terrain.h"

namespace NUI
{
CGameMapDisplayView::CGameMapDisplayView(NGScene::CGameView *_view, CFuncBase<NVisit::STerrainInfo> *_terrain) : view(_view), terrain(_terrain) {}

void CGameMapDisplayView::SetFogMask(const CArray2D<uint8_t> &mask, float value)
{
	if (IsValid(view))
		view->SetFogMask(mask, value);
}

void CGameMapDisplayView::SetFogBlend(float blend)
{
	if (IsValid(view))
		view->SetFogBlend(blend);
}

CObj<CObjectBase> CGameMapDisplayView::CreateMarker(int32_t modelRecord, const CVec3 &position, int32_t heading)
{
	const NDb::SModel *model = NDb::Get<NDb::SModel>(modelRecord);
	if (!IsValid(view) || !IsValid(terrain) || model == nullptr)
		return nullptr;
	nstl::vector<NGScene::SGeometryPart> parts;
	view->CreateGeometryParts(model, &parts, 0, 0);
	if (parts.empty())
		return nullptr;
	terrain->Refresh();
	// The height grid is sampled in cells (two world units each), as the
	// hero stands on it; sampled in world units the marker would float or
	// sink, and be seen away from the cell it marks.
	const CVec3 ground(
		position.x, position.y, NVisit::GetTerrainHeight(terrain->GetValue(), position.x * 0.5f, position.y * 0.5f));
	return CObj<CObjectBase>(NRender::CreateTerraAlignedObject(view, &parts, terrain, ground, nullptr, heading & 3));
}

std::unique_ptr<IMapDisplayView> MakeCameraViewMapDisplay(SCameraView *cameraView, NWorld::ITerrain *terrain)
{
	if (cameraView == nullptr || !IsValid(cameraView->gameView))
		return nullptr;
	CObj<CFuncBase<NVisit::STerrainInfo>> info;
	if (auto *logic = dynamic_cast<NWorld::CTerrain *>(terrain); logic != nullptr && logic->GetInfoNode() != nullptr)
		info = logic->GetInfoNode();
	else if (const NVisit::STerrainInfo *copy = IsValid(terrain) ? terrain->GetTerrainInfo() : nullptr)
		info = new NVisit::CCTerrainInfo(*copy);
	return std::make_unique<CGameMapDisplayView>(cameraView->gameView, info);
}
} // namespace NUI
