#pragma once
// The exponential fade: a value that rises towards 1 or falls towards 0 with
// a time constant in units of 1024 ms, advanced by the time of each update.
// The point glow fades the same way.
#include <cstdint>

class IBinSaver;

namespace NGScene
{
struct SFadeValue
{
	uint32_t lastTime = 0;
	float value = 0;
	float fadeIn = 1;
	float fadeOut = 1;

	// Advances to the time now (ms): towards 1 when on, towards 0 otherwise.
	// A time before the last one changes nothing.
	void Update(uint32_t now, bool on);
	// Inside the owner's chunk: 2 last time, 3 value, 4 fade-in, 5 fade-out.
	int Serialize(IBinSaver &saver);
};
} // namespace NGScene
