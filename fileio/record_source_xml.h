#pragma once
// The two savers that carry a record between its Serialize and an XML element
// of a record source, and the line numbers of the source's elements for
// messages. The record compiler and the dump are built on them.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/record_source.h"
#include "fileio/xml_document.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NDb
{
// Source line (from 1) of every element of a parsed document.
using TElementLines = nstl::hash_map<const NLXML::CXMLElement *, int>;
// The elements of doc, parsed from text, matched with their start tags in order.
void IndexElementLines(const nstl::string &text, NLXML::CXMLDocument &doc, TElementLines *lines);
// The line of a byte offset into text.
int LineOfOffset(const nstl::string &text, size_t offset);

// What both savers keep for each open chunk.
struct SSourceFrame
{
	enum EKind
	{
		FIELDS, // a record or a nested part: chunks are named fields
		VECTOR, // chunks with id 1 are the elements
		RAW_VECTOR,
		REFERENCE,
		TEXT,
	};
	EKind kind = FIELDS;
	NLXML::CXMLElement *element = nullptr;
	std::span<const SFieldInfo> fields; // FIELDS
	const SFieldInfo *field = nullptr;  // the field this chunk is (its element, for VECTOR)
	int32_t refClass = 0;
	int32_t refRecord = 0;
	int32_t count = 0; // RAW_VECTOR
};

// Reading: Serialize takes the field values from the record's element. An
// element that no chunk of Serialize asked for is an unknown field.
class CRecordSourceReader : public IBinSaver
{
	OBJECT_NOCOPY_METHODS(CRecordSourceReader);

public:
	CRecordSourceReader() = default;
	CRecordSourceReader(const SRecordSourceClass &recordClass, NLXML::CXMLElement *record, const nstl::string &fileName,
		const TElementLines &lines, nstl::string *errors);

	// After Serialize: reports the elements nobody read. False when anything failed.
	bool Finish();

	bool StartChunk(uint8_t id, int index) override;
	void FinishChunk() override;
	int CountChunks(uint8_t id) override;
	void DataChunk(uint8_t id, void *data, int size, int index) override;
	void WString(nstl::wstring &text) override;
	void String(nstl::string &text) override;
	void StoreObject(CObjectBase *obj) override;
	CObjectBase *LoadObject() override;
	bool IsReading() const override { return true; }
	int GetVersion() const override { return 4; }

private:
	const SRecordSourceClass *pClass = nullptr;
	nstl::string fileName;
	const TElementLines *pLines = nullptr;
	nstl::string *pErrors = nullptr;
	bool failed = false;
	nstl::vector<SSourceFrame> frames;
	nstl::hash_map<const NLXML::CXMLElement *, bool> visited;

	void Error(const NLXML::CXMLElement *at, const nstl::string &message);
	// The index-th child element named name, marked as read; null when absent.
	NLXML::CXMLElement *TakeChild(NLXML::CXMLElement *parent, const char *name, int index);
	const SFieldInfo *FieldOf(const SSourceFrame &frame, uint8_t id);
	bool PushField(const SFieldInfo &field, NLXML::CXMLElement *element);
	void ReadValue(const SFieldInfo &field, NLXML::CXMLElement *element, void *data, int size);
	void ReadReference(SSourceFrame &frame);
	void CheckAllRead(const NLXML::CXMLElement *element);
};

// Writing: Serialize's fields become child elements of the record's element.
class CRecordSourceWriter : public IBinSaver
{
	OBJECT_NOCOPY_METHODS(CRecordSourceWriter);

public:
	CRecordSourceWriter() = default;
	CRecordSourceWriter(const SRecordSourceClass &recordClass, NLXML::CXMLElement *record, nstl::string *errors);

	bool Failed() const { return failed; }

	bool StartChunk(uint8_t id, int index) override;
	void FinishChunk() override;
	int CountChunks(uint8_t id) override;
	void DataChunk(uint8_t id, void *data, int size, int index) override;
	void WString(nstl::wstring &text) override;
	void String(nstl::string &text) override;
	void StoreObject(CObjectBase *obj) override;
	CObjectBase *LoadObject() override { return nullptr; }
	bool IsReading() const override { return false; }
	int GetVersion() const override { return 4; }

private:
	const SRecordSourceClass *pClass = nullptr;
	nstl::string *pErrors = nullptr;
	bool failed = false;
	nstl::vector<SSourceFrame> frames;

	void Error(const nstl::string &message);
	const SFieldInfo *FieldOf(const SSourceFrame &frame, uint8_t id);
	NLXML::CXMLElement *AddChild(NLXML::CXMLElement *parent, const char *name);
	void PushField(const SFieldInfo &field, NLXML::CXMLElement *element);
};
} // namespace NDb
