/*
 * Implements the program's file and folder operations on POSIX calls. Functions that take a path
 * translate it with ToSystemPath first and treat an empty translation as a failure. Open files are
 * plain descriptors, handed out by OpenFile and DuplicateFile and closed by the caller. Failures
 * show in the return value, while the error code is kept in lastError for GetLastFileError. Status
 * queries meet in StatAt, and CopyFileContents builds on OpenFile, ReadFile and WriteFile.
 */
#include "platform/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_status_posix.h"
#include "platform/file_time.h"
#include "platform/path_translate.h"

namespace NPlatform
{
namespace
{
// Kept per thread, so one thread's failure does not overwrite another's. A successful call does
// not clear it, so it means something only right after a failure.
thread_local int lastError = 0;

// Returning false lets a caller record the error and leave in one expression; functions with
// another failure value put it after a comma.
bool Fail(int error)
{
	lastError = error;
	return false;
}

bool FailErrno()
{
	return Fail(errno);
}

// Serves open files and paths alike: the caller chooses the descriptor, path and flags. A null
// status only tests whether the query succeeds.
bool StatAt(int dirFd, const char *path, int flags, SFileStatus *status)
{
	struct statx st;
	if (statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
		return FailErrno();
	if (status)
		*status = StatusFromStatx(st);
	return true;
}

bool IsFolderAt(const std::string &sysPath)
{
	struct stat st;
	return stat(sysPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

int GetLastFileError()
{
	return lastError;
}

void SetLastFileError(int error)
{
	lastError = error;
}

std::string GetLastFileErrorText()
{
	char buffer[256];
	// GNU strerror_r returns the text, which may or may not be in buffer.
	const char *text = strerror_r(lastError, buffer, sizeof(buffer));
	return text ? text : "";
}

int OpenFile(const char *path, uint32_t access, ECreateDisposition disposition, bool inheritable)
{
	int flags = 0;
	switch (access & (FILE_ACCESS_READ | FILE_ACCESS_WRITE))
	{
	case FILE_ACCESS_READ: flags = O_RDONLY; break;
	case FILE_ACCESS_WRITE: flags = O_WRONLY; break;
	case FILE_ACCESS_READ | FILE_ACCESS_WRITE: flags = O_RDWR; break;
	// Reached when neither read nor write access was asked for.
	default: Fail(EINVAL); return INVALID_FILE;
	}
	switch (disposition)
	{
	case DISPOSITION_OPEN_EXISTING: break;
	case DISPOSITION_CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
	case DISPOSITION_OPEN_ALWAYS: flags |= O_CREAT; break;
	default: Fail(EINVAL); return INVALID_FILE;
	}
	if (!inheritable)
		flags |= O_CLOEXEC;
	const std::string sysPath = ToSystemPath(path);
	if (sysPath.empty())
	{
		Fail(ENOENT);
		return INVALID_FILE;
	}
	// Checked before opening so that truncation never touches a folder.
	if (IsFolderAt(sysPath))
	{
		Fail(EISDIR);
		return INVALID_FILE;
	}
	// Opened without waiting, so that a FIFO or a device named by outside
	// input (a saved game, a record) cannot stop the program in open; only
	// regular files are files.
	const int fd = open(sysPath.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0666);
	if (fd < 0)
	{
		FailErrno();
		return INVALID_FILE;
	}
	struct stat st;
	// Checked on the open descriptor rather than the path, so the answer is about the very file
	// that was opened.
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
	{
		close(fd);
		Fail(EINVAL);
		return INVALID_FILE;
	}
	// Non-blocking mode was needed only for the open itself; the caller gets a descriptor in
	// ordinary blocking mode.
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	return fd;
}

bool CloseFile(int file)
{
	return close(file) == 0 || FailErrno();
}

// Keeps reading until n bytes have arrived, so a count below n means the end of the file was
// reached. After an error it returns -1 even if some bytes were read, and the file position has
// moved past them.
int ReadFile(int file, void *buffer, int n)
{
	if (n < 0)
		return Fail(EINVAL), -1;
	int total = 0;
	while (total < n)
	{
		const ssize_t got = read(file, static_cast<char *>(buffer) + total, size_t(n - total));
		// A signal arrived before any data did; the same piece is tried again.
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return FailErrno(), -1;
		if (got == 0)
			break;
		total += int(got);
	}
	return total;
}

// Repeats after partial writes, so the result is either n or -1. After -1, part of the data may
// already be in the file.
int WriteFile(int file, const void *buffer, int n)
{
	if (n < 0)
		return Fail(EINVAL), -1;
	int total = 0;
	while (total < n)
	{
		const ssize_t put = write(file, static_cast<const char *>(buffer) + total, size_t(n - total));
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0)
			return FailErrno(), -1;
		total += int(put);
	}
	return total;
}

int64_t SeekFile(int file, int64_t offset, int origin)
{
	int whence = SEEK_SET;
	switch (origin)
	{
	case 0: whence = SEEK_SET; break;
	case 1: whence = SEEK_CUR; break;
	case 2: whence = SEEK_END; break;
	default: Fail(EINVAL); return -1;
	}
	// The result is the new position from the start of the file, whichever origin was used, so
	// offset 0 with origin 1 asks for the current position.
	const off_t pos = lseek(file, off_t(offset), whence);
	if (pos < 0)
		return FailErrno(), -1;
	return int64_t(pos);
}

bool FlushFile(int file)
{
	// Waits until the system has passed the file's data to the storage device.
	return fsync(file) == 0 || FailErrno();
}

int DuplicateFile(int file)
{
	// The copy shares its file position with the source descriptor, so seeking one moves both, but
	// each must be closed separately. The copy is not inherited by a program started with exec,
	// even if the source is.
	const int fd = fcntl(file, F_DUPFD_CLOEXEC, 0);
	if (fd < 0)
		FailErrno();
	return fd;
}

bool GetFileStatus(int file, SFileStatus *status)
{
	// An empty path with this flag makes statx describe the descriptor itself.
	return StatAt(file, "", AT_EMPTY_PATH, status);
}

// The unnamed creation time has no effect, because futimens sets only the access and modification
// times.
bool SetFileTimes(int file, const uint64_t *, const uint64_t *lastAccess, const uint64_t *lastWrite)
{
	timespec times[2];
	times[0].tv_sec = 0;
	// Both slots start as "leave unchanged", so a null pointer keeps that time as it is.
	times[0].tv_nsec = UTIME_OMIT;
	times[1] = times[0];
	if (lastAccess)
		times[0] = UnixFromFileTime(*lastAccess);
	if (lastWrite)
		times[1] = UnixFromFileTime(*lastWrite);
	return futimens(file, times) == 0 || FailErrno();
}

bool GetPathStatus(const char *path, SFileStatus *status)
{
	const std::string sysPath = ToSystemPath(path);
	if (sysPath.empty())
		return Fail(ENOENT);
	// Without flags, links are followed and the status is that of the target.
	return StatAt(AT_FDCWD, sysPath.c_str(), 0, status);
}

bool PathExists(const char *path)
{
	const std::string sysPath = ToSystemPath(path);
	// Links are followed, so a dangling link counts as missing.
	return !sysPath.empty() && (access(sysPath.c_str(), F_OK) == 0 || FailErrno());
}

uint32_t GetPathAttributes(const char *path)
{
	SFileStatus status;
	return GetPathStatus(path, &status) ? status.attributes : INVALID_FILE_ATTRIBUTES;
}

bool SetPathAttributes(const char *path, uint32_t attributes)
{
	const std::string sysPath = ToSystemPath(path);
	struct stat st;
	if (sysPath.empty() || stat(sysPath.c_str(), &st) != 0)
		return sysPath.empty() ? Fail(ENOENT) : FailErrno();
	// Folders report success unchanged; taking away their write bits would stop entries from being
	// created or removed inside.
	if (S_ISDIR(st.st_mode))
		return true;
	// Setting read-only turns 0664 into 0444; clearing it gives 0644, since only the owner's write
	// bit comes back. A file that already has a write bit keeps its mode.
	mode_t mode = st.st_mode & 07777;
	if (attributes & FILE_ATTR_READONLY)
		mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
	else if (!(mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
		mode |= S_IWUSR; // writable again for the owner, as before it was made read-only
	return chmod(sysPath.c_str(), mode) == 0 || FailErrno();
}

bool RemoveFile(const char *path)
{
	const std::string sysPath = ToSystemPath(path);
	struct stat st;
	// lstat looks at the link itself, as unlink does, so removing a link leaves its target alone.
	if (sysPath.empty() || lstat(sysPath.c_str(), &st) != 0)
		return sysPath.empty() ? Fail(ENOENT) : FailErrno();
	if (S_ISDIR(st.st_mode))
		return Fail(EISDIR);
	// unlink asks for write permission on the folder, not on the file, so the read-only rule has
	// to be enforced here.
	if (S_ISREG(st.st_mode) && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
		return Fail(EACCES); // a read-only file must be made writable before it goes
	return unlink(sysPath.c_str()) == 0 || FailErrno();
}

bool MovePath(const char *from, const char *to)
{
	const std::string sysFrom = ToSystemPath(from);
	const std::string sysTo = ToSystemPath(to);
	if (sysFrom.empty() || sysTo.empty())
		return Fail(ENOENT);
	struct stat st;
	// rename would silently replace an existing file, so an occupied destination is refused first.
	// With lstat, even a dangling link counts as occupied.
	if (lstat(sysTo.c_str(), &st) == 0)
		return Fail(EEXIST);
	return rename(sysFrom.c_str(), sysTo.c_str()) == 0 || FailErrno();
}

bool CopyFileContents(const char *from, const char *to)
{
	const std::string sysTo = ToSystemPath(to);
	if (sysTo.empty())
		return Fail(ENOENT);
	if (IsFolderAt(sysTo))
		return Fail(EISDIR);
	const int src = OpenFile(from, FILE_ACCESS_READ, DISPOSITION_OPEN_EXISTING, false);
	// OpenFile has already recorded the reason.
	if (src == INVALID_FILE)
		return false;
	struct stat st;
	if (fstat(src, &st) != 0)
	{
		FailErrno();
		close(src);
		return false;
	}
	// A read-only destination is replaced like any other.
	struct stat old;
	// Opening a file without write bits for writing would normally be denied, so it is removed and
	// created anew.
	if (lstat(sysTo.c_str(), &old) == 0 && !(old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
		unlink(sysTo.c_str());
	// A newly created copy is open to its owner only until the source's mode is applied at the
	// end.
	const int dst = open(sysTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (dst < 0)
	{
		FailErrno();
		close(src);
		return false;
	}
	bool ok = true;
	static constexpr int PIECE = 65536;
	char *buffer = new char[PIECE];
	for (;;)
	{
		const int got = ReadFile(src, buffer, PIECE);
		// Zero is the normal end of the source; a negative count is a read error that ReadFile has
		// recorded.
		if (got <= 0)
		{
			ok = got == 0;
			break;
		}
		if (WriteFile(dst, buffer, got) != got)
		{
			ok = false;
			break;
		}
	}
	delete[] buffer;
	const timespec times[2] = {st.st_atim, st.st_mtim};
	// Done after the last write, because writing would set a fresh modification time over the
	// copied one.
	if (ok && (futimens(dst, times) != 0 || fchmod(dst, st.st_mode & 07777) != 0))
		ok = FailErrno();
	close(src);
	// close can still report a write that failed late. It is recorded only if all went well
	// before, so that the first error is the one kept.
	if (close(dst) != 0 && ok)
		ok = FailErrno();
	return ok;
}

bool MakeFolder(const char *path)
{
	const std::string sysPath = ToSystemPath(path);
	if (sysPath.empty())
		return Fail(ENOENT);
	// The process umask takes its bits away from 0777. The parent folder must already exist.
	return mkdir(sysPath.c_str(), 0777) == 0 || FailErrno();
}

bool RemoveFolder(const char *path)
{
	const std::string sysPath = ToSystemPath(path);
	if (sysPath.empty())
		return Fail(ENOENT);
	// Succeeds only on an empty folder.
	return rmdir(sysPath.c_str()) == 0 || FailErrno();
}

std::string GetCurrentFolder()
{
	std::string buffer(256, '\0');
	for (;;)
	{
		if (getcwd(buffer.data(), buffer.size()))
		{
			// Cuts off the unused zero bytes behind the path before it is translated.
			buffer.resize(std::strlen(buffer.c_str()));
			return ToProgramPath(buffer);
		}
		if (errno != ERANGE)
		{
			FailErrno();
			return std::string();
		}
		// The path did not fit, so the next try has twice the room: 256, 512, 1024 and so on.
		buffer.resize(buffer.size() * 2);
	}
}

bool SetCurrentFolder(const char *path)
{
	const std::string sysPath = ToSystemPath(path);
	if (sysPath.empty())
		return Fail(ENOENT);
	// The current folder belongs to the whole process, so relative paths change their meaning in
	// every thread.
	return chdir(sysPath.c_str()) == 0 || FailErrno();
}

std::string GetTempFolderPath()
{
	const char *dir = std::getenv("TMPDIR");
	std::string path = (dir && *dir) ? dir : "/tmp";
	// Strips trailing slashes, so "/var/tmp//" becomes "/var/tmp", while the root "/" stays.
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	return ToProgramPath(path);
}

double GetFreeDiskBytes(const char *path)
{
	const std::string sysPath = ToSystemPath(path);
	struct statvfs st;
	// A failure returns 0, the same value as a full disk.
	if (sysPath.empty() || statvfs(sysPath.c_str(), &st) != 0)
		return sysPath.empty() ? (Fail(ENOENT), 0.0) : (FailErrno(), 0.0);
	// Counts the blocks open to ordinary users, without the reserved ones: 1000 blocks of 4096
	// bytes give 4096000. Multiplying as double avoids integer overflow on large disks.
	return double(st.f_bavail) * double(st.f_frsize);
}
} // namespace NPlatform
