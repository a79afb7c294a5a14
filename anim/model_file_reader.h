#pragma once
// Reads our binary model format. Every count, length, offset and cross
// reference is checked: a damaged or hostile file is refused with a message
// naming what is wrong, never read past its end.
#include <cstddef>
#include <cstdint>

#include "anim/anim_file.h"
#include "misc/nstl/string.h"

namespace NAnimation
{
// Reads and checks (CheckFileInfo) a whole file. On failure *info is left
// empty and *error holds one line saying why.
bool ReadModelFile(const uint8_t *data, size_t size, SFileInfo *info, nstl::string *error);
} // namespace NAnimation
