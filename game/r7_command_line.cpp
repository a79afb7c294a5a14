/*
 * Decides whether the program may start, by its arguments and by its surroundings. Each check
 * returns a default SStartCheck, with exit code -1, to let the start go on, or a filled one that
 * ends it. The caller tests the arguments first, so "--help" works in any folder.
 */
#include "game/r7_command_line.h"

#include <system_error>

namespace NGame
{
namespace
{
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NO_FOLDER = 1;

const char USAGE[] =
	"Usage: r7 [--help]\n"
	"Runs the game. r7 runs in a folder whose parent holds \"data\" (the game's data)\n"
	"and \"Profiles\" (the players' profiles, settings and saved games);\n"
	"scripts/run-demo.sh sets up build/run that way and starts r7 in build/run/bin.\n"
	"  --help   prints this text\n";
} // namespace

SStartCheck CheckCommandLine(int argc, const char *const *argv)
{
	for (int i = 1; i < argc; ++i)
	{
		// The first argument settles the result: "--help x" prints the usage with code 0, "x
		// --help" fails with 2.
		const std::string argument = argv[i];
		if (argument == "--help" || argument == "-h")
			return SStartCheck{0, USAGE};
		return SStartCheck{EXIT_USAGE, "r7: unknown argument \"" + argument + "\"\n" + USAGE};
	}
	return SStartCheck{};
}

SStartCheck CheckGameFolders(const std::filesystem::path &runFolder)
{
	const std::filesystem::path base = runFolder.parent_path();
	for (const char *name : {"data", "Profiles"})
	{
		// With an error code is_directory does not throw, so a folder that cannot be examined is
		// reported like a missing one.
		std::error_code error;
		const std::filesystem::path folder = base / name;
		if (!std::filesystem::is_directory(folder, error))
			return SStartCheck{EXIT_NO_FOLDER, "r7: no \"" + std::string(name) + "\" folder at " + folder.string() +
				": r7 runs in a folder whose parent holds \"data\" and \"Profiles\" (see r7 --help)\n"};
	}
	return SStartCheck{};
}
} // namespace NGame
