#pragma once
// The frame statistics of the whole program, shared by every scene: what the
// scenes drew since the last frame end (triangles, particles, point lights),
// the device's vertex counter and cache thrashing flags read when the figures
// are asked for, and how long the last frame took.
#include <cstdint>

#include "gfx/frame.h"

namespace NGScene
{
struct SFrameStats
{
	// Not counted: the device keeps no draw-call figure.
	int32_t drawCalls = 0;
	// The device's vertices drawn since the frame began.
	int32_t vertices = 0;
	int32_t triangles = 0;
	// Particle sets' entries and the quads they gave.
	int32_t particles = 0;
	int32_t particleQuads = 0;
	// Seconds between the last two frame ends.
	float frameTime = 0;
	uint8_t staticGeometryTrashing = 0;
	uint8_t textureCacheTrashing = 0;
	uint8_t transparentCacheTrashing = 0;
	// No lightmap buffer is paged in and out, so this stays 0.
	uint8_t lightmapBufferTrashing = 0;
	uint8_t dynamicGeometryTrashing = 0;
	// The point lights of the scenes drawn this frame.
	int32_t pointLights = 0;
};

// What one scene draw adds to the frame's figures.
void AddSceneDrawStats(int32_t triangles, int32_t particles, int32_t particleQuads, int32_t pointLights);
// The scenes' figures with the device's counters and thrashing flags of now.
void GetFrameStats(SFrameStats *out);
float GetFrameTime();
// The bytes of the textures used within the last 6 frames.
int32_t GetRecentTextureBytes();
// Ends the device frame, stores the time since the previous frame end and
// starts the scenes' figures again from 0; the device's answer.
NGfx::TGfxResult EndFrame();
// The switch of the screens' "wireframe" command: the scene's passes draw
// their triangles as lines while it is on.
void SetWireframeMode(bool on);
bool GetWireframeMode();
} // namespace NGScene
