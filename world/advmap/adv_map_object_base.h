#pragma once
// The base of every object standing on the adventure map, and the two
// intermediate classes of visited and ownable objects.
//
// CAdvMapObjectBase places the object on a floor (position, facing, floor
// index), keeps its placed and shared records, turns the shared record's
// three cell lists (footprint, active, render) to its facing, keeps the
// enabled and marked flags and owns the render object through which the
// render world draws it. It is mirrored to the views through its floor's
// synchronisation source, so every change marks it changed; setting a value
// it already holds marks nothing.
//
// CAdvMapInteractive adds the visit (the default one posts an interactive
// dialog entry), CAdvMapFlagged an owner whose daily income follows the
// object's production.
//
// Every class of map object follows one pattern: the copy constructor copies
// the base part and then its own fields, clone copy-constructs, reset
// constructs the fields again in place (OBJECT_BASIC_METHODS), and Serialize
// writes the base part as chunk 1 and its own fields from chunk 2 on, with
// the save helpers below.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/records/db_map_objects.h"
#include "world/records/db_map_shared.h"
#include "world/state/player_interface.h"
#include "world/state/world_interface.h"
#include "world/view/render_object.h"
#include "world/view/rm_sync_base.h"

namespace NDb
{
struct SText;
}

namespace NWorld
{
// ---- Texts -------------------------------------------------------------------------

// The text of a text record, "text not found" when the record is missing.
nstl::wstring GetTextOrMissing(const NDb::SText *text);
// The text of text record number n, "text not found" when there is none.
nstl::wstring GetTextRecord(int32_t record);
// Text n of a map-object type: entry n of the shared record's text list
// (0 name, 1 description, 2 and up messages); "text not found" when the list
// is shorter, the entry is unset or there is no shared record.
nstl::wstring GetSharedRecordText(const NDb::SAdvMapObjectBaseShared *shared, int index);

// ---- Save helpers shared by every map-object class -----------------------------------

// A typed record reference: chunk 1 the record's class id, chunk 2 its record
// number (0 and 0 for null). On reading, a zero, a missing record or a record
// of another class reads as null; an absent chunk keeps the reference.
template <class T> void SaveRecordRef(IBinSaver &saver, uint8_t id, NDb::CRecordRef<T> *ref)
{
	saver.AddRecordRef(id, ref);
}

// A vector of object references (owning or plain): the element count in
// chunk 2 (from format version 2 on; older saves count the element chunks),
// element i in chunk (1, i + 1). Elements of another class read as null.
template <class T, class P> void SaveObjectVector(IBinSaver &saver, uint8_t id, nstl::vector<NObjectPtr::CCountedPtr<T, P>> *values)
{
	saver.AddVector(id, values);
}

// A vector of wide strings, laid out as an object vector.
inline void SaveStringVector(IBinSaver &saver, uint8_t id, nstl::vector<nstl::wstring> *values) { saver.AddVector(id, values); }

// A vector of plain values: chunk 1 the element count (int32), chunk 2 the
// elements as one raw block; cleared and resized on reading. A count the
// chunk cannot hold reads as empty.
template <class T> void SaveRawVector(IBinSaver &saver, uint8_t id, nstl::vector<T> *values) { saver.AddRawVector(id, values); }

// A plain value as its raw bytes in one data chunk (zeros when absent).
template <class T> void SaveRaw(IBinSaver &saver, uint8_t id, T *value)
{
	static_assert(NBinSaver::IsPlainValue<T>, "raw chunks hold plain values only");
	saver.DataChunk(id, value, static_cast<int>(sizeof(T)), 1);
}

// ---- Cell lists ----------------------------------------------------------------------

// The facing (radians) snapped to a quarter turn: 90, 180 or 270 turn the
// cell lists, any other answer (0, negative quarters) leaves them as they are.
int DirectionToQuadrant(float facing);
// The offset turned by the quadrant's matrix.
CVec2 RotateCellOffset(const CVec2 &offset, int quadrant);

class CMemObject;

// The pick body of an object without a shape of its own: a frustum over the
// cells (offsets in map cells from the anchor, the anchor included) from the
// bottom of the model's box (size, centre) to 70 % of its top, its top face
// 70 % of its base. A new mesh, no reference taken.
CMemObject *MakePickBody(const nstl::vector<CVec2> &cells, const CVec3 &size, const CVec3 &centre);

// ---- The base ------------------------------------------------------------------------

class CAdvMapObjectBase : public CRMSyncBase, public virtual IAdvMapObject, public virtual IDatabaseID
{
public:
	// For the class registry and for loading: nothing set, disabled.
	CAdvMapObjectBase();
	// Registers with the world's tracker on the source of the placement's
	// floor, turns the shared record's cell lists to the facing (a visited
	// object, defaultActiveCell, occupies at least its own cell) and makes the
	// render object at rest.
	CAdvMapObjectBase(IWorld *world, const SMapPlacement &placement, NDb::SAdvMapObjectBaseShared *shared,
		NDb::SAdvMapObjectBase *record, bool defaultActiveCell);
	// The tracker's clone: same id and tracker, the render object shared,
	// the records and the world referenced again, the lists copied.
	CAdvMapObjectBase(const CAdvMapObjectBase &src) = default;
	~CAdvMapObjectBase() override;

	// ---- Views
	// The collision shape (or, for a visited object, a pick body) for the AI map.
	void Visit(NVisit::IAIVisitor *visitor) override;
	// Drawn without an owner; ownable objects draw with their owner's id.
	void Visit(NVisit::IRenderVisitor *visitor) override;
	CSyncSrc<NVisit::IVisObj> *GetSyncSource() { return GetSyncSrc(); }
	virtual bool IsInteractive() { return false; }

	// ---- IAdvMapObject
	void SetPosition(const CVec3 &position) override;
	void SetDirection(float facing) override;
	CVec3 GetPosition() override { return placement.vPosition; }
	void GetLabel(nstl::wstring &name, nstl::wstring &secondText) override;
	float GetDirection() override { return placement.fDirection; }
	int GetFloor() override { return placement.nFloor; }
	const nstl::vector<CVec2> &GetFootprintCells() override { return footprintCells; }
	const nstl::vector<CVec2> &GetActiveCells() override { return activeCells; }
	NDb::SModel *GetModel() override { return pModel.GetPtr(); }
	NDb::SAIGeometry *GetAIGeometry() override;
	uint8_t GetRenderFlag() override;
	void Enable() override;
	void Disable() override;
	bool IsEnabled() override { return bEnabled != 0; }
	void SetMarked() override;
	void ClearMarked() override;
	bool IsMarked() override { return bMarked != 0; }
	void UpdateAnimation() override;
	void ClearEffects() override;
	bool IsPairedWith(IAdvMapObject *) override { return false; }

	// ---- IDatabaseID: the placed record's class id and number, 0 without one.
	uint32_t GetRecordClassId() override;
	int32_t GetRecordNumber() override;

	// ---- Accessors
	NDb::SAdvMapObjectBase *GetRecord() const { return pRecord.GetPtr(); }
	NDb::SAdvMapObjectBaseShared *GetShared() const { return pShared.GetPtr(); }
	const nstl::vector<CVec2> &GetRenderCells() const { return renderCells; }
	IWorld *GetWorld() const { return pWorld.GetPtr(); }
	CRenderObject *GetRenderObject() const { return pRenderObject.GetPtr(); }
	const SMapPlacement &GetPlacement() const { return placement; }
	// The visit sound of the type (shared record), null without one.
	NDb::SSound *GetVisitSound() const;
	// Text n of the object's type (GetSharedRecordText).
	nstl::wstring GetRecordText(int index) const;
	// The map cell the object stands on.
	TCell GetTile() const;

	// A new render object over the model and the animation set (the type's
	// when none is given), placed on the floor's terrain and put at rest.
	void CreateRenderObject(NDb::SModel *model, CObjectBase *unused, NDb::SAnimSet *animSet);
	// Turns the three cell lists of the shared record to the facing.
	void RotateCells();

	// Chunk 1 the synchronised part, 2 model, 3 placed record, 4 shared
	// record, 5 render object, 6 placement (20 raw bytes), 7 enabled,
	// 8 marked, 9 to 11 the footprint, active and render cells, 12 world.
	int Serialize(IBinSaver &saver) override;

protected:
	// The drawing with an owner id (-1: none). A marked object adds its colour
	// filter as a render command of this drawing only.
	void VisitRender(NVisit::IRenderVisitor *visitor, int32_t ownerId);

private:
	NDb::CRecordRef<NDb::SModel> pModel;
	NDb::CRecordRef<NDb::SAdvMapObjectBase> pRecord;
	NDb::CRecordRef<NDb::SAdvMapObjectBaseShared> pShared;
	CObj<CRenderObject> pRenderObject;
	SMapPlacement placement;
	uint8_t bEnabled = 0;
	uint8_t bMarked = 0;
	nstl::vector<CVec2> footprintCells;
	nstl::vector<CVec2> activeCells;
	nstl::vector<CVec2> renderCells;
	CPtr<IWorld> pWorld;
};

// ---- Visited objects ------------------------------------------------------------------

class CAdvMapInteractive : public CAdvMapObjectBase, public virtual IAdvMapInteractive
{
public:
	CAdvMapInteractive() = default;
	// The base with the default active cell.
	CAdvMapInteractive(IWorld *world, NDb::SAdvMapObjectBaseShared *shared, NDb::SAdvMapObjectBase *record,
		const SMapPlacement &placement);
	CAdvMapInteractive(const CAdvMapInteractive &src) = default;

	using CAdvMapObjectBase::Visit;
	bool IsInteractive() override { return true; }

	// The default visit: an interactive dialog entry for the hero's player.
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	// Name (text 0, else "Missing name") and description (text 1, else
	// "Missing description"); the status is left as it is.
	void GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status, IAdvMapHero *hero,
		IPlayer *player) override;

	// Text n of the object in a tag of the colour (ETagColour) over the hero,
	// for the hero's player.
	void ShowTextTag(IWorld *world, IAdvMapHero *hero, int colour, const nstl::wstring &text);
	void ShowRecordTextTag(IWorld *world, IAdvMapHero *hero, int colour, int textIndex);

	// Chunk 1 the base part.
	int Serialize(IBinSaver &saver) override;
};

// ---- Ownable objects ------------------------------------------------------------------

class CAdvMapFlagged : public CAdvMapInteractive, public virtual IAdvMapFlagged
{
public:
	// Text records 856 to 863 name the owners of ids 1 to 8.
	static constexpr int32_t OWNER_NAME_TEXT_BASE = 855;

	CAdvMapFlagged() = default;
	// The interactive part, then SetOwner(owner): the production is still the
	// ownable base's (nothing) while this runs, so no income moves.
	CAdvMapFlagged(IWorld *world, NDb::SAdvMapObjectBaseShared *shared, NDb::SAdvMapObjectBase *record,
		const SMapPlacement &placement, IPlayer *owner);
	CAdvMapFlagged(const CAdvMapFlagged &src) = default;

	using CAdvMapInteractive::Visit;
	// Drawn with the owner's id (0 when unowned).
	void Visit(NVisit::IRenderVisitor *visitor) override;
	// Capture: the hero's player becomes the owner.
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	bool IsRemovedAfterVisit() override { return false; }

	// ---- IAdvMapFlagged
	IPlayer *GetOwner() override { return pOwner.GetPtr(); }
	// Nothing, unless the class produces something.
	void GetProduction(SResources *production) override;
	// Adds (or takes away) the production to the owner's daily income;
	// nothing without a live owner.
	void ApplyIncomeToOwner(bool add) override;

	// Moves the production's income from the old owner to the new one and
	// marks the object changed.
	void SetOwner(IPlayer *owner);
	// The owner's name (text record 855 + id for ids 1 to 8) into status;
	// other ids and no owner leave it as it is.
	void GetOwnerName(nstl::wstring &status);

	// Chunk 1 the interactive part, 2 the owner.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPlayer> pOwner;
};
} // namespace NWorld
