#pragma once
// The one rule of the game's calendar: a week of 7 days, a month of four
// weeks, a year of 12 months. Day numbers count from 0; the operations use
// the truncating division of signed integers, as every date text does.
#include <cstdint>

namespace NWorld
{
constexpr int32_t DAYS_IN_WEEK = 7;
constexpr int32_t DAYS_IN_MONTH = 28;
constexpr int32_t MONTHS_IN_YEAR = 12;

// 1 to 12.
constexpr int32_t GetMonthOfDay(int32_t day) { return day / DAYS_IN_MONTH % MONTHS_IN_YEAR + 1; }
// 1 to 4.
constexpr int32_t GetWeekOfDay(int32_t day) { return day % DAYS_IN_MONTH / DAYS_IN_WEEK + 1; }
// 1 to 7.
constexpr int32_t GetDayOfWeek(int32_t day) { return day % DAYS_IN_WEEK + 1; }
} // namespace NWorld
