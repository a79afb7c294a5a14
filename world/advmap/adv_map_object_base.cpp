/*
 * Places an object on the adventure map, answers the AI and render visitors for it and saves it,
 * with visiting and ownership added in two derived classes. The constructor sizes the object's
 * cell lists from the shared record, turns them to the facing and then builds the render object
 * from them, in that order. Setters compare first, then mark the object changed and store the
 * value. A disabled object gives nothing to either visitor. Ownership passes through SetOwner,
 * which moves the production from one owner's income to the other's.
 */
#include "world/advmap/adv_map_object_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fileio/text_records.h"
#include "world/advmap/dialog_entries.h"
#include "world/kingdom/number_tags.h"
#include "world/kingdom/world_log.h"
#include "world/rules/cell_geometry.h"
#include "world/state/player_interface.h"
#include "world/view/animated_creature.h"
#include "world/view/mem_mesh.h"
#include "world/view/render_cmd.h"
#include "world/view/render_visitor.h"
#include "world/view/terrain.h"

namespace NWorld
{
namespace
{
// Single-precision 180 / pi, as the facing is snapped.
constexpr float DEGREES_PER_RADIAN = 57.2957763671875f;
// The colour filter of a marked object.
const CVec4 MARKED_FILTER(25.0f, 0.0f, 0.0f, 0.05f);
const char16_t TEXT_NOT_FOUND[] = u"text not found";

CWorldSyncSrc *FloorSource(IWorld *world, int floor)
{
	IAdvMapFloor *mapFloor = world != nullptr ? world->GetFloor(floor) : nullptr;
	return mapFloor != nullptr ? mapFloor->GetSyncSource() : nullptr;
}

CRMVersionTracker *WorldTracker(IWorld *world) { return world != nullptr ? world->GetVersionTracker() : nullptr; }

// The terrain information node of the floor, which the render object fits the model to.
CObjectBase *FloorTerrainData(IWorld *world, int floor)
{
	IAdvMapFloor *mapFloor = world != nullptr ? world->GetFloor(floor) : nullptr;
	CTerrain *terrain = mapFloor != nullptr ? dynamic_cast<CTerrain *>(mapFloor->GetTerrain()) : nullptr;
	return terrain != nullptr ? terrain->GetInfoNode() : nullptr;
}

// A list must have its size before it is turned. Where the type lists no active cells the count is
// 0, so the default cell (0, 0) added by the constructor survives later turns.
void TurnCells(nstl::vector<CVec2> *destination, const nstl::vector<CVec2> &source, int quadrant)
{
	// The destination keeps the length it was given; only the common part is turned.
	const size_t count = destination->size() < source.size() ? destination->size() : source.size();
	for (size_t i = 0; i < count; ++i)
		(*destination)[i] = RotateCellOffset(source[i], quadrant);
}

// The placement as the five 32-bit values of the save format.
struct SPlacementBytes
{
	uint8_t bytes[20] = {};
};
} // namespace

// ---- Texts ----------------------------------------------------------------------------

nstl::wstring GetTextOrMissing(const NDb::SText *text)
{
	return text != nullptr ? text->wszText : nstl::wstring(TEXT_NOT_FOUND);
}

nstl::wstring GetTextRecord(int32_t record)
{
	return GetTextOrMissing(NDb::Get<NDb::SText>(record));
}

nstl::wstring GetSharedRecordText(const NDb::SAdvMapObjectBaseShared *shared, int index)
{
	if (shared == nullptr || index < 0 || static_cast<size_t>(index) >= shared->texts.size())
		return nstl::wstring(TEXT_NOT_FOUND);
	return GetTextOrMissing(shared->texts[static_cast<size_t>(index)].GetPtr());
}

// ---- Cell lists -------------------------------------------------------------------------

int DirectionToQuadrant(float facing)
{
	// Adding 45 before cutting down to a multiple of 90 rounds to the nearest quarter: 80 degrees
	// gives 125, less the remainder 35 is 90; 40 gives 85 and ends at 0. A facing of 350 gives 395
	// and ends at 360, which RotateCellOffset treats as no turn.
	const float t = std::fmod(facing * DEGREES_PER_RADIAN, 360.0f) + 45.0f;
	const float quarter = t - std::fmod(t, 90.0f);
	// A facing that is not a number (or huge) snaps to no turn.
	if (!(quarter > -1000.0f && quarter < 1000.0f))
		return 0;
	return static_cast<int>(quarter);
}

// Quarter turns are swaps and sign changes, so whole offsets stay whole. The cell (2, 1) becomes
// (-1, 2) at 90, (-2, -1) at 180 and (1, -2) at 270.
CVec2 RotateCellOffset(const CVec2 &offset, int quadrant)
{
	// (a, b, c, d): x' = a x + b y, y' = c x + d y.
	switch (quadrant)
	{
	case 90:
		return CVec2(-offset.y, offset.x);
	case 180:
		return CVec2(-offset.x, -offset.y);
	case 270:
		return CVec2(offset.y, -offset.x);
	default:
		return offset;
	}
}

// ---- The base ---------------------------------------------------------------------------

CAdvMapObjectBase::CAdvMapObjectBase() = default;

// The model is taken from the parameter, not from pShared, because members are initialised in
// declaration order and pModel comes before pShared.
CAdvMapObjectBase::CAdvMapObjectBase(IWorld *world, const SMapPlacement &where, NDb::SAdvMapObjectBaseShared *shared,
	NDb::SAdvMapObjectBase *record, bool defaultActiveCell)
	: CRMSyncBase(FloorSource(world, where.nFloor), WorldTracker(world)), pModel(shared != nullptr ? shared->model.GetPtr() : nullptr),
	  pRecord(record), pShared(shared), placement(where), bEnabled(1), bMarked(0), pWorld(world)
{
	if (shared != nullptr)
	{
		// TurnCells fills a list no further than its present length, so without these sizes
		// RotateCells would leave the lists empty.
		footprintCells.resize(shared->footprintCells.size());
		activeCells.resize(shared->activeCells.size());
		renderCells.resize(shared->renderCells.size());
		RotateCells();
	}
	if (defaultActiveCell && activeCells.empty())
		activeCells.push_back(CVec2(0, 0));
	// Comes last because it reads the turned render cells, the placement and the world.
	CreateRenderObject(pModel.GetPtr(), nullptr, nullptr);
}

CAdvMapObjectBase::~CAdvMapObjectBase() = default;

// Starts from the shared record's lists, not the object's present ones, so turns do not add up:
// facing 90 and then 180 leaves the cells at 180, not 270.
void CAdvMapObjectBase::RotateCells()
{
	const NDb::SAdvMapObjectBaseShared *shared = pShared.GetPtr();
	if (shared == nullptr)
		return;
	const int quadrant = DirectionToQuadrant(placement.fDirection);
	TurnCells(&footprintCells, shared->footprintCells, quadrant);
	TurnCells(&activeCells, shared->activeCells, quadrant);
	TurnCells(&renderCells, shared->renderCells, quadrant);
}

// Storing the model here makes GetAIGeometry and the pick body follow it too. The second parameter
// is ignored, and without a shared record no terrain data is set.
void CAdvMapObjectBase::CreateRenderObject(NDb::SModel *model, CObjectBase *, NDb::SAnimSet *animSet)
{
	pModel = model;
	NDb::SAdvMapObjectBaseShared *shared = pShared.GetPtr();
	if (animSet == nullptr && shared != nullptr)
		animSet = shared->animSet.GetPtr();
	pRenderObject = new CRenderObject(GetVersionTracker(), model, nullptr, animSet);
	if (shared != nullptr)
		pRenderObject->SetTerrainData(placement.nFloor, renderCells, shared->renderFlag,
			FloorTerrainData(pWorld.GetPtr(), placement.nFloor));
	UpdateAnimation();
}

// ---- Views

void CAdvMapObjectBase::Visit(NVisit::IAIVisitor *visitor)
{
	if (visitor == nullptr || !bEnabled)
		return;
	const SHMatrix transform = MakeFigurePlacement(placement.vPosition, placement.fDirection).forward;
	NDb::SAIGeometry *geometry = GetAIGeometry();
	if (geometry != nullptr)
	{
		visitor->AddAIGeometry(geometry, transform, this, 0, -1);
		return;
	}
	// Without a shape of its own an interactive object is picked by a body
	// made from its footprint and its model's box. The object passes itself,
	// so the hull is the object's and picking finds it.
	const NDb::SGeometry *modelGeometry = pModel ? pModel->Geometry.GetPtr() : nullptr;
	if (modelGeometry == nullptr || !IsInteractive())
		return;
	// The unturned lists of the shared record are used because the transform already carries the
	// facing; the object's own lists would be turned twice. Active cells stand in for an empty
	// footprint.
	const NDb::SAdvMapObjectBaseShared *shared = pShared.GetPtr();
	static const nstl::vector<CVec2> noCells;
	const nstl::vector<CVec2> &cells = shared == nullptr ? noCells : (shared->footprintCells.empty() ? shared->activeCells : shared->footprintCells);
	const CObj<CMemObject> body = MakePickBody(cells, modelGeometry->Size, modelGeometry->Center);
	visitor->AddHullFromGeometry(body, transform, this, 0, -1);
}

CMemObject *MakePickBody(const nstl::vector<CVec2> &cells, const CVec3 &size, const CVec3 &centre)
{
	// Starting from zero, not from the first cell, keeps the anchor inside the bounds; an empty
	// list gives the anchor's cell alone.
	CVec2 low(0, 0), high(0, 0);
	for (const CVec2 &cell : cells)
	{
		low = CVec2(std::min(low.x, cell.x), std::min(low.y, cell.y));
		high = CVec2(std::max(high.x, cell.x), std::max(high.y, cell.y));
	}
	// Neither value is halved, which makes a cell two units wide. For cells (0, 0) and (1, 0),
	// middle.x is 1 and half.x is 2, so the base runs from -1 to 3, with the cells centred on 0
	// and 2.
	const CVec2 middle(high.x + low.x, high.y + low.y);
	const CVec2 half(high.x - low.x + 1.0f, high.y - low.y + 1.0f);
	const float bottom = centre.z - 0.5f * size.z;
	// The factor scales the top's height above zero, not the height of the box: centre.z 2 and
	// size.z 4 give a bottom of 0 and a top of 0.7 * 4 = 2.8.
	const float top = 0.7f * (centre.z + 0.5f * size.z);
	nstl::vector<CVec3> corners;
	for (int i = 0; i < 8; ++i)
	{
		// The bits of i name the corner: 1 is the high x side, 2 the high y side, 4 the top. The
		// quads table depends on this numbering, so corner 5 is top, high x, low y.
		const float scale = (i & 4) ? 0.7f : 1.0f;
		corners.push_back(CVec3(middle.x + ((i & 1) ? half.x : -half.x) * scale, middle.y + ((i & 2) ? half.y : -half.y) * scale,
			(i & 4) ? top : bottom));
	}
	// The six faces wound outwards, two triangles each.
	static const uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
	nstl::vector<SMeshTriangle> triangles;
	for (const auto &q : quads)
	{
		triangles.push_back(SMeshTriangle{q[0], q[1], q[2]});
		triangles.push_back(SMeshTriangle{q[0], q[2], q[3]});
	}
	CMemObject *body = new CMemObject;
	body->BuildFlatMesh(corners, triangles);
	return body;
}

void CAdvMapObjectBase::Visit(NVisit::IRenderVisitor *visitor) { VisitRender(visitor, -1); }

void CAdvMapObjectBase::VisitRender(NVisit::IRenderVisitor *visitor, int32_t ownerId)
{
	if (visitor == nullptr || !bEnabled)
		return;
	const SFBTransform transform = MakeFigurePlacement(placement.vPosition, placement.fDirection);
	const NDb::SAdvMapObjectBaseShared *shared = pShared.GetPtr();
	const bool renderObjectAlive = IsValidObject(pRenderObject.GetPtr());
	// Without a live render object the model goes straight to the visitor. A marked object drawn
	// that way gets no filter, as the filter asks for the render object too.
	if (renderObjectAlive)
		pRenderObject->Visit(visitor, false, 0, 0, ownerId, NVisit::SFaderDesc());
	else if (pModel)
		// Merged into the ground under it where its footprint or materials ask for it.
		visitor->AddTerrainObject(pModel, transform, renderCells, shared != nullptr ? shared->renderFlag : 0,
			FloorTerrainData(pWorld.GetPtr(), placement.nFloor), 0, nullptr, this, 0, ownerId);
	// The filter of a marked object belongs to this drawing only: adding it to
	// the render object would change the world on every draw.
	if (bMarked && renderObjectAlive)
	{
		const CObj<NVisit::CRenderCmd> filter = new NVisit::CRenderCmdPostFilter(0, 0, MARKED_FILTER);
		visitor->AddRenderCmd(filter);
	}
	if (shared != nullptr && shared->effect)
		visitor->AddWindModel(0, shared->effect, 0, transform);
}

// ---- IAdvMapObject

void CAdvMapObjectBase::SetPosition(const CVec3 &position)
{
	// NaN compares unequal, so a position that is not a number is always stored.
	if (position.x == placement.vPosition.x && position.y == placement.vPosition.y && position.z == placement.vPosition.z)
		return;
	MarkChanged();
	placement.vPosition = position;
}

void CAdvMapObjectBase::SetDirection(float facing)
{
	if (facing == placement.fDirection)
		return;
	MarkChanged();
	// RotateCells reads the stored facing, so the new one has to be in place before the call.
	placement.fDirection = facing;
	RotateCells();
}

void CAdvMapObjectBase::GetLabel(nstl::wstring &name, nstl::wstring &)
{
	// With text 0 unset the caller's name stays as it was, where GetRecordText would have answered
	// "text not found". The second string is not written.
	const NDb::SAdvMapObjectBaseShared *shared = pShared.GetPtr();
	if (shared != nullptr && !shared->texts.empty() && shared->texts[0])
		name = GetRecordText(0);
}

NDb::SAIGeometry *CAdvMapObjectBase::GetAIGeometry()
{
	NDb::SGeometry *geometry = pModel ? pModel->Geometry.GetPtr() : nullptr;
	return geometry != nullptr ? geometry->AIGeometry.GetPtr() : nullptr;
}

uint8_t CAdvMapObjectBase::GetRenderFlag() { return pShared ? pShared->renderFlag : 0; }

void CAdvMapObjectBase::Enable()
{
	if (bEnabled)
		return;
	MarkChanged();
	bEnabled = 1;
}

void CAdvMapObjectBase::Disable()
{
	if (!bEnabled)
		return;
	MarkChanged();
	bEnabled = 0;
}

void CAdvMapObjectBase::SetMarked()
{
	if (bMarked)
		return;
	MarkChanged();
	bMarked = 1;
}

void CAdvMapObjectBase::ClearMarked()
{
	if (!bMarked)
		return;
	MarkChanged();
	bMarked = 0;
}

void CAdvMapObjectBase::UpdateAnimation()
{
	CRenderObject *renderObject = pRenderObject.GetPtr();
	if (!IsValidObject(renderObject) || !IsValidObject(renderObject->GetFigure()))
		return;
	IWorld *world = pWorld.GetPtr();
	// Without a live world the figure is set at time 0. SetPosition and SetDirection do not call
	// this method, so the figure is handed a new placement when UpdateAnimation next runs.
	const uint32_t time = IsValidObject(world) ? world->GetWorldTime() : 0;
	renderObject->GetFigure()->SetAnimation(time, placement.vPosition, placement.fDirection, false);
}

void CAdvMapObjectBase::ClearEffects()
{
	if (IsValidObject(pRenderObject.GetPtr()))
		pRenderObject->Clear();
	MarkChanged();
}

// ---- IDatabaseID

uint32_t CAdvMapObjectBase::GetRecordClassId() { return pRecord ? pRecord->GetTypeID() : 0; }

int32_t CAdvMapObjectBase::GetRecordNumber() { return pRecord ? pRecord->GetRecordNumber() : 0; }

// ---- Accessors

NDb::SSound *CAdvMapObjectBase::GetVisitSound() const { return pShared ? pShared->sound.GetPtr() : nullptr; }

nstl::wstring CAdvMapObjectBase::GetRecordText(int index) const { return GetSharedRecordText(pShared.GetPtr(), index); }

TCell CAdvMapObjectBase::GetTile() const { return WorldToTile(placement.vPosition.x, placement.vPosition.y); }

// ---- Saving

int CAdvMapObjectBase::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMSyncBase>(this);
	SaveRecordRef(saver, 2, &pModel);
	SaveRecordRef(saver, 3, &pRecord);
	SaveRecordRef(saver, 4, &pShared);
	saver.AddObj(5, &pRenderObject);
	static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4, "the placement is five 32-bit values");
	// Copying through a buffer fixes the saved layout (x, y, z, facing and floor at offsets 0, 4,
	// 8, 12 and 16) whatever the layout of SMapPlacement in memory.
	SPlacementBytes raw;
	if (!saver.IsReading())
	{
		std::memcpy(raw.bytes, &placement.vPosition.x, 4);
		std::memcpy(raw.bytes + 4, &placement.vPosition.y, 4);
		std::memcpy(raw.bytes + 8, &placement.vPosition.z, 4);
		std::memcpy(raw.bytes + 12, &placement.fDirection, 4);
		std::memcpy(raw.bytes + 16, &placement.nFloor, 4);
	}
	saver.DataChunk(6, raw.bytes, 20, 1);
	if (saver.IsReading())
	{
		std::memcpy(&placement.vPosition.x, raw.bytes, 4);
		std::memcpy(&placement.vPosition.y, raw.bytes + 4, 4);
		std::memcpy(&placement.vPosition.z, raw.bytes + 8, 4);
		std::memcpy(&placement.fDirection, raw.bytes + 12, 4);
		std::memcpy(&placement.nFloor, raw.bytes + 16, 4);
	}
	SaveRaw(saver, 7, &bEnabled);
	SaveRaw(saver, 8, &bMarked);
	// The lists are saved already turned, so reading needs no RotateCells, and a default active
	// cell that the shared record does not list comes back as well.
	SaveRawVector(saver, 9, &footprintCells);
	SaveRawVector(saver, 10, &activeCells);
	SaveRawVector(saver, 11, &renderCells);
	saver.AddPtr(12, &pWorld);
	return 0;
}

// ---- Visited objects ----------------------------------------------------------------------

CAdvMapInteractive::CAdvMapInteractive(IWorld *world, NDb::SAdvMapObjectBaseShared *shared, NDb::SAdvMapObjectBase *record,
	const SMapPlacement &placement)
	: CAdvMapObjectBase(world, placement, shared, record, true)
{
}

void CAdvMapInteractive::Visit(IWorld *world, IAdvMapHero *hero)
{
	if (!IsValidObject(world) || !IsValidObject(hero))
		return;
	CWorldLogList *log = world->GetWorldLog();
	IPlayer *player = hero->GetPlayer();
	if (log == nullptr || !IsValidObject(player))
		return;
	const CObj<CInteractiveDialogLogEntry> entry =
		new CInteractiveDialogLogEntry(GetVersionTracker(), player, GetVisitSound(), hero, this);
	log->Add(entry);
}

void CAdvMapInteractive::GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &, IAdvMapHero *,
	IPlayer *)
{
	const NDb::SAdvMapObjectBaseShared *shared = GetShared();
	const size_t texts = shared != nullptr ? shared->texts.size() : 0;
	// The count is tested before the entry is read, so a short list never gets indexed; a short
	// list and an unset entry both end in the fixed phrase.
	name = texts >= 1 && shared->texts[0] ? GetRecordText(0) : nstl::wstring(u"Missing name");
	description = texts >= 2 && shared->texts[1] ? GetRecordText(1) : nstl::wstring(u"Missing description");
}

void CAdvMapInteractive::ShowTextTag(IWorld *world, IAdvMapHero *hero, int colour, const nstl::wstring &text)
{
	if (!IsValidObject(world) || !IsValidObject(hero))
		return;
	AddColouredNumberText(world, hero->GetPlayer(), dynamic_cast<IAdvMapObject *>(hero), colour, text, GetVisitSound());
}

void CAdvMapInteractive::ShowRecordTextTag(IWorld *world, IAdvMapHero *hero, int colour, int textIndex)
{
	ShowTextTag(world, hero, colour, GetRecordText(textIndex));
}

int CAdvMapInteractive::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapObjectBase>(this);
	return 0;
}

// ---- Ownable objects ----------------------------------------------------------------------

CAdvMapFlagged::CAdvMapFlagged(IWorld *world, NDb::SAdvMapObjectBaseShared *shared, NDb::SAdvMapObjectBase *record,
	const SMapPlacement &placement, IPlayer *owner)
	: CAdvMapInteractive(world, shared, record, placement)
{
	// Virtual calls here reach this class's GetProduction (nothing), so the
	// owner's income is not touched by the construction.
	SetOwner(owner);
}

void CAdvMapFlagged::Visit(NVisit::IRenderVisitor *visitor)
{
	IPlayer *owner = pOwner.GetPtr();
	VisitRender(visitor, IsValidObject(owner) ? owner->GetID() : 0);
}

// Replaces the interactive visit, so no dialog entry is logged. A derived class can call this for
// the capture and add its own steps, as CAdvMapShip does.
void CAdvMapFlagged::Visit(IWorld *world, IAdvMapHero *hero)
{
	if (!IsValidObject(hero))
		return;
	(void)world;
	SetOwner(hero->GetPlayer());
}

void CAdvMapFlagged::GetProduction(SResources *production)
{
	if (production != nullptr)
		production->Clear();
}

// The amount is worked out afresh on each call, not remembered. A class whose production changes
// while owned must take the old amount away before the change and add the new one after it, or the
// owner's income drifts. With income 1000 and production 250, true gives 1250 and a later false
// gives 1000 again.
void CAdvMapFlagged::ApplyIncomeToOwner(bool add)
{
	IPlayer *owner = pOwner.GetPtr();
	if (!IsValidObject(owner))
		return;
	SResources production;
	GetProduction(&production);
	if (!add)
		production *= -1;
	SResources income = owner->GetIncome();
	income += production;
	owner->SetIncome(income);
}

void CAdvMapFlagged::SetOwner(IPlayer *owner)
{
	// Setting the owner it already has changes nothing (and marks nothing).
	if (owner == pOwner.GetPtr())
		return;
	MarkChanged();
	// Must run while pOwner still names the old owner, since ApplyIncomeToOwner works through that
	// member; the second call then reaches the new one. A null on either side makes that half do
	// nothing.
	ApplyIncomeToOwner(false);
	pOwner = owner;
	ApplyIncomeToOwner(true);
}

void CAdvMapFlagged::GetOwnerName(nstl::wstring &status)
{
	IPlayer *owner = pOwner.GetPtr();
	if (!IsValidObject(owner))
		return;
	const int32_t id = owner->GetID();
	// Owner 3 reads text record 855 + 3 = 858.
	if (id >= 1 && id <= 8)
		status = GetTextRecord(OWNER_NAME_TEXT_BASE + id);
}

int CAdvMapFlagged::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapInteractive>(this);
	// Reading fills pOwner directly, not through SetOwner, so loading moves no income here.
	saver.AddPtr(2, &pOwner);
	return 0;
}
} // namespace NWorld
