/*
 * Computes a visibility factor from a clock node, as a fade that settles exponentially and then
 * goes idle. The active flag drives this: it requests recalculation, and each recalculation that
 * reaches a settled value clears it. Starting, forcing off and lifting the force set it again, so
 * their effect appears at the next refresh.
 */
#include "effects/faders/simple_fader.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x13168C40, NGScene::CSimpleFader)

namespace NGScene
{
namespace
{
// 1 / ln 100: a time constant of duration x this brings e^(-t/tau) to 0.01 at t = duration.
constexpr float DURATION_TO_TIME_CONSTANT = 0.21714724f;
constexpr float END_MARGIN = 0.01f;
constexpr float SMALLEST_TIME_CONSTANT = 0.001f;
} // namespace

CSimpleFader::CSimpleFader() { value = 1.0f; }

CSimpleFader::CSimpleFader(int32_t mode, CObjectBase *object) : mode(mode), object(object) { value = 1.0f; }

CSimpleFader::CSimpleFader(int32_t mode, uint32_t startTime, float timeConstant, CObjectBase *object)
	: mode(mode), startTime(startTime), object(object)
{
	value = 1.0f;
	// The floor keeps the divisor in the fade's exponent above zero, even for a zero duration.
	fade.fadeIn = fade.fadeOut = std::max(SMALLEST_TIME_CONSTANT, timeConstant);
}

CSimpleFader *CSimpleFader::Create() { return new CSimpleFader(); }

void CSimpleFader::Recalc()
{
	// Forcing off wins over the timed fade, which is not advanced meanwhile; once lifted, the next
	// update covers the whole gap in one step.
	if (forcedOff)
	{
		value = 0;
		active = 0;
		return;
	}
	if (!time || mode == MODE_NONE)
	{
		value = 1.0f;
		active = 0;
		return;
	}
	time->Refresh();
	timeVersion = time->GetVersion();
	// The fader's clock runs from its start time, modulo 2^32.
	fade.Update(time->GetValue() - startTime, true);
	if (mode == MODE_FADE_OUT)
	{
		// Both modes advance the same rising value. After one time constant it is about 0.632, so
		// a fade-out shows 0.368.
		value = 1 - fade.value;
		if (std::fabs(value) < END_MARGIN)
		{
			value = 0;
			active = 0;
		}
	}
	else if (mode == MODE_FADE_IN)
	{
		value = fade.value;
		if (std::fabs(value) > 1 - END_MARGIN)
		{
			value = 1.0f;
			active = 0;
		}
	}
}

void CSimpleFader::Start(CFuncBase<uint32_t> *timeNode)
{
	time = timeNode;
	timeVersion = 0;
	if (time)
	{
		time->Refresh();
		timeVersion = time->GetVersion();
		startTime = time->GetValue();
	}
	// A refresh before the start, with no time node, has already cleared this flag.
	active = 1;
}

void CSimpleFader::FadeIn()
{
	forcedOff = 0;
	active = 1;
}

bool CSimpleFader::FadeOut()
{
	forcedOff = 1;
	active = 1;
	return true;
}

int CSimpleFader::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &time);
	saver.AddStruct(3, &fade);
	saver.Add(4, &forcedOff);
	saver.Add(5, &active);
	saver.Add(6, &mode);
	saver.Add(7, &startTime);
	if (saver.IsReading())
		timeVersion = 0;
	return 0;
}

CSimpleFader *CreateFaderFromSettings(const SFaderSettings &settings)
{
	if (!settings.fade)
		return new CSimpleFader(CSimpleFader::MODE_NONE, settings.object);
	const int32_t mode = settings.fadeOut ? CSimpleFader::MODE_FADE_OUT : CSimpleFader::MODE_FADE_IN;
	// A duration of 2 gives a time constant of about 0.434, leaving e^(-2/0.434), about 0.01, at
	// the end.
	return new CSimpleFader(mode, settings.startTime, settings.duration * DURATION_TO_TIME_CONSTANT, settings.object);
}
} // namespace NGScene
