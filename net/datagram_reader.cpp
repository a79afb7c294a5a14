/*
 * Opens a reader over a memory stream by passing its buffer and size to another constructor.
 */
#include "net/datagram_reader.h"

#include "fileio/data_stream.h"

namespace NNet
{
CDatagramReader::CDatagramReader(CMemoryStream &stream) : CDatagramReader(stream.GetBuffer(), stream.GetSize()) {}
} // namespace NNet
