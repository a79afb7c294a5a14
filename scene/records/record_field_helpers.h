#pragma once
// Small helpers shared by the scene's record serializers.
#include <cstdint>

#include "fileio/bin_saver.h"

namespace NDb
{
// A field whose default is not zero: an absent chunk keeps the default
// instead of reading as zero.
template <class T> void AddKeepingDefault(IBinSaver &saver, uint8_t id, T *value)
{
	if (!saver.IsReading() || saver.CountChunks(id) != 0)
		saver.Add(id, value);
}
} // namespace NDb
