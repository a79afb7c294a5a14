// The hero's map object: construction, position and facing, boarding and
// landing, drawing, effects and the saved state. The walk is
// adv_map_hero_walk.cpp, the arrival seam and the placement at a town
// adv_map_hero_arrival.cpp.
#include "world/advmap/adv_map_hero.h"

#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_ship.h"
#include "world/advmap/movement_rules.h"
#include "world/kingdom/hero.h"
#include "world/records/db_spell.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/terrain_info.h"
#include "world/state/player_interface.h"
#include "world/view/animated_creature.h"
#include "world/view/render_object.h"

// -
REGISTER_CLASS(NWorld::CAdvMapHero::CLASS_ID, NWorld::CAdvMapHero)

namespace NWorld
{
namespace
{
// Serves a hero who is created without a placed map record; the fields not set here keep their
// defaults.
SMapPlacement PlacementAt(const CVec3 &position, int floor)
{
	SMapPlacement placement;
	placement.vPosition = position;
	placement.nFloor = floor;
	return placement;
}
} // namespace

float FacingTowards(const CVec3 &a, const CVec3 &b)
{
	// The figures' facing is a quarter turn ahead of the mathematical angle: a target straight
	// along +x gives pi/2, one along +y gives pi. The sum is not wrapped, so it can reach 3*pi/2,
	// and two equal points give pi/2.
	return std::atan2(b.y - a.y, b.x - a.x) + float(M_PI / 2);
}

// ---- Construction ------------------------------------------------------------------------

CAdvMapHero::CAdvMapHero(IWorld *world, CHero *hero, NDb::SAdvMapHero *record, const SMapPlacement &placement)
	: CAdvMapObjectBase(world, placement, record != nullptr ? record->shared.GetPtr() : nullptr, record, true), pRecord(record),
	  pHero(hero), pWorld(world)
{
	InitModel();
}

CAdvMapHero::CAdvMapHero(IWorld *world, CHero *hero, const CVec3 &position, int floor)
	: CAdvMapObjectBase(world, PlacementAt(position, floor), nullptr, nullptr, true), pHero(hero), pWorld(world)
{
	InitModel();
}

void CAdvMapHero::InitModel()
{
	// Both stay null when the hero or his first character is missing; the render object is then
	// created without a model.
	NDb::SModel *model = nullptr;
	NDb::SAnimSet *animSet = nullptr;
	if (IsValid(pHero))
		if (const NDb::SCharacter *character = pHero->GetInfo().pFirstCharacter.GetPtr())
		{
			model = character->model.GetPtr();
			animSet = character->animSet.GetPtr();
		}
	CreateRenderObject(model, nullptr, animSet);
	PoseFigures(GetPosition(), GetDirection());
}

// ---- Small helpers ---------------------------------------------------------------------------

CAnimatedCreature *CAdvMapHero::GetFigure() const
{
	// Callers get either a live figure or null, so one null test is enough for them.
	CRenderObject *renderObject = GetRenderObject();
	if (!IsValidObject(renderObject) || !IsValidObject(renderObject->GetFigure()))
		return nullptr;
	return renderObject->GetFigure();
}

CAnimatedCreature *CAdvMapHero::GetShipFigure() const
{
	// Null when the hero is ashore as well as when the ship has no figure, so callers need not ask
	// HasShip first.
	CAdvMapShip *ship = pShip.GetPtr();
	if (!IsValidObject(ship))
		return nullptr;
	CRenderObject *renderObject = ship->GetRenderObject();
	if (!IsValidObject(renderObject) || !IsValidObject(renderObject->GetFigure()))
		return nullptr;
	return renderObject->GetFigure();
}

void CAdvMapHero::PoseFigures(const CVec3 &position, float facing)
{
	// Hero and ship are posed at the same place and facing, which keeps the undrawn hero figure in
	// step with the ship while he is aboard.
	if (CAnimatedCreature *figure = GetFigure())
		figure->SetAnimation(0, position, facing, false);
	if (CAnimatedCreature *figure = GetShipFigure())
		figure->SetAnimation(0, position, facing, false);
}

const NVisit::STerrainInfo *CAdvMapHero::GetTerrainInfo() const
{
	// Each link from world to floor to terrain may be missing, and any gap gives null.
	// CellPosition and StepCost pass that null on, while IsLand turns it into false.
	IAdvMapFloor *floor = IsValid(pWorld) ? pWorld->GetFloor(GetPlacement().nFloor) : nullptr;
	ITerrain *terrain = IsValid(floor) ? floor->GetTerrain() : nullptr;
	return IsValid(terrain) ? terrain->GetTerrainInfo() : nullptr;
}

CVec3 CAdvMapHero::CellPosition(const TCell &cell) const
{
	return TileToWorld(float(cell.x), float(cell.y), GetTerrainInfo());
}

bool CAdvMapHero::IsLand(const TCell &cell) const
{
	const NVisit::STerrainInfo *terrain = GetTerrainInfo();
	// Without terrain a cell does not count as land, so false does not prove that the cell is
	// water.
	return terrain != nullptr && !IsCellBlockEmpty(*terrain, cell.x, cell.y);
}

int32_t CAdvMapHero::StepCost(const TCell &from, const TCell &to)
{
	return GetStepCost(pHero.GetPtr(), pWorld.GetPtr(), GetTerrainInfo(), from, to);
}

void CAdvMapHero::RevealAround(const TCell &cell)
{
	IPlayer *player = GetPlayer();
	// The view radius comes from the hero and the revealed area belongs to his player, so without
	// either of them nothing is revealed.
	if (player != nullptr && IsValid(pHero))
		player->RevealArea(GetFloor(), cell.x, cell.y, pHero->GetViewRadius(), true);
}

void CAdvMapHero::LeaveTownAt(const TCell &cell)
{
	// Only towns of the hero's own player are searched; a hero without a player leaves no town.
	IPlayer *player = GetPlayer();
	if (player == nullptr)
		return;
	// Clearing a visiting hero may change the player's list of towns.
	const nstl::vector<CPtr<IAdvMapTown>> towns = player->GetTowns();
	for (const CPtr<IAdvMapTown> &town : towns)
		if (IsValid(town) && town->GetEntranceCell() == cell)
			town->SetHero(nullptr, false);
}

// ---- IAdvMapHero: simple answers ----------------------------------------------------------------

IPlayer *CAdvMapHero::GetPlayer() { return IsValid(pHero) ? pHero->GetPlayer() : nullptr; }

uint32_t CAdvMapHero::GetStepTime(int index)
{
	// An index outside the list, negative ones included, gives 0 instead of reading past the end.
	return index >= 0 && size_t(index) < stepTimes.size() ? stepTimes[size_t(index)] : 0;
}

// An empty path gives cell (0, 0), the same answer as a path that ends there, so a caller who must
// tell them apart has to check the path itself.
TCell CAdvMapHero::GetDestination() { return walkPath.empty() ? TCell(0, 0) : walkPath.back(); }

bool CAdvMapHero::HasShip() { return IsValid(pShip); }

// A hero created from a position has no record and answers 0 here and in GetRecordNumber.
uint32_t CAdvMapHero::GetRecordClassId() { return pRecord ? pRecord->GetTypeID() : 0; }

int32_t CAdvMapHero::GetRecordNumber() { return pRecord ? pRecord->GetRecordNumber() : 0; }

// ---- Position, facing and figures ------------------------------------------------------------

void CAdvMapHero::SetPosition(const CVec3 &position)
{
	// Must come before the base call: GetTile still gives the old cell here, and the town at that
	// cell has to forget its visitor. The reveal below needs the new cell and so comes after.
	LeaveTownAt(GetTile());
	CAdvMapObjectBase::SetPosition(position);
	RevealAround(GetTile());
	if (HasShip())
		pShip->SetPosition(position);
}

void CAdvMapHero::MoveTo(const CVec3 &position)
{
	// Adds change marks to what SetPosition does. The ship is a separate map object, so it needs a
	// mark of its own besides the hero's.
	SetPosition(position);
	MarkChanged();
	RevealAround(GetTile());
	if (HasShip())
	{
		pShip->SetPosition(position);
		pShip->MarkChanged();
	}
}

void CAdvMapHero::SetFacing(float facing)
{
	SetDirection(facing);
	MarkChanged();
	// The ship turns with the hero, or the two would disagree once he lands.
	if (HasShip())
	{
		pShip->SetDirection(facing);
		pShip->MarkChanged();
	}
}

void CAdvMapHero::UpdateAnimation()
{
	PoseFigures(GetPosition(), GetDirection());
	if (HasShip())
		pShip->UpdateAnimation();
}

// ---- Boarding and landing ------------------------------------------------------------------------

void CAdvMapHero::SetShip(IAdvMapShip *ship)
{
	CAdvMapShip *boarded = dynamic_cast<CAdvMapShip *>(ship);
	// A null, destroyed or foreign ship object leaves the hero exactly as he was.
	if (!IsValidObject(boarded))
		return;
	// Set before MoveTo and SetFacing, which carry the ship along once HasShip is true. Both take
	// their values from the ship itself, so the hero comes to the ship and the ship stays where it
	// is.
	pShip = boarded;
	if (IsValid(pHero))
		pHero->SetAtSea(true);
	// The old path starts at the cell the hero is leaving, so it no longer fits his position.
	walkPath.clear();
	MarkChanged();
	MoveTo(boarded->GetPosition());
	SetFacing(boarded->GetDirection());
	PoseFigures(GetPosition(), GetDirection());
}

void CAdvMapHero::Disembark(const TCell &cell)
{
	if (HasShip())
		pShip->Release();
	// Cleared before MoveTo below; otherwise HasShip would still hold and the ship would be
	// dragged to the landing cell.
	pShip = nullptr;
	if (IsValid(pHero))
		pHero->SetAtSea(false);
	walkPath.clear();
	MarkChanged();
	// The caller chooses the landing cell; nothing here tests it with IsLand.
	MoveTo(CellPosition(cell));
	PoseFigures(GetPosition(), GetDirection());
}

// ---- Drawing and effects -------------------------------------------------------------------------

void CAdvMapHero::Visit(NVisit::IRenderVisitor *visitor)
{
	if (visitor == nullptr || !IsEnabled())
		return;
	IPlayer *player = GetPlayer();
	// -1 tells the render code that there is no owner.
	const int32_t ownerId = player != nullptr ? player->GetID() : -1;
	if (HasShip())
	{
		if (CRenderObject *shipObject = pShip->GetRenderObject(); IsValidObject(shipObject))
			shipObject->Visit(visitor, false, 0, 0, ownerId, NVisit::SFaderDesc());
		// Aboard, only the ship is drawn. The return stands outside the inner test, so the hero's
		// figure stays hidden even when the ship has no render object.
		return;
	}
	VisitRender(visitor, ownerId);
}

void CAdvMapHero::AddEffect(uint32_t time, bool visible)
{
	// Both objects receive the effect although only one of them is drawn, depending on whether the
	// hero is aboard.
	if (CRenderObject *renderObject = GetRenderObject(); IsValidObject(renderObject))
		renderObject->AddEffect(time, visible);
	if (HasShip())
		if (CRenderObject *shipObject = pShip->GetRenderObject(); IsValidObject(shipObject))
			shipObject->AddEffect(time, visible);
	MarkChanged();
}

uint32_t CAdvMapHero::AddEffectAt(uint32_t time, const CVec3 &position, NDb::SSpell *effect)
{
	// With no effect the time comes back unchanged, so a caller that chains on the result does not
	// wait.
	if (effect == nullptr)
		return time;
	const float facing = GetDirection();
	if (CRenderObject *renderObject = GetRenderObject(); IsValidObject(renderObject))
		renderObject->AddEffectAt(time, position, facing, effect->effect, effect->sound);
	if (HasShip())
		if (CRenderObject *shipObject = pShip->GetRenderObject(); IsValidObject(shipObject))
			shipObject->AddEffectAt(time, position, facing, effect->effect, effect->sound);
	MarkChanged();
	// The result is the start time plus the fixed duration, even when there was no render object
	// to show the effect on.
	return time + EFFECT_DURATION;
}

uint32_t CAdvMapHero::PlayAnimation(uint32_t time, const CVec3 &position, float facing)
{
	if (CAnimatedCreature *figure = GetFigure())
		figure->PlayAction(NVisit::ANIMATION_IDLE, time, CVec3(0, 0, 0), position, facing);
	if (CAnimatedCreature *figure = GetShipFigure())
		figure->PlayAction(NVisit::ANIMATION_IDLE, time, CVec3(0, 0, 0), position, facing);
	// Returns the start time, not an end time, so an action chained on the result begins together
	// with this one.
	return time;
}

// ---- Saved state ---------------------------------------------------------------------------------

int CAdvMapHero::Serialize(IBinSaver &saver)
{
	// The chunk numbers are the saved format: a new field needs an unused number, and changing an
	// existing one breaks the reading of older saves. The path and its step times are stored along
	// with the movement flags, so a walk in progress is part of the saved state.
	saver.AddBase<CAdvMapObjectBase>(this);
	SaveRecordRef(saver, 2, &pRecord);
	saver.AddObj(3, &pHero);
	saver.AddPtr(4, &pWorld);
	SaveRawVector(saver, 5, &stepTimes);
	SaveRawVector(saver, 6, &walkPath);
	SaveRaw(saver, 7, &bEndsWithAction);
	SaveRaw(saver, 8, &bMoving);
	saver.AddPtr(9, &pShip);
	SaveRaw(saver, 10, &bCutShort);
	SaveRaw(saver, 11, &bStopRequested);
	return 0;
}
} // namespace NWorld
