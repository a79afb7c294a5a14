#pragma once
// How other code drives a movie window: play lists, starting, stopping,
// pausing, skipping and going to frames. Reached from the window's IWindow
// by a cast.
#include <cstdint>

#include "misc/nstl/string.h"

namespace NWidgets
{
class IPlayer
{
public:
	// Reads a play list (a data-relative name) and starts it from its first item.
	virtual void Play(const nstl::string &playList) = 0;
	virtual void Start() = 0;
	virtual bool Stop() = 0;
	virtual bool Pause(bool pause) = 0;
	// False once the play list is done.
	virtual bool HasMovie() const = 0;
	virtual bool IsPaused() const = 0;
	virtual void SkipMovie() = 0;
	virtual void SkipSequence() = 0;
	virtual int32_t GetFrame() const = 0;
	virtual void GotoFrame(int32_t frame) = 0;
	virtual int32_t GetFrameCount() const = 0;

protected:
	~IPlayer() = default;
};
} // namespace NWidgets
