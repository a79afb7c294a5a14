#include "effects/faders/fade_value.h"

#include <cmath>

#include "fileio/bin_saver.h"

namespace NGScene
{
void SFadeValue::Update(uint32_t now, bool on)
{
	// Both times as unsigned values before the subtraction, so that a time
	// that ran backwards gives no step rather than a huge one.
	const float dt = std::max(0.0f, (static_cast<float>(now) - static_cast<float>(lastTime)) / 1024.0f);
	lastTime = now;
	if (on)
		value = 1 - std::exp(-dt / fadeIn) * (1 - value);
	else
		value = value * std::exp(-dt / fadeOut);
}

int SFadeValue::Serialize(IBinSaver &saver)
{
	saver.Add(2, &lastTime);
	saver.Add(3, &value);
	saver.Add(4, &fadeIn);
	saver.Add(5, &fadeOut);
	return 0;
}
} // namespace NGScene
