#pragma once
// The map displays' view over a screen's 3D game view: the fog-of-war grid
// and its cross-fade go to the game view, which lays the fog over what it
// draws; markers are the model's parts draped over the floor's terrain
// (the parts of terrain-aligned materials follow the ground under every
// vertex, the others stand on the ground at the position), turned by
// quarter turns.
#include <memory>

#include "scene/view/game_view.h"
#include "screens/cursor/map_display_view.h"
#include "world/rules/terrain_info.h"
#include "world/state/world_interface.h"

namespace NUI
{
struct SCameraView;

class CGameMapDisplayView : public IMapDisplayView
{
public:
	// Markers need the terrain information; without it none are made.
	CGameMapDisplayView(NGScene::CGameView *view, CFuncBase<NVisit::STerrainInfo> *terrain);

	void SetFogMask(const CArray2D<uint8_t> &mask, float value) override;
	void SetFogBlend(float blend) override;
	CObj<CObjectBase> CreateMarker(int32_t modelRecord, const CVec3 &position, int32_t heading) override;

private:
	CPtr<NGScene::CGameView> view;
	CObj<CFuncBase<NVisit::STerrainInfo>> terrain;
};

// The display view of a screen's camera view over a floor's terrain (null
// terrain: fog only); null without a game view in the camera view.
std::unique_ptr<IMapDisplayView> MakeCameraViewMapDisplay(SCameraView *cameraView, NWorld::ITerrain *terrain);
} // namespace NUI
