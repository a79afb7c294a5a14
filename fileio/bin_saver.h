#pragma once
// The chunked serializer handed to every Serialize operation. One Serialize
// serves both directions: it asks IsReading() and otherwise makes the same
// sequence of chunk calls. Fields are numbered chunks; a derived class writes
// its base part as chunk 1.
#include <cstdint>
#include <type_traits>

#include "misc/nstl/array2d.h"
#include "misc/nstl/fwd.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

class IBinSaver;

namespace NBinSaver
{
// A record that serializes its own fields as numbered chunks.
template <class T>
concept CSerializable = requires(T &value, IBinSaver &saver) { value.Serialize(saver); };

template <class T> struct SIsCountedPtr : std::false_type
{
};
template <class T, class P> struct SIsCountedPtr<NObjectPtr::CCountedPtr<T, P>> : std::true_type
{
};

// Written as its raw bytes: integers, floats, enumerations and plain records.
// Addresses never go to a file, so raw pointers are excluded.
template <class T>
constexpr bool IsPlainValue = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> && !CSerializable<T> &&
	!SIsCountedPtr<T>::value;

// Smallest number of payload bytes one element of a chunked container takes:
// an empty element chunk is its id and a one-byte length.
constexpr int ELEMENT_CHUNK_MIN_BYTES = 2;
} // namespace NBinSaver

class IBinSaver : public CObjectBase
{
public:
	// Open a nested chunk; false when reading and the chunk is absent.
	virtual bool StartChunk(uint8_t id, int index) = 0;
	virtual void FinishChunk() = 0;
	// Number of chunks with this id in the current chunk.
	virtual int CountChunks(uint8_t id) = 0;
	// A leaf chunk of size raw bytes; reading an absent chunk fills zeros.
	virtual void DataChunk(uint8_t id, void *data, int size, int index) = 0;
	// The current chunk's whole payload as 16-bit or 8-bit characters.
	virtual void WString(nstl::wstring &text) = 0;
	virtual void String(nstl::string &text) = 0;
	virtual void StoreObject(CObjectBase *obj) = 0;
	virtual CObjectBase *LoadObject() = 0;
	virtual bool IsReading() const = 0;
	// Answers false in every saver of the program.
	virtual bool IsChecksumPass() const { return false; }
	// Format version of the data (4 for data this program writes).
	virtual int GetVersion() const = 0;
	// Reading: whether the current chunk is large enough to hold count
	// elements of at least bytesEach bytes. Container helpers ask before they
	// allocate, so a damaged element count cannot make them allocate more than
	// the data could describe. Savers without chunk frames accept every count.
	virtual bool CanHoldElements(int64_t count, int bytesEach) const
	{
		(void)count;
		(void)bytesEach;
		return true;
	}
	// Reading: the bytes left in the current message, which bound what a
	// stored count may make the reader allocate; -1 where no such bound
	// applies (a hash map's bucket count is then held to MAX_LOADED_BUCKETS
	// only, as saved maps may keep more buckets than their elements need).
	virtual int64_t GetBytesLeft() const { return -1; }
	// Reading: takes a loaded hash map's bucket count from what this reading
	// may still make the maps allocate; false when it is spent. Savers
	// without such a bound accept every count.
	virtual bool ClaimLoadedBuckets(uint32_t buckets)
	{
		(void)buckets;
		return true;
	}

	// ---- Typed helpers over the operations above -------------------------
	// Every helper takes a chunk id and an index (1 unless the caller counts).
	// Reading an absent field leaves zeros, empty text, null pointers and
	// empty containers; an absent nested record or base part is left as it is.

	// Any field: dispatches on the field's type.
	template <class T> void Add(uint8_t id, T *value, int index = 1)
	{
		static_assert(!std::is_pointer_v<T>, "raw pointers are stored through CObj, CPtr or CHeldObj fields");
		if constexpr (NBinSaver::SIsCountedPtr<T>::value)
			AddCountedPtr(id, value, index);
		else if constexpr (NBinSaver::CSerializable<T>)
			AddStruct(id, value, index);
		else
		{
			static_assert(NBinSaver::IsPlainValue<T>, "no serialization for this field type");
			DataChunk(id, value, static_cast<int>(sizeof(T)), index);
			if constexpr (std::is_same_v<T, bool>)
				SettleLoadedFlags(value, 1);
		}
	}
	template <class TChar> void Add(uint8_t id, nstl::basic_string<TChar> *text, int index = 1)
	{
		AddText(id, text, index);
	}
	template <class T> void Add(uint8_t id, nstl::vector<T> *values, int index = 1)
	{
		if constexpr (NBinSaver::IsPlainValue<T>)
			AddRawVector(id, values, index);
		else
			AddVector(id, values, index);
	}
	template <class T> void Add(uint8_t id, nstl::list<T> *values, int index = 1) { AddList(id, values, index); }
	template <class K, class V, class H, class E> void Add(uint8_t id, nstl::hash_map<K, V, H, E> *map, int index = 1)
	{
		AddHashMap(id, map, index);
	}
	template <class T> void Add(uint8_t id, CArray2D<T> *array, int index = 1) { AddArray2D(id, array, index); }

	// Owning pointers (CObj, CHeldObj) and plain ones (CPtr): the object's key
	// in a chunk of its own. On reading, an object of another type gives null.
	template <class T, class P> void AddObj(uint8_t id, NObjectPtr::CCountedPtr<T, P> *ptr, int index = 1)
	{
		static_assert(!std::is_same_v<P, NObjectPtr::SPlain>, "plain pointers go through AddPtr");
		AddCountedPtr(id, ptr, index);
	}
	template <class T> void AddPtr(uint8_t id, CPtr<T> *ptr, int index = 1) { AddCountedPtr(id, ptr, index); }

	void AddString(uint8_t id, nstl::string *text, int index = 1) { AddText(id, text, index); }
	void AddWString(uint8_t id, nstl::wstring *text, int index = 1) { AddText(id, text, index); }

	// A nested record: its fields as numbered chunks inside one chunk.
	template <class T> void AddStruct(uint8_t id, T *record, int index = 1)
	{
		if (!StartChunk(id, index))
			return;
		record->Serialize(*this);
		FinishChunk();
	}
	// The base part of a derived class, by convention in chunk 1. Called as
	// AddBase<CBase>(this) from the derived Serialize.
	template <class TBase> void AddBase(TBase *base, uint8_t id = 1)
	{
		if (!StartChunk(id, 1))
			return;
		base->TBase::Serialize(*this);
		FinishChunk();
	}

	// Plain elements: data chunk 1 = count, data chunk 2 = the raw elements.
	template <class T> void AddRawVector(uint8_t id, nstl::vector<T> *values, int index = 1)
	{
		static_assert(NBinSaver::IsPlainValue<T>, "raw vectors hold plain values only");
		if (!StartChunk(id, index))
		{
			if (IsReading())
				values->clear();
			return;
		}
		int32_t count = static_cast<int32_t>(values->size());
		DataChunk(1, &count, 4, 1);
		if (IsReading())
		{
			if (count < 0 || !CanHoldElements(count, static_cast<int>(sizeof(T))))
				count = 0;
			values->clear();
			values->resize(static_cast<size_t>(count));
		}
		if (count > 0)
		{
			DataChunk(2, values->data(), count * static_cast<int>(sizeof(T)), 1);
			if constexpr (std::is_same_v<T, bool>)
				SettleLoadedFlags(values->data(), count);
		}
		FinishChunk();
	}

	// Elements of any other kind: data chunk 2 = count, element i in chunk 1 with index i.
	template <class T> void AddVector(uint8_t id, nstl::vector<T> *values, int index = 1)
	{
		if (!StartChunk(id, index))
		{
			if (IsReading())
				values->clear();
			return;
		}
		if (IsReading())
		{
			const int count = ReadElementCount(2, NBinSaver::ELEMENT_CHUNK_MIN_BYTES);
			values->clear();
			values->resize(static_cast<size_t>(count));
		}
		else
			WriteElementCount(2, values->size());
		for (size_t i = 0; i < values->size(); ++i)
			Add(1, &(*values)[i], static_cast<int>(i + 1));
		FinishChunk();
	}
	template <class T> void AddPtrVector(uint8_t id, nstl::vector<CPtr<T>> *values, int index = 1)
	{
		AddVector(id, values, index);
	}
	template <class T, class P> void AddObjVector(uint8_t id, nstl::vector<NObjectPtr::CCountedPtr<T, P>> *values, int index = 1)
	{
		AddVector(id, values, index);
	}
	template <class TChar> void AddStringVector(uint8_t id, nstl::vector<nstl::basic_string<TChar>> *values, int index = 1)
	{
		AddVector(id, values, index);
	}

	// Lists: the same layout as vectors of chunked elements.
	template <class T> void AddList(uint8_t id, nstl::list<T> *values, int index = 1)
	{
		if (!StartChunk(id, index))
		{
			if (IsReading())
				values->clear();
			return;
		}
		if (IsReading())
		{
			const int count = ReadElementCount(2, NBinSaver::ELEMENT_CHUNK_MIN_BYTES);
			values->clear();
			for (int i = 1; i <= count; ++i)
			{
				values->push_back(T());
				Add(1, &values->back(), i);
			}
		}
		else
		{
			WriteElementCount(2, values->size());
			int i = 1;
			for (T &value : *values)
				Add(1, &value, i++);
		}
		FinishChunk();
	}

	// Hash maps: data chunk 3 = count, data chunk 4 = bucket count, keys in
	// chunks 1 and values in chunks 2 with indices 1..count. The entries are
	// written in reverse of the map's iteration order: inserting them in that
	// order into a map with the same bucket count rebuilds the same iteration
	// order, which the deterministic game logic relies on.
	template <class K, class V, class H, class E> void AddHashMap(uint8_t id, nstl::hash_map<K, V, H, E> *map, int index = 1)
	{
		if (!StartChunk(id, index))
		{
			if (IsReading())
				map->clear();
			return;
		}
		if (IsReading())
			ReadHashMap(map);
		else
			WriteHashMap(map);
		FinishChunk();
	}

	// Two-dimensional arrays of plain elements: data chunk 1 = width, 2 = height, 3 = the elements.
	template <class T> void AddArray2D(uint8_t id, CArray2D<T> *array, int index = 1)
	{
		static_assert(NBinSaver::IsPlainValue<T>, "two-dimensional arrays hold plain values only");
		if (!StartChunk(id, index))
		{
			if (IsReading())
				array->SetSizes(0, 0);
			return;
		}
		int32_t width = array->GetSizeX();
		int32_t height = array->GetSizeY();
		DataChunk(1, &width, 4, 1);
		DataChunk(2, &height, 4, 1);
		if (IsReading())
		{
			const int64_t cells = static_cast<int64_t>(width) * height;
			if (width <= 0 || height <= 0 || !CanHoldElements(cells, static_cast<int>(sizeof(T))))
				width = height = 0;
			array->SetSizes(width, height);
		}
		const int64_t bytes = static_cast<int64_t>(width) * height * static_cast<int64_t>(sizeof(T));
		if (bytes > 0)
		{
			DataChunk(3, array->GetData(), static_cast<int>(bytes), 1);
			if constexpr (std::is_same_v<T, bool>)
				SettleLoadedFlags(array->GetData(), bytes);
		}
		FinishChunk();
	}

	// A reference to a resource-database record: data chunk 1 = the record's
	// class id, data chunk 2 = its record number (both 0 for null). The
	// reference type does the database work through two members:
	//   void GetRecordKey(int32_t *classId, int32_t *record) const;
	//   void SetRecordKey(int32_t classId, int32_t record); // looks up and casts; null unless both are non-zero
	// An absent chunk leaves the reference unchanged.
	template <class TRef> void AddRecordRef(uint8_t id, TRef *ref, int index = 1)
	{
		if (!StartChunk(id, index))
			return;
		int32_t classId = 0;
		int32_t record = 0;
		if (!IsReading())
			ref->GetRecordKey(&classId, &record);
		DataChunk(1, &classId, 4, 1);
		DataChunk(2, &record, 4, 1);
		if (IsReading())
			ref->SetRecordKey(classId, record);
		FinishChunk();
	}

	// Stored counts exist from version 2; older data has as many element
	// chunks as elements. A count the chunk cannot hold reads as empty.
	int ReadElementCount(uint8_t countId, int bytesEach)
	{
		int32_t count = 0;
		if (GetVersion() > 1)
			DataChunk(countId, &count, 4, 1);
		else
			count = CountChunks(1);
		if (count < 0 || !CanHoldElements(count, bytesEach))
			return 0;
		return count;
	}

private:
	// Flags arrive as raw bytes, and a damaged save may hold any byte where a
	// flag was written: reading, each byte is settled through an unsigned char
	// before anything reads it as a bool, every byte but 0 becoming true.
	// Writing leaves them alone, so stored files keep their bytes.
	void SettleLoadedFlags(bool *flags, int64_t count);

	template <class T, class P> void AddCountedPtr(uint8_t id, NObjectPtr::CCountedPtr<T, P> *ptr, int index)
	{
		if (!StartChunk(id, index))
		{
			if (IsReading())
				ptr->Reset();
			return;
		}
		if (IsReading())
		{
			CObjectBase *obj = LoadObject();
			*ptr = obj ? dynamic_cast<T *>(obj) : nullptr;
		}
		else
			StoreObject(ptr->GetPtr());
		FinishChunk();
	}

	template <class TChar> void AddText(uint8_t id, nstl::basic_string<TChar> *text, int index)
	{
		static_assert(std::is_same_v<TChar, char> || std::is_same_v<TChar, char16_t>, "narrow or wide text only");
		if (!StartChunk(id, index))
		{
			if (IsReading())
				text->clear();
			return;
		}
		if constexpr (std::is_same_v<TChar, char>)
			String(*text);
		else
			WString(*text);
		FinishChunk();
	}

	void WriteElementCount(uint8_t countId, size_t size)
	{
		int32_t count = static_cast<int32_t>(size);
		DataChunk(countId, &count, 4, 1);
	}

	template <class TMap> void WriteHashMap(TMap *map)
	{
		using TKey = typename TMap::key_type;
		using TValue = typename TMap::mapped_type;
		nstl::vector<TKey *> keys;
		nstl::vector<TValue *> values;
		for (auto it = map->begin(); it != map->end(); ++it)
		{
			keys.push_back(const_cast<TKey *>(&it->first));
			values.push_back(&it->second);
		}
		WriteElementCount(3, keys.size());
		int32_t buckets = static_cast<int32_t>(map->bucket_count());
		DataChunk(4, &buckets, 4, 1);
		const size_t count = keys.size();
		for (size_t i = 0; i < count; ++i)
			Add(1, keys[count - 1 - i], static_cast<int>(i + 1));
		for (size_t i = 0; i < count; ++i)
			Add(2, values[count - 1 - i], static_cast<int>(i + 1));
	}

	template <class TMap> void ReadHashMap(TMap *map)
	{
		using TKey = typename TMap::key_type;
		map->clear();
		int32_t count = 0;
		if (GetVersion() > 1)
			DataChunk(3, &count, 4, 1);
		else
			count = CountChunks(1);
		// A key chunk and a value chunk per element.
		if (count < 0 || !CanHoldElements(count, 2 * NBinSaver::ELEMENT_CHUNK_MIN_BYTES))
			count = 0;
		if (GetVersion() > 3)
		{
			uint32_t buckets = 0;
			DataChunk(4, &buckets, 4, 1);
			// Only counts a map can have (the prime table) are honoured, and
			// from outside input no more than a small multiple of its elements
			// (a map keeps the buckets it once grew to), its bytes and the
			// reading's whole allowance could need, so a 4-byte field cannot
			// make the reader allocate millions of buckets; a damaged one
			// keeps the map's own buckets.
			const int64_t left = GetBytesLeft();
			const bool affordable = (left < 0 ||
										buckets <= nstl::NextHashPrime(static_cast<uint64_t>(count > left ? int64_t(count) : left))) &&
				buckets <= nstl::NextHashPrime(static_cast<uint64_t>(count) * LOADED_BUCKETS_PER_ELEMENT + MIN_LOADED_BUCKETS);
			if (buckets != 0 && buckets <= MAX_LOADED_BUCKETS && nstl::NextHashPrime(buckets) == buckets && affordable &&
				ClaimLoadedBuckets(buckets))
				map->set_bucket_count(buckets);
		}
		// All keys first, then the values, as they were written: a saver
		// without chunk frames (world snapshots) reads in call order.
		// Grown key by key, so a damaged count fails at the end of the data
		// instead of allocating for it.
		nstl::vector<TKey> keys;
		for (int i = 1; i <= count; ++i)
		{
			keys.push_back(TKey());
			Add(1, &keys.back(), i);
		}
		for (int i = 1; i <= count; ++i)
			Add(2, &(*map)[keys[size_t(i - 1)]], i);
	}

	// Bucket counts above this (100 MB of bucket heads) come only from damaged data.
	static constexpr uint32_t MAX_LOADED_BUCKETS = 12582917;
	// A loaded map gets at most this many buckets per element, plus the floor.
	static constexpr uint32_t LOADED_BUCKETS_PER_ELEMENT = 8;
	static constexpr uint32_t MIN_LOADED_BUCKETS = 1024;
};
