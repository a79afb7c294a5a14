#pragma once
// File times as the program keeps them: 64-bit counts of 100 ns ticks since
// 1601-01-01 UTC, and the packed MS-DOS date-time of local time that archives
// and stream statistics carry.
#include <cstdint>
#include <ctime>

namespace NPlatform
{
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t FILE_TIME_UNIX_EPOCH_SECONDS = 11644473600LL;
constexpr int64_t FILE_TIME_TICKS_PER_SECOND = 10000000LL;

uint64_t FileTimeFromUnix(const timespec &t);
timespec UnixFromFileTime(uint64_t fileTime);

// The moment as a local MS-DOS date-time: the date in the high 16 bits
// (years since 1980 in bits 9-15, month 5-8, day 0-4), the time in the low 16
// (hours 11-15, minutes 5-10, seconds / 2 in 0-4). False when the local year
// lies outside 1980-2107, which the format cannot hold.
bool FileTimeToLocalDosDateTime(uint64_t fileTime, uint32_t *dosDateTime);
} // namespace NPlatform
