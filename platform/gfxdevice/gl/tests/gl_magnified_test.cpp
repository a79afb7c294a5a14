// The bound of texels a pixel step crosses, against the steps measured
// between pixel centres of the same triangles interpolated as the
// rasteriser interpolates them (perspective-correct barycentrics).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/gfxdevice/gl/gl_magnified.h"

using namespace NGfxDevice::NGl;

namespace
{
constexpr float WIDTH = 64, HEIGHT = 48, TEXTURE = 32;

// Five packed floats, 20 bytes: the position at byte 0 and the texture coordinates at byte 12.
// Triangles passes these offsets as plain numbers, so a change of members must be matched there.
struct SVertex
{
	float x, y, z;
	float u, v;
};

// Clip space = (x, y, 0.5, w) with w = 1 + depth x (one more per unit of z).
const float TRANSFORM[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f, 0, 0, 1, 1};

// Describes the vertices without copying them: draw keeps a raw pointer into the vector, which
// must outlive it and not be resized while it is in use.
SMagnifiedTriangles Triangles(const std::vector<SVertex> &vertices)
{
	SMagnifiedTriangles draw;
	draw.vertices = reinterpret_cast<const uint8_t *>(vertices.data());
	draw.vertexBytes = vertices.size() * sizeof(SVertex);
	draw.stride = sizeof(SVertex);
	draw.positionOffset = 0;
	draw.texCoordOffset = 12;
	draw.indexCount = uint32_t(vertices.size());
	draw.transform = TRANSFORM;
	draw.viewportWidth = WIDTH;
	draw.viewportHeight = HEIGHT;
	draw.textureWidth = TEXTURE;
	draw.textureHeight = TEXTURE;
	return draw;
}

// The largest texel step between neighbouring pixel centres of the frame
// that both lie in a triangle.
double MeasuredSteps(const std::vector<SVertex> &vertices)
{
	double most = 0;
	for (size_t first = 0; first + 3 <= vertices.size(); first += 3)
	{
		double sx[3], sy[3], q[3], s[3], t[3];
		for (int i = 0; i < 3; ++i)
		{
			const SVertex &v = vertices[first + i];
			// The same w as TRANSFORM yields, written out by hand; the two must change together or
			// the measurement describes another triangle.
			const double w = 1 + v.z;
			// Pixels counted from the centre of the frame, with y upwards.
			sx[i] = v.x / w * WIDTH / 2;
			sy[i] = v.y / w * HEIGHT / 2;
			q[i] = 1 / w;
			s[i] = v.u * TEXTURE;
			t[i] = v.v * TEXTURE;
		}
		// Texel coordinates at a point of the screen, or false outside the triangle. Dividing by
		// the signed det makes the weights positive inside for either winding.
		const auto at = [&](double x, double y, double *u, double *v) {
			const double det = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
			const double b1 = ((x - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (y - sy[0])) / det;
			const double b2 = ((sx[1] - sx[0]) * (y - sy[0]) - (x - sx[0]) * (sy[1] - sy[0])) / det;
			const double b[3] = {1 - b1 - b2, b1, b2};
			if (b[0] < 0 || b[1] < 0 || b[2] < 0)
				return false;
			// 1/w and texel/w are linear on the screen while the texel coordinates are not, so
			// both are interpolated and then divided.
			const double qq = b[0] * q[0] + b[1] * q[1] + b[2] * q[2];
			*u = (b[0] * s[0] * q[0] + b[1] * s[1] * q[1] + b[2] * s[2] * q[2]) / qq;
			*v = (b[0] * t[0] * q[0] + b[1] * t[1] * q[1] + b[2] * t[2] * q[2]) / qq;
			return true;
		};
		// Pixel centres lie on halves: y runs from -23.5 to 23.5 and x from -31.5 to 31.5.
		for (double y = -HEIGHT / 2 + 0.5; y < HEIGHT / 2; ++y)
			for (double x = -WIDTH / 2 + 0.5; x < WIDTH / 2; ++x)
			{
				double u, v, ux, vx, uy, vy;
				if (!at(x, y, &u, &v))
					continue;
				// Steps right and up are enough, as the opposite steps have the same lengths.
				if (at(x + 1, y, &ux, &vx))
					most = std::max(most, std::hypot(ux - u, vx - v));
				if (at(x, y + 1, &uy, &vy))
					most = std::max(most, std::hypot(uy - u, vy - v));
			}
	}
	return most;
}
} // namespace

TEST(MagnifiedTriangles, TheBoundHoldsTheMeasuredStepsWithLittleToSpare)
{
	const struct
	{
		const char *name;
		std::vector<SVertex> vertices;
	} cases[] = {
		// Facing the eye: half a repeat of 32 texels over 64 pixels across, 48 down.
		{"facing the eye", {{-1, -1, 0, 0, 0}, {1, -1, 0, 0.5f, 0}, {-1, 1, 0, 0, 0.5f}}},
		{"tilted away", {{-1, -1, 0, 0, 0}, {1, -1, 0, 1.5f, 0}, {-1, 3, 2, 0, 3}}},
		{"tilted and turned", {{-1, -1, 0.5f, 0, 0}, {2, -1, 1.5f, 2, 0.5f}, {0, 2, 0.2f, 0.3f, 2}, {-1, -1, 0.5f, 0, 0}, {0, 2, 0.2f, 0.3f, 2}, {-2, 1, 0, -1, 1}}},
	};
	for (const auto &c : cases)
	{
		const double measured = MeasuredSteps(c.vertices);
		const float bound = MaxTexelsPerPixel(Triangles(c.vertices));
		// A triangle that covers no pair of neighbouring centres would measure 0 and make the
		// lower limit below meaningless.
		ASSERT_GT(measured, 0.0) << c.name;
		EXPECT_GE(bound, measured * 0.999) << c.name;
		EXPECT_LE(bound, measured * 1.2) << c.name;
	}
	// Down the frame 0.5 * 32 = 16 texels span 48 pixels, which exceeds the 16 / 64 across.
	EXPECT_NEAR(16.0f / 48.0f, MaxTexelsPerPixel(Triangles(cases[0].vertices)), 1e-5f);
}

TEST(MagnifiedTriangles, TrianglesOutOfTheFrameCountNothingAndOnesBehindTheEyeAreUnbounded)
{
	// With w = 1 each corner lies at 2 or beyond, past the frame's edge at 1, so even 100 repeats
	// add nothing.
	const std::vector<SVertex> outside = {{2, 2, 0, 0, 0}, {3, 2, 0, 100, 0}, {2, 3, 0, 0, 100}};
	EXPECT_EQ(0.0f, MaxTexelsPerPixel(Triangles(outside)));
	// The first corner has w = 1 - 2 = -1.
	const std::vector<SVertex> behind = {{-1, -1, -2, 0, 0}, {1, -1, 0, 0.1f, 0}, {-1, 1, 0, 0, 0.1f}};
	EXPECT_EQ(std::numeric_limits<float>::infinity(), MaxTexelsPerPixel(Triangles(behind)));
	// Data out of range.
	std::vector<SVertex> short3 = {{-1, -1, 0, 0, 0}, {1, -1, 0, 0.5f, 0}};
	SMagnifiedTriangles draw = Triangles(short3);
	// Three indices need 60 bytes of vertices, but only 40 are there.
	draw.indexCount = 3;
	EXPECT_EQ(std::numeric_limits<float>::infinity(), MaxTexelsPerPixel(draw));
}
