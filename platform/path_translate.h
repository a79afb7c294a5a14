#pragma once
// Translation between the program's paths and the system's. The program
// writes paths with `\` (and sometimes `/`) and folds data-relative names to
// lower case, while files on disk may have any case. A path that does not
// exist as written is resolved component by component, each one matched
// without regard to letter case in its parent folder.
#include <string>

namespace NPlatform
{
// Equal under ASCII case folding.
bool NamesEqualNoCase(const char *a, const char *b);

// The system path for a program path: separators become `/`; where a
// component does not exist with the exact case, the entry of its parent that
// matches without regard to case is taken (exact match preferred, then the
// bytewise smallest). Components after the first one that exists in no case
// are kept as given, so the name of a file about to be created is unchanged.
std::string ToSystemPath(const char *path);

// A system path in program form: `/` becomes `\`.
std::string ToProgramPath(const std::string &systemPath);

// The absolute program-form path: joined to the current folder when relative
// (a path starting with `\` or `/` is absolute), "." and ".." folded away,
// separators `\`, the existing prefix in its on-disk case. A trailing
// separator is kept. Empty for an empty path or when the current folder is
// not available.
std::string GetFullProgramPath(const char *path);
} // namespace NPlatform
