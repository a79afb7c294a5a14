#pragma once
// A float node that is one float node's value scaled by another's: a
// material's opacity channel scaled by a programmed fade, say.
#include "fileio/value_nodes.h"

namespace NAnimation
{
class CMixerChannel : public CFuncBase<float>
{
	OBJECT_NOCOPY_METHODS(CMixerChannel);

public:
	CMixerChannel() = default;
	// scale may be null: the value is then the value input's alone.
	CMixerChannel(CFuncBase<float> *scale, CFuncBase<float> *valueInput) : scale(scale), valueInput(valueInput) {}

	// Either input changed (the scale only while it lives).
	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CNodeWatch<CFuncBase<float>> scale;
	CNodeWatch<CFuncBase<float>> valueInput;
};
} // namespace NAnimation
