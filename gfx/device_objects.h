#pragma once
// What the rest of the graphics code does around a device creation, reset and
// shutdown, and once per frame: the resources layer releases and restores
// its default-pool resources and steps its per-frame bookkeeping, the device
// state is set up again after every reset, programs and queries are made for
// each device. The device start-up and frame code call these at fixed points.
#include "gfx/gfx_device.h"

namespace NGfx
{
// The resources layer.
void ReleaseResources();
void RestoreResources();
void ReleaseManagedList();
// Once per frame (flag 0), or repeatedly by a stalled buffer allocation (flag 1).
void StepResources(int flag);
// Names the requested targets and counts them by (size, format kind) into a
// fresh target set.
void SetNamedTargets(const SDisplayMode &requests, STargetSet *set);
// Per-frame draw statistics (vertices, triangles), cleared at each frame end.
int32_t &GetDrawnVertexCount();
int32_t &GetDrawnTriangleCount();

// The render contexts' hold on the device: the bound target pair and the
// current context, released before every reset and at shutdown.
void ReleaseRenderTargets();
// After every creation or reset: the states, programs and test queries of
// the new device; then every applied state again and the scene begun.
void InitDeviceStates();
void ReapplyStates();
// The device's shaders and declarations.
void ReleaseShaders();
} // namespace NGfx
