#pragma once
// The words of the adventure screen's developer commands: whole numbers read
// strictly (a typo is refused, never taken as 0), and the usage and error
// lines those commands print on the console.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NUI
{
// A console word as a decimal whole number: an optional sign and digits,
// nothing else (enclosing double quotes allowed), within the range of int32.
bool ReadWholeNumber(const nstl::wstring &word, int32_t *value);

// Reads every word as a whole number from 0 on; on the first word that is
// not one, prints the error line (in red) and answers false.
bool ReadCountWords(const char *command, const nstl::vector<nstl::wstring> &args, nstl::vector<int32_t> *values);

// The two usage lines in green: "usage: " + the command + its argument
// list, then the description.
void PrintUsage(const char *command, const char *argumentList, const char *description);
} // namespace NUI
