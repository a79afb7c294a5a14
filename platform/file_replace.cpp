#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "platform/path_translate.h"

namespace NPlatform
{
namespace
{
// The file a link at the path leads to, so that the link is not replaced by a
// plain file; the path itself when it is no link or does not exist yet.
std::string ResolveTarget(const std::string &sysPath)
{
	struct stat st;
	if (lstat(sysPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
		return sysPath;
	char *real = realpath(sysPath.c_str(), nullptr);
	if (!real)
		return sysPath; // a dangling link: replaced like a missing file
	std::string target = real;
	free(real);
	return target;
}

mode_t CurrentUmask()
{
	const mode_t mask = umask(0);
	umask(mask);
	return mask;
}

bool WriteAll(int fd, const void *data, size_t size)
{
	const char *bytes = static_cast<const char *>(data);
	while (size > 0)
	{
		const ssize_t put = write(fd, bytes, size);
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0)
			return false;
		bytes += put;
		size -= size_t(put);
	}
	return true;
}

bool WriteInPlace(const std::string &target, const void *data, size_t size)
{
	const int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
	if (fd < 0)
	{
		SetLastFileError(errno);
		return false;
	}
	bool ok = WriteAll(fd, data, size);
	const int error = errno;
	close(fd);
	if (!ok)
		SetLastFileError(error);
	return ok;
}
} // namespace

bool ReplaceFileContents(const char *path, const void *data, size_t size)
{
	const std::string sysPath = ToSystemPath(path);
	if (sysPath.empty())
	{
		SetLastFileError(ENOENT);
		return false;
	}
	return ReplaceSystemFileContents(sysPath.c_str(), data, size);
}

bool ReplaceSystemFileContents(const char *sysPath, const void *data, size_t size)
{
	if (!sysPath || !*sysPath)
	{
		SetLastFileError(ENOENT);
		return false;
	}
	const std::string target = ResolveTarget(sysPath);
	struct stat old;
	const bool exists = stat(target.c_str(), &old) == 0;
	if (exists && S_ISDIR(old.st_mode))
	{
		SetLastFileError(EISDIR);
		return false;
	}
	if (exists && !S_ISREG(old.st_mode))
		return WriteInPlace(target, data, size); // a device or a pipe has no contents to lose
	std::string temporary = target + ".XXXXXX";
	const int fd = mkostemp(temporary.data(), O_CLOEXEC);
	if (fd < 0)
	{
		SetLastFileError(errno);
		return false;
	}
	const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
	bool ok = WriteAll(fd, data, size) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
	int error = ok ? 0 : errno;
	if (close(fd) != 0 && ok)
		ok = false, error = errno;
	if (ok && rename(temporary.c_str(), target.c_str()) != 0)
		ok = false, error = errno;
	if (!ok)
	{
		unlink(temporary.c_str());
		SetLastFileError(error);
	}
	return ok;
}
} // namespace NPlatform
