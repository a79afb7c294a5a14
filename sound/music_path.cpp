/*
 * Checks a music name component by component and only then turns it into a system path, leaving
 * the output alone on refusal.
 */
#include "sound/music_path.h"

#include "fileio/data_storage.h"
#include "platform/path_translate.h"

namespace NSound
{
namespace
{
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// No leading separator, no drive ("c:") and no ".." component.
bool StaysInside(const nstl::string &name)
{
	if (name.empty() || IsSeparator(name[0]))
		return false;
	for (size_t i = 0; i < name.size(); ++i)
		if (name[i] == ':')
			return false;
	size_t start = 0;
	while (start <= name.size())
	{
		// Takes one component up to the next separator: "a/../b" is refused at its second, while
		// "a..b" passes as a single name.
		size_t end = start;
		while (end < name.size() && !IsSeparator(name[end]))
			++end;
		if (end - start == 2 && name[start] == '.' && name[start + 1] == '.')
			return false;
		start = end + 1;
	}
	return true;
}
} // namespace

bool ResolveMusicPath(const nstl::string &name, nstl::string *path)
{
	if (!StaysInside(name))
		return false;
	*path = NPlatform::ToSystemPath(NFile::ResolvePath(name.c_str())).c_str();
	return true;
}
} // namespace NSound
