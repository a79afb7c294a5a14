#pragma once
// The map displays of the adventure screen (walk-path markers, fog of war)
// shown through a game view, and the marker that rides on a map object's
// scene node (the selection marker).
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "scene/view/game_view.h"
#include "screens/cursor/map_display_view.h"

namespace NUI
{
class CGameViewMapDisplay : public IMapDisplayView
{
public:
	explicit CGameViewMapDisplay(NGScene::CGameView *gameView) : view(gameView) {}

	// The game view draws no fog layer of its own: the mask is kept for the
	// screen to read, and the scene shows the map unshaded.
	void SetFogMask(const CArray2D<uint8_t> &mask, float value) override;
	void SetFogBlend(float blend) override;
	CObj<CObjectBase> CreateMarker(int32_t modelRecord, const CVec3 &position, int32_t heading) override;

	const CArray2D<uint8_t> &GetFogMask() const { return fogMask; }
	float GetFogBlend() const { return fogBlend; }

private:
	NGScene::CGameView *view;
	CArray2D<uint8_t> fogMask;
	float fogBlend = 1;
};

// The model record's parts moved by the node; null without a view, a model or a node.
CObj<CObjectBase> CreateFollowingMarker(NGScene::CGameView *view, int32_t modelRecord, CFuncBase<SFBTransform> *node);
} // namespace NUI
