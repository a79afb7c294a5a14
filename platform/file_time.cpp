/*
 * Converts between Unix times, 100 ns file times and packed local DOS date-times.
 */
#include "platform/file_time.h"

namespace NPlatform
{
uint64_t FileTimeFromUnix(const timespec &t)
{
	const int64_t seconds = int64_t(t.tv_sec) + FILE_TIME_UNIX_EPOCH_SECONDS;
	// Moments before 1601 cannot be held in the unsigned count and become 0.
	if (seconds < 0)
		return 0;
	// Unix time 1 s and 500 ns becomes 116444736010000005; anything finer than 100 ns is dropped.
	return uint64_t(seconds) * FILE_TIME_TICKS_PER_SECOND + uint64_t(t.tv_nsec) / 100;
}

timespec UnixFromFileTime(uint64_t fileTime)
{
	timespec t{};
	t.tv_sec = time_t(int64_t(fileTime / FILE_TIME_TICKS_PER_SECOND) - FILE_TIME_UNIX_EPOCH_SECONDS);
	t.tv_nsec = long(fileTime % FILE_TIME_TICKS_PER_SECOND) * 100;
	return t;
}

bool FileTimeToLocalDosDateTime(uint64_t fileTime, uint32_t *dosDateTime)
{
	const timespec t = UnixFromFileTime(fileTime);
	tm local{};
	if (!localtime_r(&t.tv_sec, &local))
		return false;
	const int year = local.tm_year + 1900;
	if (year < 1980 || year > 2107)
		return false;
	// tm_mon counts from 0, the DOS month from 1: 15 March 2024 packs 44, 3 and 15 into 0x586F.
	const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(local.tm_mon + 1) << 5 | uint32_t(local.tm_mday);
	// A leap second (tm_sec 60) still fits the 5-bit field as 30.
	const uint32_t time = uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 | uint32_t(local.tm_sec / 2);
	if (dosDateTime)
		*dosDateTime = date << 16 | time;
	return true;
}
} // namespace NPlatform
