/*
 * Multiplies one float node by another, ignoring a scale that is null or destroyed, so an input of
 * 0.5 with scale 0 gives 0, and 0.5 again once the scale is gone.
 */
#include "scene/animation/mixer_channel.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

namespace NAnimation
{
namespace
{
bool IsAlive(const CFuncBase<float> *node) { return node && !node->IsContentsDestroyed(); }
} // namespace

bool CMixerChannel::NeedUpdate()
{
	// Both watches are refreshed before the test; a short-circuit would leave the second change to
	// trigger another update later.
	const bool valueChanged = valueInput.Refresh();
	const bool scaleChanged = IsAlive(scale.GetNode()) ? scale.Refresh() : false;
	return valueChanged || scaleChanged;
}

void CMixerChannel::Recalc()
{
	const CFuncBase<float> *input = valueInput.GetNode();
	value = input ? input->GetValue() : 0.0f;
	if (const CFuncBase<float> *factor = scale.GetNode(); IsAlive(factor))
		value *= factor->GetValue();
}

int CMixerChannel::Serialize(IBinSaver &saver)
{
	CObj<CFuncBase<float>> scaleNode = scale.GetNode(), valueNode = valueInput.GetNode();
	saver.Add(2, &scaleNode);
	saver.Add(3, &valueNode);
	if (saver.IsReading())
	{
		scale.SetNode(scaleNode);
		valueInput.SetNode(valueNode);
	}
	return 0;
}

REGISTER_CLASS(0x50161340, CMixerChannel)
} // namespace NAnimation
