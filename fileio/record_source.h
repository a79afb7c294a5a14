#pragma once
// Record sources: the readable XML form of database records that people write
// and review, compiled into ".gdb" files by the record compiler and dumped back
// from them. A source holds one element per record, named after its class and
// carrying its record number, with the fields as child elements by name:
//
//     <Base>
//         <SText ID="7">
//             <Text>Hello</Text>
//         </SText>
//     </Base>
//
// Each record class names its fields once, in a table next to its Serialize:
// chunk id -> field name and kind. The chunk layout itself always comes from
// Serialize: compiling runs it over a saver that reads the fields from the XML
// element by name, dumping over one that writes them.
#include <cstdint>
#include <span>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NDb
{
enum class EFieldKind : uint8_t
{
	Int,       // signed integer of the chunk's size (1, 2, 4 or 8 bytes): "-12"
	UInt,      // unsigned integer: "12" (a source may also write "0x0C")
	Float,     // 4-byte float or 8-byte double, written so that it reads back exactly
	Floats,    // several 4-byte floats in one value (a point, a cell offset): "0.5 -2"
	Ints,      // several 4-byte signed integers in one value (a tile offset): "0 -2"
	Bool,      // "true" or "false"
	String,    // narrow text, the bytes as they are
	WString,   // wide text, UTF-8 in the source
	RecordRef, // a CRecordRef: "SText:12", empty for null
	Struct,    // a nested part (or a base part) with its own field table
	Vector,    // elements in chunks 1 with index 1..n, each one child element
	RawVector, // plain values: data chunk 1 = count, data chunk 2 = the values; each one child element
};

// Whether a record may be named by a reference field.
using TRecordFilter = bool (*)(const CResource *record);
template <class T> bool IsRecordOf(const CResource *record) { return dynamic_cast<const T *>(record) != nullptr; }

struct SFieldInfo
{
	uint8_t id = 0;
	const char *name = nullptr;
	EFieldKind kind = EFieldKind::Int;
	// Struct: the part's fields. Vector and RawVector: one entry (chunk id 1)
	// that names and describes each element.
	std::span<const SFieldInfo> nested = {};
	// RecordRef: the records the field may name (null: any record); a source
	// that names another is refused rather than compiled to a null reference.
	TRecordFilter accepts = nullptr;
};

struct SRecordSourceClass
{
	uint32_t classId = 0;
	const char *name = nullptr;
	std::span<const SFieldInfo> fields;
};

// The one registry of record classes as sources know them. A second
// registration of a class id or of a name replaces the first.
void RegisterRecordSource(const SRecordSourceClass &info);
const SRecordSourceClass *FindRecordSource(const nstl::string &name);
const SRecordSourceClass *FindRecordSource(uint32_t classId);

struct SRecordSourceRegistration
{
	explicit SRecordSourceRegistration(const SRecordSourceClass &info) { RegisterRecordSource(info); }
};

#define RECORD_SOURCE_JOIN2(a, b) a##b
#define RECORD_SOURCE_JOIN(a, b) RECORD_SOURCE_JOIN2(a, b)
// Next to a record class's Serialize, at namespace scope:
//     REGISTER_RECORD_SOURCE(SText, "SText", TEXT_FIELDS)
#define REGISTER_RECORD_SOURCE(ClassName, sourceName, fieldTable)                                  \
	namespace                                                                                      \
	{                                                                                              \
	const ::NDb::SRecordSourceRegistration RECORD_SOURCE_JOIN(recordSource, __COUNTER__)(           \
		::NDb::SRecordSourceClass{ClassName::typeID, sourceName, fieldTable});                     \
	}

// One source file: its name (for messages) and its whole text.
struct SRecordSourceText
{
	nstl::string name;
	nstl::string text;
};

// Compiles the sources, in order, into the bytes of one database file.
// Errors (malformed XML, unknown class, duplicate record number, bad field)
// are added to errors as "file:line: message" lines; false when there was any.
bool CompileRecordSources(const nstl::vector<SRecordSourceText> &sources, nstl::vector<uint8_t> *image, nstl::string *errors);
// Writes a database file as one source, its entries in file order. name is
// used in messages. False (with messages) for a damaged file or a record
// whose class has no source name.
bool DumpDatabaseImage(const uint8_t *data, int size, const char *name, nstl::string *source, nstl::string *errors);
} // namespace NDb
