#pragma once
// The three moments every resource of the graphics layer goes through: the
// frame step, the release before a device reset (or shutdown) and the
// restoration after a device creation or reset. Textures, texture pages, the
// surface ring and the render-target sets are handled here; the buffer side
// (vertex and index buffers, triangle batches, linear geometry buffers) takes
// part through SBufferLifecycle, whose steps run at their fixed places in
// each sequence.
#include <cstdint>

#include "gfx/gathering_cache.h"
#include "misc/nstl/vector.h"

namespace NGfx
{
class CUserGeometry;
using TLinearBufferCache = NCache::CFibCache<CUserGeometry>;

// One linear geometry buffer as the statistics see it.
struct SLinearBufferInfo
{
	int32_t vertexFormatKind = 0;
	bool dynamic = false;
	// Set when an allocation had to wait for the card in this frame.
	bool stalled = false;
	const TLinearBufferCache *cache = nullptr;
};

// The buffer side of the life cycle; any hook may be null.
struct SBufferLifecycle
{
	// Release, first step: unlock every vertex buffer.
	void (*unlockAllBuffers)() = nullptr;
	// Release, after the dynamic textures: the vertex-buffer list, the
	// batches' index buffers, the geometry map and the stream-0 buffer.
	void (*releaseBuffers)() = nullptr;
	// Restore, after the surface ring and before the pages: the dynamic
	// linear buffer and the triangle batches.
	void (*restoreBuffers)() = nullptr;
	// Frame step of every linear buffer (flag as given to StepResources);
	// true when one of them asks for a full flush.
	bool (*stepLinearBuffers)(int flag) = nullptr;
	// Frame step, after the page caches: restart the triangle batches and,
	// when asked, wait for the card through the first linear buffer.
	void (*stepBatches)(bool fullFlush) = nullptr;
	// The linear buffers of the geometry map, for statistics and the cache view.
	nstl::vector<SLinearBufferInfo> (*getLinearBuffers)() = nullptr;
};
void SetBufferLifecycle(const SBufferLifecycle &hooks);
const SBufferLifecycle &GetBufferLifecycle();

// The resources layer's side of the device's release, restoration and frame
// step (the device code calls these through ReleaseResources,
// RestoreResources, StepResources and ReleaseManagedList).
void ReleaseLayerResources();
// Runs once per restoration: a second call without a release in between
// does nothing.
void RestoreLayerResources();
void StepLayerResources(int flag);
void ReleaseLayerManagedList();
// Whether the layer's default-pool resources are currently made.
bool AreLayerResourcesRestored();
} // namespace NGfx
