#include "screens/cutscene/subtitle_animator.h"

#include "fileio/animation_lookups.h"
#include "misc/class_registry.h"
#include "scene/records/animation_records.h"

namespace NUI
{
namespace
{
// The marker text at which the next subtitle begins.
const char16_t SWITCH_MARKER[] = u"action";
} // namespace

CSubtitleAnimator::CSubtitleAnimator(CFuncBase<uint32_t> *clockNode, const NDb::SBasicSkelAnim *timing, uint32_t start)
	: clock(clockNode), startTime(start)
{
	if (timing == nullptr)
		return;
	nstl::vector<NAnimation::SAnimTextEntry> markers;
	NAnimation::GetAnimationTextEntries(NAnimation::SAnimationKey{timing->GetRecordNumber(), 0}, SWITCH_MARKER, &markers);
	for (const NAnimation::SAnimTextEntry &marker : markers)
		switchTimes.push_back(marker.time);
}

bool CSubtitleAnimator::NeedUpdate() { return !switchTimes.empty() && clock.Refresh(); }

void CSubtitleAnimator::Recalc()
{
	const uint32_t now = clock.GetNode() != nullptr ? clock.GetNode()->GetValue() : 0;
	// The views draw a moment behind the world, so the clock starts out
	// before the scene's start: that is the start itself, not (as the
	// unsigned difference would have it) the end with its last subtitle.
	const uint32_t since = now >= startTime ? now - startTime : 0;
	value = GetSubtitleAt(static_cast<float>(since) * 0.001f);
}

int32_t CSubtitleAnimator::GetSubtitleAt(float seconds) const
{
	for (size_t i = 0; i < switchTimes.size(); ++i)
		if (switchTimes[i] > seconds)
			return static_cast<int32_t>(i) - 1;
	return static_cast<int32_t>(switchTimes.size()) - 1;
}

int CSubtitleAnimator::Serialize(IBinSaver &saver)
{
	CObj<CFuncBase<uint32_t>> clockNode = clock.GetNode();
	saver.Add(2, &clockNode);
	saver.Add(3, &switchTimes);
	saver.Add(4, &startTime);
	if (saver.IsReading())
		clock.SetNode(clockNode);
	return 0;
}
} // namespace NUI

REGISTER_CLASS(NUI::CSubtitleAnimator::CLASS_ID, NUI::CSubtitleAnimator)
