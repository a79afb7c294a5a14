#pragma once
// The resource database: every record that designers author (texts, scripts,
// creatures, map objects...) is an object of a class derived from
// NDb::CResource, named by its class id and a record number. All records live
// in one process-wide cache filled from the ".gdb" files of the data storage;
// the cache owns them and everybody else holds plain references.
//
// Until the post-load pass, a lookup that misses creates the record as a stub,
// so records may refer to each other in any order and across files: the entry,
// when it comes, is read into the same object. After the pass a miss is null.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "misc/object_base.h"

namespace NDb
{
class CResource : public CObjectBase
{
public:
	CResource() = default;
	// A copy is never a database record: clones start with record number -1.
	CResource(const CResource &src) : CObjectBase(src) {}
	CResource &operator=(const CResource &src)
	{
		CObjectBase::operator=(src);
		return *this;
	}

	// A per-record fix-up run once by the post-load pass.
	virtual void PostLoad() {}
	// The class id under which the record's class is registered.
	virtual uint32_t GetTypeID() const = 0;

	// -1 for an object that is not (or no longer) a database record.
	int32_t GetRecordNumber() const { return nRecordNumber; }
	void SetRecordNumber(int32_t number) { nRecordNumber = number; }

private:
	int32_t nRecordNumber = -1;
};

// In the body of every concrete record class: the object methods (a clone
// copies every field) and the class id the class is registered under.
#define DB_RECORD_METHODS(ClassName, classId)                                                     \
	OBJECT_BASIC_METHODS(ClassName)                                                               \
                                                                                                  \
public:                                                                                           \
	static constexpr uint32_t typeID = static_cast<uint32_t>(classId);                            \
	uint32_t GetTypeID() const override { return typeID; }                                        \
                                                                                                  \
private:

// The one lookup of a record: null when there is none. No reference is taken;
// the cache keeps the record alive.
CResource *GetRecordObject(uint32_t classId, int32_t record);
// The record of class T with this number: null when there is none or it is
// of another class.
template <class T> T *Get(int32_t record)
{
	return dynamic_cast<T *>(GetRecordObject(T::typeID, record));
}

// A typed reference to a record (null allowed). Stored as the record's class
// id and number; on reading, a record of another class reads as null.
template <class T> class CRecordRef
{
	CPtr<T> pRecord;

public:
	CRecordRef() = default;
	CRecordRef(T *record) : pRecord(record) {}

	T *GetPtr() const { return pRecord.GetPtr(); }
	T *operator->() const { return pRecord.GetPtr(); }
	operator T *() const { return pRecord.GetPtr(); }
	explicit operator bool() const { return pRecord.GetPtr() != nullptr; }

	// The two members IBinSaver::AddRecordRef works through.
	void GetRecordKey(int32_t *classId, int32_t *record) const
	{
		const T *target = pRecord.GetPtr();
		*classId = target ? static_cast<int32_t>(target->GetTypeID()) : 0;
		*record = target ? target->GetRecordNumber() : 0;
	}
	void SetRecordKey(int32_t classId, int32_t record)
	{
		pRecord = static_cast<T *>(nullptr);
		if (classId != 0 && record != 0)
			pRecord = dynamic_cast<T *>(GetRecordObject(static_cast<uint32_t>(classId), record));
	}
	// The same layout when the reference is an element of a container (or
	// passed to IBinSaver::Add): data chunks 1 and 2 inside the element's chunk.
	int Serialize(IBinSaver &saver)
	{
		int32_t classId = 0;
		int32_t record = 0;
		if (!saver.IsReading())
			GetRecordKey(&classId, &record);
		saver.DataChunk(1, &classId, 4, 1);
		saver.DataChunk(2, &record, 4, 1);
		if (saver.IsReading())
			SetRecordKey(classId, record);
		return 0;
	}
};

// One cache entry: the record (null for a class that cannot be created) and
// whether an entry of a database file has been read into it.
struct SRecordSlot
{
	CObj<CResource> pRecord;
	bool bLoaded = false;
};
using TRecordMap = nstl::hash_map<int32_t, SRecordSlot>;
using TClassMap = nstl::hash_map<uint32_t, TRecordMap>;

// The cache slot of the pair, creating the record object when the slot is empty.
SRecordSlot *GetOrCreateRecord(uint32_t classId, int32_t record);
// The record of class T with this number, made empty when there is none yet
// (record sources and tests fill records this way).
template <class T> T *GetOrCreate(int32_t record)
{
	return dynamic_cast<T *>(GetOrCreateRecord(T::typeID, record)->pRecord.GetPtr());
}
// The slot of the pair without inserting anything; null when absent.
const SRecordSlot *FindRecordSlot(uint32_t classId, int32_t record);
// Whether misses create stubs (true from start until the post-load pass).
bool IsCreatingRecords();

// Reads one database file of the data storage into the cache. A damaged file
// is refused whole, with a line on the debugger output naming it; false then,
// and also when it cannot be opened.
bool LoadDatabaseFile(const char *name);
// The readers of the record list (inside its chunk) and of one entry.
void LoadRecordList(IBinSaver &saver);
void LoadRecord(IBinSaver &saver);
// Checks the chunk structure of a whole database file in memory, so that only
// sound files reach the reader. False with the reason when it is damaged.
bool CheckDatabaseImage(const uint8_t *data, int size, nstl::string *reason);

// Runs every record's PostLoad once and stops creating stubs.
void PostLoadAll();
// Releases every record and starts creating stubs again.
void ClearCache();

// A cursor over the records of one class, in the cache's order.
class IDBIterator : public CObjectBase
{
public:
	// False at the end (doing nothing); else moves on and tells whether the
	// cursor is still on an entry.
	virtual bool Next() = 0;
	virtual bool IsEnd() const = 0;
	// Null at the end and for an entry without a record.
	virtual CResource *Get() const = 0;
	// Back to the first entry of the class.
	virtual void Begin() = 0;
};

// Holds the class's inner map by address: release iterators before ClearCache.
class CDBIterator : public IDBIterator
{
	OBJECT_BASIC_METHODS(CDBIterator);

public:
	CDBIterator() = default;
	explicit CDBIterator(uint32_t classId);

	bool Next() override;
	bool IsEnd() const override;
	CResource *Get() const override;
	void Begin() override;

private:
	uint32_t nClassId = 0;
	TRecordMap *pRecords = nullptr; // null when the cache holds no record of the class
	TRecordMap::iterator position;
};

// A new iterator over the class's records; the caller takes the reference.
IDBIterator *CreateIterator(uint32_t classId);
} // namespace NDb
