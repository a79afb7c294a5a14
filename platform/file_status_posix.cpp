/*
 * Turns one statx result into the program's file status, with times as file-time ticks and mode
 * bits as attribute flags.
 */
#include "platform/file_status_posix.h"

#include "platform/file_time.h"

namespace NPlatform
{
namespace
{
uint64_t ToFileTime(const statx_timestamp &t)
{
	timespec value{};
	value.tv_sec = time_t(t.tv_sec);
	value.tv_nsec = long(t.tv_nsec);
	return FileTimeFromUnix(value);
}
} // namespace

SFileStatus StatusFromStatx(const struct statx &st)
{
	SFileStatus status;
	const bool isFolder = S_ISDIR(st.stx_mode);
	// One write bit for anyone is enough; this reads the mode, not the caller's own rights.
	const bool writable = (st.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
	status.lastWriteTime = ToFileTime(st.stx_mtime);
	status.lastAccessTime = ToFileTime(st.stx_atime);
	// The mask tells whether the birth time was really filled in.
	status.creationTime = (st.stx_mask & STATX_BTIME) ? ToFileTime(st.stx_btime) : status.lastWriteTime;
	status.size = isFolder ? 0 : st.stx_size;
	// Device 8:1 becomes 0x800000001.
	status.volume = (uint64_t(st.stx_dev_major) << 32) | st.stx_dev_minor;
	status.fileIndex = st.stx_ino;
	uint32_t attributes = 0;
	if (isFolder)
		attributes |= FILE_ATTR_DIRECTORY;
	if (!writable)
		attributes |= FILE_ATTR_READONLY;
	// The normal flag appears only when no other attribute is set.
	status.attributes = attributes ? attributes : FILE_ATTR_NORMAL;
	return status;
}
} // namespace NPlatform
