#pragma once
// What the scene tells about loading: the receiver a screen shows as a
// progress bar, the counter the scene's loading count reports every item to,
// and the first draw's counter, which turns those reports into the remaining
// count of a progress receiver.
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

class ILoadingCounter
{
public:
	// Once per item counted, after the item was asked for its data.
	virtual void Report() = 0;

protected:
	~ILoadingCounter() = default;
};

// The first draw counts the scene's items once unattached, then attaches the
// terrain progress receiver and counts again: the receiver is told that total
// once and then the remaining count at every report, down to 0.
class CCountCalcTerrain : public CObjectBase, public ILoadingCounter
{
	OBJECT_NOCOPY_METHODS(CCountCalcTerrain);

public:
	// The total becomes the count done so far, which starts again from 0.
	void Attach(ILoadingProgress *receiver);
	void Report() override;
	int32_t GetTotal() const { return total; }

private:
	int32_t done = 0;
	int32_t total = 0;
	CPtr<ILoadingProgress> receiver;
};
} // namespace NGScene
