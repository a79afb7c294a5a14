#pragma once
// The chunked serializer handed to every Serialize operation. One Serialize
// serves both directions: it asks IsReading() and otherwise makes the same
// sequence of chunk calls. Fields are numbered chunks; a derived class writes
// its base part as chunk 1.
#include <cstdint>

#include "misc/nstl/fwd.h"
#include "misc/object_base.h"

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

	// Typed helpers over the operations above (plain values, counted pointers,
	// strings, nested records, containers, record references) follow here.
};
