#pragma once
// A memory stream saved as the whole payload of one chunk: its bytes as a
// string. Reading without the chunk leaves the stream empty, as a missing
// container chunk leaves its container.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/data_stream.h"
#include "misc/nstl/string.h"

inline void SerializeMemoryStream(IBinSaver &saver, uint8_t id, CMemoryStream *stream)
{
	if (!saver.StartChunk(id, 1))
	{
		if (saver.IsReading())
			stream->SetSizeKeepContents(0);
		return;
	}
	nstl::string bytes;
	if (!saver.IsReading())
		bytes = nstl::string(stream->GetBuffer(), size_t(stream->GetSize()));
	saver.String(bytes);
	if (saver.IsReading())
	{
		stream->SetSizeKeepContents(0);
		stream->Write(bytes.data(), int(bytes.size()));
	}
	saver.FinishChunk();
}
