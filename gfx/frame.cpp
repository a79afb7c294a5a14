/*
 * Closes one frame and opens the next, and brings the device back after a loss. EndFrame presents
 * and stores whether that succeeded; IsDeviceReady reads the stored flag and goes on to test and
 * reset the device only after a failed present. The list of event queries is kept between frames,
 * so that the processor can wait for an older frame's query before it queues more work.
 */
#include "gfx/frame.h"

#include "gfx/device_module.h"
#include "gfx/device_objects.h"
#include "gfx/gfx_query.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
constexpr int32_t MIN_LAG = 1;
constexpr int32_t MAX_LAG = 3;

// Event queries of the frames in flight, newest first.
nstl::list<CObj<CQuery>> &GetLagQueries()
{
	static nstl::list<CObj<CQuery>> queries;
	return queries;
}

int32_t ClampLag()
{
	int32_t &lag = GetDeviceVars().lag;
	if (lag < MIN_LAG)
		lag = MIN_LAG;
	if (lag > MAX_LAG)
		lag = MAX_LAG;
	return lag;
}

// Keeps at most lag frames queued in the driver: the processor waits for the
// query that marks the end of the oldest frame beyond that.
void LimitFrameLag()
{
	const size_t lag = size_t(ClampLag());
	nstl::list<CObj<CQuery>> &queries = GetLagQueries();
	// The front query was pushed by the previous call and is still open, so ending it here marks
	// the end of the current frame.
	if (!queries.empty() && IsValid(queries.front()))
		queries.front()->End();
	CObj<CQuery> kept;
	// With lag 1 the list settles at two queries: the third call ends the second query, waits for
	// the first and puts it back in front for reuse. After the lag is lowered several are waited
	// for, and the last one popped is reused.
	while (queries.size() > lag)
	{
		kept = queries.back();
		queries.pop_back();
		if (IsValid(kept))
			kept->Wait();
	}
	if (!IsValid(kept))
		kept = CreateEventQuery();
	if (kept)
		queries.push_front(kept);
}
} // namespace

int32_t GetLag()
{
	if (!AreEventQueriesAvailable())
		return MAX_LAG;
	return ClampLag();
}

int32_t GetFrameLagQueryCount()
{
	return int32_t(GetLagQueries().size());
}

void ReleaseFrameLagQueries()
{
	GetLagQueries().clear();
}

TGfxResult EndFrame()
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return GFXERR_INVALIDCALL;
	device->EndScene();
	SetLastPresentSucceeded(device->Present(nullptr, nullptr, GetWindow(), nullptr) == GFX_OK);
	StepResources(0);
	if (AreEventQueriesAvailable())
		LimitFrameLag();
	const TGfxResult result = device->BeginScene();
	GetDrawnVertexCount() = 0;
	GetDrawnTriangleCount() = 0;
	return result;
}

bool IsDeviceReady()
{
	if (DidLastPresentSucceed())
		return true;
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return false;
	const TGfxResult state = device->TestCooperativeLevel();
	if (state == GFXERR_DEVICELOST)
		return false;
	if (state == GFX_OK)
		return true;
	// The device can be reset now.
	SDeviceModule &module = GetModule();
	if (module.present.windowed != 0)
	{
		SGfxRect client;
		// An empty client area, as when minimized, leaves the previous mode size in place.
		if (module.system->GetWindowClientRect(module.window, &client) && client.right > 0 && client.bottom > 0)
		{
			module.mode.width = client.right;
			module.mode.height = client.bottom;
		}
	}
	SPresentParameters parameters;
	// Filled into a local first, so a failure leaves the module's present parameters untouched.
	if (!FillPresentParameters(module.mode, &parameters))
		return false;
	module.present = parameters;
	ResetDevice();
	return module.device && module.device->TestCooperativeLevel() == GFX_OK;
}

void CheckWindowSize()
{
	SDeviceModule &module = GetModule();
	if (!module.system || !module.device)
		return;
	SGfxRect client;
	if (!module.system->GetWindowClientRect(module.window, &client))
		return;
	const uint32_t width = uint32_t(client.right > 0 ? client.right : 0);
	const uint32_t height = uint32_t(client.bottom > 0 ? client.bottom : 0);
	if (!module.system->IsWindowVisible(module.window) || width == 0 || height == 0)
		return;
	if (width == module.present.backBufferWidth && height == module.present.backBufferHeight)
		return;
	module.present.backBufferWidth = width;
	module.present.backBufferHeight = height;
	ResetDevice();
}
} // namespace NGfx
