#include "world/state/version_tracker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fileio/memory_stream_chunk.h"
#include "misc/class_registry.h"
#include "misc/nstl/string.h"
#include "misc/random_gen.h"
#include "platform/debug_output.h"
#include "world/state/world_checksum.h"

namespace NWorld
{
REGISTER_CLASS(CRMVersionTracker::CLASS_ID, CRMVersionTracker)

namespace
{
// Removes the registration's index from its source; a source that is gone or
// an index outside its table (damaged saved data) is left alone.
void RemoveFromSource(CSyncSrc<NVisit::IVisObj> *source, int32_t index)
{
	if (!IsValidObject(source))
		return;
	if (index <= 0 || size_t(index) >= source->GetEntries().size())
		return;
	source->Remove(index);
}
} // namespace

////////////////////////////////////////////////////////////////////////////////
// Saved forms

int CRMVersionTracker::SCounterSeed::Serialize(IBinSaver &saver)
{
	saver.Add(2, &nCounter);
	saver.Add(3, &nSeed);
	return 0;
}

int CRMVersionTracker::SSyncRegistration::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pSource);
	saver.Add(3, &nIndex);
	return 0;
}

int CRMVersionTracker::SObjectEntry::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pObject);
	saver.AddStruct(3, &sync);
	SerializeMemoryStream(saver, 4, &snapshot);
	saver.Add(5, &nCRC);
	return 0;
}

int CRMVersionTracker::SPreviousState::Serialize(IBinSaver &saver)
{
	saver.Add(2, &nID);
	SerializeMemoryStream(saver, 3, &snapshot);
	return 0;
}

uint32_t CRMVersionTracker::SObjectHash::operator()(const CPtr<CRMBase> &object) const
{
	const CObjectBase *base = object.GetPtr();
	return nstl::hash<const CObjectBase *>()(base);
}

nstl::vector<CRMVersionTracker::TPreviousStates::iterator> CRMVersionTracker::SortedById(TPreviousStates *states)
{
	nstl::vector<TPreviousStates::iterator> sorted;
	for (auto it = states->begin(); it != states->end(); ++it)
		sorted.push_back(it);
	std::sort(sorted.begin(), sorted.end(),
		[](const TPreviousStates::iterator &a, const TPreviousStates::iterator &b) { return a->second.nID < b->second.nID; });
	return sorted;
}

// The hash-map form with the entries in ascending object id. The map is keyed
// by object address, so its own order differs from run to run; written in
// that order, the same world would save to different bytes.
void CRMVersionTracker::SVersion::SerializePreviousStates(IBinSaver &saver)
{
	if (saver.IsReading())
	{
		saver.Add(2, &previousStates);
		return;
	}
	if (!saver.StartChunk(2, 1))
		return;
	const nstl::vector<TPreviousStates::iterator> sorted = SortedById(&previousStates);
	int32_t count = static_cast<int32_t>(sorted.size());
	saver.DataChunk(3, &count, 4, 1);
	int32_t buckets = static_cast<int32_t>(previousStates.bucket_count());
	saver.DataChunk(4, &buckets, 4, 1);
	for (size_t i = 0; i < sorted.size(); ++i)
		saver.Add(1, const_cast<CPtr<CRMBase> *>(&sorted[i]->first), static_cast<int>(i + 1));
	for (size_t i = 0; i < sorted.size(); ++i)
		saver.Add(2, &sorted[i]->second, static_cast<int>(i + 1));
	saver.FinishChunk();
}

int CRMVersionTracker::SVersion::Serialize(IBinSaver &saver)
{
	SerializePreviousStates(saver);
	saver.Add(3, &createdIds);
	saver.Add(4, &nVersion);
	saver.Add(5, &foreignObjects);
	saver.Add(6, &start);
	return 0;
}

int CRMVersionTracker::Serialize(IBinSaver &saver)
{
	saver.Add(2, &versions);
	saver.Add(3, &nNextVersion);
	saver.Add(4, &objects);
	saver.Add(5, &lastCommit);
	saver.Add(6, &changed);
	saver.Add(7, &foreignObjects);
	saver.Add(8, &current);
	if (saver.IsReading())
		DropDamagedEntries();
	return 0;
}

// Every id the tracker handed out lies in 1 .. next object id - 1 (a
// roll-back rewinds the counter and erases what it passes). Ids outside it
// come only from damaged data; they are dropped, so that no later step
// (GetObjectCRCs, a roll-back re-creating entries) allocates for them.
void CRMVersionTracker::DropDamagedEntries()
{
	const int32_t limit = current.nCounter;
	auto isDamaged = [limit](int32_t id) { return id <= 0 || id >= limit; };
	int dropped = 0;
	nstl::vector<int32_t> ids;
	for (auto it = objects.begin(); it != objects.end(); ++it)
		if (isDamaged(it->first))
			ids.push_back(it->first);
	for (int32_t id : ids)
		dropped += int(objects.erase(id));
	ids.clear();
	for (auto it = changed.begin(); it != changed.end(); ++it)
		if (isDamaged(it->first))
			ids.push_back(it->first);
	for (int32_t id : ids)
		dropped += int(changed.erase(id));
	for (SVersion &record : versions)
	{
		nstl::vector<CPtr<CRMBase>> keys;
		for (auto it = record.previousStates.begin(); it != record.previousStates.end(); ++it)
			if (isDamaged(it->second.nID))
				keys.push_back(it->first);
		for (const CPtr<CRMBase> &key : keys)
			dropped += int(record.previousStates.erase(key));
		ids.clear();
		for (auto it = record.createdIds.begin(); it != record.createdIds.end(); ++it)
			if (isDamaged(it->first))
				ids.push_back(it->first);
		for (int32_t id : ids)
			dropped += int(record.createdIds.erase(id));
	}
	if (dropped == 0)
		return;
	char text[128];
	std::snprintf(text, sizeof(text), "version tracker: %d saved entries with ids outside 1..%d dropped\n", dropped,
		limit - 1);
	NPlatform::OutputDebugText(text);
}

////////////////////////////////////////////////////////////////////////////////
// Registration

CRMVersionTracker *CreateVersionTracker() { return new CRMVersionTracker; }

void CRMVersionTracker::RegisterObject(CRMBase *object)
{
	if (object == nullptr)
		return;
	object->nObjectID = current.nCounter++;
	object->pTracker = this;
	changed[object->nObjectID] = object;
}

void CRMVersionTracker::AddForeignObject(CObjectBase *object) { foreignObjects.push_back(object); }

void CRMVersionTracker::AddChangedObject(CRMBase *object) { changed[object->nObjectID] = object; }

////////////////////////////////////////////////////////////////////////////////
// Snapshots

void CRMVersionTracker::UpdateSyncRegistration(SObjectEntry *entry, CRMBase *object)
{
	CSyncSrc<NVisit::IVisObj> *source = object->GetSyncSrc();
	RemoveFromSource(entry->sync.pSource, entry->sync.nIndex);
	entry->sync.pSource = source;
	// Entering the source again moves the object to its head with a new stamp.
	if (IsValidObject(source))
		entry->sync.nIndex = source->Add(object);
}

void CRMVersionTracker::KeepPreviousState(SPreviousState *previous, int32_t id, const SObjectEntry &entry)
{
	previous->nID = id;
	previous->snapshot = entry.snapshot;
	previous->nCRC = entry.nCRC;
	previous->bCRCComputed = entry.bCRCComputed;
}

// before: the snapshot the entry had until now, or null for a new entry.
void CRMVersionTracker::SnapshotObject(SObjectEntry *entry, CRMBase *object, SPreviousState *before)
{
	UpdateSyncRegistration(entry, object);
	// Emptied, not reallocated: the buffer is reused from commit to commit.
	entry->snapshot.SetSizeKeepContents(0);
	{
		CObj<CChunklessSerializer> saver = new CChunklessSerializer(this, &entry->snapshot, CHUNKLESS_WRITE);
		if (saver->StartChunk(1, 1))
		{
			object->Serialize(*saver);
			saver->FinishChunk();
		}
	}
	// An object marked changed often serialises to the same bytes: then the
	// CRC computed for those bytes still holds.
	CMemoryStream &now = entry->snapshot;
	const bool same = before != nullptr && before->bCRCComputed && before->snapshot.GetSize() == now.GetSize() &&
		(now.GetSize() == 0 || std::memcmp(before->snapshot.GetBuffer(), now.GetBuffer(), size_t(now.GetSize())) == 0);
	entry->nCRC = same ? before->nCRC : StreamChecksum(0, &now);
	entry->bCRCComputed = true;
}

void CRMVersionTracker::ReadSnapshot(SObjectEntry *entry, CRMBase *object)
{
	entry->snapshot.Seek(0);
	try
	{
		CObj<CChunklessSerializer> loader = new CChunklessSerializer(this, &entry->snapshot, CHUNKLESS_READ);
		if (loader->StartChunk(1, 1))
		{
			object->Serialize(*loader);
			loader->FinishChunk();
		}
	}
	catch (const SFileIOError &error)
	{
		// Only a damaged saved game holds a snapshot that does not read back.
		char text[160];
		std::snprintf(text, sizeof(text), "version tracker: snapshot of object %d does not read back (%s)\n",
			object->nObjectID, error.what());
		NPlatform::OutputDebugText(text);
	}
	// Reading leaves the snapshot's bytes as they are; a roll-back brings the
	// CRC computed for them along.
	if (!entry->bCRCComputed)
	{
		entry->nCRC = StreamChecksum(0, &entry->snapshot);
		entry->bCRCComputed = true;
	}
	UpdateSyncRegistration(entry, object);
}

void CRMVersionTracker::EraseEntry(int32_t id)
{
	auto it = objects.find(id);
	if (it == objects.end())
		return;
	// The views drop the object.
	RemoveFromSource(it->second.sync.pSource, it->second.sync.nIndex);
	objects.erase(id);
}

////////////////////////////////////////////////////////////////////////////////
// Versions

int32_t CRMVersionTracker::CommitVersion()
{
	versions.push_back(SVersion());
	SVersion &record = versions.back();
	// Taken out first: a destruction during the commit marks itself in a
	// fresh table instead of the one being walked (and is dropped with it).
	nstl::hash_map<int32_t, CPtr<CRMBase>> committing(10);
	committing.swap(changed);
	for (auto it = committing.begin(); it != committing.end(); ++it)
	{
		const int32_t id = it->first;
		CRMBase *object = it->second;
		auto found = objects.find(id);
		if (IsValidObject(object))
		{
			if (found != objects.end())
			{
				SPreviousState &previous = record.previousStates[it->second];
				KeepPreviousState(&previous, id, found->second);
				SnapshotObject(&found->second, object, &previous);
			}
			else
			{
				record.createdIds[id] = 1;
				SObjectEntry &entry = objects[id];
				entry.pObject = object;
				SnapshotObject(&entry, object, nullptr);
			}
		}
		else if (found != objects.end())
		{
			SPreviousState &previous = record.previousStates[it->second];
			KeepPreviousState(&previous, id, found->second);
			EraseEntry(id);
		}
		// Created and destroyed since the last commit: nothing to record.
	}
	for (CPtr<CObjectBase> &foreign : foreignObjects)
		if (!IsValid(foreign))
			foreign = nullptr;
	record.nVersion = nNextVersion++;
	record.start = lastCommit;
	record.foreignObjects = foreignObjects;
	lastCommit = current;
	// Cleared, keeping its buckets (and so its walking order) for the next version.
	committing.clear();
	changed.swap(committing);
	return nNextVersion;
}

void CRMVersionTracker::DropVersionsBefore(int32_t version)
{
	while (!versions.empty() && versions.front().nVersion < version)
		versions.pop_front();
}

void CRMVersionTracker::RestoreVersion(int32_t version)
{
	// Pending changes become a version that the loop below undoes.
	CommitVersion();
	// Versions that were dropped cannot be undone: the loop stops at the oldest one kept.
	while (version < nNextVersion && !versions.empty())
	{
		SVersion &record = versions.back();
		// In id order, so that the changed table, and with it the order in
		// which restored objects re-enter their sources, is the same on every run.
		for (const TPreviousStates::iterator &it : SortedById(&record.previousStates))
		{
			const int32_t id = it->second.nID;
			SObjectEntry &entry = objects[id];
			entry.snapshot = it->second.snapshot;
			entry.nCRC = it->second.nCRC;
			entry.bCRCComputed = it->second.bCRCComputed;
			if (!IsValidObject(entry.pObject))
			{
				// Destroyed in that version: the same object comes back to life.
				CRMBase *object = it->first;
				entry.pObject = object;
				if (object != nullptr)
				{
					object->ClearContentsDestroyed();
					object->pTracker = this;
					object->nObjectID = id;
				}
			}
			changed[id] = entry.pObject;
		}
		for (auto it = record.createdIds.begin(); it != record.createdIds.end(); ++it)
		{
			const int32_t id = it->first;
			auto found = objects.find(id);
			// Created in that version: detached, it can no longer mark itself changed.
			if (found != objects.end() && found->second.pObject != nullptr)
				found->second.pObject->pTracker = nullptr;
			changed.erase(id);
			EraseEntry(id);
		}
		nNextVersion = record.nVersion;
		current = lastCommit = record.start;
		foreignObjects = record.foreignObjects;
		versions.pop_back();
	}

	// Every object the old state refers to stays alive while the objects are
	// re-read: the objects themselves, and clones of their present state
	// (detached, so that their destruction records nothing).
	nstl::vector<nstl::pair<int32_t, CPtr<CRMBase>>> restoring;
	nstl::vector<CObj<CObjectBase>> keepAlive;
	for (auto it = changed.begin(); it != changed.end(); ++it)
	{
		CRMBase *object = it->second;
		restoring.push_back(nstl::pair<int32_t, CPtr<CRMBase>>(it->first, it->second));
		if (object == nullptr)
			continue;
		keepAlive.push_back(object);
		CObjectBase *clone = object->Clone();
		if (clone == nullptr)
			continue;
		if (CRMBase *cloneBase = dynamic_cast<CRMBase *>(clone))
			cloneBase->pTracker = nullptr;
		keepAlive.push_back(clone);
	}
	for (auto &item : restoring)
	{
		auto found = objects.find(item.first);
		if (found == objects.end())
			continue;
		if (item.second != nullptr)
			ReadSnapshot(&found->second, item.second);
		else if (!found->second.bCRCComputed)
		{
			found->second.nCRC = StreamChecksum(0, &found->second.snapshot);
			found->second.bCRCComputed = true;
		}
	}
	keepAlive.clear();
	ClearChanged();
}

void CRMVersionTracker::ClearChanged()
{
	// Taken out before the references go, so that nothing released here can
	// reach the table while it is being emptied; the buckets stay.
	nstl::hash_map<int32_t, CPtr<CRMBase>> taken(1);
	taken.swap(changed);
	taken.clear();
	changed.swap(taken);
}

////////////////////////////////////////////////////////////////////////////////
// Checksums and random numbers

int32_t CRMVersionTracker::GetCRC()
{
	uint32_t sum = 0;
	for (auto it = objects.begin(); it != objects.end(); ++it)
		sum += it->second.nCRC;
	return static_cast<int32_t>(sum);
}

void CRMVersionTracker::GetObjectCRCs(nstl::vector<int32_t> *crcs)
{
	crcs->clear();
	for (auto it = objects.begin(); it != objects.end(); ++it)
	{
		const int32_t id = it->first;
		if (id <= 0 || id >= current.nCounter)
			continue;
		if (crcs->size() < size_t(id) + 1)
			crcs->resize(size_t(id) + 1, 0);
		(*crcs)[size_t(id)] = static_cast<int32_t>(it->second.nCRC);
	}
}

int32_t CRMVersionTracker::Random()
{
	const uint32_t s1 = static_cast<uint32_t>(LcgRandom::Step(static_cast<int32_t>(current.nSeed)));
	const uint32_t s2 = static_cast<uint32_t>(LcgRandom::Step(static_cast<int32_t>(s1)));
	current.nSeed = s2;
	return (static_cast<int32_t>(s1) >> 7) ^ static_cast<int32_t>(s2 << 6);
}

////////////////////////////////////////////////////////////////////////////////
// Pointers inside snapshots

int32_t CRMVersionTracker::GetPointerID(CObjectBase *object)
{
	if (object == nullptr)
		return NULL_POINTER_ID;
	if (object == static_cast<CObjectBase *>(this))
		return TRACKER_POINTER_ID;
	if (const CRMBase *worldObject = dynamic_cast<const CRMBase *>(object))
		return worldObject->nObjectID;
	for (size_t i = 0; i < foreignObjects.size(); ++i)
		if (foreignObjects[i].GetPtr() == object)
			return static_cast<int32_t>(FOREIGN_POINTER_BASE + uint32_t(i));
	return NULL_POINTER_ID;
}

CObjectBase *CRMVersionTracker::GetPointer(int32_t id)
{
	if (id == NULL_POINTER_ID)
		return nullptr;
	if (id == TRACKER_POINTER_ID)
		return static_cast<IRMVersionTracker *>(this);
	if (static_cast<uint32_t>(id) >= FOREIGN_POINTER_BASE)
	{
		const size_t index = static_cast<uint32_t>(id) - FOREIGN_POINTER_BASE;
		return index < foreignObjects.size() ? foreignObjects[index].GetPtr() : nullptr;
	}
	return GetObject(id);
}

CRMBase *CRMVersionTracker::GetObject(int32_t id) const
{
	auto found = objects.find(id);
	return found != objects.end() ? found->second.pObject.GetPtr() : nullptr;
}

nstl::vector<int32_t> CRMVersionTracker::GetStoredVersions() const
{
	nstl::vector<int32_t> numbers;
	for (const SVersion &record : versions)
		numbers.push_back(record.nVersion);
	return numbers;
}
} // namespace NWorld
