/*
 * Connects the device's start-up, reset and frame code to the resource, render state and program
 * layers, mostly by forwarding calls. Functions that use the device directly do nothing when there
 * is none.
 */
#include "gfx/device_objects.h"

#include "gfx/device_state.h"
#include "gfx/programs.h"
#include "gfx/render_context.h"
#include "gfx/render_target_sets.h"
#include "gfx/resource_lifecycle.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
int32_t drawnVertices = 0;
int32_t drawnTriangles = 0;
} // namespace

// The device's reset, shutdown, mode set and frame end drive the resources
// layer (textures, pages, render targets, buffers) through these.
void ReleaseResources()
{
	ReleaseLayerResources();
}

void RestoreResources()
{
	RestoreLayerResources();
}

void ReleaseManagedList()
{
	ReleaseLayerManagedList();
}

void StepResources(int flag)
{
	StepLayerResources(flag);
}

void SetNamedTargets(const SDisplayMode &requests, STargetSet *set)
{
	*set = STargetSet();
	RegisterNamedTargets(requests, set);
}

// Handed out by reference, so draw code can add to the count and the frame end can clear it.
int32_t &GetDrawnVertexCount()
{
	return drawnVertices;
}

int32_t &GetDrawnTriangleCount()
{
	return drawnTriangles;
}

void ReleaseRenderTargets()
{
	ReleaseContextTargets();
}

void InitDeviceStates()
{
	InitRenderStates();
}

void ReapplyStates()
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	ReapplyRenderStates();
	// A failed BeginScene is reported but not returned to the caller.
	ReportResult(device->BeginScene(), "BeginScene failed");
}

void ReleaseShaders()
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	// Unbinding comes first, so the device no longer refers to the programs when they are
	// released.
	device->SetVertexShader(nullptr);
	device->SetPixelShader(nullptr);
	device->SetVertexDeclaration(nullptr);
	ReleasePrograms();
}
} // namespace NGfx
