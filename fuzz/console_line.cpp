// Feeds the bytes as console lines, as the console window hands typed lines
// over: decoded from UTF-8 to wide text (so every character can occur), split
// on line feeds, each line executed by NGlobal::ProcessCommandLine. The
// registry holds "help" and "setvar", variables bound to
// bool, int and float data or holding text only, and this target's own
// commands ("echo" prints its words, "run" executes them as a nested line,
// "churn" removes and registers names while it runs), and the commands that
// touch files, profiles or games, which run confined to a temporary folder
// (fuzz/confined_commands.h). Everything else the linked libraries
// registered is removed first. Afterwards the variables are
// read back, the names listed and sorted, the configuration lines of both
// stored levels formatted and the console output taken, as the console window
// and the shutdown do; then the registry gets its starting state back.
// Inputs over its MAX_LEN (512 bytes, fuzz/targets.cmake) are skipped.
// Seeds: console lines from main/tests (setvar forms, quoted values, comments,
// unknown names) and short scripts of the commands above.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "console/console_stream.h"
#include "fuzz/confined_commands.h"
#include "fuzz/console_fuzz_support.h"
#include "main/config_files.h"
#include "misc/nstl/hash_map.h"
#include "misc/string_utils.h"

namespace
{
using NConsoleFuzz::TRecords;

// Console lines are short; longer inputs repeat the same lines and only slow the search down.
constexpr size_t MAX_INPUT_SIZE = FUZZ_MAX_LEN;

const char *const KEPT_NAMES[] = {"help", "setvar", CONFINED_COMMAND_NAMES};

bool flagValue = false;
int32_t intValue = 0;
float floatValue = 0;
int runDepth = 0;
bool churnRegistered = false;

void EchoCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	CConsoleStream &out = GetConsoleOut();
	out << name;
	for (const nstl::wstring &arg : args)
		out << " " << NGlobal::Unquote(arg);
	out << CConsoleStream::EndLine;
}

// Nested lines stay shallow: each level is only one word shorter.
void RunCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	if (args.empty() || runDepth >= 4)
		return;
	nstl::wstring line;
	for (const nstl::wstring &arg : args)
	{
		if (!line.empty())
			line.push_back(u' ');
		line += arg;
	}
	++runDepth;
	NGlobal::ProcessCommandLine(line);
	--runDepth;
}

void NoteChange(const nstl::string &, const NGlobal::CValue &value, void *)
{
	floatValue = value.GetFloat();
}

// Removes the names it is given (itself too) and registers one variable per
// input, so handlers changing the registry while a line runs are covered.
void ChurnCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	for (const nstl::wstring &arg : args)
	{
		nstl::string target;
		NStr::ToNarrow(target, NGlobal::Unquote(arg));
		NGlobal::RemoveVar(target.c_str());
	}
	if (!churnRegistered)
	{
		churnRegistered = true;
		NGlobal::RegisterVar((name + "_made").c_str(), &NoteChange, nullptr, NGlobal::CValue(7), NGlobal::STORE_USER);
	}
}

// A variable whose change removes it: the value must not land in a freed record.
void RemoveSelf(const nstl::string &name, const NGlobal::CValue &, void *)
{
	NGlobal::RemoveVar(name.c_str());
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
		NGlobal::RegisterVar("fz_flag", &NGlobal::FloatIsOne, &flagValue, NGlobal::CValue(0), NGlobal::STORE_USER);
		NGlobal::RegisterVar("fz_int", &NGlobal::FloatToInt, &intValue, NGlobal::CValue(3), NGlobal::STORE_GLOBAL);
		NGlobal::RegisterVar("fz_float", &NGlobal::CopyDword, &floatValue, NGlobal::CValue(1.5f), NGlobal::STORE_USER);
		NGlobal::RegisterVar("fz_text", nullptr, nullptr, NGlobal::CValue("1024x768"), NGlobal::STORE_USER);
		NGlobal::RegisterVar("fz_plain", nullptr, nullptr, NGlobal::CValue(0), NGlobal::STORE_NONE);
		NGlobal::RegisterVar("fz_volatile", &RemoveSelf, nullptr, NGlobal::CValue(1), NGlobal::STORE_NONE);
		NGlobal::RegisterCommand("echo", &EchoCommand, nullptr);
		NGlobal::RegisterCommand("run", &RunCommand, nullptr);
		NGlobal::RegisterCommand("churn", &ChurnCommand, nullptr);
		// A name that is both a command and a variable.
		NGlobal::RegisterCommand("fz_plain", &EchoCommand, nullptr);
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
	churnRegistered = false;

	nstl::wstring text;
	NStr::FromUtf8(text, nstl::string(reinterpret_cast<const char *>(data), size));
	nstl::vector<nstl::wstring> lines;
	NStr::SplitWString(text, lines, u'\n');
	for (const nstl::wstring &line : lines)
		NGlobal::ProcessCommandLine(line);

	// What the console window and the shutdown do with the results.
	const char *const variables[] = {"fz_flag", "fz_int", "fz_float", "fz_text", "fz_plain", "fz_volatile"};
	for (const char *name : variables)
		(void)NGlobal::GetVar(name, NGlobal::CValue()).GetString().size();
	nstl::vector<nstl::string> names;
	NGlobal::ListNames(&names);
	std::sort(names.begin(), names.end(), NGlobal::IsNameLess);
	nstl::vector<nstl::string> configLines;
	NGlobal::FormatConfigLines(NGlobal::STORE_GLOBAL, &configLines);
	NGlobal::FormatConfigLines(NGlobal::STORE_USER, &configLines);
	NGlobal::ResetStoreLevel(NGlobal::STORE_USER);
	NConsoleFuzz::DrainConsole();

	NConsoleFuzz::RunQueuedCommands(Folder());
	NConsoleFuzz::RestoreRecords(starting);
	return 0;
}
