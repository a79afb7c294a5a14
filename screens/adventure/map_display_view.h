#pragma once
// The map displays of the adventure screen (walk-path markers, fog of war)
// shown through the game view of the shown floor, and the marker that rides
// on a map object's scene node (the selection marker).
#include <cstdint>
#include <memory>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "scene/view/game_view.h"
#include "screens/cursor/map_display_view.h"
#include "world/state/world_interface.h"

namespace NUI
{
struct SCameraView;

// The displays' view of a camera view that shows the floor: the game view
// draws the fog and stands the markers on the floor's terrain. Without a game
// view the displays still keep their state and draw nothing.
std::unique_ptr<IMapDisplayView> MakeFloorMapDisplay(SCameraView *cameraView, NWorld::IAdvMapFloor *floor);

// The model record's parts moved by the node; null without a view, a model or a node.
CObj<CObjectBase> CreateFollowingMarker(NGScene::CGameView *view, int32_t modelRecord, CFuncBase<SFBTransform> *node);
} // namespace NUI
