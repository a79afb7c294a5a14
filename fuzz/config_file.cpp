// Feeds the bytes as a configuration file ("user.cfg") read the way the
// program reads it at start-up: NGlobal::ExecuteFile with the profile's store
// level. The file lives in memory (a memfd opened through its /proc path), so
// the real file reader runs without a disk file per input. Its lines are
// applied to a registry that holds "help", "setvar", an
// "echo" command and variables of both stored levels bound to bool, int and
// float data or holding text only. Everything else the linked libraries
// registered is removed first, except the
// commands that touch files, profiles or games, which run confined to a
// temporary folder (fuzz/confined_commands.h). Afterwards the files of both levels are
// formatted as the shutdown writes them, the profile's level is reset as a
// profile change does, and the console output is taken; then the registry
// gets its starting state back.
// Inputs over its MAX_LEN (1 KB, fuzz/targets.cmake) are skipped.
// Seeds: files in the program's written format (header, "setvar" lines,
// quoted values) and the hand-written files of main/tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "console/console_stream.h"
#include "fuzz/confined_commands.h"
#include "fuzz/console_fuzz_support.h"
#include "main/config_files.h"
#include "misc/nstl/hash_map.h"

namespace
{
using NConsoleFuzz::TRecords;

// Two dozen settings; longer inputs repeat the same lines and only slow the search down.
constexpr size_t MAX_INPUT_SIZE = FUZZ_MAX_LEN;

const char *const KEPT_NAMES[] = {"help", "setvar", CONFINED_COMMAND_NAMES};

bool flagValue = false;
int32_t intValue = 0;
float floatValue = 0;

void EchoCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	CConsoleStream &out = GetConsoleOut();
	out << name;
	for (const nstl::wstring &arg : args)
		out << " " << arg;
	out << CConsoleStream::EndLine;
}

const NConsoleFuzz::CConfinedFolder &Folder()
{
	static const NConsoleFuzz::CConfinedFolder folder;
	return folder;
}

const TRecords &StartingRecords()
{
	static const TRecords records = []() {
		NConsoleFuzz::RemoveNamesExcept(KEPT_NAMES);
		NConsoleFuzz::RegisterConfinedCommands();
		NGlobal::RegisterVar("gfx_vsync", &NGlobal::FloatIsOne, &flagValue, NGlobal::CValue(0), NGlobal::STORE_USER);
		NGlobal::RegisterVar("gfx_fsaa", &NGlobal::FloatToInt, &intValue, NGlobal::CValue(0), NGlobal::STORE_USER);
		NGlobal::RegisterVar("gfx_gamma", &NGlobal::CopyDword, &floatValue, NGlobal::CValue(1.0f), NGlobal::STORE_USER);
		NGlobal::RegisterVar("gfx_resolution", nullptr, nullptr, NGlobal::CValue("1024x768"), NGlobal::STORE_USER);
		NGlobal::RegisterVar("profile_name", nullptr, nullptr, NGlobal::CValue("default"), NGlobal::STORE_GLOBAL);
		NGlobal::RegisterVar("fz_plain", nullptr, nullptr, NGlobal::CValue(0), NGlobal::STORE_NONE);
		NGlobal::RegisterCommand("echo", &EchoCommand, nullptr);
		return NGlobal::GetRecordsMap()->records;
	}();
	return records;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > MAX_INPUT_SIZE)
		return 0;
	Folder();
	const TRecords &starting = StartingRecords();
	static NConsoleFuzz::CMemoryFile file("config_file");
	file.Fill(data, size);

	NGlobal::ExecuteFile(file.GetPath(), NGlobal::STORE_USER);

	// What the shutdown writes and a profile change resets.
	nstl::vector<nstl::string> lines;
	NGlobal::FormatConfigLines(NGlobal::STORE_GLOBAL, &lines);
	NGlobal::FormatConfigLines(NGlobal::STORE_USER, &lines);
	NGlobal::ResetStoreLevel(NGlobal::STORE_USER);
	NConsoleFuzz::DrainConsole();

	NConsoleFuzz::RunQueuedCommands(Folder());
	NConsoleFuzz::RestoreRecords(starting);
	return 0;
}
