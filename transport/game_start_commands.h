#pragma once
// The developer console's game starts: "advmap" (a local game), "test_combat"
// (a computer-against-computer battle that ends the program) and "replay"
// (plays a replay file back). They register before the program's entry; a
// program that offers them links the unit:
//
//     LINK_REGISTRATION_UNIT(GameStartCommands)
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NWorld
{
// A console number as the run-time library's "%i" reads it: optional blanks
// and sign, then decimal, hexadecimal after "0x" or octal after a leading 0,
// up to the first character that does not fit; 0 when nothing parses.
int32_t ParseConsoleInteger(const nstl::wstring &text);
// Decimal only, the same otherwise.
int32_t ParseConsoleDecimal(const nstl::wstring &text);
// The whole text as one such number (base 0 as "%i" reads it, or 10), within
// 32 bits; false when it is no number or anything is left after it. The
// commands check their arguments with it before they act, so that "advmap abc"
// is refused instead of starting map 0.
bool IsConsoleNumber(const nstl::wstring &text, int base);
// Prints "<command>: '<argument>' is not a number" for the first argument that
// is not (base as above); false then.
bool CheckConsoleNumbers(const nstl::string &command, const nstl::vector<nstl::wstring> &args, int base);

struct SAdvMapArguments
{
	int32_t nMap = 0;
	int32_t nDifficulty = 2;
	bool bSkipCutscene = false;
};
// "advmap": map, difficulty (2), skip flag (greater than 0; false). False without arguments.
bool ParseAdvMapArguments(const nstl::vector<nstl::wstring> &args, SAdvMapArguments *parsed);

struct STestCombatArguments
{
	int32_t nMap = 0;
	int32_t nDifficulty = 3;
};
// "test_combat": map, difficulty (3; read only when exactly two arguments
// are given). False without arguments.
bool ParseTestCombatArguments(const nstl::vector<nstl::wstring> &args, STestCombatArguments *parsed);

struct SReplayArguments
{
	nstl::string szFileName = "current.replay";
	int32_t nPlayer = 0;
};
void ParseReplayArguments(const nstl::vector<nstl::wstring> &args, SReplayArguments *parsed);
} // namespace NWorld
