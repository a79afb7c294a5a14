#pragma once
// What the scene tells about loading: the receiver a screen shows as a
// progress bar, and the counter its loading count reports every item to.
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
} // namespace NGScene
