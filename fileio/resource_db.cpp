/*
 * Fills a process-wide cache of records, keyed by class id and then record number, from database
 * files, and answers lookups from it. LoadDatabaseFile reads a file into memory, has
 * CheckDatabaseImage walk its chunks, and only then lets LoadRecordList and LoadRecord read
 * entries into slots from GetOrCreateRecord. The creating flag splits the lifetime in two: before
 * PostLoadAll a missed lookup makes a stub, afterwards it is noted in the missed list. ClearCache
 * returns to the first phase.
 */
#include "fileio/resource_db.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "fileio/chunk_compressor.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/record_checks.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"

namespace NDb
{
namespace
{
// Constant-initialised, so lookups made by static initialisers find them.
TClassMap *classes = nullptr;
// Cleared at the end of PostLoadAll and set again by ClearCache; GetRecordObject chooses its
// branch by it.
bool creating = true;
// The look-ups that missed, in order and as a set (each is listed once).
struct SMissed
{
	nstl::vector<SRecordKey> list;
	std::set<std::pair<uint32_t, int32_t>> seen;
};
SMissed *missed = nullptr;

SMissed &Missed()
{
	if (missed == nullptr)
		missed = new SMissed;
	return *missed;
}

// Built on first use and never deleted here. The map object itself stays the same for the whole
// run, since ClearCache swaps only its contents.
TClassMap &Classes()
{
	if (classes == nullptr)
		classes = new TClassMap(10);
	return *classes;
}

// Indexing inserts at both levels, so asking for an absent pair leaves a slot with a null record
// and bLoaded false. Use FindRecordSlot to ask without that effect.
SRecordSlot &FindOrInsertSlot(uint32_t classId, int32_t record) { return Classes()[classId][record]; }

// A database file is read whole into memory; larger ones come only from damage.
constexpr int MAX_DATABASE_FILE = 256 * 1024 * 1024;

void ReportRefused(const char *name, const nstl::string &reason)
{
	nstl::string line("resource database: \"");
	line += name;
	line += "\" is damaged (";
	line += reason;
	line += "), not loaded\n";
	NPlatform::OutputDebugText(line.c_str());
}

// A short read counts as a failure, so on success the vector holds exactly the size the stream
// stated.
bool ReadWholeStream(IDataStream *file, nstl::vector<uint8_t> *bytes, nstl::string *reason)
{
	const int size = file->GetSize();
	if (size < 0 || size > MAX_DATABASE_FILE)
	{
		*reason = "file too large";
		return false;
	}
	bytes->resize(static_cast<size_t>(size));
	file->Seek(0, SEEK_FROM_START);
	if (size > 0 && file->Read(bytes->data(), size) != size)
	{
		*reason = "read error";
		return false;
	}
	return true;
}
} // namespace

CResource *GetRecordObject(uint32_t classId, int32_t record)
{
	// After the post-load pass no object is created, but a miss still leaves an empty slot behind.
	// A stub that no file ever filled is returned as it is and also counts as missed.
	if (!creating)
	{
		SRecordSlot &slot = FindOrInsertSlot(classId, record);
		// The set's insert reports whether the pair is new, so two misses of class 7, record 12
		// give one list entry. A zero class or record is how CRecordRef stores a null reference,
		// so it is not a miss.
		if (!slot.bLoaded && classId != 0 && record != 0 && Missed().seen.insert({classId, record}).second)
			Missed().list.push_back(SRecordKey{classId, record});
		return slot.pRecord.GetPtr();
	}
	// Tested before the cache is touched, so that null references read from a file create no
	// stubs.
	if (classId == 0 || record == 0)
		return nullptr;
	return GetOrCreateRecord(classId, record)->pRecord.GetPtr();
}

SRecordSlot *GetOrCreateRecord(uint32_t classId, int32_t record)
{
	SRecordSlot &slot = FindOrInsertSlot(classId, record);
	// A pair that already has its object keeps it, so references taken to a stub stay good when
	// its entry is read later.
	if (slot.pRecord)
		return &slot;
	CObjectBase *created = NClassRegistry::CreateObjectById(classId);
	CResource *resource = dynamic_cast<CResource *>(created);
	if (resource != nullptr)
	{
		resource->SetRecordNumber(record);
		slot.pRecord = resource;
	}
	else if (created != nullptr)
	{
		// Registered, but not a record: nothing may own it but us.
		CObj<CObjectBase> discard(created);
	}
	// The object exists but no file entry has been read into it; LoadRecord sets the flag when one
	// has.
	slot.bLoaded = false;
	return &slot;
}

const SRecordSlot *FindRecordSlot(uint32_t classId, int32_t record)
{
	auto classIt = Classes().find(classId);
	if (classIt == Classes().end())
		return nullptr;
	auto recordIt = classIt->second.find(record);
	return recordIt == classIt->second.end() ? nullptr : &recordIt->second;
}

bool IsCreatingRecords() { return creating; }

// The whole image is checked before the first record is touched, so a refused file leaves the
// cache as it was.
bool LoadDatabaseFile(const char *name)
{
	CObj<IDataStream> file = NFile::OpenRead(name, 1);
	if (!IsValid(file))
	{
		nstl::string line("resource database: cannot open \"");
		line += name;
		line += "\"\n";
		NPlatform::OutputDebugText(line.c_str());
		return false;
	}
	nstl::vector<uint8_t> bytes;
	nstl::string reason;
	if (!ReadWholeStream(file, &bytes, &reason) ||
		!CheckDatabaseImage(bytes.data(), static_cast<int>(bytes.size()), &reason))
	{
		ReportRefused(name, reason);
		return false;
	}
	CMemoryStream stream;
	if (!bytes.empty())
		stream.Write(bytes.data(), static_cast<int>(bytes.size()));
	stream.Seek(0);
	// The saver works on the local stream, so it is declared after it and released before it.
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	if (saver->StartChunk(1, 1))
	{
		LoadRecordList(*saver);
		saver->FinishChunk();
	}
	return true;
}

void LoadRecordList(IBinSaver &saver)
{
	const int count = saver.ReadElementCount(2, NBinSaver::ELEMENT_CHUNK_MIN_BYTES);
	// Entries are numbered from 1, and a number without a chunk is skipped without ending the
	// loop.
	for (int i = 1; i <= count; ++i)
	{
		if (!saver.StartChunk(1, i))
			continue;
		LoadRecord(saver);
		saver.FinishChunk();
	}
}

// An entry holds the class id in chunk 1, the record number in chunk 2 and the record's fields in
// chunk 3. A second entry for the same pair is read into the same object, over what the first one
// left.
void LoadRecord(IBinSaver &saver)
{
	uint32_t classId = 0;
	int32_t record = 0;
	saver.DataChunk(1, &classId, 4, 1);
	saver.DataChunk(2, &record, 4, 1);
	// Leaving before GetOrCreateRecord keeps unknown classes from adding empty slots.
	if (!NClassRegistry::IsClassRegistered(classId))
		return;
	SRecordSlot *slot = GetOrCreateRecord(classId, record);
	// Keep the record while its Serialize resolves references.
	CObj<CResource> target = slot->pRecord;
	if (target && saver.StartChunk(3, 1))
	{
		// References read here go through GetRecordObject, which may insert stubs into the maps,
		// so slot must not be used after this call.
		target->Serialize(saver);
		saver.FinishChunk();
	}
	// Reading may have grown the cache: look the slot up again.
	GetOrCreateRecord(classId, record)->bLoaded = true;
}

void PostLoadAll()
{
	for (auto &classEntry : Classes())
	{
		for (auto &recordEntry : classEntry.second)
		{
			// Stubs that were never loaded get their PostLoad too; only slots without an object
			// are passed over.
			if (recordEntry.second.pRecord)
				recordEntry.second.pRecord->PostLoad();
		}
	}
	creating = false;
}

// Lists the stubs no file filled: if record 5 refers to record 9 and no entry for 9 was read, 9 is
// reported. Slots with a null record are left out.
nstl::vector<SRecordKey> GetUndefinedRecords()
{
	nstl::vector<SRecordKey> found;
	for (auto &classEntry : Classes())
		for (auto &recordEntry : classEntry.second)
			if (recordEntry.second.pRecord && !recordEntry.second.bLoaded)
				found.push_back(SRecordKey{classEntry.first, recordEntry.first});
	return found;
}

// This is the live list: later misses extend it and ClearCache empties it, so copy it to keep a
// snapshot.
const nstl::vector<SRecordKey> &GetMissedLookups() { return Missed().list; }

void ClearCache()
{
	Missed().list.clear();
	Missed().seen.clear();
	// The maps go first and the records after, so a record's destructor that
	// looks something up meets an empty cache.
	TClassMap released(1);
	released.swap(Classes());
	released.clear();
	// Set last, so after a post-load pass a lookup from a destructor above creates no new record.
	creating = true;
}

// ---- Checking a database file -------------------------------------------------

namespace
{
// One chunk of a chunk sequence: id and payload inside the image.
struct SChunkView
{
	uint8_t id = 0;
	// An offset into the buffer that was split, so a view means nothing with another buffer.
	int start = 0;
	int length = 0;
};

// Assembles the value low byte first, whatever the host's byte order or the address's alignment:
// 05 01 00 00 gives 261.
uint32_t ReadUInt32(const uint8_t *at)
{
	return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
		(static_cast<uint32_t>(at[3]) << 24);
}

// Splits [start, start + length) into chunks (id byte, then a length L as one
// byte 2L or four bytes 2L + 1). The chunks must fill the range exactly.
bool SplitChunks(const uint8_t *data, int start, int length, nstl::vector<SChunkView> *chunks)
{
	chunks->clear();
	// Positions are 64-bit so that adding a damaged length cannot overflow.
	const int64_t end = static_cast<int64_t>(start) + length;
	int64_t pos = start;
	while (pos < end)
	{
		if (end - pos < 2)
			return false;
		SChunkView chunk;
		chunk.id = data[pos];
		uint32_t value = data[pos + 1];
		int64_t header = 2;
		// The low bit of the first length byte selects the form. 0A is even: 5 payload bytes after
		// a 2-byte header. 91 01 00 00 reads as 401: 200 payload bytes after a 5-byte header.
		if (value & 1)
		{
			if (end - pos < 5)
				return false;
			value = ReadUInt32(data + pos + 1);
			header = 5;
		}
		const int64_t payload = value >> 1;
		if (payload > end - pos - header)
			return false;
		chunk.start = static_cast<int>(pos + header);
		chunk.length = static_cast<int>(payload);
		chunks->push_back(chunk);
		pos += header + payload;
	}
	return true;
}

// With repeated ids the first chunk wins. The result points into the vector and is lost when that
// is refilled.
const SChunkView *FindFirst(const nstl::vector<SChunkView> &chunks, uint8_t id)
{
	for (const SChunkView &chunk : chunks)
		if (chunk.id == id)
			return &chunk;
	return nullptr;
}

nstl::string EntryReason(int entry, const char *what)
{
	char text[96];
	snprintf(text, sizeof(text), "entry %d: %s", entry, what);
	return nstl::string(text);
}

// The record list: an optional entry count and the entries, each of whose
// parts (and the record's own field chunks) must be whole chunks.
bool CheckRecordList(const uint8_t *data, const SChunkView &list, int version, nstl::string *reason)
{
	nstl::vector<SChunkView> items;
	if (!SplitChunks(data, list.start, list.length, &items))
	{
		*reason = "record list cut off or overrunning";
		return false;
	}
	int entries = 0;
	for (const SChunkView &item : items)
		entries += item.id == 1 ? 1 : 0;
	if (version >= 2)
	{
		const SChunkView *count = FindFirst(items, 2);
		// A missing or short count chunk reads as 0 and passes. The signed cast turns FF FF FF FF
		// into -1, which is refused. With three entries, a count of 2 passes and 4 does not.
		const int64_t stated = count != nullptr && count->length >= 4 ? static_cast<int32_t>(ReadUInt32(data + count->start)) : 0;
		if (stated < 0 || stated > entries)
		{
			*reason = "entry count does not match the entries";
			return false;
		}
	}
	int number = 0;
	nstl::vector<SChunkView> parts;
	nstl::vector<SChunkView> fields;
	for (const SChunkView &item : items)
	{
		if (item.id != 1)
			continue;
		++number;
		if (!SplitChunks(data, item.start, item.length, &parts))
		{
			*reason = EntryReason(number, "damaged entry");
			return false;
		}
		// An entry without chunk 3 is accepted here, and LoadRecord likewise marks it loaded
		// without reading fields.
		const SChunkView *body = FindFirst(parts, 3);
		if (body != nullptr && !SplitChunks(data, body->start, body->length, &fields))
		{
			*reason = EntryReason(number, "damaged record fields");
			return false;
		}
	}
	return true;
}

// A compressed body is checked in its unpacked form, as the reader sees it.
bool UnpackBody(const uint8_t *data, const SChunkView &body, nstl::vector<uint8_t> *unpacked)
{
	// An empty body succeeds and leaves unpacked empty.
	if (body.length == 0)
		return true;
	// The compressor spends at least 19 bits on 226 bytes: a larger stated size is damage.
	if (body.length < 4 || static_cast<uint64_t>(ReadUInt32(data + body.start)) > static_cast<uint64_t>(body.length) * 96 + 256)
		return false;
	try
	{
		CMemoryStream source;
		source.Write(data + body.start, body.length);
		source.Seek(0);
		CMemoryStream target;
		CChunkCompressor decompressor;
		decompressor.Decompress(source, target);
		unpacked->resize(static_cast<size_t>(target.GetSize()));
		if (!unpacked->empty())
			memcpy(unpacked->data(), target.GetBuffer(), unpacked->size());
		return true;
	}
	catch (const SFileIOError &)
	{
		return false;
	}
}
} // namespace

bool CheckDatabaseImage(const uint8_t *data, int size, nstl::string *reason)
{
	nstl::vector<SChunkView> top;
	if (size < 0 || !SplitChunks(data, 0, size, &top))
	{
		*reason = "cut off or trailing bytes";
		return false;
	}
	const SChunkView *versionChunk = FindFirst(top, 4);
	// A version chunk that is absent or not 4 bytes long gives 0, which the range test refuses; an
	// empty file ends here too.
	const int version = versionChunk != nullptr && versionChunk->length == 4 ? static_cast<int32_t>(ReadUInt32(data + versionChunk->start)) : 0;
	if (version < 1 || version > CStructureSaver::CURRENT_VERSION)
	{
		*reason = "missing or unknown format version";
		return false;
	}
	const SChunkView *body = FindFirst(top, 1);
	if (body == nullptr)
		return true;
	nstl::vector<uint8_t> unpacked;
	const uint8_t *bodyData = data;
	// A copy, because a compressed body moves the range to the unpacked buffer, where it starts at
	// 0.
	SChunkView bodyRange = *body;
	const SChunkView *packedMark = FindFirst(top, 3);
	if (packedMark != nullptr && packedMark->length > 0)
	{
		if (!UnpackBody(data, *body, &unpacked))
		{
			*reason = "compressed body does not decode";
			return false;
		}
		bodyData = unpacked.data();
		bodyRange.start = 0;
		bodyRange.length = static_cast<int>(unpacked.size());
	}
	nstl::vector<SChunkView> lists;
	if (!SplitChunks(bodyData, bodyRange.start, bodyRange.length, &lists))
	{
		*reason = "body cut off or overrunning";
		return false;
	}
	const SChunkView *list = FindFirst(lists, 1);
	return list == nullptr || CheckRecordList(bodyData, *list, version, reason);
}

// ---- Iteration ----------------------------------------------------------------

CDBIterator::CDBIterator(uint32_t classId) : nClassId(classId)
{
	// Uses find so that iterating an unknown class adds nothing to the cache. Such an iterator
	// stays at its end even if records of the class appear later.
	auto it = Classes().find(classId);
	if (it != Classes().end())
		pRecords = &it->second;
	Begin();
}

void CDBIterator::Begin()
{
	if (pRecords != nullptr)
		position = pRecords->begin();
}

bool CDBIterator::IsEnd() const { return pRecords == nullptr || position == pRecords->end(); }

// False also when this step reaches the end, so test IsEnd before the first Get and loop on Next
// afterwards.
bool CDBIterator::Next()
{
	if (IsEnd())
		return false;
	++position;
	return !IsEnd();
}

// Null does not prove the end: a slot may lack a record, so loops must rely on IsEnd.
CResource *CDBIterator::Get() const { return IsEnd() ? nullptr : position->second.pRecord.GetPtr(); }

IDBIterator *CreateIterator(uint32_t classId) { return new CDBIterator(classId); }

// ---- The storage's hook ------------------------------------------------------

namespace
{
// Drops the result because the hook returns nothing; LoadDatabaseFile has already written any
// failure to the debugger output.
void LoadFromStorage(const char *name) { LoadDatabaseFile(name); }

// The storage hands every ".gdb" it registers while mounting to the database.
const bool loaderInstalled = (NDataStorage::SetDatabaseLoader(&LoadFromStorage), true);
} // namespace
} // namespace NDb
