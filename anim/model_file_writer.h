#pragma once
// Writes an in-memory model file in our binary model format.
#include <cstdint>

#include "anim/anim_file.h"
#include "misc/nstl/vector.h"

namespace NAnimation
{
// The whole file's bytes. The caller is expected to have checked the info
// (CheckFileInfo); the writer stores what it is given.
void WriteModelFile(const SFileInfo &info, nstl::vector<uint8_t> *bytes);
} // namespace NAnimation
