/*
 * Copies a line character by character, jumping over each complete colour tag.
 */
#include "misc/color_tags.h"

#include <cstring>

namespace NStr
{
nstl::string RemoveColorTags(const char *line)
{
	static const char TAG[] = "<color=";
	const size_t tagLength = sizeof(TAG) - 1;
	nstl::string out;
	for (const char *c = line; *c != 0;)
	{
		if (strncmp(c, TAG, tagLength) == 0)
		{
			const char *end = strchr(c, '>');
			// Without a closing '>' the tag's text is copied like any other.
			if (end != nullptr)
			{
				c = end + 1;
				continue;
			}
		}
		out += *c++;
	}
	return out;
}
} // namespace NStr
