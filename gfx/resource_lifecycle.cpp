/*
 * Drives the graphics layer's resources through device resets and frame steps. Release drops them
 * and unbinds them from the device, restore makes the buffers and texture pages again, and the
 * step ages caches and forgets destroyed textures. Vertex and index buffer work goes through
 * optional hooks, and one flag ties release and restore together.
 */
#include "gfx/resource_lifecycle.h"

#include "gfx/gfx_device.h"
#include "gfx/render_target_sets.h"
#include "gfx/resource_stats.h"
#include "gfx/screen_textures.h"
#include "gfx/texture_lock.h"
#include "gfx/texture_pages.h"
#include "gfx/texture_registry.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
constexpr int32_t STAGING_RING_SIZE = 2;
constexpr int32_t PAGE_2D_LEVELS = 1;
// Levels halve in size, so the fourth is an eighth of the page's side.
constexpr int32_t PAGE_TRANSP_LEVELS = 4;

SBufferLifecycle bufferHooks;
bool restored = false;

void MakePage(CTexturePageSet *pages, int32_t levels)
{
	const uint32_t format = IsTexture16BitAllowed() ? uint32_t(FMT_A4R4G4B4) : uint32_t(FMT_A8R8G8B8);
	pages->SetPage(new CTB(CTexturePageSet::PAGE_SIZE, CTexturePageSet::PAGE_SIZE, levels, format, HOLDER_MANAGED));
}

void StepPageCache(CTexturePageSet *pages)
{
	if (TTexturePageCache *cache = pages->GetCache())
		cache->StepFrame();
}
} // namespace

void SetBufferLifecycle(const SBufferLifecycle &hooks)
{
	bufferHooks = hooks;
}

const SBufferLifecycle &GetBufferLifecycle()
{
	return bufferHooks;
}

void ReleaseLayerResources()
{
	if (bufferHooks.unlockAllBuffers != nullptr)
		bufferHooks.unlockAllBuffers();
	ReleaseCacheViewTexture();
	ReleaseScreenTextures();
	// Dropping the layer's references destroys the dynamic textures for their users.
	GetDynamicTextureList().clear();
	if (bufferHooks.releaseBuffers != nullptr)
		bufferHooks.releaseBuffers();
	ClearStandaloneTextures();
	ClearSurfaceRings();
	ClearBuffersSets();
	if (IGfxDevice *device = GetDevice())
	{
		// A Direct3D device keeps references to what is bound, so dropping the layer's own would
		// not be enough to free these resources.
		device->SetIndices(nullptr);
		device->SetStreamSource(0, nullptr, 0, 4);
		for (uint32_t stage = 0; stage < TEXTURE_STAGE_COUNT; ++stage)
			device->SetTexture(stage, nullptr);
	}
	GetTranspPageSet().SetPage(nullptr);
	Get2DPageSet().SetPage(nullptr);
	restored = false;
}

void RestoreLayerResources()
{
	if (restored || GetDevice() == nullptr)
		return;
	// Guards against a second restore, which would append another full count of buffers to every
	// set.
	restored = true;
	PreallocateBuffersSets(GetTargetSet());
	SetSurfaceRing(FMT_A8R8G8B8, new CSurfaceRing(FMT_A8R8G8B8, STAGING_RING_SIZE));
	if (bufferHooks.restoreBuffers != nullptr)
		bufferHooks.restoreBuffers();
	MakePage(&Get2DPageSet(), PAGE_2D_LEVELS);
	MakePage(&GetTranspPageSet(), PAGE_TRANSP_LEVELS);
}

void StepLayerResources(int flag)
{
	DrawLayoutViews();
	AdvanceResourceFrame();
	EraseDestroyedObjects(GetDynamicTextureList());
	// The managed list is only pruned here; ReleaseLayerResources leaves it alone, and
	// ReleaseLayerManagedList empties it.
	EraseDestroyedObjects(GetManagedTextureList());
	DropDestroyedFromBuffersSets();
	// The result is handed to the batches below, so the linear buffers must step first; without
	// the hook it is false.
	const bool fullFlush = bufferHooks.stepLinearBuffers != nullptr && bufferHooks.stepLinearBuffers(flag);
	StepPageCache(&Get2DPageSet());
	StepPageCache(&GetTranspPageSet());
	if (bufferHooks.stepBatches != nullptr)
		bufferHooks.stepBatches(fullFlush);
}

void ReleaseLayerManagedList()
{
	GetManagedTextureList().clear();
}

bool AreLayerResourcesRestored()
{
	return restored;
}
} // namespace NGfx
