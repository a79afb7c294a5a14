/*
 * Turns one object into a record in a stream and back. WriteCommand puts the class id first, and
 * ReadCommand needs it first to choose the class to create; SerializeInChunk then codes the fields
 * in both directions. CopyCommand joins the two through a memory stream, so a copy passes the same
 * id check as outside input.
 */
#include "transport/command_records.h"

#include <cstdio>

#include "fileio/data_stream.h"
#include "transport/command_class_ids.h"
#include "transport/command_factory.h"
#include "world/state/world_cmd.h"

namespace NWorld
{
namespace
{
std::string ClassIdText(uint32_t classId)
{
	char text[16];
	std::snprintf(text, sizeof(text), "0x%08X", classId);
	return text;
}

// All fields sit inside one outer chunk numbered 1; if StartChunk refuses it, the object keeps the
// values it was created with.
void SerializeInChunk(IAICmdsAutoMagic *factory, CMemoryStream *stream, int mode, CObjectBase *object)
{
	CObj<IBinSaver> saver = factory->CreateSaver(stream, mode);
	if (saver->StartChunk(1, 1))
	{
		object->Serialize(*saver);
		saver->FinishChunk();
	}
}
} // namespace

void WriteCommand(CMemoryStream *stream, CObjectBase *object, IAICmdsAutoMagic *factory)
{
	stream->WriteInt32(factory->GetClassId(object));
	SerializeInChunk(factory, stream, IAICmdsAutoMagic::MODE_WRITE, object);
}

CObjectBase *ReadCommand(CMemoryStream *stream, IAICmdsAutoMagic *factory)
{
	if (stream->GetSize() - stream->GetPosition() < 4)
		throw SFileIOError("read error");
	const uint32_t classId = uint32_t(stream->ReadInt32());
	if (!IsCommandRecordClassId(classId))
		throw SFileIOError("not a command class id: " + ClassIdText(classId));
	CObjectBase *object = factory->CreateObject(int32_t(classId));
	if (object == nullptr)
		throw SFileIOError("command class not registered: " + ClassIdText(classId));
	try
	{
		SerializeInChunk(factory, stream, IAICmdsAutoMagic::MODE_READ, object);
	}
	catch (...)
	{
		// The only reference frees the half-read object.
		CObj<CObjectBase> discard(object);
		throw;
	}
	return object;
}

CObj<CWorldCmd> CopyCommand(CObjectBase *object, IAICmdsAutoMagic *reading, IAICmdsAutoMagic *writing)
{
	if (object == nullptr || reading == nullptr || writing == nullptr)
		return nullptr;
	CMemoryStream stream;
	WriteCommand(&stream, object, writing);
	// Writing left the position at the end, so reading has to start over from 0.
	stream.Seek(0);
	CObj<CObjectBase> copy = ReadCommand(&stream, reading);
	// When the cast fails, copy holds the last reference and frees the object on return.
	return CObj<CWorldCmd>(dynamic_cast<CWorldCmd *>(copy.GetPtr()));
}
} // namespace NWorld
