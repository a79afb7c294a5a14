#pragma once
// A flag saved as one byte: any byte but 0 of a damaged save reads as true,
// so a loaded flag never holds another value.
#include <cstdint>

#include "fileio/bin_saver.h"

namespace NWidgets
{
inline void AddFlag(IBinSaver &saver, uint8_t id, bool *flag)
{
	uint8_t byte = *flag ? 1 : 0;
	saver.Add(id, &byte);
	*flag = byte != 0;
}
} // namespace NWidgets
