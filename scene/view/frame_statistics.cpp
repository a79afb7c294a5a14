/*
 * Keeps one set of figures for the program: scene draws add to it, EndFrame times the frame and
 * clears the sums, and GetFrameStats fills in the device's figures before copying it out. The
 * scene figures must be read before EndFrame, which sets them to 0.
 */
#include "scene/view/frame_statistics.h"

#include <chrono>

#include "gfx/device_objects.h"
#include "gfx/resource_stats.h"
#include "gfx/texture.h"

namespace NGScene
{
namespace
{
struct SFrameCounters
{
	SFrameStats stats;
	std::chrono::steady_clock::time_point lastFrameEnd;
	bool ended = false;
};

SFrameCounters &GetCounters()
{
	static SFrameCounters counters;
	return counters;
}
} // namespace

void AddSceneDrawStats(int32_t triangles, int32_t particles, int32_t particleQuads, int32_t pointLights)
{
	SFrameStats &stats = GetCounters().stats;
	stats.triangles += triangles;
	stats.particles += particles;
	stats.particleQuads += particleQuads;
	stats.pointLights += pointLights;
}

void GetFrameStats(SFrameStats *out)
{
	SFrameStats &stats = GetCounters().stats;
	stats.vertices = NGfx::GetDrawnVertexCount();
	stats.staticGeometryTrashing = NGfx::IsStaticGeometryThrashing() ? 1 : 0;
	stats.textureCacheTrashing = NGfx::Is2DPageThrashing() ? 1 : 0;
	stats.transparentCacheTrashing = NGfx::IsTranspPageThrashing() ? 1 : 0;
	stats.dynamicGeometryTrashing = NGfx::IsDynamicGeometryThrashing() ? 1 : 0;
	*out = stats;
}

float GetFrameTime()
{
	return GetCounters().stats.frameTime;
}

int32_t GetRecentTextureBytes()
{
	return NGfx::GetRecentTextureBytes();
}

NGfx::TGfxResult EndFrame()
{
	// The clock is read after the device's own frame end, so time spent in that call counts
	// towards the frame just ended.
	const NGfx::TGfxResult result = NGfx::EndFrame();
	SFrameCounters &counters = GetCounters();
	const auto now = std::chrono::steady_clock::now();
	// The first call has no earlier end to measure from, so frameTime stays 0 until the second.
	if (counters.ended)
		counters.stats.frameTime = std::chrono::duration<float>(now - counters.lastFrameEnd).count();
	counters.lastFrameEnd = now;
	counters.ended = true;
	counters.stats.triangles = 0;
	counters.stats.particles = 0;
	counters.stats.particleQuads = 0;
	counters.stats.pointLights = 0;
	return result;
}
namespace
{
bool wireframeMode = false;
} // namespace

void SetWireframeMode(bool on) { wireframeMode = on; }

bool GetWireframeMode() { return wireframeMode; }
} // namespace NGScene
