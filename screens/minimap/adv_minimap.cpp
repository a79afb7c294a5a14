/*
 * Keeps the minimap's terrain and camera frame as two layers and draws them over one another in
 * one square. SetFloor picks the explored map that fogs the terrain. Draw calls UpdateLayers,
 * which compares that map's change count and the camera's tile with the remembered ones and
 * redraws only the layer that is out of date. The mouse handlers turn a screen point into a world
 * position and post it as a message without moving the camera; the dragging flag ties press, move
 * and release together.
 */
#include "screens/minimap/adv_minimap.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "scene2d/rect_list.h"
#include "screens/minimap/minimap_picture.h"
#include "screens/minimap/minimap_tiles.h"
#include "ui/virtual_screen.h"
#include "ui/window_interfaces.h"
#include "world/state/player_interface.h"

REGISTER_CLASS(NUI::CAdvMinimap::CLASS_ID, NUI::CAdvMinimap)

namespace NUI
{
namespace
{
// The layers' textures are drawn blended (the frame is transparent off its border).
constexpr int32_t LAYER_BLEND = 3;
} // namespace

// The record is applied before the name is tested, since NAME is only the fallback for a record
// without one. Both layers start cleared to transparent pixels; a null map gives them a size of 0
// x 0.
CAdvMinimap::CAdvMinimap(NDb::SAdvMapDesc *map, NWorld::IWorld *inWorld, ICamera *inCamera, IWindow *parent)
	: world(inWorld), mapDesc(map), camera(inCamera)
{
	InitByDesc(NDb::Get<NDb::SWindowSimple>(WINDOW_RECORD));
	if (GetName().empty())
		SetName(NAME);
	terrainLayer = new CMiniMapLayer;
	frameLayer = new CMiniMapLayer;
	terrainLayer->SetSize(GetMapWidth(), GetMapHeight());
	terrainLayer->Clear();
	frameLayer->SetSize(GetMapWidth(), GetMapHeight());
	frameLayer->Clear();
	if (parent != nullptr)
		parent->AddChild(this, true);
}

CAdvMinimap::CAdvMinimap(const CAdvMinimap &other)
	: CWindow(other), simpleRecord(other.simpleRecord), world(other.world), mapDesc(other.mapDesc), camera(other.camera),
	  terrainLayer(other.terrainLayer), frameLayer(other.frameLayer), floor(other.floor), cameraCell(other.cameraCell),
	  dragging(other.dragging), instance(other.instance)
{
	explored.map = other.explored.map;
	// Version 0 differs from every non-zero change count, which is what makes UpdateLayers build
	// the picture again.
	explored.version = 0;
}

void CAdvMinimap::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	simpleRecord = const_cast<NDb::SWindowSimple *>(desc);
	instance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
}

int32_t CAdvMinimap::GetMapWidth() const { return mapDesc ? std::clamp(mapDesc->sizeX, 0, CMiniMapLayer::MAX_SIDE) : 0; }
int32_t CAdvMinimap::GetMapHeight() const { return mapDesc ? std::clamp(mapDesc->sizeY, 0, CMiniMapLayer::MAX_SIDE) : 0; }

void CAdvMinimap::SetFloor(int32_t newFloor, NWorld::IPlayer *viewer)
{
	// A viewer passed with the floor already shown is ignored: the explored map changes only
	// together with the floor.
	if (newFloor == floor)
		return;
	floor = newFloor;
	if (viewer == nullptr && IsValid(world))
		viewer = world->GetCurrentPlayer();
	explored.map = IsValidObject(viewer) ? viewer->GetExploredMap(floor) : nullptr;
	explored.version = 0;
}

bool CAdvMinimap::PointToWorld(const CVec2 &point, CVec2 *position) const
{
	const CTRect<float> rect = GetAbsoluteRect();
	const CVec2 corner(rect.left, rect.top);
	return WindowPointToWorld(CVec2(point.x - corner.x, point.y - corner.y), GetMapWidth(), GetMapHeight(), position);
}

bool CAdvMinimap::OnButtonDown(const CVec2 &point, int32_t button)
{
	CWindow::OnButtonDown(point, button);
	CVec2 position;
	if (!PointToWorld(point, &position))
		return false;
	dragging = true;
	NInput::PostEvent("minimap_click", PackWorldPosition(position), button);
	return true;
}

bool CAdvMinimap::OnMouseMove(const CVec2 &point, int32_t mask)
{
	CWindow::OnMouseMove(point, mask);
	if (!dragging)
		return false;
	CVec2 position;
	// While dragging, a point off the map posts nothing but still counts as handled, so the drag
	// lasts until the button goes up.
	if (PointToWorld(point, &position))
		NInput::PostEvent("minimap_move", PackWorldPosition(position), mask);
	return true;
}

bool CAdvMinimap::OnButtonUp(const CVec2 &point, int32_t button)
{
	CWindow::OnButtonUp(point, button);
	// The old flag is kept for the result: a release is handled only if it ended a drag. The
	// message goes out either way, with 0, 0 in place of a position.
	const bool wasDragging = dragging;
	dragging = false;
	NInput::PostEvent("minimap_up", PackWorldPosition(CVec2(0, 0)), button);
	return wasDragging;
}

void CAdvMinimap::RebuildTerrain()
{
	if (!terrainLayer)
		return;
	NWorld::IAdvMapFloor *shown = IsValid(world) ? world->GetFloor(floor) : nullptr;
	const SMinimapTiles tiles = CollectMinimapTiles(shown, GetMapWidth(), GetMapHeight());
	// A null map makes every tile count as unexplored. The picture still has the map's size, which
	// SetPixels requires.
	const CArray2D<bool> *map = IsValid(explored.map) ? &explored.map->GetValue() : nullptr;
	terrainLayer->SetPixels(MakeTerrainPicture(tiles, map));
}

bool CAdvMinimap::CheckCameraTile()
{
	const CVec3 *target = IsValid(camera) ? camera->GetTarget() : nullptr;
	if (target == nullptr)
		return false;
	// A tile is 2 world units wide: a target at x = 37.5 gives 18.75 and so column 18.
	const CVec2 cell(std::floor(target->x * 0.5f), std::floor(target->y * 0.5f));
	if (cell.x == cameraCell.x && cell.y == cameraCell.y)
		return false;
	// Storing the cell makes the answer true once per tile change, so the caller must redraw the
	// frame right away. The initial -1, -1 makes the first target on the map count as a change.
	cameraCell = cell;
	return true;
}

void CAdvMinimap::RedrawFrame()
{
	if (frameLayer)
		frameLayer->SetPixels(MakeCameraFrame(
			GetMapWidth(), GetMapHeight(), static_cast<int32_t>(cameraCell.x), static_cast<int32_t>(cameraCell.y)));
}

void CAdvMinimap::UpdateLayers()
{
	const int32_t version = IsValid(explored.map) ? explored.map->GetChangeCount() : 0;
	if (version != explored.version)
	{
		explored.version = version;
		RebuildTerrain();
	}
	if (CheckCameraTile())
		RedrawFrame();
}

void CAdvMinimap::Draw(IUIVisitor *visitor)
{
	if (!IsVisible() || visitor == nullptr)
		return;
	CWindow::Draw(visitor);
	UpdateLayers();
	const CTRect<float> rect = GetAbsoluteRect();
	const CVec2 corner(rect.left, rect.top);
	const CTRect<float> square = VirtualToScreenRect(CTRect<float>(corner.x + MINIMAP_BORDER, corner.y + MINIMAP_BORDER,
		corner.x + MINIMAP_BORDER + MINIMAP_SIDE, corner.y + MINIMAP_BORDER + MINIMAP_SIDE));
	SRectList list;
	// The texel rectangle is the map's size, not the texture's: a 100 x 160 map fills only that
	// corner of a 256 x 256 texture.
	list.Add(square.left, square.top, square.right - square.left, square.bottom - square.top, 0, 0,
		static_cast<float>(GetMapWidth()), static_cast<float>(GetMapHeight()), 0xFFFFFFFFu);
	if (terrainLayer)
		visitor->DrawTexture(terrainLayer, LAYER_BLEND, list);
	if (frameLayer)
		visitor->DrawTexture(frameLayer, LAYER_BLEND, list);
}

int CAdvMinimap::SExplored::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &map);
	saver.Add(3, &version);
	return 0;
}

int CAdvMinimap::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &simpleRecord);
	saver.AddObj(3, &world);
	saver.AddRecordRef(4, &mapDesc);
	saver.AddPtr(5, &camera);
	saver.AddObj(6, &terrainLayer);
	saver.AddObj(7, &frameLayer);
	saver.Add(8, &floor);
	saver.AddStruct(9, &explored);
	saver.Add(10, &cameraCell);
	saver.Add(11, &dragging);
	saver.AddObj(12, &instance);
	return 0;
}
} // namespace NUI
