#pragma once
// What a view tells about loading during its first draw: receivers the
// screens hand it (a progress bar counts down the remaining requests), and
// the counter the first draw reports the second count through.
#include <cstdint>

#include "misc/object_base.h"

namespace NGScene
{
class ILoadingProgress : public CObjectBase
{
public:
	virtual void SetRemaining(int32_t remaining) = 0;
	virtual void SetTotal(int32_t total) = 0;
};

// The first draw's loading counter: the receiver attached is told the total
// once and then the remaining count at every report.
class CCountCalcTerrain : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CCountCalcTerrain);

public:
	// The total becomes the count done so far, which starts again from 0.
	void Attach(ILoadingProgress *receiver);
	void Report();
	void AddDone(int32_t count) { done += count; }
	int32_t GetTotal() const { return total; }

private:
	int32_t done = 0;
	int32_t total = 0;
	CPtr<ILoadingProgress> receiver;
};
} // namespace NGScene
