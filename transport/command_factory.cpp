/*
 * Makes the serializers and objects that command records are coded with. Both factories build a
 * CCommandRecordSaver and look classes up in the class registry; they differ in that CAICmds
 * passes on its pointer serialization and CDefaultAICmdsAutoMagic passes none. While reading, the
 * saver checks a vector's count against the rest of the stream.
 */
#include "transport/command_factory.h"

#include "fileio/data_stream.h"
#include "misc/class_registry.h"
#include "world/state/version_tracker.h"

namespace
{
// Bound on the elements of a vector whose elements may take no bytes at all
// (object references of a factory without pointer serialization).
constexpr int64_t MAX_EMPTY_ELEMENTS = 65536;
} // namespace

CCommandRecordSaver::CCommandRecordSaver(IPointerSerialization *pointers, CMemoryStream *stream, int mode)
	: CChunklessSerializer(pointers, stream, mode), pStream(stream), bHasPointers(IsValidObject(pointers))
{
}

bool CCommandRecordSaver::CanHoldElements(int64_t count, int bytesEach) const
{
	// Writing, or a saver without a stream, has no remaining input to measure against.
	if (!IsReading() || pStream == nullptr)
		return true;
	const int64_t left = int64_t(pStream->GetSize()) - pStream->GetPosition();
	int64_t limit = left;
	// With 100 bytes left, plain 8-byte elements allow a count of 12, and 13 throws. Elements
	// without a fixed size are allowed 100, or MAX_EMPTY_ELEMENTS when there is no pointer
	// serialization.
	if (bytesEach != NBinSaver::ELEMENT_CHUNK_MIN_BYTES && bytesEach > 0)
		limit = left / bytesEach; // plain elements: their exact size
	else if (!bHasPointers)
		limit = MAX_EMPTY_ELEMENTS; // references may take no bytes; other elements at least one
	if (count < 0 || count > limit)
		throw SFileIOError("count larger than the bytes left");
	return true;
}

int64_t CCommandRecordSaver::GetBytesLeft() const
{
	if (!IsReading() || pStream == nullptr)
		return -1;
	return int64_t(pStream->GetSize()) - pStream->GetPosition();
}

namespace
{
IBinSaver *MakeRecordSaver(IPointerSerialization *pointers, CMemoryStream *stream, int mode)
{
	// Any mode other than MODE_READ gives a writing saver.
	return new CCommandRecordSaver(pointers, stream,
		mode == IAICmdsAutoMagic::MODE_READ ? CHUNKLESS_READ : CHUNKLESS_WRITE);
}

int32_t RegisteredClassId(CObjectBase *object)
{
	if (object == nullptr)
		return int32_t(NClassRegistry::UNKNOWN_CLASS_ID);
	return int32_t(NClassRegistry::GetClassId(object));
}
} // namespace

namespace NWorld
{
CAICmds::CAICmds(IPointerSerialization *pointers) : pPointers(pointers) {}

IBinSaver *CAICmds::CreateSaver(CMemoryStream *stream, int mode) { return MakeRecordSaver(pPointers, stream, mode); }

int32_t CAICmds::GetClassId(CObjectBase *object) { return RegisteredClassId(object); }

// The cast keeps the bits, so ids above 0x7FFFFFFF, negative in a record's int32, reach the
// registry unchanged.
CObjectBase *CAICmds::CreateObject(int32_t classId) { return NClassRegistry::CreateObjectById(uint32_t(classId)); }

int CAICmds::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pPointers);
	return 0;
}

CAICmds *CreateAICmds(IRMVersionTracker *tracker)
{
	// A tracker that is null or lacks IPointerSerialization casts to null, which leaves the
	// factory unbound.
	return new CAICmds(dynamic_cast<IPointerSerialization *>(tracker));
}

void BindAICmds(IAICmdsAutoMagic *factory, IRMVersionTracker *tracker)
{
	if (CAICmds *cmds = dynamic_cast<CAICmds *>(factory))
		cmds->Bind(dynamic_cast<IPointerSerialization *>(tracker));
}
} // namespace NWorld

IBinSaver *CDefaultAICmdsAutoMagic::CreateSaver(CMemoryStream *stream, int mode)
{
	return MakeRecordSaver(nullptr, stream, mode);
}

int32_t CDefaultAICmdsAutoMagic::GetClassId(CObjectBase *object) { return RegisteredClassId(object); }

CObjectBase *CDefaultAICmdsAutoMagic::CreateObject(int32_t classId)
{
	return NClassRegistry::CreateObjectById(uint32_t(classId));
}
