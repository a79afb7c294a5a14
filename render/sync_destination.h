#pragma once
// The views' side of the world's synchronisation source: a destination
// remembers the last stamp it saw and, on Sync, hands every object changed
// since to OnObjectChanged, newest first, each once. The ordinary
// destination keeps, per source index, the objects built for that world
// object: they die when the object changes again or leaves the source.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/state/sync_source.h"

template <class TObject> class CSyncDst
{
public:
	using TSource = CSyncSrc<TObject>;

	virtual ~CSyncDst() = default;
	// index: the source index; object: null when the index no longer holds one.
	virtual void OnObjectChanged(int32_t index, TObject *object) = 0;
	// A new source: its every object is reported on the next Sync.
	virtual void SetSource(TSource *source)
	{
		pSource = source;
		nLastStamp = -1;
	}

	// Reports what changed since the last call; the stamp then moves to the
	// source's counter, also when nothing changed.
	void Sync()
	{
		if (!IsValid(pSource))
			return;
		pSource->ReadChanges(&nLastStamp, [this](int32_t index, TObject *object) { OnObjectChanged(index, object); });
	}

	TSource *GetSource() const { return pSource.GetPtr(); }
	int32_t GetLastStamp() const { return nLastStamp; }

	// Chunk 2 the source, 3 the last seen stamp.
	int Serialize(IBinSaver &saver)
	{
		saver.AddObj(2, &pSource);
		saver.Add(3, &nLastStamp);
		return 0;
	}

private:
	CObj<TSource> pSource;
	int32_t nLastStamp = -1;
};

// TTarget builds: VisitEntry(entry, object) fills the entry with what it makes.
template <class TObject, class TTarget> class COrdinarySyncDst : public CSyncDst<TObject>
{
public:
	using TEntry = nstl::vector<CObj<CObjectBase>>;
	using typename CSyncDst<TObject>::TSource;

	void OnObjectChanged(int32_t index, TObject *object) override
	{
		if (index < 0)
			return;
		if (entries.size() < size_t(index) + 1)
			entries.resize(size_t(index) + 1);
		// Released before the rebuild: what only the entry kept dies here.
		entries[size_t(index)].clear();
		if (!IsValidObject(object) || !IsValid(pTarget))
			return;
		pTarget->VisitEntry(&entries[size_t(index)], object);
		OnVisited(index, object);
	}
	virtual void OnVisited(int32_t index, TObject *object)
	{
		(void)index;
		(void)object;
	}
	// A new source and target; every built object is released now.
	void Init(TSource *source, TTarget *target)
	{
		this->SetSource(source);
		entries.clear();
		pTarget = target;
	}

	const nstl::vector<TEntry> &GetEntries() const { return entries; }

	// Chunk 1 the destination part, 2 the entries, 3 the target.
	int Serialize(IBinSaver &saver)
	{
		saver.AddStruct(1, static_cast<CSyncDst<TObject> *>(this));
		saver.Add(2, &entries);
		saver.AddPtr(3, &pTarget);
		return 0;
	}

private:
	nstl::vector<TEntry> entries;
	CPtr<TTarget> pTarget;
};
