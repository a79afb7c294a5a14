#pragma once
// World objects that are mirrored into a view. CRMSyncBase names the
// synchronisation source (a floor's or an arena's) the object lives in: when
// the version tracker commits a change of the object it moves the object's
// entry in that source, so the render world and the AI map rebuild it. Map
// objects, terrain regions, arena scenery, combat units and free-standing
// models derive from it.
//
// CRenderObjectSync puts a free-standing model into a source: it holds a
// render object and hands it the render visitor.
#include <cstdint>

#include "world/state/rm_base.h"
#include "world/state/sync_source.h"
#include "world/view/render_object.h"

namespace NWorld
{

class CRMSyncBase : public CRMBase
{
public:
	using TSyncSrc = CSyncSrc<NVisit::IVisObj>;

	CRMSyncBase() = default;
	// Registers with the tracker (nothing when it is null) and keeps the source.
	CRMSyncBase(TSyncSrc *source, CRMVersionTracker *tracker);
	// The tracker's clone: same id and tracker, the same source.
	CRMSyncBase(const CRMSyncBase &src) = default;

	TSyncSrc *GetSyncSrc() override { return pSyncSrc.GetPtr(); }

	// Chunk 1 the world-object part, 2 the source.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<TSyncSrc> pSyncSrc;
};

class CRenderObjectSync : public CRMSyncBase
{
	OBJECT_BASIC_METHODS(CRenderObjectSync);

public:
	// Not among the ids the file formats list: chosen next to the cut-scene's,
	// the only owner of these objects.
	static constexpr uint32_t CLASS_ID = 0x501684C1;
	// The owner id of the drawing of a model that belongs to no player.
	static constexpr int32_t NO_OWNER = -1;

	CRenderObjectSync() = default;
	CRenderObjectSync(TSyncSrc *source, CRMVersionTracker *tracker, CRenderObject *renderObject);

	CRenderObject *GetRenderObject() const { return pRenderObject.GetPtr(); }

	// The render object's description, drawn as a map object draws its own.
	void Visit(NVisit::IRenderVisitor *visitor) override;
	using CRMSyncBase::Visit;

	// Chunk 1 the synchronised part, 2 the render object (none when the
	// stored object is not a render object).
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CRenderObject> pRenderObject;
};
} // namespace NWorld
