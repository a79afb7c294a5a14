/*
 * Turns XML record sources into a database image and an image back into XML. Both directions go
 * through real record objects: the record's own Serialize runs once against the XML reader or
 * writer and once against the structure saver, so the two forms share one field description. The
 * registry ties element names to class ids and must be filled before either direction runs. Errors
 * are gathered as text over the whole input, and the output is set only when the run added none.
 */
#include "fileio/record_source.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "fileio/data_stream.h"
#include "fileio/mem_file.h"
#include "fileio/record_source_xml.h"
#include "fileio/structure_saver.h"
#include "fileio/xml_printer.h"
#include "misc/class_registry.h"

namespace NDb
{
namespace
{
// The root element of every XML file of the program.
const char ROOT_ELEMENT[] = "Base";
const char NUMBER_ATTRIBUTE[] = "ID";

struct SRecordSourceRegistry
{
	nstl::vector<SRecordSourceClass> classes;
};

// Built on first use, so registrations may run in any order of static initialisers.
SRecordSourceRegistry &Registry()
{
	static SRecordSourceRegistry registry;
	return registry;
}

void AddLocated(nstl::string *errors, const nstl::string &file, int line, const nstl::string &message)
{
	char prefix[32];
	snprintf(prefix, sizeof(prefix), ":%d: ", line);
	*errors += file;
	*errors += prefix;
	*errors += message;
	*errors += "\n";
}

nstl::string RecordName(const SRecordSourceClass &recordClass, int32_t number)
{
	char text[24];
	snprintf(text, sizeof(text), ":%d", number);
	return nstl::string(recordClass.name) + text;
}

// One record read from a source, with where it was written.
struct SCompiledRecord
{
	const SRecordSourceClass *recordClass = nullptr;
	int32_t number = 0;
	CObj<CResource> record;
	const nstl::string *file = nullptr; // the source's name
	int line = 0;
};

// Where each (class, number) was first compiled, so the duplicate check
// costs the same however many records came before.
using TRecordIndex = std::unordered_map<uint64_t, size_t>;

uint64_t RecordKey(uint32_t classId, int32_t number)
{
	// The number passes through uint32_t so that a negative one does not spread its sign into the
	// class half: class 1, number -1 gives 0x00000001FFFFFFFF.
	return (uint64_t(classId) << 32) | uint32_t(number);
}

// Parses one source and reads its records, appending them to records.
void CompileSource(const SRecordSourceText &source, nstl::vector<SCompiledRecord> *records, TRecordIndex *index,
	nstl::string *errors)
{
	NLXML::CXMLDocument doc;
	const char *begin = source.text.c_str();
	const char *end = begin + source.text.size();
	const char *stop = doc.Parse(begin, end);
	if (stop == nullptr)
	{
		long offset = 0;
		// The byte offset is recovered from the parser's message; if the text has another form,
		// offset stays 0 and the error is placed by the start of the source.
		sscanf(doc.GetParseError().c_str(), "XML parse error at byte %ld", &offset);
		AddLocated(errors, source.name, LineOfOffset(source.text, static_cast<size_t>(offset)), doc.GetParseError());
		return;
	}
	if (stop != end)
	{
		AddLocated(errors, source.name, LineOfOffset(source.text, static_cast<size_t>(stop - begin)), "unexpected text after the records");
		return;
	}
	TElementLines lines;
	IndexElementLines(source.text, doc, &lines);
	NLXML::CXMLElement *root = doc.GetRootElement();
	if (root == nullptr || root->GetName() != ROOT_ELEMENT)
	{
		AddLocated(errors, source.name, root != nullptr ? lines[root] : 1, "the root element must be <Base>");
		return;
	}
	// A faulty record is reported and passed over, so one run lists the errors of all records in
	// the source.
	for (int i = 0; i < root->GetChildCount(); ++i)
	{
		NLXML::CXMLNode *node = root->GetChild(i);
		if (node->GetType() != NLXML::NODE_ELEMENT)
			continue;
		NLXML::CXMLElement *element = static_cast<NLXML::CXMLElement *>(node);
		const int line = lines[element];
		const SRecordSourceClass *recordClass = FindRecordSource(element->GetName());
		if (recordClass == nullptr)
		{
			AddLocated(errors, source.name, line, "unknown class '" + element->GetName() + "'");
			continue;
		}
		const NLXML::CXMLAttribute *numberAttribute = element->GetAttribute(NUMBER_ATTRIBUTE);
		int32_t number = 0;
		char *numberEnd = nullptr;
		const long long parsed = numberAttribute != nullptr ? strtoll(numberAttribute->value.c_str(), &numberEnd, 10) : 0;
		// The null test comes first because numberEnd is set only when the attribute exists. An
		// empty value needs its own test, since strtoll would take it as a complete 0. "12a" stops
		// at the "a" and is refused; numbers too long for strtoll come back clamped and fail the
		// range test.
		if (numberAttribute == nullptr || numberAttribute->value.empty() || *numberEnd != 0 || parsed < INT32_MIN ||
			parsed > INT32_MAX)
		{
			AddLocated(errors, source.name, line, nstl::string("record ") + recordClass->name + " needs a record number: ID=\"12\"");
			continue;
		}
		number = static_cast<int32_t>(parsed);
		// The index is shared by all sources of one compilation, so a duplicate is found across
		// files as well as within one.
		const auto found = index->find(RecordKey(recordClass->classId, number));
		if (found != index->end())
		{
			const SCompiledRecord &earlier = (*records)[found->second];
			char at[32];
			snprintf(at, sizeof(at), ":%d", earlier.line);
			AddLocated(errors, source.name, line,
				"duplicate record " + RecordName(*recordClass, number) + " (first at " + *earlier.file + at + ")");
			continue;
		}
		CObj<CResource> record = dynamic_cast<CResource *>(NClassRegistry::CreateObjectById(recordClass->classId));
		if (!record)
		{
			AddLocated(errors, source.name, line, nstl::string("class ") + recordClass->name + " cannot be created");
			continue;
		}
		record->SetRecordNumber(number);
		// Field errors go to the common text. The record is still appended after them, which lets
		// later duplicates be noticed; the lengthened error text is what stops the image.
		CRecordSourceReader reader(*recordClass, element, source.name, lines, errors);
		record->Serialize(reader);
		reader.Finish();
		SCompiledRecord compiled;
		compiled.recordClass = recordClass;
		compiled.number = number;
		compiled.record = record;
		// A borrowed pointer: the caller's source list must stay unchanged while the records are
		// in use.
		compiled.file = &source.name;
		compiled.line = line;
		// The size before the append is the position the record is about to take, so this line
		// must stay ahead of push_back.
		index->emplace(RecordKey(recordClass->classId, number), records->size());
		records->push_back(compiled);
	}
}

// The database file of the records, in order: the record list with its count
// and one entry per record (class id, record number, the fields).
void WriteImage(const nstl::vector<SCompiledRecord> &records, nstl::vector<uint8_t> *image)
{
	CMemoryStream stream;
	{
		// The saver lives in an inner block so that it is gone, with anything it writes on
		// destruction, before the stream's size and bytes are taken.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.StartChunk(1, 1);
		int32_t count = static_cast<int32_t>(records.size());
		saver.DataChunk(2, &count, 4, 1);
		for (int i = 0; i < count; ++i)
		{
			const SCompiledRecord &compiled = records[static_cast<size_t>(i)];
			uint32_t classId = compiled.recordClass->classId;
			int32_t number = compiled.number;
			// Entries are numbered from 1, so records[0] becomes entry 1; DumpDatabaseImage counts
			// the same way.
			saver.StartChunk(1, i + 1);
			saver.DataChunk(1, &classId, 4, 1);
			saver.DataChunk(2, &number, 4, 1);
			// The fields get a chunk of their own, which keeps the chunk numbers used by Serialize
			// apart from 1 and 2 of the entry.
			saver.StartChunk(3, 1);
			compiled.record->Serialize(saver);
			saver.FinishChunk();
			saver.FinishChunk();
		}
		saver.FinishChunk();
	}
	image->resize(static_cast<size_t>(stream.GetSize()));
	if (!image->empty())
		memcpy(image->data(), stream.GetBuffer(), image->size());
}

nstl::string PrintDocument(const NLXML::CXMLDocument &doc)
{
	CObj<CMemFile> file = CreateMemFile();
	{
		// As with the saver in WriteImage, the printer is finished and destroyed before the file's
		// size is read.
		NLXML::CXMLPrinter printer(file);
		doc.Print(printer, nstl::string());
		printer.Finish();
	}
	const int size = file->GetSize();
	if (size <= 0)
		return nstl::string();
	return nstl::string(reinterpret_cast<const char *>(file->GetBuffer()), static_cast<size_t>(size));
}
} // namespace

void RegisterRecordSource(const SRecordSourceClass &info)
{
	nstl::vector<SRecordSourceClass> &classes = Registry().classes;
	for (SRecordSourceClass &known : classes)
	{
		// A match on either the id or the name overwrites the entry in place, so registering a
		// class again adds no second one and pointers already handed out see the new values.
		if (known.classId == info.classId || strcmp(known.name, info.name) == 0)
		{
			known = info;
			return;
		}
	}
	classes.push_back(info);
}

// The answer points into the registry's vector. A later registration that appends may move the
// entries, so register everything before keeping such a pointer.
const SRecordSourceClass *FindRecordSource(const nstl::string &name)
{
	for (const SRecordSourceClass &known : Registry().classes)
		if (name == known.name)
			return &known;
	return nullptr;
}

const SRecordSourceClass *FindRecordSource(uint32_t classId)
{
	for (const SRecordSourceClass &known : Registry().classes)
		if (known.classId == classId)
			return &known;
	return nullptr;
}

bool CompileRecordSources(const nstl::vector<SRecordSourceText> &sources, nstl::vector<uint8_t> *image, nstl::string *errors)
{
	// The caller's text may already hold messages, so success is judged by whether it grew, not by
	// whether it is empty.
	const size_t errorsBefore = errors->size();
	if (!IsCreatingRecords())
	{
		*errors += "record sources compile only before the database's post-load pass\n";
		return false;
	}
	nstl::vector<SCompiledRecord> records;
	TRecordIndex index;
	for (const SRecordSourceText &source : sources)
		CompileSource(source, &records, &index, errors);
	if (errors->size() != errorsBefore)
		return false;
	WriteImage(records, image);
	return true;
}

bool DumpDatabaseImage(const uint8_t *data, int size, const char *name, nstl::string *source, nstl::string *errors)
{
	nstl::string reason;
	if (!CheckDatabaseImage(data, size, &reason))
	{
		*errors += nstl::string(name) + ": damaged database file (" + reason + ")\n";
		return false;
	}
	CMemoryStream stream;
	if (size > 0)
		stream.Write(data, size);
	// Writing left the position at the end; the saver has to read from the start.
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());

	NLXML::CXMLDocument doc;
	NLXML::CXMLDeclaration *declaration = new NLXML::CXMLDeclaration;
	declaration->version = "1.0";
	declaration->encoding = "utf-8";
	doc.AddChild(declaration);
	NLXML::CXMLElement *root = new NLXML::CXMLElement(ROOT_ELEMENT);
	doc.AddChild(root);

	bool ok = true;
	// A file without the record list is no error here: the result is a document with an empty root
	// element.
	if (saver.StartChunk(1, 1))
	{
		const int count = saver.ReadElementCount(2, NBinSaver::ELEMENT_CHUNK_MIN_BYTES);
		for (int i = 1; i <= count; ++i)
		{
			if (!saver.StartChunk(1, i))
				continue;
			uint32_t classId = 0;
			int32_t number = 0;
			saver.DataChunk(1, &classId, 4, 1);
			saver.DataChunk(2, &number, 4, 1);
			// The game's loader passes over entries of classes it does not
			// know; the dump judges the file the same way and leaves them out.
			if (!NClassRegistry::IsClassRegistered(classId))
			{
				// Each early way out closes the entry's chunk first; otherwise the next StartChunk
				// would look inside this entry instead of beside it.
				saver.FinishChunk();
				continue;
			}
			const SRecordSourceClass *recordClass = FindRecordSource(classId);
			CObj<CResource> record = recordClass != nullptr ? dynamic_cast<CResource *>(NClassRegistry::CreateObjectById(classId)) : nullptr;
			if (!record)
			{
				char text[128];
				snprintf(text, sizeof(text), ": entry %d: class 0x%08X has no record source name\n", i, classId);
				*errors += nstl::string(name) + text;
				// The failure is remembered and the loop goes on, so the remaining entries are
				// checked and reported too.
				ok = false;
				saver.FinishChunk();
				continue;
			}
			record->SetRecordNumber(number);
			// An entry without a field chunk keeps the values the new record was created with, and
			// these are written to the XML.
			if (saver.StartChunk(3, 1))
			{
				record->Serialize(saver);
				saver.FinishChunk();
			}
			saver.FinishChunk();

			NLXML::CXMLElement *element = new NLXML::CXMLElement(recordClass->name);
			char numberText[16];
			snprintf(numberText, sizeof(numberText), "%d", number);
			element->SetAttribute(NUMBER_ATTRIBUTE, numberText);
			root->AddChild(element);
			// The writer reports into a text of its own so that its problems can follow the file
			// name and entry number.
			nstl::string problems;
			CRecordSourceWriter writer(*recordClass, element, &problems);
			record->Serialize(writer);
			if (writer.Failed())
			{
				char text[64];
				snprintf(text, sizeof(text), ": entry %d: ", i);
				*errors += nstl::string(name) + text + problems;
				ok = false;
			}
		}
		saver.FinishChunk();
	}
	if (ok)
		*source = PrintDocument(doc);
	return ok;
}
} // namespace NDb
