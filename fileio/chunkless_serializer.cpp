/*
 * Moves fields between memory and a stream, the mode deciding whether a call reads or writes. The
 * stream's position is the only cursor, so a call starts where the last one stopped. When reading,
 * strings go through ReadLength before they are resized.
 */
#include "fileio/chunkless_serializer.h"

#include "fileio/data_stream.h"

CChunklessSerializer::CChunklessSerializer(IPointerSerialization *pointerSerialization, CMemoryStream *target,
	int serializerMode)
	: pointers(pointerSerialization), stream(target), mode(serializerMode)
{
}

CChunklessSerializer *CreateChunklessSerializer(IPointerSerialization *pointers, CMemoryStream *stream, int mode)
{
	return new CChunklessSerializer(pointers, stream, mode);
}

void CChunklessSerializer::DataChunk(uint8_t, void *data, int size, int)
{
	if (stream == nullptr || size <= 0)
		return;
	if (IsReading())
		stream->Read(data, size);
	else
		stream->Write(data, size);
}

int32_t CChunklessSerializer::ReadLength(int bytesEach)
{
	const int32_t length = stream->ReadInt32();
	// Checked before anything is allocated for it.
	const int64_t left = int64_t(stream->GetSize()) - stream->GetPosition();
	// The product is 64-bit so a huge length cannot wrap past the test. With bytesEach 2 and 9
	// bytes left, length 4 passes and 5 throws.
	if (length < 0 || int64_t(length) * bytesEach > left)
		throw SFileIOError("read overflow");
	return length;
}

void CChunklessSerializer::WString(nstl::wstring &text)
{
	if (stream == nullptr)
		return;
	if (IsReading())
	{
		// A bad length throws here, before the old text is cleared.
		const int32_t length = ReadLength(2);
		text.clear();
		text.resize(size_t(length), 0);
		for (int32_t i = 0; i < length; ++i)
			text[size_t(i)] = static_cast<char16_t>(stream->ReadUInt16());
		return;
	}
	// Counts 16-bit units, not bytes: two units write 2, then four bytes.
	stream->WriteInt32(int32_t(text.size()));
	for (char16_t c : text)
		stream->WriteUInt16(static_cast<uint16_t>(c));
}

void CChunklessSerializer::String(nstl::string &text)
{
	if (stream == nullptr)
		return;
	if (IsReading())
	{
		const int32_t length = ReadLength(1);
		text.clear();
		text.resize(size_t(length), 0);
		if (length > 0)
			stream->Read(text.data(), length);
		return;
	}
	stream->WriteInt32(int32_t(text.size()));
	if (!text.empty())
		stream->Write(text.data(), int(text.size()));
}

void CChunklessSerializer::StoreObject(CObjectBase *obj)
{
	// Writes no placeholder, so both sides must agree on having pointers or later fields shift by
	// four bytes.
	if (stream == nullptr || !HasPointers())
		return;
	stream->WriteInt32(pointers->GetPointerID(obj));
}

CObjectBase *CChunklessSerializer::LoadObject()
{
	if (stream == nullptr || !HasPointers())
		return nullptr;
	return pointers->GetPointer(stream->ReadInt32());
}
