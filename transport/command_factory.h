#pragma once
// The command factory: how a command record is coded, in the replay file and
// in network messages alike. It creates the chunkless serializer that writes
// and reads a record's fields, and decides how references to world objects
// travel: bound to a world's version tracker they are the tracker's object
// ids (resolved to this world's own objects on reading); unbound they are
// neither written nor read.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/chunkless_serializer.h"
#include "misc/object_base.h"

class CMemoryStream;

namespace NWorld
{
class IRMVersionTracker;
}

class IAICmdsAutoMagic : public CObjectBase
{
public:
	enum ESaverMode
	{
		MODE_READ = 1,
		MODE_WRITE = 2,
	};
	// A serializer over the stream: reading with mode 1, writing with mode 2.
	// The caller takes the first reference.
	virtual IBinSaver *CreateSaver(CMemoryStream *stream, int mode) = 0;
	// The object's class id, or NClassRegistry::UNKNOWN_CLASS_ID.
	virtual int32_t GetClassId(CObjectBase *object) = 0;
	// A new object of the class; null for an unregistered id.
	virtual CObjectBase *CreateObject(int32_t classId) = 0;
	// Bytes of a class id in a record.
	virtual int GetClassIdSize() { return 4; }
};

// The serializer of command records: chunkless, and on reading it refuses a
// vector count that the rest of the record cannot hold (a damaged or hostile
// record must not make it allocate for elements that are not there).
class CCommandRecordSaver : public CChunklessSerializer
{
	OBJECT_NOCOPY_METHODS(CCommandRecordSaver);

public:
	CCommandRecordSaver() = default;
	CCommandRecordSaver(IPointerSerialization *pointers, CMemoryStream *stream, int mode);

	// Raises "count larger than the bytes left" instead of answering false.
	bool CanHoldElements(int64_t count, int bytesEach) const override;
	int64_t GetBytesLeft() const override;

private:
	CMemoryStream *pStream = nullptr;
	bool bHasPointers = false;
};

namespace NWorld
{
// Bound to a version tracker's pointer serialization (or none).
class CAICmds : public IAICmdsAutoMagic
{
	OBJECT_NOCOPY_METHODS(CAICmds);

public:
	static constexpr uint32_t CLASS_ID = 0x20134B01;

	CAICmds() = default;
	explicit CAICmds(IPointerSerialization *pointers);

	IBinSaver *CreateSaver(CMemoryStream *stream, int mode) override;
	int32_t GetClassId(CObjectBase *object) override;
	CObjectBase *CreateObject(int32_t classId) override;
	void Bind(IPointerSerialization *pointers) { pPointers = pointers; }
	IPointerSerialization *GetPointers() const { return pPointers; }

	// Chunk 2 the pointer serialization.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IPointerSerialization> pPointers;
};

// A factory over the tracker's pointer serialization (none for a null tracker).
CAICmds *CreateAICmds(IRMVersionTracker *tracker);
// Binds a CAICmds to the tracker (unbinds it for none); other factories are left alone.
void BindAICmds(IAICmdsAutoMagic *factory, IRMVersionTracker *tracker);
} // namespace NWorld

// A factory without pointer serialization.
class CDefaultAICmdsAutoMagic : public IAICmdsAutoMagic
{
	OBJECT_NOCOPY_METHODS(CDefaultAICmdsAutoMagic);

public:
	static constexpr uint32_t CLASS_ID = 0x20129340;

	IBinSaver *CreateSaver(CMemoryStream *stream, int mode) override;
	int32_t GetClassId(CObjectBase *object) override;
	CObjectBase *CreateObject(int32_t classId) override;
};
