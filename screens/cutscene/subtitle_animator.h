#pragma once
// The value node that turns a cut-scene's clock into the number of the
// subtitle to show: the subtitle switches at the "action" markers of the
// scene's timing animation, counted from the moment the scene started.
// -1 before the first marker, the last number after the last one.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "misc/nstl/vector.h"

namespace NDb
{
struct SBasicSkelAnim;
}

namespace NUI
{
class CSubtitleAnimator : public CFuncBase<int32_t>
{
	OBJECT_BASIC_METHODS(CSubtitleAnimator);

public:
	static constexpr uint32_t CLASS_ID = 0x5016D2C0;

	CSubtitleAnimator() = default;
	// clock: milliseconds; timing: the animation whose first text track's
	// "action" markers give the switch times (null: no switch times).
	CSubtitleAnimator(CFuncBase<uint32_t> *clock, const NDb::SBasicSkelAnim *timing, uint32_t startTime);

	// Only while there are switch times and the clock moved.
	bool NeedUpdate() override;
	void Recalc() override;

	const nstl::vector<float> &GetSwitchTimes() const { return switchTimes; }
	// The subtitle number at a time in seconds from the scene's start.
	int32_t GetSubtitleAt(float seconds) const;

	// 2 clock, 3 switch times, 4 start time.
	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CFuncBase<uint32_t>> clock;
	nstl::vector<float> switchTimes;
	uint32_t startTime = 0;
};
} // namespace NUI
