#pragma once
// What every record of the user interface has in common: optional values,
// references to records that are known only by their class id (textures,
// models and sounds belong to other systems), the run-time class id that a
// record names for the object made from it, and the record-source field
// descriptions that several record kinds share.
#include <cstdint>
#include <type_traits>

#include "fileio/bin_saver.h"
#include "fileio/record_source.h"
#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/vectors.h"

namespace NDb
{
template <class T> struct SIsRecordRef : std::false_type
{
};
template <class T> struct SIsRecordRef<CRecordRef<T>> : std::true_type
{
};

// A value and whether it is set: chunk 1 the value, chunk 2 the flag byte.
template <class T> struct SOptional
{
	T value = T();
	uint8_t bSet = 0;

	bool IsSet() const { return bSet != 0; }
	void Set(const T &v)
	{
		value = v;
		bSet = 1;
	}

	int Serialize(IBinSaver &saver)
	{
		if constexpr (SIsRecordRef<T>::value)
			saver.AddRecordRef(1, &value);
		else
			saver.Add(1, &value);
		saver.Add(2, &bSet);
		return 0;
	}
};

// A reference to a record whose class the interface knows only by its id
// (a texture, a model, a sound): a record of another class reads as null.
template <uint32_t CLASS_ID> class CIdRecordRef
{
	CPtr<CResource> pRecord;

public:
	CIdRecordRef() = default;
	CIdRecordRef(CResource *record) { SetRecord(record); }

	CResource *GetPtr() const { return pRecord.GetPtr(); }
	explicit operator bool() const { return pRecord.GetPtr() != nullptr; }
	void SetRecord(CResource *record) { pRecord = (record && record->GetTypeID() == CLASS_ID) ? record : nullptr; }
	int32_t GetRecordNumber() const { return pRecord ? pRecord->GetRecordNumber() : 0; }

	void GetRecordKey(int32_t *classId, int32_t *record) const
	{
		*classId = pRecord ? static_cast<int32_t>(CLASS_ID) : 0;
		*record = pRecord ? pRecord->GetRecordNumber() : 0;
	}
	void SetRecordKey(int32_t classId, int32_t record)
	{
		pRecord = static_cast<CResource *>(nullptr);
		if (classId != 0 && record != 0 && static_cast<uint32_t>(classId) == CLASS_ID)
			SetRecord(GetRecordObject(CLASS_ID, record));
	}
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

// A reference to a record type that no record ever has: it is written empty
// and always reads as empty.
struct SNeverRecordRef
{
	void GetRecordKey(int32_t *classId, int32_t *record) const { *classId = *record = 0; }
	void SetRecordKey(int32_t, int32_t) {}
};

constexpr uint32_t TEXTURE_RECORD_ID = 0x12069B8E;
constexpr uint32_t MODEL_RECORD_ID = 0x12069B88;
constexpr uint32_t COMPLEX_SOUND_RECORD_ID = 0x4E118380;
using CTextureRef = CIdRecordRef<TEXTURE_RECORD_ID>;

template <uint32_t CLASS_ID> bool IsRecordWithId(const CResource *record)
{
	return record != nullptr && record->GetTypeID() == CLASS_ID;
}

// Concrete records that create an object (a window, a part, an effector, a
// reaction, a check) stamp its class id into themselves after loading.
#define UI_RECORD_METHODS(ClassName, classId, createsId)                                          \
	DB_RECORD_METHODS(ClassName, classId)                                                         \
                                                                                                  \
public:                                                                                           \
	static constexpr int32_t createsID = static_cast<int32_t>(createsId);                         \
	void PostLoad() override { nClassTypeID = createsID; }                                        \
                                                                                                  \
private:

// Where a window (or a text inside a window) lies in its parent rectangle.
struct SUIPlacement
{
	SOptional<CVec2> position;     // offset from the anchor the alignment gives
	SOptional<int32_t> vertical;   // 0 top, 1 centre, 2 bottom, 3 stretch
	SOptional<int32_t> horizontal; // 0 left, 1 centre, 2 right, 3 stretch
	SOptional<CVec2> size;
	SOptional<CVec2> nearMargins; // left, top: stretch only
	SOptional<CVec2> farMargins;  // right, bottom: stretch only

	int Serialize(IBinSaver &saver);
};

// The base of every record that names the class of an object made from it.
struct SUIDesc : public CResource
{
	int32_t nClassTypeID = 0;

	int Serialize(IBinSaver &saver) override;
};

extern const SFieldInfo UI_DESC_FIELDS[1];
extern const SFieldInfo UI_PLACEMENT_FIELDS[6];

// Record-source descriptions of the optional values.
template <EFieldKind KIND> inline constexpr SFieldInfo OPTIONAL_FIELDS[] = {
	{1, "Value", KIND},
	{2, "Set", EFieldKind::Bool},
};
template <TRecordFilter FILTER> inline constexpr SFieldInfo OPTIONAL_REF_FIELDS[] = {
	{1, "Value", EFieldKind::RecordRef, {}, FILTER},
	{2, "Set", EFieldKind::Bool},
};
// The element of a list of references to records that FILTER accepts.
template <TRecordFilter FILTER> inline constexpr SFieldInfo REF_ITEM[1] = {{1, "Item", EFieldKind::RecordRef, {}, FILTER}};
} // namespace NDb
