#pragma once
// Command records: one object as its class id (int32 little-endian) followed
// by its fields as the command factory's chunkless serializer writes them.
// A record carries no length; its end is where the object stops reading.
//
// Reading is outside input (a replay file, a peer): only the class ids of
// world commands, the start parameters and the CRC test message are created,
// and a vector count or text length beyond the bytes left stops decoding. Both
// raise SFileIOError with a message saying which.
#include "misc/object_base.h"

class CMemoryStream;
class IAICmdsAutoMagic;

namespace NWorld
{
class CWorldCmd;

void WriteCommand(CMemoryStream *stream, CObjectBase *object, IAICmdsAutoMagic *factory);
// The object of the next record (the caller takes the first reference).
CObjectBase *ReadCommand(CMemoryStream *stream, IAICmdsAutoMagic *factory);
// Written with one factory and read back with the other; null when the copy
// is not a world command.
CObj<CWorldCmd> CopyCommand(CObjectBase *object, IAICmdsAutoMagic *reading, IAICmdsAutoMagic *writing);
} // namespace NWorld
