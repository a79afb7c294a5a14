#pragma once
// The version tracker: what makes the game state deterministic, comparable
// and reversible. Every world object (CRMBase) belongs to one tracker, which
// gives it its id and records which objects changed. A commit serialises each
// changed object into a memory snapshot (chunkless, object pointers written
// as ids) and keeps a CRC of it; the sum of all CRCs is the world checksum
// that replays and network peers compare. A version keeps the snapshots its
// objects had before, so the whole world can be rolled back to any version
// still stored. The tracker also owns the world's random generator, so all
// game randomness follows from the saved state.
//
// Cycle of a command segment: CommitVersion, run the commands, CommitVersion
// (returns v), DropVersionsBefore(v), GetCRC. Trying a command:
// v = CommitVersion, run it, RestoreVersion(v) (see world/world_cmd.h).
#include <cstdint>

#include "fileio/chunkless_serializer.h"
#include "fileio/data_stream.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "world/state/rm_base.h"
#include "world/state/sync_source.h"

namespace NWorld
{
class IRMVersionTracker : public virtual CObjectBase
{
public:
	// Commits the changed objects as a new version; returns the number that
	// identifies the state just committed (for RestoreVersion).
	virtual int32_t CommitVersion() = 0;
	// Forgets the stored versions numbered below version, oldest first.
	virtual void DropVersionsBefore(int32_t version) = 0;
	// Rolls the world back to the state CommitVersion answered version for.
	virtual void RestoreVersion(int32_t version) = 0;
	// The world checksum: the wrap-around sum of every object's snapshot CRC.
	virtual int32_t GetCRC() = 0;
	// crcs[id] = the CRC of object id; 0 for ids without an object.
	virtual void GetObjectCRCs(nstl::vector<int32_t> *crcs) = 0;
	virtual int32_t ReturnZero() = 0;
	// The world's random number; it can be negative, callers reduce it.
	virtual int32_t Random() = 0;
};

class CRMVersionTracker : public IRMVersionTracker, public IPointerSerialization
{
	OBJECT_NOCOPY_METHODS(CRMVersionTracker);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C0B;

	static constexpr uint32_t INITIAL_SEED = 123456789;
	// Pointer ids in snapshots besides object ids.
	static constexpr int32_t NULL_POINTER_ID = -2;
	static constexpr int32_t TRACKER_POINTER_ID = -1;
	static constexpr uint32_t FOREIGN_POINTER_BASE = 0x80000000u;

	CRMVersionTracker() = default;

	// Gives the object the next id, makes this its tracker and enters it in
	// the changed table. World classes call it through CRMBase(tracker).
	void RegisterObject(CRMBase *object);
	// A non-world object that world objects point to (a floor's or an arena's
	// synchronisation source, a terrain-information node): snapshots refer
	// to it by its index here.
	void AddForeignObject(CObjectBase *object);
	// The changed-table entry of an object (CRMBase::MarkChanged).
	void AddChangedObject(CRMBase *object);

	int32_t CommitVersion() override;
	void DropVersionsBefore(int32_t version) override;
	void RestoreVersion(int32_t version) override;
	int32_t GetCRC() override;
	void GetObjectCRCs(nstl::vector<int32_t> *crcs) override;
	int32_t ReturnZero() override { return 0; }
	int32_t Random() override;

	// none -> -2, the tracker -> -1, a world object -> its id, a foreign
	// object -> 0x80000000 + its index, anything else -> -2.
	int32_t GetPointerID(CObjectBase *object) override;
	CObjectBase *GetPointer(int32_t id) override;

	int Serialize(IBinSaver &saver) override;

	// ---- Inspection (screens, diagnostics, tests) ---------------------------
	int32_t GetNextVersion() const { return nNextVersion; }
	int32_t GetNextObjectID() const { return current.nCounter; }
	uint32_t GetRandomSeed() const { return current.nSeed; }
	// Numbers of the stored versions, oldest first.
	nstl::vector<int32_t> GetStoredVersions() const;
	// The committed object with that id, or null.
	CRMBase *GetObject(int32_t id) const;
	size_t GetObjectCount() const { return objects.size(); }
	bool IsChanged(int32_t id) const { return changed.count(id) != 0; }
	size_t GetChangedCount() const { return changed.size(); }
	const nstl::vector<CPtr<CObjectBase>> &GetForeignObjects() const { return foreignObjects; }

private:
	// An object counter and a random seed, saved as chunks 2 and 3.
	struct SCounterSeed
	{
		int32_t nCounter = 1;
		uint32_t nSeed = INITIAL_SEED;
		int Serialize(IBinSaver &saver);
	};
	// Where the object is mirrored: a source and its index there.
	struct SSyncRegistration
	{
		CPtr<CSyncSrc<NVisit::IVisObj>> pSource;
		int32_t nIndex = 0;
		int Serialize(IBinSaver &saver);
	};
	// A committed object: its snapshot as of the last commit and its CRC.
	struct SObjectEntry
	{
		CPtr<CRMBase> pObject;
		SSyncRegistration sync;
		CMemoryStream snapshot;
		uint32_t nCRC = 0;
		// nCRC was computed here from the bytes of snapshot (not saved: a
		// loaded CRC is taken as it is, but never trusted for other bytes).
		bool bCRCComputed = false;
		int Serialize(IBinSaver &saver);
	};
	// What an object looked like before a version changed it. The CRC of
	// the snapshot travels with it (not saved), so that neither a commit
	// that leaves the bytes as they were nor a roll-back computes it again.
	struct SPreviousState
	{
		int32_t nID = 0;
		CMemoryStream snapshot;
		uint32_t nCRC = 0;
		bool bCRCComputed = false;
		int Serialize(IBinSaver &saver);
	};
	// Objects are keyed by the address of their CObjectBase part.
	struct SObjectHash
	{
		uint32_t operator()(const CPtr<CRMBase> &object) const;
	};
	struct SObjectEqual
	{
		bool operator()(const CPtr<CRMBase> &a, const CPtr<CRMBase> &b) const { return a.GetPtr() == b.GetPtr(); }
	};
	using TPreviousStates = nstl::hash_map<CPtr<CRMBase>, SPreviousState, SObjectHash, SObjectEqual>;
	struct SVersion
	{
		TPreviousStates previousStates;
		// Used as a set: ids that entered the object table in this version.
		nstl::hash_map<int32_t, uint8_t> createdIds{10};
		int32_t nVersion = 0;
		nstl::vector<CPtr<CObjectBase>> foreignObjects;
		// The counter and seed when this version began.
		SCounterSeed start;
		int Serialize(IBinSaver &saver);
		void SerializePreviousStates(IBinSaver &saver);
	};
	using TObjectTable = nstl::hash_map<int32_t, SObjectEntry>;

	// The entries of previous states in ascending object id.
	static nstl::vector<TPreviousStates::iterator> SortedById(TPreviousStates *states);

	void SnapshotObject(SObjectEntry *entry, CRMBase *object, SPreviousState *before);
	static void KeepPreviousState(SPreviousState *previous, int32_t id, const SObjectEntry &entry);
	void ReadSnapshot(SObjectEntry *entry, CRMBase *object);
	void UpdateSyncRegistration(SObjectEntry *entry, CRMBase *object);
	void EraseEntry(int32_t id);
	void ClearChanged();
	void DropDamagedEntries();

	nstl::list<SVersion> versions;
	int32_t nNextVersion = 1;
	TObjectTable objects{10};
	SCounterSeed lastCommit;
	nstl::hash_map<int32_t, CPtr<CRMBase>> changed{10};
	nstl::vector<CPtr<CObjectBase>> foreignObjects;
	SCounterSeed current;
};

// A new tracker with no references yet; the caller takes the first one.
CRMVersionTracker *CreateVersionTracker();
} // namespace NWorld
