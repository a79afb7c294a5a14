#pragma once
// The adventure screen's minimap: a corner window that shows the shown floor
// one pixel a tile (terrain, the objects on it, the owners' colours, dark
// where the player has not explored) with a yellow frame round the area the
// camera looks at. A press or a drag on the map posts "minimap_click" and
// "minimap_move" with the world position under the mouse, the release
// "minimap_up"; the adventure screen moves its camera on them.
//
// The map is width x height tiles as its description says (it need not be
// square); the square of 128 x 128 units spans it whole. The terrain picture
// is rebuilt only when the player's explored map changed (or the floor did);
// the frame only when the camera enters another tile.
#include <cstdint>

#include "screens/cameras/camera.h"
#include "screens/minimap/minimap_layer.h"
#include "ui/ui_records.h"
#include "ui/window.h"
#include "world/kingdom/player.h"
#include "world/records/db_map_desc.h"
#include "world/state/world_interface.h"

namespace NUI
{
class CAdvMinimap : public CWindow
{
	OBJECT_BASIC_METHODS(CAdvMinimap);

public:
	static constexpr uint32_t CLASS_ID = 0x16148381;
	static constexpr int32_t WINDOW_RECORD = 174;
	static constexpr const char *NAME = "AdvMinimap";

	// The class factory's empty minimap (loading fills it).
	CAdvMinimap() = default;
	// Built from window record 174 and added to the parent; shows no floor
	// until SetFloor.
	CAdvMinimap(NDb::SAdvMapDesc *map, NWorld::IWorld *world, ICamera *camera, IWindow *parent);
	// A copy rebuilds its terrain picture at its first draw.
	CAdvMinimap(const CAdvMinimap &other);

	// The floor shown; a new floor takes the player's explored map of it (the
	// world's current player when none is given).
	void SetFloor(int32_t newFloor, NWorld::IPlayer *viewer = nullptr);
	int32_t GetFloor() const { return floor; }
	int32_t GetMapWidth() const;
	int32_t GetMapHeight() const;
	CMiniMapLayer *GetTerrainLayer() const { return terrainLayer.GetPtr(); }
	CMiniMapLayer *GetFrameLayer() const { return frameLayer.GetPtr(); }
	bool IsDragging() const { return dragging; }
	// Brings both pictures up to date as a draw would (without drawing).
	void UpdateLayers();

	// ---- The window -------------------------------------------------------------
	bool OnButtonDown(const CVec2 &point, int32_t button) override;
	bool OnButtonUp(const CVec2 &point, int32_t button) override;
	bool OnMouseMove(const CVec2 &point, int32_t mask) override;
	void Draw(IUIVisitor *visitor) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return instance.GetPtr(); }

	// 1 the window, 2 record, 3 world, 4 map, 5 camera, 6 and 7 the layers,
	// 8 floor, 9 explored map and its version, 10 camera tile, 11 dragging,
	// 12 the window's instance record.
	int Serialize(IBinSaver &saver) override;

private:
	struct SExplored
	{
		CObj<CRMBoolArray2D> map;
		int32_t version = 0;
		int Serialize(IBinSaver &saver);
	};

	// The world position under a point of the virtual screen; false off the map.
	bool PointToWorld(const CVec2 &point, CVec2 *world) const;
	void RebuildTerrain();
	// Whether the camera entered another tile since the frame was drawn.
	bool CheckCameraTile();
	void RedrawFrame();

	NDb::CRecordRef<NDb::SWindowSimple> simpleRecord;
	CObj<NWorld::IWorld> world;
	NDb::CRecordRef<NDb::SAdvMapDesc> mapDesc;
	CPtr<ICamera> camera;
	CObj<CMiniMapLayer> terrainLayer;
	CObj<CMiniMapLayer> frameLayer;
	int32_t floor = -1;
	SExplored explored;
	CVec2 cameraCell{-1, -1};
	bool dragging = false;
	CObj<NDb::SWindowSimple> instance;
};
} // namespace NUI
