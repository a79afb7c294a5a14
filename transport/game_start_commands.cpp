/*
 * Registers the console's game starts and turns their wide-character arguments into start
 * parameters. Numbers are handled at two levels: a strict check that the whole text is a number,
 * and a lenient conversion that takes the leading number and saturates. The map and test combat
 * commands run the check over all arguments before converting them, and print their usage when
 * either step fails. The replay command converts at once, since its first argument is a file name.
 * Arguments left out keep the defaults of the argument structures.
 */
#include "transport/game_start_commands.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "console/console_registry.h"
#include "console/console_stream.h"
#include "misc/class_registry.h"
#include "misc/string_utils.h"
#include "transport/game_start.h"

DEFINE_REGISTRATION_UNIT(GameStartCommands)

namespace NWorld
{
namespace
{
// Digits, signs and letters of a number are plain ASCII; anything else ends it.
nstl::string AsciiPrefix(const nstl::wstring &text)
{
	nstl::string narrow;
	for (char16_t c : text)
	{
		// Without the upper limit the cast would drop the high byte and turn foreign letters into
		// digits: U+0131 would become 0x31, the digit 1.
		if (c == 0 || c > 0x7E)
			break;
		narrow.push_back(char(c));
	}
	return narrow;
}

// With base 0 the text "010" gives 8 and "0x10" gives 16; with base 10 they give 10 and 0.
int32_t ParseInteger(const nstl::wstring &text, int base)
{
	const nstl::string narrow = AsciiPrefix(text);
	errno = 0;
	// The conversion is made in 64 bits so that the comparisons below can see an overflow:
	// "5000000000" becomes 2147483647. Still longer numbers saturate inside strtoll and are then
	// cut down the same way.
	const long long value = std::strtoll(narrow.c_str(), nullptr, base);
	// Out of range: the nearest int32, as the library's conversion saturates.
	if (value > std::numeric_limits<int32_t>::max())
		return std::numeric_limits<int32_t>::max();
	if (value < std::numeric_limits<int32_t>::min())
		return std::numeric_limits<int32_t>::min();
	return int32_t(value);
}

bool IsWholeNumber(const nstl::wstring &text, int base)
{
	const nstl::string narrow = AsciiPrefix(text);
	// A shorter copy means that a character was not plain ASCII. Empty text must be refused here,
	// because strtoll would leave the end pointer on the terminator as if all had been read; a
	// leading blank would be skipped silently.
	if (narrow.size() != text.size() || narrow.empty() || narrow[0] == ' ' || narrow[0] == '\t')
		return false;
	// strtoll sets errno on failure but does not clear it on success, so an old error would refuse
	// a good number.
	errno = 0;
	char *end = nullptr;
	const long long value = std::strtoll(narrow.c_str(), &end, base);
	// "12abc" fails because the end pointer stops at the a. Numbers beyond 64 bits are caught by
	// errno, those between 32 and 64 bits by the range.
	return errno == 0 && end != nullptr && *end == 0 && value >= std::numeric_limits<int32_t>::min() &&
		value <= std::numeric_limits<int32_t>::max();
}

void PrintUsage(const nstl::string &name, const char *arguments)
{
	GetConsoleOut() << EConsoleColor::Red << "usage: " << name << arguments << CConsoleStream::EndLine;
}

void AdvMapCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	SAdvMapArguments parsed;
	// An empty list passes the number check and is refused by the parser. A bad argument prints
	// two lines, its own message and then the usage.
	if (!CheckConsoleNumbers(name, args, 0) || !ParseAdvMapArguments(args, &parsed))
	{
		PrintUsage(name, " dbid, difficulty, skipCutscene");
		return;
	}
	StartAdventureGame(parsed.nMap, parsed.nDifficulty, parsed.bSkipCutscene);
}

void TestCombatCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	STestCombatArguments parsed;
	if (!CheckConsoleNumbers(name, args, 0) || !ParseTestCombatArguments(args, &parsed))
	{
		PrintUsage(name, " dbid, difficulty");
		return;
	}
	RunTestCombat(parsed.nMap, parsed.nDifficulty);
}

void ReplayCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	SReplayArguments parsed;
	// Nothing is refused here: without arguments the defaults apply, and a player given as "x"
	// becomes 0.
	ParseReplayArguments(args, &parsed);
	StartReplay(parsed.szFileName, parsed.nPlayer);
}

// Initialising this constant is what runs the registrations; the comma expression itself just
// yields true.
const bool registered = (NGlobal::RegisterCommand("advmap", &AdvMapCommand, nullptr),
	NGlobal::RegisterCommand("test_combat", &TestCombatCommand, nullptr),
	NGlobal::RegisterCommand("replay", &ReplayCommand, nullptr), true);
} // namespace

int32_t ParseConsoleInteger(const nstl::wstring &text) { return ParseInteger(text, 0); }

int32_t ParseConsoleDecimal(const nstl::wstring &text) { return ParseInteger(text, 10); }

bool IsConsoleNumber(const nstl::wstring &text, int base) { return IsWholeNumber(text, base); }

bool CheckConsoleNumbers(const nstl::string &command, const nstl::vector<nstl::wstring> &args, int base)
{
	for (const nstl::wstring &arg : args)
	{
		if (!IsWholeNumber(arg, base))
		{
			GetConsoleOut() << EConsoleColor::Red << command << ": '" << arg << "' is not a number" << CConsoleStream::EndLine;
			return false;
		}
	}
	return true;
}

bool ParseAdvMapArguments(const nstl::vector<nstl::wstring> &args, SAdvMapArguments *parsed)
{
	(void)registered;
	if (args.empty())
		return false;
	parsed->nMap = ParseConsoleInteger(args[0]);
	if (args.size() > 1)
		parsed->nDifficulty = ParseConsoleInteger(args[1]);
	// A negative number leaves the cut-scene in, just as 0 does.
	if (args.size() > 2)
		parsed->bSkipCutscene = ParseConsoleInteger(args[2]) > 0;
	return true;
}

bool ParseTestCombatArguments(const nstl::vector<nstl::wstring> &args, STestCombatArguments *parsed)
{
	if (args.empty())
		return false;
	parsed->nMap = ParseConsoleInteger(args[0]);
	if (args.size() == 2)
		parsed->nDifficulty = ParseConsoleInteger(args[1]);
	return true;
}

void ParseReplayArguments(const nstl::vector<nstl::wstring> &args, SReplayArguments *parsed)
{
	// The quotes are taken off while the text is still wide, then the name is narrowed.
	if (!args.empty())
		NStr::ToNarrow(parsed->szFileName, NGlobal::Unquote(args[0]));
	if (args.size() > 1)
		parsed->nPlayer = ParseConsoleDecimal(args[1]);
}
} // namespace NWorld
