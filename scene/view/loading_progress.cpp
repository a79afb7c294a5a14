#include "scene/view/loading_progress.h"

namespace NGScene
{
void CCountCalcTerrain::Attach(ILoadingProgress *value)
{
	total = done;
	done = 0;
	receiver = value;
	if (IsValid(receiver))
		receiver->SetTotal(total);
}

void CCountCalcTerrain::Report()
{
	// Counting the reports is what makes the second count go down to 0.
	++done;
	if (IsValid(receiver))
		receiver->SetRemaining(total - done);
}
} // namespace NGScene
