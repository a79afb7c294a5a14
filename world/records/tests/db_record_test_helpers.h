#pragma once
// Shared by the game-data record tests: database images written by hand or
// compiled from record sources, loaded into the record cache.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "fileio/data_stream.h"
#include "fileio/record_source.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"

namespace NDbTest
{
using TFieldWriter = std::function<void(IBinSaver &)>;

inline nstl::vector<uint8_t> ToBytes(CMemoryStream &stream)
{
	nstl::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
	if (!bytes.empty())
		memcpy(bytes.data(), stream.GetBuffer(), bytes.size());
	return bytes;
}

// A database file of one entry whose fields the writer gives chunk by chunk.
inline nstl::vector<uint8_t> EntryImage(uint32_t classId, int32_t number, const TFieldWriter &fields)
{
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.StartChunk(1, 1);
		int32_t count = 1;
		saver.DataChunk(2, &count, 4, 1);
		saver.StartChunk(1, 1);
		saver.DataChunk(1, &classId, 4, 1);
		saver.DataChunk(2, &number, 4, 1);
		saver.StartChunk(3, 1);
		fields(saver);
		saver.FinishChunk();
		saver.FinishChunk();
		saver.FinishChunk();
	}
	return ToBytes(stream);
}

// Reads a database image into the cache as a database file would be read.
inline void LoadImage(const nstl::vector<uint8_t> &image)
{
	nstl::string reason;
	ASSERT_TRUE(NDb::CheckDatabaseImage(image.data(), static_cast<int>(image.size()), &reason)) << reason.c_str();
	CMemoryStream stream;
	stream.Write(image.data(), static_cast<int>(image.size()));
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	ASSERT_TRUE(saver.StartChunk(1, 1));
	NDb::LoadRecordList(saver);
	saver.FinishChunk();
}

inline bool CompileSource(const std::string &text, nstl::vector<uint8_t> *image, std::string *errors)
{
	nstl::vector<NDb::SRecordSourceText> sources(1);
	sources[0].name = "test.xml";
	sources[0].text.assign(text.data(), text.size());
	nstl::string messages;
	const bool ok = NDb::CompileRecordSources(sources, image, &messages);
	*errors = std::string(messages.c_str(), messages.size());
	return ok;
}

inline bool DumpImage(const nstl::vector<uint8_t> &image, std::string *source, std::string *errors)
{
	nstl::string text;
	nstl::string messages;
	const bool ok = NDb::DumpDatabaseImage(image.data(), static_cast<int>(image.size()), "test.gdb", &text, &messages);
	*source = std::string(text.c_str(), text.size());
	*errors = std::string(messages.c_str(), messages.size());
	return ok;
}

template <class T> T *Record(int32_t number) { return dynamic_cast<T *>(NDb::GetRecordObject(T::typeID, number)); }

// Writers of the chunk forms the records use.
inline void Int(IBinSaver &saver, uint8_t id, int32_t value) { saver.DataChunk(id, &value, 4, 1); }
inline void Byte(IBinSaver &saver, uint8_t id, uint8_t value) { saver.DataChunk(id, &value, 1, 1); }

// A structured list whose element i (from 1) is written by element(saver, i).
inline void List(IBinSaver &saver, uint8_t id, int count, const std::function<void(IBinSaver &, int)> &element)
{
	saver.StartChunk(id, 1);
	Int(saver, 2, count);
	for (int i = 1; i <= count; ++i)
	{
		saver.StartChunk(1, i);
		element(saver, i);
		saver.FinishChunk();
	}
	saver.FinishChunk();
}
inline void Text(IBinSaver &saver, uint8_t id, const char *text)
{
	nstl::string bytes(text);
	saver.StartChunk(id, 1);
	saver.String(bytes);
	saver.FinishChunk();
}
inline void Ref(IBinSaver &saver, uint8_t id, uint32_t classId, int32_t number, int index = 1)
{
	saver.StartChunk(id, index);
	saver.DataChunk(1, &classId, 4, 1);
	saver.DataChunk(2, &number, 4, 1);
	saver.FinishChunk();
}
// A list of references; without the count chunk when counted is false.
inline void RefList(IBinSaver &saver, uint8_t id, uint32_t classId, std::initializer_list<int32_t> numbers, bool counted = true)
{
	saver.StartChunk(id, 1);
	if (counted)
		Int(saver, 2, static_cast<int32_t>(numbers.size()));
	int index = 1;
	for (int32_t number : numbers)
		Ref(saver, 1, classId, number, index++);
	saver.FinishChunk();
}
} // namespace NDbTest
