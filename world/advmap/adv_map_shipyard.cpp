/*
 * Lets a visiting hero order a ship and draws a marker where the stored offset points. The hero's
 * visit works out the ship's cell, tests it for land and then for an object already standing
 * there, and ends in at most one log entry: a refusal, an offer, or a notice that the price cannot
 * be met. Nothing is paid or built during the visit; the offer entry carries the hero and the
 * shipyard along for the answer. The price, its texts and its icons come from one cost value, so
 * they agree.
 */
#include "world/advmap/adv_map_shipyard.h"

#include <cstdio>

#include "misc/class_registry.h"
#include "world/kingdom/resource_tags.h"
#include "world/kingdom/world_log.h"
#include "world/rules/cell_geometry.h"
#include "world/rules/entrance_rules.h"
#include "world/rules/terrain_info.h"
#include "world/state/player_interface.h"
#include "world/view/animated_creature.h"
#include "world/view/render_cmd.h"
#include "world/view/render_visitor.h"

REGISTER_CLASS(NWorld::CAdvMapShipyard::CLASS_ID, NWorld::CAdvMapShipyard)

namespace NWorld
{
namespace
{
constexpr int TEXT_NAME = 0;
constexpr int TEXT_CANNOT_PAY = 2;
constexpr int TEXT_CELL_TAKEN = 3;
constexpr int TEXT_CELL_ON_LAND = 4;
// The cell used when the placed offset is no entrance of the shipyard.
constexpr float FALLBACK_OFFSET_X = 4.0f;
constexpr float FALLBACK_OFFSET_Y = 0.0f;

nstl::wstring FormatNumber(int32_t value)
{
	// Sixteen characters hold the longest 32-bit value, -2147483648, with its terminator. The
	// output is plain ASCII, so each char can be widened on its own.
	char text[16];
	std::snprintf(text, sizeof(text), "%d", value);
	nstl::wstring result;
	for (const char *c = text; *c; ++c)
		result.push_back(char16_t(*c));
	return result;
}

const NVisit::STerrainInfo *FloorTerrainInfo(IWorld *world, int floorIndex)
{
	IAdvMapFloor *floor = world->GetFloor(floorIndex);
	ITerrain *terrain = IsValidObject(floor) ? floor->GetTerrain() : nullptr;
	return IsValidObject(terrain) ? terrain->GetTerrainInfo() : nullptr;
}
} // namespace

nstl::vector<nstl::wstring> FormatResources(const SResources &resources)
{
	nstl::vector<nstl::wstring> texts;
	// Zero amounts are skipped, so a position in the result is not a resource number: the ship's
	// price gives 10 and 1000 at positions 0 and 1. GetResourceIcons has to skip by the same test,
	// or texts and icons would no longer pair up.
	for (int i = 0; i < SResources::COUNT; ++i)
		if (resources[i] != 0)
			texts.push_back(FormatNumber(resources[i]));
	return texts;
}

nstl::vector<TDialogIcon> GetResourceIcons(const SResources &resources)
{
	nstl::vector<TDialogIcon> icons;
	for (int i = 0; i < SResources::COUNT; ++i)
		if (resources[i] != 0)
		{
			icons.push_back(TDialogIcon());
			icons.back().SetRecordKey(NDb::STexture::typeID, RESOURCE_ICONS[i]);
		}
	return icons;
}

CAdvMapShipyard::CAdvMapShipyard(IWorld *world, NDb::SAdvMapShipyard *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
	: CAdvMapInteractive(world, shared != nullptr ? shared : (record != nullptr ? record->GetSharedRecord() : nullptr), record,
		  placement),
	  pOwnRecord(record)
{
	if (record != nullptr)
		shipOffset = CVec2(float(record->shipOffset.x), float(record->shipOffset.y));
}

SResources CAdvMapShipyard::GetShipCost() { return SResources(10, 0, 0, 0, 0, 0, 1000); }

TCell CAdvMapShipyard::GetShipCell(IWorld *world)
{
	const TCell tile = GetTile();
	// Works on a copy, so the stored offset stays as the record gave it. With the fallback, a
	// shipyard at (10, 7) puts the ship at (14, 7).
	CVec2 offset = shipOffset;
	if (!GetEntranceCell(world, this, offset.x, offset.y))
		offset = CVec2(FALLBACK_OFFSET_X, FALLBACK_OFFSET_Y);
	return TCell(int32_t(float(tile.x) + offset.x), int32_t(float(tile.y) + offset.y));
}

void CAdvMapShipyard::PostMessage(IWorld *world, IPlayer *player, int textIndex)
{
	CWorldLogList *log = world->GetWorldLog();
	if (log == nullptr)
		return;
	const CObj<CHeroVisitDialogLogEntry> entry = new CHeroVisitDialogLogEntry(world->GetVersionTracker(), player, GetVisitSound(),
		GetRecordText(textIndex), nstl::wstring());
	log->Add(entry);
}

void CAdvMapShipyard::Visit(IWorld *world, IAdvMapHero *hero)
{
	if (!IsValidObject(world) || !IsValidObject(hero))
		return;
	IPlayer *player = hero->GetPlayer();
	CWorldLogList *log = world->GetWorldLog();
	if (!IsValidObject(player) || log == nullptr)
		return;
	const TCell cell = GetShipCell(world);
	const NVisit::STerrainInfo *terrain = FloorTerrainInfo(world, GetFloor());
	// Missing terrain counts as land, so a floor without data refuses the ship instead of offering
	// it. A cell that would fail both tests reports land, because this one runs first.
	if (terrain == nullptr || !IsCellBlockEmpty(*terrain, cell.x, cell.y))
	{
		PostMessage(world, player, TEXT_CELL_ON_LAND);
		return;
	}
	if (IsValidObject(world->FindSiteAt(cell, GetFloor())))
	{
		PostMessage(world, player, TEXT_CELL_TAKEN);
		return;
	}
	const SResources cost = GetShipCost();
	const nstl::vector<nstl::wstring> texts = FormatResources(cost);
	const nstl::vector<TDialogIcon> icons = GetResourceIcons(cost);
	CObj<CBaseDialogLogEntry> entry;
	// One whole price in stock is enough, so exactly 10 wood and 1000 gold still gets the offer.
	// Both branches show the price.
	if (player->GetResources().GetAffordableCount(cost) >= 1.0f)
		entry = new CBuildShipDialogLogEntry(world->GetVersionTracker(), player, GetVisitSound(), hero, this, texts, icons);
	else
		entry = new CHeroVisitDialogLogEntry(world->GetVersionTracker(), player, GetVisitSound(), GetRecordText(TEXT_NAME),
			GetRecordText(TEXT_CANNOT_PAY), texts, icons);
	log->Add(entry);
}

void CAdvMapShipyard::Visit(NVisit::IRenderVisitor *visitor)
{
	CAdvMapInteractive::Visit(visitor);
	// With a zero offset the marker would sit on the shipyard itself, so none is drawn.
	if (visitor == nullptr || !IsEnabled() || !IsMarked() || (shipOffset.x == 0 && shipOffset.y == 0))
		return;
	NDb::SModel *marker = NDb::Get<NDb::SModel>(MARKER_MODEL);
	if (marker == nullptr)
		return;
	// Two world units per cell.
	const CVec3 position = GetPosition() + CVec3(shipOffset.x * 2.0f, shipOffset.y * 2.0f, 0.0f);
	// An offset of (3, -1) puts the marker 6 and -2 world units away, at the shipyard's own height
	// and facing.
	const CObj<NVisit::CRenderCmd> command = new NVisit::CRenderCmdMeshStatic(0, 0, marker,
		MakeFigurePlacement(position, GetDirection()), nstl::vector<CVec2>(), 0, nullptr, 0, 0, -1, NVisit::SFaderDesc());
	visitor->AddRenderCmd(command);
}

int CAdvMapShipyard::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapInteractive>(this);
	// The chunk numbers are part of the saved form; renumbering them would break the loading of
	// existing saves.
	SaveRecordRef(saver, 2, &pOwnRecord);
	SaveRaw(saver, 3, &shipOffset);
	return 0;
}

CObjectBase *CreateAdvMapShipyard(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	// A null record also ends in a null result, since dynamic_cast passes null through.
	NDb::SAdvMapShipyard *shipyard = dynamic_cast<NDb::SAdvMapShipyard *>(record);
	return shipyard != nullptr ? new CAdvMapShipyard(world, shipyard, shared, placement) : nullptr;
}
} // namespace NWorld
