// The adventure screen's map input: picking, clicks that select heroes, set
// and start their paths, the move button, the minimap, the camera that
// follows moving heroes and scrolls at the screen's edges, and the cursor
// kinds. Every change of the world goes out as a command through the
// transceiver.
#include "screens/adventure/adventure_screen.h"

#include <cmath>

#include "main/key_bindings.h"
#include "screens/base/cursor_interface.h"
#include "screens/adventure/map_display_view.h"
#include "screens/cursor/pick_ray.h"
#include "ui/virtual_screen.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/adventure_spells.h"
#include "world/advmap/enter_town_cmd.h"
#include "world/advmap/hero_map_commands.h"
#include "world/advmap/movement_rules.h"
#include "world/rules/cell_geometry.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/player.h"

namespace NUI
{
namespace
{
// The marker under the selected hero.
constexpr int32_t SELECTION_MARKER_MODEL = 90;
// Cursor records of the cursor kinds.
constexpr int32_t CURSOR_RECORD_MAP = 71;
// Shared by the attack, cast and action kinds, so the record alone does not tell them apart.
constexpr int32_t CURSOR_RECORD_ACTION = 72;
constexpr int32_t CURSOR_RECORD_NONE = 73;

// Both mouse coordinates travel packed in the message's single value.
CVec2 GetMessagePoint(const SGameMessage &message)
{
	return CVec2(static_cast<float>(NInput::GetPackedMouseX(message.value)),
		static_cast<float>(NInput::GetPackedMouseY(message.value)));
}

// The cell under the object's position; height plays no part. The object must not be null.
NWorld::TCell GetObjectTile(NWorld::IAdvMapObject *object)
{
	const CVec3 position = object->GetPosition();
	return NWorld::WorldToTile(position.x, position.y);
}
} // namespace

// The base screen goes first, and a message it handles never reaches the camera. The camera gets
// the rest, but the result stays false, so the caller may still pass the message on.
bool CAdventureScreen::ProcessMessage(const SGameMessage &message)
{
	if (CBaseScreen::ProcessMessage(message))
		return true;
	NInput::SetBindSection("adventure_screen", true);
	if (camera)
		camera->ProcessMessage(message, IsCursorOverWindow());
	return false;
}

// Turns a screen point into a map point, a cell and an object. On false, with no camera, no valid
// world or no hit, the pick is left unfilled, so callers must test the result before reading it.
bool CAdventureScreen::PickAt(const CVec2 &point, SMapPick *pick)
{
	if (!camera || !IsValid(world))
		return false;
	const SPickQuery query = MakePickRay(this, camera, point, 0);
	SPickHit hit;
	if (!PickInScene(query, &hit, [](CObjectBase *object) { return IsValid(object); }))
		return false;
	pick->point = hit.point;
	pick->object = hit.object;
	pick->tile = NWorld::WorldToTile(hit.point.x, hit.point.y);
	NWorld::IAdvMapFloor *floor = world->GetFloor(currentCameraView);
	int32_t width = 0;
	int32_t height = 0;
	if (floor != nullptr && floor->GetTerrain() != nullptr)
		floor->GetTerrain()->GetGridSize(&width, &height);
	// A hit beyond the border is pulled back to the nearest cell: on a map 96 cells wide, x 96
	// becomes 95 and x -1 becomes 0. Without terrain both sizes are 0 and the cell becomes 0, 0,
	// never -1.
	pick->tile.x = std::clamp(pick->tile.x, 0, std::max(width - 1, 0));
	pick->tile.y = std::clamp(pick->tile.y, 0, std::max(height - 1, 0));
	// When the ray met no object, one standing on the cell is taken instead.
	if (pick->object == nullptr && floor != nullptr)
		pick->object = NWorld::FindObjectAtCell(pick->tile, floor, selected);
	return true;
}

// Searches from the selected object's cell on the floor being shown. The path is empty when
// nothing valid is selected, and callers read an empty path as no way there.
NWorld::TCellPath CAdventureScreen::FindPathTo(const CTPoint<int32_t> &tile, CObjectBase *target)
{
	NWorld::TCellPath path;
	auto *mover = dynamic_cast<NWorld::IAdvMapObject *>(selected.GetPtr());
	if (!IsValid(mover) || !IsValid(world))
		return path;
	NWorld::FindHeroPath(&path, world, GetObjectTile(mover), tile, currentCameraView, target, selected, false);
	return path;
}

// Looks up what stands on the last cell of the hero's path and compares it with the object. The
// hero is used unchecked once an object is given, so the caller tests him first.
bool CAdventureScreen::IsPathEndObject(NWorld::IAdvMapHero *hero, CObjectBase *object)
{
	if (object == nullptr || !IsValid(world) || hero->GetWalkPath().empty())
		return false;
	NWorld::IAdvMapFloor *floor = world->GetFloor(currentCameraView);
	NWorld::IAdvMapObject *atEnd = floor != nullptr ? NWorld::FindObjectAtCell(hero->GetDestination(), floor, selected) : nullptr;
	return atEnd != nullptr && static_cast<CObjectBase *>(atEnd) == object;
}

// Only posts the command. False means nothing was posted, and OnLeftButtonUp relies on that: a
// second click by a hero with no movement points falls through and sets a path instead.
bool CAdventureScreen::StartMoveHero(NWorld::IWorld *inWorld, CObjectBase *hero, NWorld::ITransceiver *through)
{
	auto *mapHero = dynamic_cast<NWorld::IAdvMapHero *>(hero);
	if (!IsValid(mapHero) || through == nullptr)
		return false;
	NWorld::CHero *record = mapHero->GetHero();
	// A path of the start cell alone has no step.
	if (mapHero->GetWalkPath().size() < 2 || record == nullptr || record->GetMovementPoints() == 0)
		return false;
	through->AddCommand(new NWorld::CStartMoveHeroCmd(inWorld, mapHero));
	return true;
}

// Gives the camera the object's transform node from the shown view, so it tracks the object as it
// moves. A null or invalid object, or a view without a render world, ends the following.
void CAdventureScreen::CameraFollow(CObjectBase *object, bool moveNow)
{
	if (!camera)
		return;
	SCameraView *view = GetCurrentView();
	if (IsValid(object) && view != nullptr && view->renderWorld)
		camera->SetFollowSource(view->renderWorld->FindObjectValue(object), moveNow);
	else
		camera->SetFollowSource(nullptr, false);
}

// Prefers the selected object, then the first town of the list; with neither, the camera stays
// where it is.
void CAdventureScreen::CenterCamera()
{
	if (!camera)
		return;
	CVec3 centre;
	if (auto *object = dynamic_cast<NWorld::IAdvMapObject *>(selected.GetPtr()); IsValid(object))
		centre = object->GetPosition();
	else if (townList && townList->GetEntryCount() > 0)
	{
		auto *town = dynamic_cast<NWorld::IAdvMapObject *>(townList->GetEntry(0).object.GetPtr());
		if (!IsValid(town))
			return;
		centre = town->GetPosition();
	}
	else
		return;
	// The placement is copied and only its target replaced, so the rest of the player's view is
	// kept.
	SCameraPlacement placement = *camera->GetPlacement();
	placement.target = centre;
	camera->SetPlacement(placement, false);
}

// Call this after the selection has been set. If the selected object has no node in the shown
// view, everything below is skipped: marker, pending spell, camera and move button stay as they
// were.
void CAdventureScreen::OnSelectionChanged()
{
	SCameraView *view = GetCurrentView();
	CFuncBase<SFBTransform> *node =
		view != nullptr && view->renderWorld && IsValid(selected) ? view->renderWorld->FindObjectValue(selected) : nullptr;
	if (node == nullptr)
		return;
	// A node was found, so the view cannot be null here.
	selectionMarker = CreateFollowingMarker(view->gameView, SELECTION_MARKER_MODEL, node);
	pendingSpell = NDb::CRecordRef<NDb::SSpell>();
	CameraFollow(selected, false);
	UpdateMoveButton(selected);
}

void CAdventureScreen::UpdateMoveButton(CObjectBase *object)
{
	SCameraView *view = GetCurrentView();
	NWorld::IAdvMapFloor *floor = IsValid(world) ? world->GetFloor(currentCameraView) : nullptr;
	const std::unique_ptr<IMapDisplayView> display = MakeFloorMapDisplay(view, floor);
	// The path display is updated first in the condition on purpose: placed after the turn test,
	// it would be skipped during other players' turns and the drawn path would go stale.
	const bool shown = pathDisplay.Update(object, floor, display.get()) && IsValid(world) && world->GetCurrentPlayer() == player;
	if (!screenWindow)
		return;
	if (IWindow *button = screenWindow->GetChild("MoveHero", true); button != nullptr && button->IsEnabled() != shown)
		button->Enable(shown);
}

// Compares the hero moving now with the one already followed, so the camera is switched once when
// a move starts and once when it ends, not on each call. The caller must make sure the world is
// valid.
void CAdventureScreen::FollowMovingHero()
{
	NWorld::IAdvMapHero *moving = world->GetMovingHero();
	if (IsValid(moving))
	{
		if (moving == followedHero)
			return;
		// With fog on, a hero on an unexplored cell is not followed, which would give his position
		// away. He is not remembered either, so the test is repeated on later calls and following
		// starts once he reaches an explored cell.
		if (!fogDisplay.bFogOff && IsValid(player))
		{
			auto *object = dynamic_cast<NWorld::IAdvMapObject *>(moving);
			const CRMBoolArray2D *explored = player->GetExploredMap(currentCameraView);
			if (object == nullptr || explored == nullptr)
				return;
			const NWorld::TCell tile = GetObjectTile(object);
			if (!explored->IsExplored(tile.x, tile.y))
				return;
		}
		followedHero = moving;
		CameraFollow(moving, true);
		return;
	}
	if (followedHero)
	{
		// The move is over. The remembered hero is cleared even if he no longer exists, so that
		// his or another hero's next move counts as new.
		if (IsValid(followedHero))
			CameraFollow(followedHero, false);
		followedHero = nullptr;
	}
}

// Any shift of the target, whether from scrolling, following or the minimap, closes the tooltip,
// which was placed for the earlier view.
void CAdventureScreen::CheckCameraMove()
{
	if (!camera)
		return;
	const CVec3 &target = camera->GetPlacement()->target;
	if (target.x != lastCameraTarget.x || target.y != lastCameraTarget.y || target.z != lastCameraTarget.z)
	{
		lastCameraTarget = target;
		HideTooltip();
	}
}

// One click has several meanings, tried in a fixed order: stop a moving hero, cast the pending
// spell, start along the shown path, pick a hero, and last set a new path. Outside the player's
// own turn it does nothing.
bool CAdventureScreen::OnLeftButtonUp(const SGameMessage &message)
{
	if (!IsValid(world) || world->GetCurrentPlayer() != player)
		return false;
	SMapPick pick;
	if (!PickAt(GetMessagePoint(message), &pick))
		return false;
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr());
	// While the selected hero walks, a click anywhere on the map stops him, whatever lies under
	// it.
	if (IsValid(hero) && hero->IsMoving())
	{
		transceiver->AddCommand(new NWorld::CCancelActionCmd(world, hero));
		return true;
	}
	if (pendingSpell)
	{
		auto *caster = dynamic_cast<NWorld::IAdvMapHero *>(spellCaster.GetPtr());
		// Spell and caster are taken into locals and cleared before the check, so a refused cast
		// also ends the casting mode.
		NDb::SSpell *spell = pendingSpell.GetPtr();
		pendingSpell = NDb::CRecordRef<NDb::SSpell>();
		spellCaster = nullptr;
		if (!IsValid(caster) || !NWorld::CanCastAdventureSpell(world, caster, spell, pick.tile))
			return false;
		transceiver->AddCommand(new NWorld::CCastAdvSpellCmd(world, caster, spell, pick.tile));
		return true;
	}
	if (IsValid(hero))
	{
		// Clicks are swallowed until the clock has passed the end of the last move: with an end
		// time of 500, a click at 500 is ignored and one at 501 counts.
		if (world->GetWorldTime() <= hero->GetMoveEndTime())
			return true;
		// The second click on the end of the shown path. A path to an object
		// ends on the object's cell, but the ray hits the object's model
		// wherever it rises over the map, often above a neighbouring cell:
		// a click on the object the path ends at counts as on its end.
		if ((pick.tile == hero->GetDestination() || IsPathEndObject(hero, pick.object)) && StartMoveHero(world, hero, transceiver))
			return true;
	}
	auto *pickedHero = dynamic_cast<NWorld::IAdvMapHero *>(pick.object);
	if (pickedHero != nullptr)
	{
		// The first click on an own hero selects him; a click on the one already selected moves
		// the camera to him.
		if (pickedHero->GetPlayer() == player)
		{
			if (pickedHero == selected)
				CameraFollow(pickedHero, true);
			else
			{
				selected = pickedHero;
				OnSelectionChanged();
				if (heroList)
					heroList->FindAndSelect(pickedHero);
			}
			return true;
		}
		// Another player's hero is a target to walk to. Without a valid selected hero the click is
		// still taken, with no effect.
		if (IsValid(hero))
			transceiver->AddCommand(new NWorld::CSetWalkPathCmd(world, hero, FindPathTo(pick.tile, pickedHero)));
		return true;
	}
	if (!IsValid(selected) || hero == nullptr)
		return false;
	NWorld::TCellPath path;
	auto *interactive = dynamic_cast<NWorld::IAdvMapInteractive *>(pick.object);
	auto *object = dynamic_cast<NWorld::IAdvMapObject *>(pick.object);
	if (interactive != nullptr && object != nullptr)
	{
		// The shortest way to any of the object's cells; the first of equal length.
		const NWorld::TCell origin = GetObjectTile(object);
		size_t best = SIZE_MAX;
		for (const CVec2 &cell : object->GetActiveCells())
		{
			// Active cells are offsets from the object's own cell, cut toward zero: from origin
			// 10, 12 an offset of -1.5, 0.5 gives cell 9, 12.
			const NWorld::TCell target(origin.x + static_cast<int32_t>(std::trunc(cell.x)),
				origin.y + static_cast<int32_t>(std::trunc(cell.y)));
			NWorld::TCellPath candidate = FindPathTo(target, pick.object);
			// An empty candidate means the cell cannot be reached; without this test its size of 0
			// would beat every real path.
			if (!candidate.empty() && candidate.size() < best)
			{
				best = candidate.size();
				path = candidate;
			}
		}
	}
	else
		path = FindPathTo(pick.tile, pick.object);
	// The path is posted even when it is empty because nothing could be reached.
	transceiver->AddCommand(new NWorld::CSetWalkPathCmd(world, hero, path));
	return true;
}

// Pressing only closes the tooltip; the click itself is acted on at release.
bool CAdventureScreen::OnLeftButtonDown(const SGameMessage &)
{
	if (IsValid(world) && world->GetCurrentPlayer() == player)
		HideTooltip();
	return true;
}

bool CAdventureScreen::OnDoubleClick(const SGameMessage &message)
{
	const CVec2 point = GetMessagePoint(message);
	SMapPick pick;
	// A successful pick implies a valid world, which is why the world is used below without
	// another check.
	if (PickAt(point, &pick) && IsValid(pick.object))
	{
		if (world->GetCurrentPlayer() != player)
			return true;
		if (auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(pick.object); hero != nullptr && hero->GetPlayer() == player)
		{
			// A busy world opens no hero screen, but the double click still counts as handled.
			if (!world->IsBusy())
				QueueHeroScreen(hero);
			return true;
		}
		// A town opens only when the picked cell is its entrance; elsewhere on the town the double
		// click falls through.
		if (auto *town = dynamic_cast<NWorld::IAdvMapTown *>(pick.object);
			town != nullptr && town->GetOwner() == player && town->GetEntranceCell() == pick.tile)
		{
			// No town is entered while the camera is following something.
			if (!camera || !camera->IsFollowing())
				transceiver->AddCommand(new NWorld::CEnterTownCmd(world, nullptr, town, player));
			return true;
		}
	}
	if (screenWindow && screenWindow->IsPointOverChild(point))
		return true;
	if (IsValid(world) && world->GetCurrentPlayer() == player)
		HideTooltip();
	return true;
}

bool CAdventureScreen::OnRightButtonUp(const SGameMessage &)
{
	HideTooltip();
	return true;
}

// Looks for something to explain from the top down: an open box, the windows, the calendar, then
// the map.
bool CAdventureScreen::OnWinRightButtonDown(const SGameMessage &message)
{
	const CVec2 point = GetMessagePoint(message);
	// While one of these boxes exists it takes the click alone, so the map beneath gives no
	// tooltip and a pending spell survives.
	if (screenWindow)
		for (const char *box : {"LevelUpBox", "ChestBox"})
			if (IWindow *window = screenWindow->GetChild(box, true))
				return ShowWindowTooltipAt(window->PickWindow(point, true), point);
	// From here on a right click also cancels the pending spell, even if it ends up showing a
	// tooltip.
	pendingSpell = NDb::CRecordRef<NDb::SSpell>();
	if (ShowTooltipAt(point))
		return true;
	// The moon is tested in virtual screen coordinates, hence the conversion; the tooltip gets the
	// point unconverted.
	if (screenWindow)
		if (IWindow *moon = screenWindow->GetChild("IconMoon", true); moon != nullptr && moon->IsInside(ScreenToVirtualPoint(point)))
		{
			ShowCalendarTooltip(point);
			return true;
		}
	SMapPick pick;
	if (!PickAt(point, &pick) || !IsValid(player))
		return false;
	// Unexplored cells give no tooltip, as it would reveal what stands there.
	const CRMBoolArray2D *explored = player->GetExploredMap(currentCameraView);
	if (explored == nullptr || !explored->IsExplored(pick.tile.x, pick.tile.y))
		return false;
	return ShowObjectTooltipAt(pick.object, point, dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr()), player);
}

bool CAdventureScreen::OnMoveHeroButton(const SGameMessage &)
{
	pendingSpell = NDb::CRecordRef<NDb::SSpell>();
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr());
	if (!IsValid(hero))
		return false;
	if (world->GetCurrentPlayer() != player)
		return true;
	// The button both starts and stops: with a move end time of 500 it starts the hero at 501,
	// while at 500 or earlier it cancels his action.
	if (hero->GetMoveEndTime() < world->GetWorldTime())
		StartMoveHero(world, hero, transceiver);
	else
		transceiver->AddCommand(new NWorld::CCancelActionCmd(world, hero));
	return true;
}

// Unlike the other mouse messages, this one carries map coordinates, which become the camera's
// target directly, at height 0.
bool CAdventureScreen::OnMinimapClick(const SGameMessage &message)
{
	if (!IsValid(world) || world->GetCurrentPlayer() != player || !camera)
		return false;
	SCameraPlacement placement = *camera->GetPlacement();
	placement.target = CVec3(static_cast<float>(NInput::GetPackedMouseX(message.value)),
		static_cast<float>(NInput::GetPackedMouseY(message.value)), 0);
	camera->SetPlacement(placement, false);
	if (IsValid(selected))
		CameraFollow(selected, false);
	return true;
}

// Dragging over the minimap acts as a click at each point passed.
bool CAdventureScreen::OnMinimapMove(const SGameMessage &message) { return OnMinimapClick(message); }

// Release changes nothing; the message is merely claimed during the player's own turn.
bool CAdventureScreen::OnMinimapUp(const SGameMessage &) { return IsValid(world) && world->GetCurrentPlayer() == player; }

// The kind is the cursor's picture; the shape is the system cursor record
// the kind stands for.
void CAdventureScreen::UpdateCursorMode()
{
	switch (cursorKind)
	{
	case ADV_CURSOR_ATTACK:
	case ADV_CURSOR_CAST:
	case ADV_CURSOR_ACTION:
		cursorShape = CURSOR_RECORD_ACTION;
		break;
	case ADV_CURSOR_NONE:
		cursorShape = CURSOR_RECORD_NONE;
		break;
	default:
		cursorShape = CURSOR_RECORD_MAP;
	}
}

// The kind falls back to the map cursor on each call, so nothing is left over from the last one.
// An edge scroll returns before any picking, which also spares that frame the path search behind
// the cursor kind.
void CAdventureScreen::UpdateInterface()
{
	cursorKind = ADV_CURSOR_MAP;
	ICursor *cursor = GetCursor();
	if (cursor == nullptr || !IsValid(world))
		return;
	// The pointer first: an edge scroll shows its own arrow for this frame only.
	cursor->SetKind(cursorKind);
	if (ScrollAtEdge(cursor))
		return;
	cursorKind = GetCursorKindUnder(cursor->GetPosition());
	cursor->SetKind(cursorKind);
}

// Moves the target by speed times direction on each call: speed 0.5 with a scroll of -1 shifts it
// by -0.5. True tells the caller to leave the cursor alone. An open dialog panel blocks scrolling.
bool CAdventureScreen::ScrollAtEdge(ICursor *cursor)
{
	const CVec2 scroll = cursor->GetEdgeScroll();
	if (!IsValid(dialogPanel) && (scroll.x != 0 || scroll.y != 0) && camera)
	{
		if (IsValid(selected))
			CameraFollow(selected, false);
		SCameraPlacement placement = *camera->GetPlacement();
		placement.target.x += scrollSpeed * scroll.x;
		placement.target.y += scrollSpeed * scroll.y;
		camera->SetPlacement(placement, false);
		return true;
	}
	return false;
}

// Windows come before the map. The hero and town lists themselves are let through to the map, but
// their items are not.
int32_t CAdventureScreen::GetCursorKindUnder(const CVec2 &point)
{
	if (screenWindow)
	{
		IWindow *under = screenWindow->PickWindow(point, true);
		if (under != nullptr && under->GetName() == "ListItem")
			return ADV_CURSOR_ACTION;
		if (IsCursorOverWindow() && under != nullptr && under->GetName() != "HeroList" && under->GetName() != "TownList")
			return ADV_CURSOR_ACTION;
	}
	SMapPick pick;
	if (!PickAt(point, &pick))
		return ADV_CURSOR_MAP;
	return GetCursorKindAt(pick);
}

// Foretells what a click would do, so a change to the rules in OnLeftButtonUp usually needs one
// here too.
int32_t CAdventureScreen::GetCursorKindAt(const SMapPick &pick)
{
	// A pending spell decides alone: the cell is either a permitted target or gets the refusing
	// cursor.
	if (pendingSpell)
	{
		auto *caster = dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr());
		return IsValid(caster) && NWorld::CanCastAdventureSpell(world, caster, pendingSpell.GetPtr(), pick.tile) ? ADV_CURSOR_CAST
																													: ADV_CURSOR_NONE;
	}
	if (pick.object != nullptr && pick.object == selected)
		return ADV_CURSOR_ACTION;
	int32_t kind = ADV_CURSOR_NONE;
	// This is the answer for the early returns below: a town shows the action cursor even with no
	// hero selected or no way to it.
	if (dynamic_cast<NWorld::IAdvMapTown *>(pick.object) != nullptr)
		kind = ADV_CURSOR_ACTION;
	if (auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(pick.object); hero != nullptr && hero->GetPlayer() == player)
		return ADV_CURSOR_ACTION;
	if (!IsValid(dynamic_cast<NWorld::IAdvMapObject *>(selected.GetPtr())))
		return kind;
	// This runs a path search for the cell under the pointer; an empty result keeps the kind found
	// so far.
	if (FindPathTo(pick.tile, pick.object).empty())
		return kind;
	kind = ADV_CURSOR_MAP;
	CObjectBase *target = pick.object;
	// With no object under the pointer, a monster near the cell becomes the target, so the cursor
	// warns of a fight before the monster itself is touched.
	if (!IsValid(target))
		target = NWorld::FindMonsterNearCell(pick.tile, world->GetFloor(currentCameraView), selected);
	if (!IsValid(selected) || target == nullptr)
		return kind;
	if (auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(target))
	{
		if (hero == selected)
			return ADV_CURSOR_ACTION;
		return hero->GetPlayer() != player ? ADV_CURSOR_ATTACK : kind;
	}
	if (dynamic_cast<NWorld::IAdvMapMonster *>(target) != nullptr)
		return ADV_CURSOR_ATTACK;
	if (dynamic_cast<NWorld::IAdvMapInteractive *>(target) != nullptr)
		kind = ADV_CURSOR_ACTION;
	// Tested after the interactive case so that ownership has the last word: a town the player
	// does not own shows attack.
	if (auto *town = dynamic_cast<NWorld::IAdvMapTown *>(target))
		kind = town->GetOwner() == player ? ADV_CURSOR_ACTION : ADV_CURSOR_ATTACK;
	return kind;
}
} // namespace NUI
