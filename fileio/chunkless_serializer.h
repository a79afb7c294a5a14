#pragma once
// A serializer without chunk structure: chunk ids are ignored and every
// field's data follows the previous one in a memory stream. Strings carry a
// little-endian 32-bit length in front; object pointers become 32-bit ids
// handed out by an IPointerSerialization. Nothing marks where a field ends,
// so reader and writer must serialize the same fields in the same order.
// Used for world snapshots and for command and network messages.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

class CMemoryStream;

// Maps objects to ids that mean the same object on the reading side.
// Virtual base: an owner may implement several interfaces over one object.
class IPointerSerialization : public virtual CObjectBase
{
public:
	virtual int32_t GetPointerID(CObjectBase *object) = 0;
	virtual CObjectBase *GetPointer(int32_t id) = 0;
};

enum EChunklessMode
{
	CHUNKLESS_READ = 1,
	CHUNKLESS_WRITE = 2, // any mode other than reading writes
};

class CChunklessSerializer : public IBinSaver
{
	OBJECT_NOCOPY_METHODS(CChunklessSerializer);

public:
	CChunklessSerializer() = default;
	// The stream is not owned; the pointer serialization may be null, and
	// then object pointers are neither written nor read.
	CChunklessSerializer(IPointerSerialization *pointers, CMemoryStream *stream, int mode);

	bool StartChunk(uint8_t, int) override { return true; }
	void FinishChunk() override {}
	int CountChunks(uint8_t) override { return 0; }
	// Reading past the end of the stream raises "read overflow".
	void DataChunk(uint8_t id, void *data, int size, int index) override;
	void WString(nstl::wstring &text) override;
	void String(nstl::string &text) override;
	void StoreObject(CObjectBase *obj) override;
	CObjectBase *LoadObject() override;
	bool IsReading() const override { return mode == CHUNKLESS_READ; }
	int GetVersion() const override { return FORMAT_VERSION; }

	static constexpr int FORMAT_VERSION = 4;

private:
	CPtr<IPointerSerialization> pointers;
	CMemoryStream *stream = nullptr;
	int mode = CHUNKLESS_WRITE;

	bool HasPointers() const { return IsValid(pointers); }
	// Reading: a length that the rest of the stream cannot hold is damage.
	int32_t ReadLength(int bytesEach);
};

CChunklessSerializer *CreateChunklessSerializer(IPointerSerialization *pointers, CMemoryStream *stream, int mode);
