#pragma once
// Device queries: event queries that tell when the card has reached a point
// of the command stream (the frame-lag limit) and occlusion queries that count
// the samples drawn between Begin and End. A query lives for one device: the
// layer lists every query it makes with a reference of the resource kind, and
// a reset or shutdown drops those references, which destroys the query's
// contents while its users still hold it; they then ask for a new one.
#include "misc/nstl/list.h"
#include "misc/object_base.h"
#include "platform/gfxdevice/gfx_device_layer.h"

namespace NGfx
{
class IQuery : public CObjectBase
{
public:
	virtual void Begin() = 0;
	virtual void End() = 0;
	// Waits for the result and returns it; 10000 when the device wrote nothing.
	virtual int32_t Wait() = 0;
	// One look at the result: 0 ready, 1 not ready, or a failure code.
	virtual NGfxDevice::TGfxResult Poll() = 0;
};

class CQuery : public IQuery
{
	OBJECT_NOCOPY_METHODS(CQuery);

public:
	CQuery() = default;
	explicit CQuery(NGfxDevice::IGfxQuery *query) : query(query) {}

	void Begin() override;
	void End() override;
	int32_t Wait() override;
	NGfxDevice::TGfxResult Poll() override;

private:
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxQuery> query;
};

// New queries of the device, or null when the device cannot make them.
CObj<CQuery> CreateOcclusionQuery();
CObj<CQuery> CreateEventQuery();
// Destroys every query made so far (before a reset and at shutdown).
void ReleaseQueries();
// Whether the current device makes event and occlusion queries (set at each
// restoration from a test query of each kind).
bool AreEventQueriesAvailable();
bool AreOcclusionQueriesAvailable();
void TestQueryAvailability();
} // namespace NGfx
