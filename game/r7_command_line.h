#pragma once
// What r7 makes of its command line and of the folder it starts in, before
// anything else runs: it takes no arguments but "--help", and it runs in a
// folder whose parent holds "data" and "Profiles".
#include <filesystem>
#include <string>

namespace NGame
{
struct SStartCheck
{
	// The process ends before the game starts when this is not negative.
	int exitCode = -1;
	// What to print: to stdout when exitCode is 0, else to stderr.
	std::string text;
};

SStartCheck CheckCommandLine(int argc, const char *const *argv);
// The folders the game needs beside the one it runs in (the current folder).
SStartCheck CheckGameFolders(const std::filesystem::path &runFolder);
} // namespace NGame
