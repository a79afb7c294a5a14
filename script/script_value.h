#pragma once
// The script value record: a type tag and an 8-byte payload, copied as 16
// bytes. Heap objects are named by their index in the state's pools, strings
// by their interned record, so values stay valid when stacks grow and the
// whole heap can be saved without pointer fix-ups.
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace NScript
{
struct TString;
struct lua_State;

// Type tags of values. LUA_TNONE is the API's "no value" for an index that
// names no slot; LUA_TMARK marks the function slot of a call in progress.
constexpr int32_t LUA_TNONE = -1;
constexpr int32_t LUA_TUSERDATA = 0;
constexpr int32_t LUA_TNIL = 1;
constexpr int32_t LUA_TNUMBER = 2;
constexpr int32_t LUA_TSTRING = 3;
constexpr int32_t LUA_TTABLE = 4;
constexpr int32_t LUA_TFUNCTION = 5;
constexpr int32_t LUA_TMARK = 6;

// The number of basic tags (userdata .. function); user tags start here.
constexpr int32_t NUM_BASIC_TAGS = 6;

struct TObject
{
	int32_t tt;
	// Carries nothing in a value (always 0); table nodes keep their chain
	// link and erased mark here.
	int32_t spare;
	union
	{
		double n;       // LUA_TNUMBER
		TString *ts;    // LUA_TSTRING
		int32_t index;  // pool index: user data, table, closure, call record
	} value;
};
static_assert(sizeof(TObject) == 16, "values are 16-byte records");

// The shared read-only nil that absent table entries read as.
extern const TObject NilObject;

// "userdata", "nil", "number", "string", "table", "function" for 0-5,
// "no value" for -1 (and for any other tag).
const char *TypeName(int32_t type);

inline int32_t ttype(const TObject *o) { return o->tt; }
inline bool IsNil(const TObject *o) { return o->tt == LUA_TNIL; }
inline double nvalue(const TObject *o) { return o->value.n; }
inline TString *tsvalue(const TObject *o) { return o->value.ts; }
inline int32_t ivalue(const TObject *o) { return o->value.index; }

// Writes a whole record at once: a value read back as a 16-byte record right
// after being written field by field would wait for the separate stores.
inline void StoreValue(TObject *o, int32_t type, uint64_t payload)
{
#if defined(__SSE2__)
	_mm_storeu_si128(reinterpret_cast<__m128i *>(o),
		_mm_set_epi64x(static_cast<int64_t>(payload), static_cast<int64_t>(static_cast<uint32_t>(type))));
#else
	o->tt = type;
	o->spare = 0;
	memcpy(&o->value, &payload, sizeof(payload));
#endif
}

inline void SetNil(TObject *o)
{
	StoreValue(o, LUA_TNIL, 0);
}
inline void SetNumber(TObject *o, double n)
{
	StoreValue(o, LUA_TNUMBER, std::bit_cast<uint64_t>(n));
}
inline void SetString(TObject *o, TString *ts)
{
	StoreValue(o, LUA_TSTRING, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ts)));
}
// User data, table, closure or call-record index with its type tag.
inline void SetIndexed(TObject *o, int32_t type, int32_t index)
{
	StoreValue(o, type, static_cast<uint32_t>(index));
}
inline TObject MakeNil()
{
	TObject o;
	SetNil(&o);
	return o;
}
inline TObject MakeNumber(double n)
{
	TObject o;
	SetNumber(&o, n);
	return o;
}
inline TObject MakeString(TString *ts)
{
	TObject o;
	SetString(&o, ts);
	return o;
}
inline TObject MakeIndexed(int32_t type, int32_t index)
{
	TObject o;
	SetIndexed(&o, type, index);
	return o;
}

// Value equality of the language: equal type tags and equal numbers (as
// doubles), equal texts, or the same pool index; nil equals nil.
bool ValuesEqual(const TObject *a, const TObject *b);
} // namespace NScript
