#pragma once
// Music files are named by their records and opened from the file system.
// A record's name is taken relative to the data folder and must stay inside
// it: absolute names, drive names and ".." are refused, so a record cannot
// make the game open an arbitrary file.
#include "misc/nstl/string.h"

namespace NSound
{
// The system path of a music file; false (path untouched) for a name that
// is empty or leads outside the data folder.
bool ResolveMusicPath(const nstl::string &name, nstl::string *path);
} // namespace NSound
