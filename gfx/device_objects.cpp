#include "gfx/device_objects.h"

#include "gfx/gfx_query.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
int32_t drawnVertices = 0;
int32_t drawnTriangles = 0;
// The resource frame counter: +1 at every frame step.
int32_t resourceFrame = 0;
} // namespace

// The resources layer keeps no default-pool resources of its own yet: the
// texture, buffer and cache code adds its release and restoration here.
void ReleaseResources()
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	device->SetIndices(nullptr);
	device->SetStreamSource(0, nullptr, 0, 4);
	for (uint32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage)
		device->SetTexture(stage, nullptr);
}

void RestoreResources()
{
}

void ReleaseManagedList()
{
}

void StepResources(int)
{
	++resourceFrame;
}

void SetNamedTargets(const SDisplayMode &requests, STargetSet *set)
{
	*set = STargetSet();
	for (const STargetRequest &request : requests.targets)
		++set->targets[STargetSet::TKey(request.size, request.formatKind)];
	for (const STargetRequest &request : requests.cubeTargets)
		++set->cubeTargets[STargetSet::TKey(request.size, request.formatKind)];
}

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
	IGfxDevice *device = GetDevice();
	IGfxSurface *backBuffer = GetBackBufferSurface();
	// Target 0 goes back to the back buffer so that no other surface stays bound.
	if (device != nullptr && backBuffer != nullptr)
	{
		device->SetRenderTarget(0, backBuffer);
		device->SetDepthStencilSurface(GetBackBufferDepthSurface());
	}
}

void InitDeviceStates()
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	if (!GetCapabilities().hardwareVertexProcessing)
		device->SetSoftwareVertexProcessing(true);
	device->SetRenderState(RS_LIGHTING, 0);
	device->SetRenderState(RS_DITHERENABLE, 1);
	device->SetRenderState(RS_AMBIENTMATERIALSOURCE, MCS_COLOR1);
	device->SetRenderState(RS_DIFFUSEMATERIALSOURCE, MCS_MATERIAL);
	TestQueryAvailability();
}

void ReapplyStates()
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	ReportResult(device->BeginScene(), "BeginScene failed");
}

void ReleaseShaders()
{
	IGfxDevice *device = GetDevice();
	if (device == nullptr)
		return;
	device->SetVertexShader(nullptr);
	device->SetPixelShader(nullptr);
	device->SetVertexDeclaration(nullptr);
}
} // namespace NGfx
