#pragma once
// The two text overlays a screen can lay over its picture: the frame
// statistics and the camera readout, as mark-up texts.
#include <cstdint>

#include "misc/nstl/string.h"

namespace NUI
{
// One frame's figures as the scene reports them.
struct SFrameStatistics
{
	int32_t vertices = 0;
	int32_t triangles = 0;
	// The draw calls, then the two particle numbers.
	int32_t counters[3] = {};
	// Seconds the last frame took.
	float frameTime = 0;
	bool staticGeometryTrashing = false;
	bool textureCacheTrashing = false;
	bool transparentCacheTrashing = false;
	bool lightmapBufferTrashing = false;
	bool dynamicGeometryTrashing = false;
	int32_t pointLights = 0;
};

// Above this many point lights the overlay warns.
constexpr int32_t MAX_SHADOWED_POINT_LIGHTS = 148;

// textureBytes: the bytes of the textures used within the last frames.
nstl::wstring FormatStatisticsOverlay(const SFrameStatistics &stats, double textureBytes);
// Rod, pitch, yaw, roll (radians), field of view, x, y, z.
nstl::wstring FormatCameraReadout(const float placement[8]);
} // namespace NUI
