#pragma once
// The console streams mark colours in their lines with "<color=...>" tags;
// text for a terminal or a file goes without them.
#include "misc/nstl/string.h"

namespace NStr
{
nstl::string RemoveColorTags(const char *line);
} // namespace NStr
