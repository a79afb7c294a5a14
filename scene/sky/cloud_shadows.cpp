#include "scene/sky/cloud_shadows.h"

#include <algorithm>
#include <cmath>

#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "gfx/quads_renderer.h"

namespace NGScene
{
namespace
{
// The batch matrix's scale and offset of the map (clip space) for n texels:
// the same turn from texture space that the casters are drawn with.
void MapScaleOffset(const SShadowProjection &p, int32_t n, float out[4])
{
	const float texel = 1.0f + 1.0f / static_cast<float>(std::max(n, 1));
	out[0] = p.scaleU * 2.0f;
	out[1] = p.scaleV * -2.0f;
	out[2] = p.offsetU * 2.0f - texel;
	out[3] = texel - p.offsetV * 2.0f;
}

// f^-1 of the shadow warp f(s) = s / sqrt(1 + s^2), kept off its poles.
float Unwarp(float w)
{
	const float c = std::clamp(w, -0.9999f, 0.9999f);
	return c / std::sqrt(1.0f - c * c);
}

float Dot4(const float *row, float x, float y, float z, float w) { return row[0] * x + row[1] * y + row[2] * z + row[3] * w; }
} // namespace

bool MakeCloudShadowConstants(const SShadowProjection &projection, int32_t mapSize, const SHMatrix &cloudMatrix, SCloudShadowConstants *out)
{
	float scaleOffset[4];
	MapScaleOffset(projection, mapSize, scaleOffset);
	if (scaleOffset[0] == 0 || scaleOffset[1] == 0)
		return false;
	const float a = projection.rowU.x, b = projection.rowU.y, c = projection.rowV.x, d = projection.rowV.y;
	const float det = a * d - b * c;
	if (std::fabs(det) < 1e-20f)
		return false;
	const float inv = 1.0f / det;
	*out = SCloudShadowConstants{};
	out->c25[0] = d * inv;
	out->c25[1] = -b * inv;
	out->c26[0] = -c * inv;
	out->c26[1] = a * inv;
	out->c27[0] = 1.0f / scaleOffset[0];
	out->c27[1] = 1.0f / scaleOffset[1];
	out->c27[2] = -scaleOffset[2] / scaleOffset[0];
	out->c27[3] = -scaleOffset[3] / scaleOffset[1];
	for (int i = 0; i < 4; ++i)
	{
		out->c28[i] = cloudMatrix.m[0][i];
		out->c29[i] = cloudMatrix.m[1][i];
	}
	// The ground is z = 0: the origin is the fourth column of the two rows.
	out->c30[0] = -projection.rowU.w;
	out->c30[1] = -projection.rowV.w;
	return true;
}

CVec2 CloudTexCoordAt(const SCloudShadowConstants &k, const CVec2 &gridPoint)
{
	// Mirrors the vertex program line by line.
	const float wx = gridPoint.x * k.c27[0] + k.c27[2];
	const float wy = gridPoint.y * k.c27[1] + k.c27[3];
	const float sx = Unwarp(wx) + k.c30[0], sy = Unwarp(wy) + k.c30[1];
	const float gx = k.c25[0] * sx + k.c25[1] * sy;
	const float gy = k.c26[0] * sx + k.c26[1] * sy;
	return CVec2(Dot4(k.c28, gx, gy, 1, 0), Dot4(k.c29, gx, gy, 1, 0));
}

int32_t DrawCloudShadows(NGfx::SRenderContext &shadowTarget, NGfx::CTexture *cloud, const SCloudShadowConstants &constants)
{
	if (!cloud || NGfx::IsFixedFunctionOnly())
		return 0;
	NGfx::SRenderContext context = shadowTarget;
	context.SetDepthMode(NGfx::DEPTH_OFF);
	context.SetBlendMode(NGfx::BLEND_NONE);
	context.SetStencil(0, 0, -1);
	context.SetCullMode(0);
	// Red, green and blue: the alpha keeps the casters' depth.
	context.SetColorWriteMask(7);
	context.SetProgram(PIXEL_PROGRAM_CLOUD_SHADOW);
	context.SetProgramParam(VERTEX_PROGRAM_CLOUD_SHADOW);

	// The grid goes out a band of rows at a time, as quads of the shared quad list.
	constexpr int32_t cells = CLOUD_GRID_SIDE - 1;
	constexpr int32_t rowsPerBand = NGfx::QUADS_PER_BATCH / cells > 0 ? NGfx::QUADS_PER_BATCH / cells : 1;
	const float step = 2.0f / static_cast<float>(cells);
	int32_t drawn = 0;
	for (int32_t firstRow = 0; firstRow < cells; firstRow += rowsPerBand)
	{
		const int32_t rows = std::min(rowsPerBand, cells - firstRow);
		const int32_t quads = rows * cells;
		CObj<NGfx::CUserGeometry> geometry;
		// Shader devices keep their dynamic vertices in the full format.
		NGfx::SGeomVecFull *v = NGfx::LockDynamicTris5(&geometry, quads * 4, true);
		if (!v)
			break;
		for (int32_t r = 0; r < rows; ++r)
			for (int32_t c = 0; c < cells; ++c)
			{
				const float x0 = -1.0f + step * float(c), y0 = -1.0f + step * float(firstRow + r);
				const float xs[4] = {x0, x0, x0 + step, x0 + step};
				const float ys[4] = {y0, y0 + step, y0 + step, y0};
				for (int k = 0; k < 4; ++k, ++v)
				{
					*v = NGfx::SGeomVecFull{};
					v->pos = CVec3(xs[k], ys[k], 0);
				}
			}
		geometry->Unlock();
		context.Apply();
		NGfx::SetVertexShaderConstantF(25, constants.c25, 1);
		NGfx::SetVertexShaderConstantF(26, constants.c26, 1);
		NGfx::SetVertexShaderConstantF(27, constants.c27, 1);
		NGfx::SetVertexShaderConstantF(28, constants.c28, 1);
		NGfx::SetVertexShaderConstantF(29, constants.c29, 1);
		NGfx::SetVertexShaderConstantF(30, constants.c30, 1);
		NGfx::SetTexture(0, cloud, NGfx::FILTER_BEST);
		const NGfx::STriListRange range = NGfx::GetQuadTriangles(quads);
		context.DrawTriListsMasked(geometry, &range, 1, 1);
		context.FlushGeometry();
		drawn += quads;
	}
	return drawn;
}
} // namespace NGScene
