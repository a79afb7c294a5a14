#pragma once
// The bridge between the world and its views: a table of visual objects with
// stable indices, linked from the most recently changed to the least, each
// entry stamped with a change counter. A view remembers the last stamp it saw
// and, once per frame, walks from the head until it meets an entry it has
// seen, so a frame costs one step per changed object.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/state/vis_obj.h"

template <class TObject> class CSyncSrc : public CObjectBase
{
public:
	struct SEntry
	{
		CPtr<TObject> pObject;
		int32_t nNext = 0;
		int32_t nPrev = 0;
		int32_t nStamp = 0;

		int Serialize(IBinSaver &saver)
		{
			saver.AddPtr(2, &pObject);
			saver.Add(3, &nNext);
			saver.Add(4, &nPrev);
			saver.Add(5, &nStamp);
			return 0;
		}
	};

	CSyncSrc() { entries.resize(1); }

	// Enters an object at a recycled or new index, at the head of the list.
	int32_t Add(TObject *object)
	{
		int32_t index;
		if (freeIndices.empty())
		{
			index = static_cast<int32_t>(entries.size());
			entries.push_back(SEntry{});
			SEntry &entry = entries[size_t(index)];
			// Linked as if it stood alone, so Touch can unlink it.
			entry.nNext = index;
			entry.nPrev = index;
		}
		else
		{
			index = freeIndices.back();
			freeIndices.pop_back();
		}
		entries[size_t(index)].pObject = object;
		Touch(index);
		return index;
	}
	// Drops the object; the index is reported once more (without an object) and then reused.
	void Remove(int32_t index)
	{
		entries[size_t(index)].pObject = nullptr;
		freeIndices.push_back(index);
		Touch(index);
	}
	// Moves the entry right after the head with a new stamp.
	void Touch(int32_t index)
	{
		SEntry &entry = entries[size_t(index)];
		entries[size_t(entry.nPrev)].nNext = entry.nNext;
		entries[size_t(entry.nNext)].nPrev = entry.nPrev;
		entry.nNext = entries[0].nNext;
		entry.nPrev = 0;
		entries[size_t(entries[0].nNext)].nPrev = index;
		entries[0].nNext = index;
		++nCounter;
		entry.nStamp = nCounter;
	}
	// Called by every view before it reads.
	virtual void Prepare() {}

	// Reports every index changed since lastStamp, newest first, and moves
	// lastStamp to the counter. handler (index, object or null for "dropped").
	template <class THandler> void ReadChanges(int32_t *lastStamp, THandler &&handler)
	{
		Prepare();
		for (int32_t index = entries[0].nNext; index != 0 && entries[size_t(index)].nStamp > *lastStamp;
			 index = entries[size_t(index)].nNext)
		{
			CPtr<TObject> object = entries[size_t(index)].pObject;
			handler(index, object.GetPtr());
		}
		*lastStamp = nCounter;
	}

	int32_t GetCounter() const { return nCounter; }
	const nstl::vector<SEntry> &GetEntries() const { return entries; }
	const nstl::vector<int32_t> &GetFreeIndices() const { return freeIndices; }

	int Serialize(IBinSaver &saver) override
	{
		saver.Add(2, &freeIndices);
		saver.AddVector(3, &entries);
		saver.Add(4, &nCounter);
		return 0;
	}

protected:
	nstl::vector<int32_t> freeIndices;
	nstl::vector<SEntry> entries;
	int32_t nCounter = 1;
};

namespace NWorld
{
// The source of one floor of the adventure map or one combat arena.
class CWorldSyncSrc : public CSyncSrc<NVisit::IVisObj>
{
	OBJECT_BASIC_METHODS(CWorldSyncSrc);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C13;

	// Loaded data must describe a well-formed list: every link inside the
	// table; a damaged one is replaced by an empty source.
	int Serialize(IBinSaver &saver) override;
	bool IsWellFormed() const;
};
} // namespace NWorld
