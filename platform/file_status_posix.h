#pragma once
// Inside the platform layer only: the attribute word and file times of an
// entry from what statx reports.
#include <sys/stat.h>

#include "platform/fs.h"

namespace NPlatform
{
// statx gives the birth time where the file system keeps one; elsewhere the
// last-write time stands in for the creation time.
SFileStatus StatusFromStatx(const struct statx &st);
} // namespace NPlatform
