#include "main/game_timer.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "console/console_registry.h"
#include "console/console_registry.h"
#include "console/console_stream.h"
#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "misc/string_utils.h"

REGISTER_CLASS(SINGLETON_ID_GAME_TIMER, CGameTimer)

namespace
{
// The first argument of a console command as an integer (0 when it is no
// number); false when the line has no argument at all.
bool GetIntArgument(const nstl::vector<nstl::wstring> &args, int32_t *value)
{
	if (args.empty())
		return false;
	nstl::string text;
	NStr::ToNarrow(text, args[0]);
	*value = NStr::ParseInt(text.c_str());
	return true;
}

// The whole argument as "%i" reads a number; false for "fast", "2x" or "".
bool ReadWholeNumber(const nstl::wstring &arg, int32_t *value)
{
	nstl::string text;
	NStr::ToNarrow(text, arg);
	if (text.empty() || text[0] == ' ' || text[0] == '\t')
		return false;
	errno = 0;
	char *end = nullptr;
	const long long parsed = std::strtoll(text.c_str(), &end, 0);
	if (errno != 0 || end == nullptr || *end != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
		return false;
	*value = int32_t(parsed);
	return true;
}

// "game_speed N": sets the timer's speed, clamped to its range; what is not
// done as typed is said on the console.
void GameSpeedCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *)
{
	IGameTimer *timer = GetGameTimer();
	CConsoleStream &out = GetConsoleOut();
	int32_t speed = 0;
	if (args.empty())
		out << EConsoleColor::Red << "usage: " << name << " N (a whole number from -10 to 10)" << CConsoleStream::EndLine;
	else if (!ReadWholeNumber(args[0], &speed))
		out << EConsoleColor::Red << name << ": '" << args[0] << "' is not a number" << CConsoleStream::EndLine;
	else if (timer == nullptr)
		out << EConsoleColor::Red << name << ": there is no game clock" << CConsoleStream::EndLine;
	else if (timer->SetSpeed(speed) != speed)
		out << EConsoleColor::Red << name << ": " << speed << " is outside " << timer->GetMinSpeed() << ".."
			<< timer->GetMaxSpeed() << ", the speed is " << timer->GetSpeed() << CConsoleStream::EndLine;
}

// "pause_game N": adds the pause request N. Only code releases it again.
void PauseGameCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *)
{
	int32_t key = 0;
	IGameTimer *timer = GetGameTimer();
	if (timer && GetIntArgument(args, &key))
		timer->SetPause(true, key);
}

const bool commandsRegistered = (NGlobal::RegisterCommand("game_speed", &GameSpeedCommand, nullptr),
	NGlobal::RegisterCommand("pause_game", &PauseGameCommand, nullptr), true);
} // namespace

void SGameClock::Advance(uint32_t now, uint32_t capMs)
{
	uint32_t delta = lastTick == 0 ? 0 : now - lastTick;
	if (delta > capMs)
		delta = capMs;
	lastTick = now;
	if (paused)
		return;
	// The product of a capped delta and a float factor is exact in double; the
	// sum is then rounded once to single precision, as the stored fraction is.
	const float elapsed = static_cast<float>(static_cast<double>(delta) * factor + fraction);
	const float whole = std::nearbyint(elapsed);
	value += static_cast<uint32_t>(static_cast<int64_t>(whole));
	fraction = elapsed - whole;
}

int SGameClock::Serialize(IBinSaver &saver)
{
	saver.Add(2, &value);
	saver.Add(3, &factor);
	saver.Add(4, &fraction);
	// One byte; any non-zero byte of damaged data reads as set.
	uint8_t pausedByte = paused ? 1 : 0;
	saver.Add(5, &pausedByte);
	paused = pausedByte != 0;
	return 0;
}

int CGameTimer::Serialize(IBinSaver &saver)
{
	saver.Add(1, &gameClock);
	saver.Add(2, &absClock);
	saver.Add(3, &segmentStart);
	saver.Add(4, &segmentCount);
	saver.Add(5, &pauseKeys);
	saver.Add(6, &speed);
	saver.Add(7, &segmentLength);
	if (saver.IsReading())
	{
		// The running clock ticks on from the loaded values without a jump.
		gameClock.lastTick = 0;
		absClock.lastTick = 0;
	}
	if (segmentLength == 0)
		segmentLength = DEFAULT_SEGMENT_LENGTH;
	return 0;
}

void CGameTimer::Step(uint32_t now)
{
	gameClock.Advance(now, GAME_STEP_CAP_MS);
	absClock.Advance(now, ABS_STEP_CAP_MS);
}

void CGameTimer::Init(uint32_t now)
{
	for (SGameClock *clock : {&gameClock, &absClock})
	{
		clock->lastTick = now;
		clock->value = 0;
		clock->fraction = 0;
	}
	segmentStart = 0;
	segmentCount = 0;
}

bool CGameTimer::IsSegmentReady() const
{
	return gameClock.value >= segmentStart + static_cast<uint32_t>(segmentLength);
}

uint32_t CGameTimer::GetPendingSegments() const
{
	return (gameClock.value - segmentStart) / static_cast<uint32_t>(segmentLength);
}

bool CGameTimer::NextSegment()
{
	if (!IsSegmentReady())
		return false;
	segmentStart += static_cast<uint32_t>(segmentLength);
	++segmentCount;
	return true;
}

void CGameTimer::AddPauseKey(int32_t key)
{
	// Ascending order; a negative key fails every "previous < key" test and
	// so lands at the end.
	int32_t previous = -1;
	for (auto it = pauseKeys.begin(); it != pauseKeys.end(); ++it)
	{
		if (*it == key)
			return;
		if (key < *it && previous < key)
		{
			pauseKeys.insert(it, key);
			return;
		}
		previous = *it;
	}
	pauseKeys.push_back(key);
}

void CGameTimer::SetPause(bool on, int32_t key)
{
	if (on)
		AddPauseKey(key);
	else
		pauseKeys.remove(key);
	gameClock.paused = !pauseKeys.empty();
}

int32_t CGameTimer::GetLastPauseKey() const
{
	return pauseKeys.empty() ? -1 : pauseKeys.back();
}

bool CGameTimer::IsPausedBy(int32_t key) const
{
	for (int32_t k : pauseKeys)
		if (k == key)
			return true;
	return false;
}

int32_t CGameTimer::SetSpeed(int32_t newSpeed)
{
	if (newSpeed < GetMinSpeed())
		newSpeed = GetMinSpeed();
	if (newSpeed > GetMaxSpeed())
		newSpeed = GetMaxSpeed();
	speed = newSpeed;
	// Speeds 0..10 multiply by 1..11, speeds -1..-10 divide by 2..11.
	gameClock.factor = speed >= 0 ? static_cast<float>(speed + 1) : 1.0f / static_cast<float>(1 - speed);
	return speed;
}

IGameTimer *GetGameTimer()
{
	return GetSingleton<IGameTimer>(SINGLETON_ID_GAME_TIMER);
}
