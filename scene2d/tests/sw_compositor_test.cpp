// The software compositor against pixman: sprites (rectangle lists copied or
// modulated by a colour, wrapping textures, clipped at the target's edges)
// and premultiplied spots blended over, composed into system-memory pictures
// and compared channel by channel within 1. Then the Part's own cases.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdlib>
#include <vector>

#include "scene2d/sw_2d_scene.h"
#include "scene2d/sw_texture.h"

namespace
{
using namespace NGScene;

// A node that holds fixed data.
class CFixedSWTexture : public CSWTextureNode
{
	OBJECT_NOCOPY_METHODS(CFixedSWTexture);

public:
	CFixedSWTexture() = default;
	explicit CFixedSWTexture(CSWTextureData *data) { pValue = data; }
};

// A w x h picture of pseudo-random ARGB; premultiplied keeps every colour
// byte at most the alpha (what the blended spots expect).
CObj<CSWTextureData> MakePicture(int w, int h, uint32_t seed, bool premultiplied)
{
	CObj<CSWTextureData> data = new CSWTextureData;
	CArray2D<uint32_t> level(w, h);
	// The seed fixes the whole sequence, so a picture is the same on each run and a failure can be
	// repeated.
	uint32_t state = seed;
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
		{
			// The unsigned multiplication and addition wrap modulo 2^32, which is the intended
			// generator step.
			state = state * 1664525u + 1013904223u;
			uint32_t pixel = state;
			if (x % 5 == 0)
				pixel &= 0x00FFFFFFu; // some fully transparent texels
			// This comes after the transparent step, so where both apply, as at (0, 0), the texel
			// ends up opaque.
			if (y % 7 == 0)
				pixel |= 0xFF000000u; // and some opaque ones
			if (premultiplied)
			{
				// The division rounds down, so no colour byte can exceed the alpha: a channel of
				// 200 with alpha 128 gives 25600 / 255 = 100.
				const uint32_t a = pixel >> 24;
				uint32_t out = a << 24;
				for (int shift = 0; shift < 24; shift += 8)
					out |= ((((pixel >> shift) & 255) * a) / 255) << shift;
				pixel = out;
			}
			level[y][x] = pixel;
		}
	data->levels.push_back(level);
	return data;
}

// The pixman image works directly on the array's memory, with a row stride of four bytes per
// pixel. The array must therefore outlive the image and keep its size, and the caller has to unref
// the image, which does not free the pixels.
pixman_image_t *WrapPicture(CArray2D<uint32_t> &picture)
{
	return pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.GetSizeX(), picture.GetSizeY(), picture.GetData(), picture.GetSizeX() * 4);
}

struct SOp
{
	// True adds the operation as a spot blended over what is there, and color is then ignored.
	// False adds a rectangle that replaces what is there.
	bool spot;
	int texture; // index of the test's textures
	int x, y, w, h;
	uint32_t color;
};

struct SCase
{
	const char *name;
	std::vector<SOp> ops;
};

// Each byte is compared on its own, so a difference in one channel cannot carry into the next:
// 0x01000000 against 0x00FFFFFF gives 255, not 1.
int MaxChannelDifference(uint32_t a, uint32_t b)
{
	int worst = 0;
	for (int shift = 0; shift < 32; shift += 8)
		worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
	return worst;
}

// Each operation is added to the scene and drawn by pixman at once into the expected picture. The
// scene is composed only after the last one, so the order of adding has to act as the drawing
// order.
TEST(SWCompositorTest, SpritesAndSpotsMatchPixman)
{
	constexpr int WIDTH = 64, HEIGHT = 48;
	CObj<CSWTextureData> pictures[3] = {MakePicture(16, 16, 1, false), MakePicture(8, 32, 2, false), MakePicture(16, 8, 3, true)};
	CObj<CSWTextureNode> nodes[3] = {new CFixedSWTexture(pictures[0]), new CFixedSWTexture(pictures[1]), new CFixedSWTexture(pictures[2])};
	// The sizes are chosen against the 64 x 48 target and the textures. The 40 x 44 rectangle
	// repeats the 8 x 32 texture five times across and 1.375 times down; the one at (58, 30) keeps
	// only 6 columns and 18 rows.
	const SCase cases[] = {
		{"copy", {{false, 0, 4, 6, 16, 16, 0xFFFFFFFFu}}},
		{"modulated", {{false, 0, 10, 10, 16, 16, 0x80FF4020u}, {false, 1, 40, 2, 8, 32, 0xFF00FFFFu}}},
		{"wrapping", {{false, 1, 0, 0, 40, 44, 0xFFFFFFFFu}}},
		{"cut by the edges", {{false, 0, -7, -5, 16, 16, 0xFFFFFFFFu}, {false, 1, 58, 30, 8, 32, 0xC0C0C0C0u}}},
		{"later replaces", {{false, 0, 0, 0, 32, 32, 0xFFFFFFFFu}, {false, 1, 16, 8, 8, 32, 0x40FFFFFFu}}},
		{"spots over", {{false, 0, 0, 0, 64, 48, 0xFFFFFFFFu}, {true, 2, 5, 5, 16, 8, 0}, {true, 2, 30, 20, 16, 8, 0}, {true, 2, 55, 44, 16, 8, 0}}},
		{"degenerate draws nothing", {{false, 0, 5, 5, 0, 16, 0xFFFFFFFFu}, {false, 0, 5, 5, 16, 0, 0xFFFFFFFFu}}},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.name);
		CObj<CSW2DScene> scene = new CSW2DScene;
		CArray2D<uint32_t> expected(WIDTH, HEIGHT);
		// Pixman blends onto whatever the picture holds, so it has to start as the transparent
		// black that an empty scene composes to.
		expected.FillEvery(0);
		pixman_image_t *dest = WrapPicture(expected);
		for (const SOp &op : test.ops)
		{
			CArray2D<uint32_t> &texture = pictures[op.texture]->levels[0];
			pixman_image_t *source = WrapPicture(texture);
			// Without the repeat pixman would read transparent black beyond the texture, and the
			// wrapping case could not match.
			pixman_image_set_repeat(source, PIXMAN_REPEAT_NORMAL);
			if (op.spot)
			{
				ASSERT_NE(scene->AddSpot(nodes[op.texture], CVec2(float(op.x), float(op.y)), CVec2(float(op.w), float(op.h)), 0.0f), nullptr);
				pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dest, 0, 0, 0, 0, op.x, op.y, op.w, op.h);
			}
			else
			{
				SRectList list;
				// The texel rectangle is as large as the screen rectangle, so one texel falls on
				// one pixel and no scaling enters the comparison.
				list.Add(float(op.x), float(op.y), float(op.w), float(op.h), 0, 0, float(op.w), float(op.h), op.color);
				ASSERT_NE(scene->AddRects(nodes[op.texture], list), nullptr);
				pixman_image_t *mask = nullptr;
				if (op.color != 0xFFFFFFFFu)
				{
					// Multiplying by 257 widens a byte to pixman's 16 bits exactly: 0xFF becomes
					// 0xFFFF and 0x80 becomes 0x8080.
					const pixman_color_t colour = {uint16_t(((op.color >> 16) & 255) * 257), uint16_t(((op.color >> 8) & 255) * 257),
						uint16_t((op.color & 255) * 257), uint16_t((op.color >> 24) * 257)};
					mask = pixman_image_create_solid_fill(&colour);
					// With component alpha each mask channel scales its own source channel.
					// Otherwise the mask's alpha alone would scale all four.
					pixman_image_set_component_alpha(mask, 1);
				}
				if (op.w > 0 && op.h > 0)
					pixman_image_composite32(PIXMAN_OP_SRC, source, mask, dest, 0, 0, 0, 0, op.x, op.y, op.w, op.h);
				if (mask)
					pixman_image_unref(mask);
			}
			pixman_image_unref(source);
		}
		pixman_image_unref(dest);
		CArray2D<uint32_t> composed;
		scene->ComposeColour(WIDTH, HEIGHT, 1.0f, &composed);
		ASSERT_EQ(composed.GetSizeX(), WIDTH);
		int worst = 0, worstX = 0, worstY = 0;
		for (int y = 0; y < HEIGHT; ++y)
			for (int x = 0; x < WIDTH; ++x)
			{
				const int difference = MaxChannelDifference(composed[y][x], expected[y][x]);
				// Only the first of the worst pixels is kept, so a failing case reports one place
				// instead of up to 3072.
				if (difference > worst)
				{
					worst = difference;
					worstX = x;
					worstY = y;
				}
			}
		EXPECT_LE(worst, 1) << "at " << worstX << "," << worstY << std::hex << " ours " << composed[worstY][worstX] << " pixman "
							<< expected[worstY][worstX];
	}
}

// One texel drawn over one destination pixel.
uint32_t DrawOne(uint32_t texel, uint32_t destination, bool spot, uint32_t color)
{
	CObj<CSWTextureData> data = new CSWTextureData;
	CArray2D<uint32_t> level(1, 1);
	level[0][0] = texel;
	data->levels.push_back(level);
	CObj<CSWTextureData> under = new CSWTextureData;
	// The array is reused for the second picture, which relies on push_back having copied the
	// first one.
	level[0][0] = destination;
	under->levels.push_back(level);
	CObj<CSWTextureNode> node = new CFixedSWTexture(data), underNode = new CFixedSWTexture(under);
	CObj<CSW2DScene> scene = new CSW2DScene;
	SRectList first;
	first.Add(0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu);
	// A white rectangle copies its texel exactly, so the second element meets precisely the given
	// destination value.
	scene->AddRects(underNode, first);
	if (spot)
		scene->AddSpot(node, CVec2(0, 0), CVec2(1, 1), 0);
	else
	{
		SRectList list;
		list.Add(0, 0, 1, 1, 0, 0, 1, 1, color);
		scene->AddRects(node, list);
	}
	CArray2D<uint32_t> out;
	scene->ComposeColour(1, 1, 1.0f, &out);
	return out[0][0];
}

TEST(SWCompositorTest, PixelFormulas)
{
	struct SPixelCase
	{
		uint32_t texel, destination;
		bool spot;
		uint32_t color, expected;
	};
	// In the second case the texel alpha is 0xC8 = 200 and 2 x 200 x 16448 = 6579200, which
	// shifted right by 16 gives 100, or 0x64. The same rounding takes 255 times 255 to 254, while
	// plain white skips the multiplication, as the first case shows.
	const SPixelCase cases[] = {
		{0x12345678u, 0xFFFFFFFFu, false, 0xFFFFFFFFu, 0x12345678u},            // copied exactly
		{0xC8FFFFFFu, 0, false, 0x80FFFFFFu, (((2 * 0xC8u * 16448u) >> 16) << 24) | 0x00FEFEFEu}, // alpha (2 a 16448) >> 16
		{0xFFFF0000u, 0, false, 0xFFFF0000u, 0xFEFE0000u},                      // red 255 becomes 254
		{0xFFFFFFFFu, 0xFFFFFFFFu, true, 0, 0xFFFFFFFFu},                       // white over white saturates
		{0x00000000u, 0x80402010u, true, 0, 0x80402010u},                       // transparent black leaves it
	};
	// The comparison is exact here, unlike the tolerance of 1 against pixman, so a change of
	// rounding shows up.
	for (const SPixelCase &test : cases)
		EXPECT_EQ(DrawOne(test.texel, test.destination, test.spot, test.color), test.expected) << std::hex << test.texel;
}

TEST(SWCompositorTest, EmptySceneIsTransparentAndDestroyedElementsGo)
{
	CObj<CSW2DScene> scene = new CSW2DScene;
	CArray2D<uint32_t> out;
	scene->ComposeColour(4, 4, 1.0f, &out);
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
			EXPECT_EQ(out[y][x], 0u);
	CObj<CSWTextureNode> node = new CFixedSWTexture(MakePicture(4, 4, 9, false));
	SRectList list;
	list.Add(0, 0, 4, 4, 0, 0, 4, 4, 0xFFFFFFFFu);
	ISWRects *element = scene->AddRects(node, list);
	// A null texture node is refused with a null result, so callers have to check before using the
	// element.
	EXPECT_EQ(scene->AddRects(nullptr, list), nullptr);
	element->ForceDestroyContents();
	scene->ComposeColour(4, 4, 1.0f, &out);
	EXPECT_EQ(out[2][2], 0u);
	// A texture without pixels draws nothing.
	CObj<CSWTextureNode> empty = new CFixedSWTexture(new CSWTextureData);
	scene->AddRects(empty, list);
	scene->ComposeColour(4, 4, 1.0f, &out);
	EXPECT_EQ(out[2][2], 0u);
}

TEST(SWCompositorTest, PostFilterOutlinesVisiblePixels)
{
	// A 3 x 3 stamp of opaque red centred on each visible pixel.
	CObj<CSWTextureData> stamp = new CSWTextureData;
	CArray2D<uint32_t> level(3, 3);
	level.FillEvery(0xFFFF0000u);
	stamp->levels.push_back(level);
	CObj<CSWTextureData> dot = new CSWTextureData;
	CArray2D<uint32_t> one(1, 1);
	one[0][0] = 0xFF00FF00u;
	dot->levels.push_back(one);
	CObj<CSWTextureNode> stampNode = new CFixedSWTexture(stamp), dotNode = new CFixedSWTexture(dot);
	CObj<CSW2DScene> scene = new CSW2DScene;
	SRectList list;
	list.Add(3, 3, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu);
	scene->AddRects(dotNode, list);
	// The offset (1, 1) is the stamp's middle texel, so the dot at (3, 3) spreads over columns and
	// rows 2 to 4.
	scene->AddPostFilter(stampNode, 1, 1);
	CArray2D<uint32_t> out;
	scene->ComposeColour(8, 8, 1.0f, &out);
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x)
		{
			const bool centre = x == 3 && y == 3, ring = std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1;
			// The dot keeps its own green although the stamp covers it, and the ring stays one
			// pixel wide, so stamped pixels are not stamped again. The other 55 pixels remain
			// transparent.
			EXPECT_EQ(out[y][x], centre ? 0xFF00FF00u : ring ? 0xFFFF0000u : 0u) << x << "," << y;
		}
}
} // namespace
