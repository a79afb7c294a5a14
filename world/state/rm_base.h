#pragma once
// The base of every object of the game world. It carries the object's id and
// its version tracker: the tracker snapshots every object that marked itself
// changed when it commits a version, and can roll all of them back.
//
// A world class:
//   - constructs this part through CRMBase(tracker), which registers it (next
//     id, entered in the changed table); the default constructor (class
//     factory, reset) leaves it unregistered;
//   - calls MarkChanged() before every change of its state (or ChangeValue);
//   - has a copy constructor that keeps the id and tracker (clone);
//   - writes this part as chunk 1: saver.AddBase<NWorld::CRMBase>(this).
#include <cstdint>

#include "misc/object_base.h"
#include "world/state/sync_source.h"
#include "world/state/vis_obj.h"

namespace NWorld
{
class CRMVersionTracker;

class CRMBase : public NVisit::IVisObj
{
public:
	CRMBase();
	// Registers the object with the tracker (nothing when it is null).
	explicit CRMBase(CRMVersionTracker *tracker);
	// Takes over id and tracker without registering.
	CRMBase(const CRMBase &src);
	CRMBase &operator=(const CRMBase &) = delete;
	// A destroyed object enters the changed table once more, so that its
	// disappearance is committed.
	~CRMBase() override;

	// The views' operations: a world object describes itself to nobody unless it overrides them.
	void Visit(NVisit::IAIVisitor *) override {}
	void Visit(NVisit::IRenderVisitor *) override {}
	// The synchronisation source the object is mirrored in; none here.
	virtual CSyncSrc<NVisit::IVisObj> *GetSyncSrc() { return nullptr; }

	// Must be called before every change of the object's state; ignored for an
	// unregistered (id 0) or detached object.
	void MarkChanged();

	int32_t GetObjectID() const { return nObjectID; }
	CRMVersionTracker *GetVersionTracker() const { return pTracker.GetPtr(); }

	// Chunk 2 the object id, chunk 3 the tracker.
	int Serialize(IBinSaver &saver) override;

protected:
	// Stores the value and marks the object changed only when it differs:
	// writing a value the object already holds records nothing.
	template <class T> bool ChangeValue(T *field, const T &value)
	{
		if (*field == value)
			return false;
		MarkChanged();
		*field = value;
		return true;
	}

private:
	friend class CRMVersionTracker;

	int32_t nObjectID = 0;
	CPtr<CRMVersionTracker> pTracker;
};
} // namespace NWorld
