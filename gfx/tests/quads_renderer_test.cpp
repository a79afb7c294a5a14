// The 2D quads renderer: rectangles batched per texture (a page counts as
// one texture) into one indexed draw per batch of up to 128 quads, the
// vertices it writes for both vertex layouts, the texel trimming of
// magnified images, the programs of its modes and of the device effects, and
// the flush before the 2D page hands out a rectangle.
#include "gfx/tests/draw_test_support.h"

#include <cmath>
#include <utility>

#include "gfx/quads_renderer.h"

namespace NGfxTest
{
namespace
{
using NGfx::C2DQuadsRenderer;
using NGfx::SRenderContext;

const CVec2 SCREEN(800, 600);

class GfxQuadsTest : public CDrawTest
{
protected:
	static CObj<NGfx::CTexture> MakeManaged(int32_t width, int32_t height)
	{
		return NGfx::MakeTexture(width, height, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	}

	static CTRect<float> Whole(NGfx::CTexture *texture)
	{
		return CTRect<float>(0, 0, float(texture->GetWidth()), float(texture->GetHeight()));
	}

	// The first vertex of the quad a draw drew first (the 32-bit batch has
	// the base vertex inside its indices).
	template <class TVertex> static const TVertex *FirstQuad(const SRecordedDraw &draw)
	{
		const uint32_t *indices = reinterpret_cast<const uint32_t *>(BoundIndices()->Storage().GetBytes());
		const uint32_t first = indices[draw.startIndex];
		return reinterpret_cast<const TVertex *>(LinearVertexBuffer()->Storage().GetBytes()) + first;
	}

	static uint32_t StageState(uint32_t stage, uint32_t type)
	{
		uint32_t value = 0;
		Device()->GetTextureStageState(stage, type, &value);
		return value;
	}
};

TEST_F(GfxQuadsTest, TwoHundredRectanglesOfOneTextureAreTwoDraws)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CTexture> texture = MakeManaged(64, 64);
	{
		C2DQuadsRenderer renderer(SRenderContext(), SCREEN, NGfx::QUADS_TEXTURE);
		for (int i = 0; i < 200; ++i)
			renderer.AddRect(CTRect<float>(float(i), 0, float(i + 10), 10), texture, CTRect<float>(0, 0, 10, 10), 0xFFFFFFFFu, 0);
		// The first 128 went out when the 129th came.
		EXPECT_EQ(Device()->GetDraws().size(), 1u);
	}
	const std::vector<SRecordedDraw> &draws = Device()->GetDraws();
	ASSERT_EQ(draws.size(), 2u);
	EXPECT_EQ(draws[0].primitiveCount, 256u);
	EXPECT_EQ(draws[1].primitiveCount, 144u);
	for (const SRecordedDraw &draw : draws)
	{
		EXPECT_EQ(draw.primitiveType, PT_TRIANGLELIST);
		EXPECT_TRUE(draw.indexed);
		EXPECT_EQ(draw.pixelShader, 14u);
		EXPECT_EQ(draw.vertexShader, 5u);
	}
	// The quad list: quad q is (4q, 4q+1, 4q+2), (4q, 4q+2, 4q+3) after the batch's first vertex.
	const uint32_t *indices = reinterpret_cast<const uint32_t *>(BoundIndices()->Storage().GetBytes()) + draws[1].startIndex;
	const uint32_t first = indices[0];
	const std::vector<uint32_t> lastQuad(indices + 71 * 6, indices + 72 * 6);
	EXPECT_EQ(lastQuad, (std::vector<uint32_t>{first + 284, first + 285, first + 286, first + 284, first + 286, first + 287}));
}

TEST_F(GfxQuadsTest, EveryChangeOfTextureEndsTheBatchButAPageIsOneTexture)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CTexture> a = MakeManaged(16, 16);
	CObj<NGfx::CTexture> b = MakeManaged(16, 16);
	{
		C2DQuadsRenderer renderer(SRenderContext(), SCREEN, NGfx::QUADS_TEXTURE_COLOR);
		for (NGfx::CTexture *texture : {a.GetPtr(), b.GetPtr(), a.GetPtr(), b.GetPtr()})
			renderer.AddRect(CTRect<float>(0, 0, 16, 16), texture, Whole(texture), 0xFF808080u, 0);
	}
	EXPECT_EQ(Device()->GetDraws().size(), 4u);

	// Rectangles of the 2D page are drawn from the page's own texture together.
	CObj<NGfx::CTexture> first = NGfx::MakeTexture(16, 16, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_2D_PAGE, 1);
	CObj<NGfx::CTexture> second = NGfx::MakeTexture(32, 8, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_2D_PAGE, 1);
	ASSERT_TRUE(IsValid(first) && IsValid(second));
	// Made beforehand: making it is a page allocation, which ends the batch.
	ASSERT_NE(NGfx::GetWhiteTexture(), nullptr);
	Device()->ClearDraws();
	{
		C2DQuadsRenderer renderer(SRenderContext(), SCREEN, NGfx::QUADS_TEXTURE_COLOR);
		for (NGfx::CTexture *texture : {first.GetPtr(), second.GetPtr(), first.GetPtr()})
			renderer.AddRect(CTRect<float>(0, 0, 16, 16), texture, Whole(texture), 0xFF808080u, 0);
		// A white rectangle (no texture) is the page's white texture: the same batch.
		renderer.AddRect(CTRect<float>(0, 0, 4, 4), nullptr, CTRect<float>(), 0xFF00FF00u, 0);
	}
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	EXPECT_EQ(Device()->GetDraws()[0].primitiveCount, 8u);
	EXPECT_EQ(Device()->GetDraws()[0].pixelShader, 17u);
}

// Texel intervals of magnified images are scaled about their centre to run
// from texel centre to texel centre; other rectangles keep theirs.
struct STrimCase
{
	float screenWidth;
	float texelWidth;
	float s0;
	float s1;
};

class GfxTrimTest : public GfxQuadsTest, public testing::WithParamInterface<STrimCase>
{
};

TEST_P(GfxTrimTest, MagnifiedImagesSampleFromTexelCentreToTexelCentre)
{
	const STrimCase &trim = GetParam();
	ASSERT_TRUE(StartDrawing(FixedFunctionProfile()));
	CObj<NGfx::CTexture> texture = MakeManaged(64, 32);
	{
		C2DQuadsRenderer renderer(SRenderContext(), SCREEN, NGfx::QUADS_TEXTURE);
		renderer.AddRect(CTRect<float>(10.4f, 20, 10.4f + trim.screenWidth, 28), texture, CTRect<float>(2, 4, 2 + trim.texelWidth, 12), 0xFFFFFFFFu, 0.5f);
	}
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	const NGfx::SGeomVecT2C1 *quad = FirstQuad<NGfx::SGeomVecT2C1>(Device()->GetDraws()[0]);
	// Corners (x0, y0), (x0, y1), (x1, y1), (x1, y0), shifted half a pixel.
	EXPECT_EQ(quad[0].pos.x, 9.5f);
	EXPECT_EQ(quad[0].pos.y, 19.5f);
	EXPECT_EQ(quad[1].pos.y, 27.5f);
	EXPECT_EQ(quad[2].pos.x, std::round(10.4f + trim.screenWidth) - 0.5f);
	EXPECT_FLOAT_EQ(quad[0].pos.z, 0.5f * 998 + 1);
	EXPECT_EQ(quad[0].color, 0xFFFFFFFFu);
	EXPECT_FLOAT_EQ(quad[0].tex1.x, trim.s0 / 64);
	EXPECT_FLOAT_EQ(quad[2].tex1.x, trim.s1 / 64);
	EXPECT_FLOAT_EQ(quad[3].tex1.x, trim.s1 / 64);
	// Eight pixels showing eight texels: unchanged.
	EXPECT_FLOAT_EQ(quad[0].tex1.y, 4.0f / 32);
	EXPECT_FLOAT_EQ(quad[1].tex1.y, 12.0f / 32);
	EXPECT_EQ(quad[0].tex2.x, 0.0f);
}

const float K_100_10 = 100.0f * 0.9f / 99.0f;
INSTANTIATE_TEST_SUITE_P(Widths, GfxTrimTest,
	testing::Values(STrimCase{100, 10, 7 - 5 * K_100_10, 7 + 5 * K_100_10}, STrimCase{10, 10, 2, 12}, STrimCase{5, 10, 2, 12}, STrimCase{1, 0.5f, 2, 2.5f}));

TEST_F(GfxQuadsTest, ShaderQuadsKeepTexelsInEighthsAndTheColourInTheTangent)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CTexture> texture = MakeManaged(64, 32);
	{
		C2DQuadsRenderer renderer(SRenderContext(), SCREEN, NGfx::QUADS_TEXTURE_COLOR);
		renderer.AddRect(CTRect<float>(0, 0, 8, 8), texture, CTRect<float>(1.5f, 2, 9.5f, 10), 0x80FF0000u, 0);
	}
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	const NGfx::SGeomVecFull *quad = FirstQuad<NGfx::SGeomVecFull>(Device()->GetDraws()[0]);
	EXPECT_EQ(quad[0].tex1[0], 12);
	EXPECT_EQ(quad[0].tex1[1], 16);
	EXPECT_EQ(quad[2].tex1[0], 76);
	EXPECT_EQ(quad[2].tex1[1], 80);
	EXPECT_EQ(quad[0].tangent0, 0x80FF0000u);
	EXPECT_EQ(quad[0].normal, 0u);
	// The vertex program scales them back by c16 = (1/8 of a texel) / page size.
	const float *scale = Device()->GetVertexShaderConstant(16);
	EXPECT_EQ(std::vector<float>(scale, scale + 4), (std::vector<float>{0.125f / 64, 0.125f / 32, 0, 0}));
}

// The program, vertex program and texture of each mode.
struct SModeCase
{
	bool shaders;
	int32_t mode;
	uint32_t pixelShader;
	uint32_t vertexShader;
	bool textured;
};

class GfxQuadsModeTest : public GfxQuadsTest, public testing::WithParamInterface<SModeCase>
{
};

TEST_P(GfxQuadsModeTest, TheModeChoosesTheProgram)
{
	const SModeCase &mode = GetParam();
	ASSERT_TRUE(StartDrawing(mode.shaders ? SRecordingProfile::Default() : FixedFunctionProfile()));
	CObj<NGfx::CTexture> texture = MakeManaged(16, 16);
	{
		C2DQuadsRenderer renderer(SRenderContext(), SCREEN, mode.mode);
		renderer.AddRect(CTRect<float>(0, 0, 16, 16), texture, Whole(texture), 0xFFFFFFFFu, 0);
	}
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	const SRecordedDraw &draw = Device()->GetDraws()[0];
	EXPECT_EQ(Device()->GetBoundTexture(0) != nullptr, mode.textured);
	if (mode.shaders)
	{
		EXPECT_EQ(draw.pixelShader, mode.pixelShader);
		EXPECT_EQ(draw.vertexShader, mode.vertexShader);
		return;
	}
	EXPECT_EQ(draw.fvf, uint32_t(FVF_XYZ | FVF_DIFFUSE | FVF_TEX2));
	// The fixed-function stand-ins of programs 17, 14 and 24.
	const uint32_t expectedArgument = mode.pixelShader == 24 ? uint32_t(TA_DIFFUSE) : uint32_t(TA_TEXTURE);
	EXPECT_EQ(StageState(0, TSS_COLORARG1), expectedArgument);
	EXPECT_EQ(StageState(0, TSS_COLOROP), mode.pixelShader == 17 ? uint32_t(TOP_MODULATE) : uint32_t(TOP_SELECTARG1));
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxQuadsModeTest,
	testing::Values(SModeCase{true, NGfx::QUADS_TEXTURE_COLOR, 17, 5, true}, SModeCase{true, NGfx::QUADS_TEXTURE, 14, 5, true},
		SModeCase{true, NGfx::QUADS_COLOR, 24, 6, false}, SModeCase{false, NGfx::QUADS_TEXTURE_COLOR, 17, 0, true},
		SModeCase{false, NGfx::QUADS_TEXTURE, 14, 0, true}, SModeCase{false, NGfx::QUADS_COLOR, 24, 0, false}));

TEST_F(GfxQuadsTest, TheModeWordSetsDepthStencilAndTheScreenProjection)
{
	ASSERT_TRUE(StartDrawing());
	SRenderContext given;
	given.SetDepthMode(NGfx::DEPTH_EQUAL);
	const std::pair<int32_t, int32_t> depths[] = {{0, NGfx::DEPTH_OFF}, {1, NGfx::DEPTH_ALWAYS_WRITE}, {2, NGfx::DEPTH_NORMAL}, {3, NGfx::DEPTH_EQUAL}};
	for (const auto &depth : depths)
	{
		C2DQuadsRenderer renderer(given, CVec2(400, 300), depth.first);
		EXPECT_EQ(renderer.GetContext().depthMode, depth.second) << depth.first;
		EXPECT_EQ(renderer.GetContext().stencilMode, 0);
	}
	C2DQuadsRenderer stenciled(given, CVec2(400, 300), NGfx::QUADS_STENCIL | NGfx::QUADS_DEPTH_KEEP);
	const SRenderContext &context = stenciled.GetContext();
	EXPECT_EQ(context.stencilMode, 5);
	EXPECT_EQ(context.stencilRef, 128);
	EXPECT_EQ(context.stencilMask, 128);
	// x' = 2x / w - 1, y' = 1 - 2y / h, with its inverse beside it.
	const CVec4 corner = context.transform.forward.TransformPoint(CVec3(400, 300, 0));
	EXPECT_FLOAT_EQ(corner.x, 1);
	EXPECT_FLOAT_EQ(corner.y, -1);
	const CVec4 back = context.transform.backward.TransformPoint(CVec3(-1, 1, 0));
	EXPECT_NEAR(back.x, 0, 1e-4);
	EXPECT_NEAR(back.y, 0, 1e-4);
}

TEST_F(GfxQuadsTest, TexturedRectanglesChooseTheProgramByColourAndEffect)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CTexture> texture = MakeManaged(16, 16);
	SRenderContext context;
	NGfx::DrawTexturedRect(context, SCREEN, CTRect<float>(0, 0, 16, 16), texture, Whole(texture), CVec4(1, 1, 1, 1), nullptr);
	NGfx::DrawTexturedRect(context, SCREEN, CTRect<float>(0, 0, 16, 16), texture, Whole(texture), CVec4(1, 1, 1, 0.5f), nullptr);
	CObj<NGfx::I2DEffect> showAlpha = new NGfx::CShowAlphaEffect;
	NGfx::DrawTexturedRect(context, SCREEN, CTRect<float>(0, 0, 16, 16), texture, Whole(texture), CVec4(1, 1, 1, 1), showAlpha);
	CObj<NGfx::I2DEffect> toGamma = new NGfx::CLinearToGammaEffect;
	NGfx::DrawTexturedRect(context, SCREEN, CTRect<float>(0, 0, 16, 16), texture, Whole(texture), CVec4(1, 1, 1, 1), toGamma);
	const std::vector<SRecordedDraw> &draws = Device()->GetDraws();
	ASSERT_EQ(draws.size(), 4u);
	EXPECT_EQ(draws[0].pixelShader, 14u);
	EXPECT_EQ(draws[1].pixelShader, 17u);
	EXPECT_EQ(draws[2].pixelShader, 15u);
	EXPECT_EQ(draws[2].vertexShader, 5u);
	EXPECT_EQ(draws[3].pixelShader, 32u);
	EXPECT_EQ(draws[3].vertexShader, 5u);
	const float *exponent = Device()->GetPixelShaderConstant(0);
	EXPECT_EQ(std::vector<float>(exponent, exponent + 4), (std::vector<float>{1.0f / 2.4f, 0, 0, 0}));
	const float *scale = Device()->GetVertexShaderConstant(16);
	EXPECT_EQ(std::vector<float>(scale, scale + 4), (std::vector<float>{0.125f / 16, 0.125f / 16, 0, 0}));
	EXPECT_NE(Device()->GetBoundTexture(0), nullptr);

	// Drawing a texture to a context alpha-blends it, and the context keeps that.
	NGfx::DrawTextureToContext(context, texture, SCREEN);
	EXPECT_EQ(context.blendMode, NGfx::BLEND_ALPHA);
	EXPECT_EQ(draws.size(), 5u);
	EXPECT_EQ(draws[4].pixelShader, 14u);
}

TEST_F(GfxQuadsTest, ConstantLightLoadsTheColourForTheVertexProgram)
{
	ASSERT_TRUE(StartDrawing());
	SRenderContext context;
	NGfx::SEffConstLight light(CVec4(0.5f, 0.25f, 1, 1));
	light.Apply(context);
	EXPECT_EQ(context.program, NGfx::GetProgram(24));
	EXPECT_EQ(context.vertexProgram, 4);
	const float *constant = Device()->GetVertexShaderConstant(16);
	EXPECT_EQ(std::vector<float>(constant, constant + 4), (std::vector<float>{0.5f, 0.25f, 1, 1}));
}

TEST_F(GfxQuadsTest, ConstantLightIsTheTextureFactorWithoutShaders)
{
	ASSERT_TRUE(StartDrawing(FixedFunctionProfile()));
	SRenderContext context;
	NGfx::SEffConstLight light(CVec4(0.5f, 0.25f, 1, 1));
	light.Apply(context);
	EXPECT_EQ(context.program, NGfx::GetProgram(13));
	EXPECT_EQ(context.vertexProgram, 1);
	uint32_t factor = 0;
	Device()->GetRenderState(RS_TEXTUREFACTOR, &factor);
	EXPECT_EQ(factor, NGfx::PackColor(light.color));
}

TEST_F(GfxQuadsTest, TheBatchIsDrawnBeforeThe2DPageHandsOutARectangle)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CTexture> placed = NGfx::MakeTexture(16, 16, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_2D_PAGE, 1);
	C2DQuadsRenderer renderer(SRenderContext(), SCREEN, NGfx::QUADS_TEXTURE);
	renderer.AddRect(CTRect<float>(0, 0, 16, 16), placed, Whole(placed), 0xFFFFFFFFu, 0);
	EXPECT_TRUE(renderer.HasOpenBatch());
	EXPECT_TRUE(Device()->GetDraws().empty());
	CObj<NGfx::CTexture> another = NGfx::MakeTexture(64, 64, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_2D_PAGE, 1);
	EXPECT_FALSE(renderer.HasOpenBatch());
	EXPECT_EQ(Device()->GetDraws().size(), 1u);
}

TEST_F(GfxQuadsTest, UntexturedRectanglesSampleTheWhiteTexturesCentre)
{
	ASSERT_TRUE(StartDrawing(FixedFunctionProfile()));
	{
		C2DQuadsRenderer renderer(SRenderContext(), SCREEN, NGfx::QUADS_TEXTURE_COLOR);
		renderer.AddRect(CTRect<float>(0, 0, 30, 30), nullptr, CTRect<float>(), 0xFF336699u, 0);
	}
	NGfx::CTexture *white = NGfx::GetWhiteTexture();
	ASSERT_NE(white, nullptr);
	EXPECT_EQ(white, NGfx::GetWhiteTexture());
	EXPECT_TRUE(NGfx::IsSamePage(white, NGfx::Get2DPageTexture()));
	EXPECT_EQ(white->GetWidth(), 3);
	{
		std::unique_ptr<NGfx::I2DBufferLock> lock(white->Lock(0, NGfx::LOCK_READ));
		ASSERT_NE(lock, nullptr);
		for (int y = 0; y < 3; ++y)
		{
			const uint32_t *row = reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(lock->GetData()) + y * lock->GetPitch());
			EXPECT_EQ(row[0], 0xFFFFFFFFu);
			EXPECT_EQ(row[2], 0xFFFFFFFFu);
		}
	}
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	const NGfx::SGeomVecT2C1 *quad = FirstQuad<NGfx::SGeomVecT2C1>(Device()->GetDraws()[0]);
	// The centre texel (1, 1)-(2, 2) of the white texture's place in the page,
	// trimmed to texel centres for the magnification.
	const float centreX = float(white->GetX0()) + 1.5f;
	const float centreY = float(white->GetY0()) + 1.5f;
	EXPECT_FLOAT_EQ(quad[0].tex1.x * 1024, centreX);
	EXPECT_FLOAT_EQ(quad[2].tex1.x * 1024, centreX);
	EXPECT_FLOAT_EQ(quad[0].tex1.y * 1024, centreY);
	EXPECT_EQ(quad[0].color, 0xFF336699u);
}

// Under source-alpha (or premultiplied) blending an opaque rectangle gives
// its own pixels: batches of rectangles of opaque textures (or of no
// texture) in opaque colours are drawn with blending off. Any other blend
// mode, a translucent colour or a texture not known to be opaque blends, and
// a change of opacity ends the batch.
TEST_F(GfxQuadsTest, OpaqueRectanglesAreDrawnWithoutBlending)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CTexture> opaque = MakeManaged(16, 16);
	CObj<NGfx::CTexture> unknown = MakeManaged(16, 16);
	opaque->SetOpaque(true);
	const struct
	{
		const char *name;
		int32_t blend;
		int32_t mode;
		NGfx::CTexture *texture;
		uint32_t color;
		uint32_t blended;
	} cases[] = {
		{"opaque texture, opaque colour", NGfx::BLEND_ALPHA, NGfx::QUADS_TEXTURE_COLOR, opaque, 0xFF808080u, 0},
		{"premultiplied", NGfx::BLEND_PREMULTIPLIED, NGfx::QUADS_TEXTURE, opaque, 0xFFFFFFFFu, 0},
		{"no texture", NGfx::BLEND_ALPHA, NGfx::QUADS_TEXTURE_COLOR, nullptr, 0xFF102030u, 0},
		{"colour only", NGfx::BLEND_ALPHA, NGfx::QUADS_COLOR, nullptr, 0xFF102030u, 0},
		{"translucent colour", NGfx::BLEND_ALPHA, NGfx::QUADS_TEXTURE_COLOR, opaque, 0xFE808080u, 1},
		{"texture not known to be opaque", NGfx::BLEND_ALPHA, NGfx::QUADS_TEXTURE_COLOR, unknown, 0xFF808080u, 1},
		{"added blending", NGfx::BLEND_ADD, NGfx::QUADS_TEXTURE_COLOR, opaque, 0xFF808080u, 1},
	};
	for (const auto &c : cases)
	{
		SRenderContext context;
		context.SetBlendMode(c.blend);
		C2DQuadsRenderer renderer(context, SCREEN, c.mode);
		renderer.AddRect(CTRect<float>(0, 0, 16, 16), c.texture, CTRect<float>(0, 0, 16, 16), c.color, 0);
		renderer.Flush();
		uint32_t blended = 99;
		Device()->GetRenderState(RS_ALPHABLENDENABLE, &blended);
		EXPECT_EQ(blended, c.blended) << c.name;
	}

	// Opaque and translucent rectangles of one texture take a batch each,
	// but a small opaque one joins the open blended batch (a draw of its own
	// would cost more than the blending); a large one does not.
	Device()->ClearDraws();
	{
		SRenderContext context;
		context.SetBlendMode(NGfx::BLEND_ALPHA);
		C2DQuadsRenderer renderer(context, SCREEN, NGfx::QUADS_TEXTURE_COLOR);
		const CTRect<float> small(0, 0, 16, 16), large(0, 0, 64, 64);
		for (const auto &[rect, color] : {std::pair{small, 0xFF808080u}, std::pair{small, 0xFF808080u}, std::pair{small, 0x80808080u},
				 std::pair{small, 0xFF808080u}, std::pair{large, 0xFF808080u}})
			renderer.AddRect(rect, opaque, CTRect<float>(0, 0, 16, 16), color, 0);
	}
	ASSERT_EQ(Device()->GetDraws().size(), 3u);
	EXPECT_EQ(Device()->GetDraws()[0].primitiveCount, 4u);
	EXPECT_EQ(Device()->GetDraws()[1].primitiveCount, 4u);
	EXPECT_EQ(Device()->GetDraws()[2].primitiveCount, 2u);

	// Writing into a texture forgets that it was opaque.
	{
		std::unique_ptr<NGfx::I2DBufferLock> lock(opaque->Lock(0, NGfx::LOCK_READ));
	}
	EXPECT_TRUE(opaque->IsOpaque());
	{
		std::unique_ptr<NGfx::I2DBufferLock> lock(opaque->Lock(0, NGfx::LOCK_WRITE));
	}
	EXPECT_FALSE(opaque->IsOpaque());
}

TEST_F(GfxQuadsTest, DestroyedTexturesAndEmptyBatchesDrawNothing)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CTexture> texture = MakeManaged(16, 16);
	texture->ForceDestroyContents();
	{
		C2DQuadsRenderer renderer(SRenderContext(), SCREEN, NGfx::QUADS_TEXTURE);
		renderer.AddRect(CTRect<float>(0, 0, 16, 16), texture, CTRect<float>(0, 0, 16, 16), 0xFFFFFFFFu, 0);
		EXPECT_FALSE(renderer.HasOpenBatch());
		renderer.Flush();
	}
	EXPECT_TRUE(Device()->GetDraws().empty());
	const NGfx::STriListRange all = NGfx::GetQuadTriangles(20000);
	EXPECT_EQ(all.triCount, 32000);
	EXPECT_EQ(all.indices[15999 * 6 + 5], 15999 * 4 + 3);
}
} // namespace
} // namespace NGfxTest
