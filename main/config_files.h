#pragma once
// Configuration files: the game keeps its settings between runs as files of
// console lines. Reading one is executing it (NGlobal::ExecuteFile) with its
// store level; writing one dumps every console name of one store level as
// "setvar" lines under a fixed three-line header, sorted by name in byte
// order, each line ending in a carriage return and a line feed. A value
// holding a space, a tab or nothing at all is written between double quotes,
// which "setvar" removes again on reading.
//
// Files and levels: "global.cfg" in the profiles folder (level 1, shared by
// all profiles), "user.cfg" in the profile's folder (level 2); both are read
// at start-up and written at shutdown.
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NGlobal
{
extern const char GLOBAL_CONFIG_FILE[]; // "global.cfg"
extern const char USER_CONFIG_FILE[];   // "user.cfg"

// The lines of the file for one store level, without line ends: the header,
// then "setvar name = value" for every record of that level.
void FormatConfigLines(int storeLevel, nstl::vector<nstl::string> *lines);
// Writes the file for one store level, replacing the old file only once the
// new one is complete. When it cannot be written, prints "Can't open " and
// the path on the general console channel and returns false; the old file and
// the values in memory stay as they were.
bool WriteConfigFile(const char *path, int storeLevel);
// Runs a configuration file the program reads by itself (at start-up or on a
// profile change) when it exists. One that does not exist yet, as on the
// first start, is no error: nothing is run and nothing said. True when run.
bool ExecuteConfigFileIfPresent(const char *path, int storeLevel);
// Creates the folders of both paths, then writes level 1 to the global path
// and level 2 to the user path. True when both were written.
bool WriteConfigFiles(const char *globalPath, const char *userPath);
} // namespace NGlobal
