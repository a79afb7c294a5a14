// Rectangle lists through the 2D quads renderer on the recording device:
// whole lists draw every entry and, drawn for depth only, their colours
// without alpha; clipped lists drop what lies outside (or has no width),
// cut the texel rectangle in proportion and draw depth-only lists in colour 0.
#include "gfx/tests/draw_test_support.h"

#include "gfx/quads_renderer.h"
#include "scene2d/rect_list_drawing.h"

namespace
{
using namespace NGfxTest;

class RectListDrawingTest : public CDrawTest
{
protected:
	// The quads of the one draw, four vertices each.
	static std::vector<const NGfx::SGeomVecFull *> Quads()
	{
		std::vector<const NGfx::SGeomVecFull *> quads;
		if (Device()->GetDraws().size() != 1)
			return quads;
		const SRecordedDraw &draw = Device()->GetDraws()[0];
		const uint32_t *indices = reinterpret_cast<const uint32_t *>(BoundIndices()->Storage().GetBytes());
		const auto *vertices = reinterpret_cast<const NGfx::SGeomVecFull *>(LinearVertexBuffer()->Storage().GetBytes());
		for (uint32_t q = 0; q < draw.primitiveCount / 2; ++q)
			quads.push_back(vertices + indices[draw.startIndex + 6 * q]);
		return quads;
	}
	static SRectList List()
	{
		SRectList list;
		list.Add(10, 20, 30, 40, 0, 0, 64, 64, 0xC0102030u);
		list.Add(-30, 0, 100, 10, 0, 0, 80, 8, 0xFF405060u); // 30 units left of a clip at 0
		list.Add(500, 0, 10, 10, 0, 0, 8, 8, 0xFF000000u);   // right of a clip at 200
		list.Add(50, 50, 0, 10, 0, 0, 8, 8, 0xFF000000u);    // no width
		return list;
	}
};

TEST_F(RectListDrawingTest, WholeListsKeepPlacesAndDepthOnlyClearsAlpha)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(64, 64, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	for (int flag : {NGfx::RECTS_COLOUR, NGfx::RECTS_DEPTH_ONLY})
	{
		Device()->ClearDraws();
		{
			NGfx::C2DQuadsRenderer renderer(NGfx::SRenderContext(), CVec2(800, 600), NGfx::QUADS_TEXTURE_COLOR);
			NGfx::DrawRectList(&renderer, texture, List(), 0.5f, flag);
		}
		const auto quads = Quads();
		ASSERT_EQ(quads.size(), 4u) << flag; // every entry, as it stands
		EXPECT_EQ(quads[0][0].tangent0, flag ? 0x00102030u : 0xC0102030u);
		EXPECT_EQ(quads[1][0].tangent0, flag ? 0x00405060u : 0xFF405060u);
	}
}

TEST_F(RectListDrawingTest, ClippedListsCutTexelsInProportion)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(128, 64, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	const NGScene::SClipRect clip{0, 0, 200, 200};
	for (int flag : {NGfx::RECTS_COLOUR, NGfx::RECTS_DEPTH_ONLY})
	{
		Device()->ClearDraws();
		{
			NGfx::C2DQuadsRenderer renderer(NGfx::SRenderContext(), CVec2(800, 600), NGfx::QUADS_TEXTURE_COLOR);
			NGfx::DrawClippedRectList(&renderer, texture, List(), CVec2(0, 0), clip, 0, flag);
		}
		const auto quads = Quads();
		ASSERT_EQ(quads.size(), 2u) << flag;
		// Cut 30 of 100 units from the left: the texels start at 0.3 x 80 = 24
		// (in eighths of a texel; the renderer trims magnified texels by an eighth).
		EXPECT_NEAR(quads[1][0].tex1[0], 24 * 8, 1);
		EXPECT_NEAR(quads[1][2].tex1[0], 80 * 8, 1);
		EXPECT_EQ(quads[1][0].tangent0, flag ? 0u : 0xFF405060u);
	}
}
} // namespace
