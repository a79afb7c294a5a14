#include "screens/adventure/map_display_view.h"

#include "fileio/resource_db.h"
#include "scene/records/model_records.h"
#include "screens/cursor/game_map_display_view.h"

namespace NUI
{
namespace
{
CObjectBase *CreateModelObject(NGScene::CGameView *view, int32_t modelRecord, const NGScene::SFixedPlacement &placement)
{
	const NDb::SModel *model = NDb::Get<NDb::SModel>(modelRecord);
	if (view == nullptr || model == nullptr)
		return nullptr;
	nstl::vector<NGScene::SGeometryPart> parts;
	view->CreateGeometryParts(model, &parts, 0, 0);
	if (parts.empty())
		return nullptr;
	for (NGScene::SGeometryPart &part : parts)
		part.skinned = 0;
	return view->CreateAnimatedObject(parts, placement, NGScene::SObjectBound(), nullptr, NGScene::SCreateInfo(), nullptr);
}
} // namespace

namespace
{
class CNoMapDisplay : public IMapDisplayView
{
public:
	void SetFogMask(const CArray2D<uint8_t> &, float) override {}
	void SetFogBlend(float) override {}
	CObj<CObjectBase> CreateMarker(int32_t, const CVec3 &, int32_t) override { return nullptr; }
};
} // namespace

std::unique_ptr<IMapDisplayView> MakeFloorMapDisplay(SCameraView *cameraView, NWorld::IAdvMapFloor *floor)
{
	std::unique_ptr<IMapDisplayView> display = MakeCameraViewMapDisplay(cameraView, IsValid(floor) ? floor->GetTerrain() : nullptr);
	if (!display)
		display = std::make_unique<CNoMapDisplay>();
	return display;
}

CObj<CObjectBase> CreateFollowingMarker(NGScene::CGameView *view, int32_t modelRecord, CFuncBase<SFBTransform> *node)
{
	if (node == nullptr)
		return nullptr;
	NGScene::SFixedPlacement placement;
	placement.node = node;
	return CreateModelObject(view, modelRecord, placement);
}
} // namespace NUI
