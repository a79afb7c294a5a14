#include "platform/gfxdevice/gl/gl_magnified.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace NGfxDevice::NGl
{
namespace
{
struct SCorner
{
	double x, y; // pixels
	double q;    // 1 / w
	double s, t; // texels
};

bool ReadIndex(const SMagnifiedTriangles &draw, uint32_t i, uint32_t *index)
{
	if (draw.indices == nullptr)
	{
		*index = i;
		return true;
	}
	const size_t size = draw.wideIndices ? 4 : 2;
	if ((size_t(i) + 1) * size > draw.indexBytes)
		return false;
	if (draw.wideIndices)
		std::memcpy(index, draw.indices + size_t(i) * 4, 4);
	else
	{
		uint16_t narrow = 0;
		std::memcpy(&narrow, draw.indices + size_t(i) * 2, 2);
		*index = narrow;
	}
	return true;
}

// The vertex in clip space and texels; false when it lies out of the data.
bool ReadVertex(const SMagnifiedTriangles &draw, uint32_t index, double clip[4], double texel[2])
{
	const int64_t vertex = int64_t(index) + draw.baseVertex;
	if (vertex < 0)
		return false;
	const size_t at = size_t(vertex) * draw.stride;
	if (at + draw.positionOffset + 12 > draw.vertexBytes || at + draw.texCoordOffset + 8 > draw.vertexBytes)
		return false;
	float p[3], uv[2];
	std::memcpy(p, draw.vertices + at + draw.positionOffset, sizeof(p));
	if (draw.shortTexCoords)
	{
		int16_t whole[2];
		std::memcpy(whole, draw.vertices + at + draw.texCoordOffset, sizeof(whole));
		uv[0] = whole[0];
		uv[1] = whole[1];
	}
	else
		std::memcpy(uv, draw.vertices + at + draw.texCoordOffset, sizeof(uv));
	for (int r = 0; r < 4; ++r)
	{
		const float *row = draw.transform + 4 * r;
		clip[r] = double(row[0]) * p[0] + double(row[1]) * p[1] + double(row[2]) * p[2] + double(row[3]);
	}
	texel[0] = double(uv[0]) * draw.texCoordScale * draw.textureWidth;
	texel[1] = double(uv[1]) * draw.texCoordScale * draw.textureHeight;
	return true;
}

// All three corners beyond one plane of the view volume: no pixel.
bool Outside(const double c[3][4])
{
	const auto all = [&](auto beyond) { return beyond(c[0]) && beyond(c[1]) && beyond(c[2]); };
	return all([](const double *v) { return v[0] > v[3]; }) || all([](const double *v) { return v[0] < -v[3]; }) ||
		all([](const double *v) { return v[1] > v[3]; }) || all([](const double *v) { return v[1] < -v[3]; }) ||
		all([](const double *v) { return v[2] > v[3]; }) || all([](const double *v) { return v[2] < 0.0; });
}

// The gradient over the screen of a value given at the corners.
void Gradient(const SCorner k[3], const double f[3], double det, double *dx, double *dy)
{
	const double e1x = k[1].x - k[0].x, e1y = k[1].y - k[0].y;
	const double e2x = k[2].x - k[0].x, e2y = k[2].y - k[0].y;
	*dx = ((f[1] - f[0]) * e2y - (f[2] - f[0]) * e1y) / det;
	*dy = ((f[2] - f[0]) * e1x - (f[1] - f[0]) * e2x) / det;
}

// The part of a polygon on the inner side of x (axis 0) or y (axis 1) =
// limit: A and Q are linear over the screen, so new corners take them
// linearly.
int ClipPolygon(const SCorner *in, int n, int axis, double limit, bool below, SCorner *out)
{
	const auto side = [&](const SCorner &c) { return (axis == 0 ? c.x : c.y) - limit; };
	const auto inside = [&](const SCorner &c) { return below ? side(c) <= 0 : side(c) >= 0; };
	int m = 0;
	for (int i = 0; i < n; ++i)
	{
		const SCorner &a = in[i], &b = in[(i + 1) % n];
		if (inside(a))
			out[m++] = a;
		if (inside(a) != inside(b))
		{
			const double f = side(a) / (side(a) - side(b));
			const double q = a.q + (b.q - a.q) * f;
			out[m++] = SCorner{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, q, (a.s * a.q + (b.s * b.q - a.s * a.q) * f) / q,
				(a.t * a.q + (b.t * b.q - a.t * a.q) * f) / q};
		}
	}
	return m;
}

// The texels a pixel step crosses on the triangle's pixels in the frame.
// The coordinates are T = A / Q with A and Q linear over the screen, so a
// step along x moves them by (A_x - T Q_x) / Q. Over the shown part T lies
// between that part's corners' coordinates, where the length of
// A_x - T Q_x is largest at a corner, and 1 / Q is at most the largest w.
double TriangleBound(const SCorner k[3], double width, double height)
{
	const double det = (k[1].x - k[0].x) * (k[2].y - k[0].y) - (k[2].x - k[0].x) * (k[1].y - k[0].y);
	if (det == 0.0)
		return 0.0;
	const double q[3] = {k[0].q, k[1].q, k[2].q};
	const double as[3] = {k[0].s * k[0].q, k[1].s * k[1].q, k[2].s * k[2].q};
	const double at[3] = {k[0].t * k[0].q, k[1].t * k[1].q, k[2].t * k[2].q};
	double qx, qy, sx, sy, tx, ty;
	Gradient(k, q, det, &qx, &qy);
	Gradient(k, as, det, &sx, &sy);
	Gradient(k, at, det, &tx, &ty);
	// The frame (centred on the origin) and a pixel quad's reach past it.
	constexpr double REACH = 2.0;
	SCorner polygon[2][9];
	int n = 3;
	std::copy(k, k + 3, polygon[0]);
	int from = 0;
	const auto inFrame = [&](const SCorner &c) { return std::fabs(c.x) <= width * 0.5 + REACH && std::fabs(c.y) <= height * 0.5 + REACH; };
	const bool whole = inFrame(k[0]) && inFrame(k[1]) && inFrame(k[2]);
	for (int edge = 0; edge < 4 && n > 0 && !whole; ++edge)
	{
		const int axis = edge / 2;
		const double limit = (axis == 0 ? width : height) * 0.5 + REACH;
		n = ClipPolygon(polygon[from], n, axis, edge % 2 == 0 ? limit : -limit, edge % 2 == 0, polygon[1 - from]);
		from = 1 - from;
	}
	double most = 0;
	double leastQ = std::numeric_limits<double>::infinity();
	const auto squared = [](double a, double b) { return a * a + b * b; };
	for (int i = 0; i < n; ++i)
	{
		const SCorner &c = polygon[from][i];
		most = std::max({most, squared(sx - c.s * qx, tx - c.t * qx), squared(sy - c.s * qy, ty - c.t * qy)});
		leastQ = std::min(leastQ, c.q);
	}
	return n == 0 ? 0.0 : std::sqrt(most) / leastQ;
}
} // namespace

float MaxTexelsPerPixel(const SMagnifiedTriangles &draw, float limit)
{
	constexpr float UNBOUNDED = std::numeric_limits<float>::infinity();
	if (draw.vertices == nullptr || draw.transform == nullptr || draw.stride == 0)
		return UNBOUNDED;
	double most = 0;
	for (uint32_t first = 0; first + 3 <= draw.indexCount; first += 3)
	{
		double clip[3][4], texel[3][2];
		for (uint32_t corner = 0; corner < 3; ++corner)
		{
			uint32_t index = 0;
			if (!ReadIndex(draw, draw.firstIndex + first + corner, &index) || !ReadVertex(draw, index, clip[corner], texel[corner]))
				return UNBOUNDED;
		}
		if (Outside(clip))
			continue;
		SCorner k[3];
		for (int i = 0; i < 3; ++i)
		{
			// Behind or at the eye: the triangle is clipped, its texture steps unbounded.
			if (!(clip[i][3] > 1e-6))
				return UNBOUNDED;
			const double q = 1.0 / clip[i][3];
			k[i] = SCorner{clip[i][0] * q * 0.5 * draw.viewportWidth, clip[i][1] * q * 0.5 * draw.viewportHeight, q, texel[i][0], texel[i][1]};
		}
		most = std::max(most, TriangleBound(k, draw.viewportWidth, draw.viewportHeight));
		if (!std::isfinite(most))
			return UNBOUNDED;
		if (most > limit)
			break;
	}
	return float(most);
}
} // namespace NGfxDevice::NGl
