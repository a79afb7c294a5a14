// Render contexts and device state: making a context current sends only
// what differs from what the device has, setters of the current context act
// at once, targets bind with the right depth surface, the state tables, the
// texture-stage set-up, clears, draws through a context and the state sent
// again after a device reset.
#include "gfx/tests/draw_test_support.h"

#include "gfx/device_module.h"

namespace NGfxTest
{
namespace
{
using NGfx::SRenderContext;

// Gives the tests below a recording device to start, then read in two ways: its state through the
// getters, or its call log through TakeLog. Each test starts the device itself, because profile,
// mode and settings have to be chosen before that. The usual path is to apply a context, empty the
// log, make one change and compare the new lines exactly, so an extra or reordered device call
// fails as surely as a lost one. The parameterised fixtures further down reuse these helpers.
class GfxRenderContextTest : public CDrawTest
{
protected:
	// Named targets of 256 and 1024 besides the device's own 512 ones give
	// depth surfaces of those three sizes.
	bool StartWithTargets(const SRecordingProfile &profile = SRecordingProfile::Default())
	{
		NGfx::SDisplayMode requests;
		requests.targets.push_back(NGfx::STargetRequest(256, "Small", NGfx::TFK_A8R8G8B8));
		requests.targets.push_back(NGfx::STargetRequest(1024, "Large", NGfx::TFK_A8R8G8B8));
		return StartDrawing(profile, requests);
	}

	// The value starts at 0, so a read that wrote nothing looks the same as a state that is 0.
	static uint32_t RenderState(uint32_t state)
	{
		uint32_t value = 0;
		Device()->GetRenderState(state, &value);
		return value;
	}

	static uint32_t SamplerState(uint32_t sampler, uint32_t type)
	{
		uint32_t value = 0;
		Device()->GetSamplerState(sampler, type, &value);
		return value;
	}

	static std::vector<std::string> TakeLog()
	{
		// The copy has to be made before ClearLog empties the device's own list.
		std::vector<std::string> log = Device()->GetLog();
		Device()->ClearLog();
		return log;
	}

	// Builds a line in the log's format, with the value as unsigned decimal: RS(7, 1) gives
	// "SetRenderState 7 1".
	static std::string RS(uint32_t state, uint32_t value)
	{
		return "SetRenderState " + std::to_string(state) + " " + std::to_string(value);
	}

	// The lines "SetTexture 0 0" to "SetTexture 7 0". They head the expected log of every target
	// change, so that no stage still samples a texture when it becomes the target.
	static std::vector<std::string> StagesCleared()
	{
		std::vector<std::string> lines;
		for (int stage = 0; stage < 8; ++stage)
			lines.push_back("SetTexture " + std::to_string(stage) + " 0");
		return lines;
	}

	// Needs a target bound at index 0, since the surface is used without a null check.
	static SSurfaceDesc BoundTargetDesc()
	{
		SSurfaceDesc desc;
		Device()->GetBoundRenderTarget(0)->GetDesc(&desc);
		return desc;
	}
};

TEST_F(GfxRenderContextTest, ApplyingSendsOnlyWhatDiffers)
{
	ASSERT_TRUE(StartDrawing());
	SRenderContext plain;
	// The first Apply may send any number of states, depending on what the device starts with, so
	// its log is thrown away. Only the second one has to be silent.
	plain.Apply();
	TakeLog();
	plain.Apply();
	EXPECT_TRUE(TakeLog().empty());

	// The copy has the same states but is not the current context, so its setter only records the
	// mode. The device hears of it at Apply.
	SRenderContext blended(plain);
	blended.SetBlendMode(NGfx::BLEND_ALPHA);
	EXPECT_TRUE(TakeLog().empty());
	blended.Apply();
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{RS(RS_ALPHABLENDENABLE, 1), RS(RS_SRCBLEND, BLEND_SRCALPHA), RS(RS_DESTBLEND, BLEND_INVSRCALPHA)}));
	plain.Apply();
	// Only the enable flag goes back. The source and destination factors stay on the device as
	// they were, having no effect while blending is off.
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{RS(RS_ALPHABLENDENABLE, 0)}));

	// While current, setters act at once; a value the device has sends nothing.
	plain.SetDepthMode(NGfx::DEPTH_OFF);
	// Turning depth off also stops depth writes and sets the comparison to always, hence three
	// states for one setter.
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{RS(RS_ZENABLE, ZB_FALSE), RS(RS_ZWRITEENABLE, 0), RS(RS_ZFUNC, CMP_ALWAYS)}));
	plain.SetDepthMode(NGfx::DEPTH_OFF);
	plain.SetCullMode(NGfx::CULLING_CW);
	EXPECT_TRUE(TakeLog().empty());
	plain.SetCullMode(NGfx::CULLING_NONE);
	plain.SetColorWriteMask(0x17);
	// The mask keeps its low four bits: 0x17 is binary 10111, and without the fifth bit it is
	// 0111, or 7.
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{RS(RS_CULLMODE, CULL_NONE), RS(RS_COLORWRITEENABLE, 7)}));
	// Out-of-range modes send nothing.
	plain.SetBlendMode(10);
	plain.SetDepthMode(7);
	plain.SetCullMode(3);
	plain.SetStencil(12, 0, -1);
	EXPECT_TRUE(TakeLog().empty());
}

// The transform: fixed function sends the first matrix transposed as the
// projection; shaders get its rows in c10-c13 and the view direction in c9.
class GfxTransformTest : public GfxRenderContextTest, public testing::WithParamInterface<bool>
{
};

TEST_P(GfxTransformTest, TheTransformGoesToTheProjectionOrTheShaderRegisters)
{
	const bool shaders = GetParam();
	SFBTransform transform;
	for (int row = 0; row < 4; ++row)
		for (int column = 0; column < 4; ++column)
		{
			// Every entry differs, so a swapped row and column cannot go unnoticed: row 2, column
			// 3 holds 11, while row 3, column 2 holds 14.
			transform.forward.m[row][column] = float(row * 4 + column);
			transform.backward.m[row][column] = float(100 + row * 4 + column);
		}
	// Replaces 114 with a negative number, so that the sign change checked below is seen in both
	// directions.
	transform.backward.m[3][2] = -4;
	ASSERT_TRUE(StartDrawing(shaders ? SRecordingProfile::Default() : FixedFunctionProfile()));
	SRenderContext context;
	context.SetTransform(transform);
	context.Apply();
	if (!shaders)
	{
		SGfxMatrix projection;
		Device()->GetTransform(TS_PROJECTION, &projection);
		// Each check reads a mirrored entry: [0][1] comes from forward [1][0], which is 4, and
		// [3][2] from forward [2][3], which is 11.
		EXPECT_EQ(projection.m[0][1], 4.0f);
		EXPECT_EQ(projection.m[1][0], 1.0f);
		EXPECT_EQ(projection.m[3][2], 11.0f);
		return;
	}
	// The rows arrive untransposed here, unlike on the fixed-function path: c12 holds row 2, that
	// is 8, 9, 10, 11.
	for (int row = 0; row < 4; ++row)
		EXPECT_EQ(std::vector<float>(Device()->GetVertexShaderConstant(10 + row), Device()->GetVertexShaderConstant(10 + row) + 4),
			std::vector<float>(transform.forward.m[row], transform.forward.m[row] + 4));
	// The companion's third column, turned to face forward.
	const float *direction = Device()->GetVertexShaderConstant(9);
	// Column 2 of the backward matrix is 102, 106, 110, -4, and all four numbers are negated.
	EXPECT_EQ(std::vector<float>(direction, direction + 4), (std::vector<float>{-102, -106, -110, 4}));
	// The same transform again sends nothing.
	Device()->ClearLog();
	// The context is current, so a changed matrix would be sent at once. Silence therefore means
	// that the values were compared, not that sending was put off.
	context.SetTransform(transform);
	EXPECT_TRUE(Device()->GetLog().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, GfxTransformTest, testing::Values(false, true));

TEST_F(GfxRenderContextTest, StencilModesSendTheirTableRows)
{
	ASSERT_TRUE(StartDrawing());
	SRenderContext context;
	context.Apply();
	// In this mode the third argument becomes the read mask, and the write mask stays all ones.
	context.SetStencil(8, 3, 0x0F);
	EXPECT_EQ(RenderState(RS_STENCILENABLE), 1u);
	EXPECT_EQ(RenderState(RS_STENCILFUNC), uint32_t(CMP_NOTEQUAL));
	EXPECT_EQ(RenderState(RS_STENCILPASS), uint32_t(STENCILOP_REPLACE));
	EXPECT_EQ(RenderState(RS_STENCILFAIL), uint32_t(STENCILOP_REPLACE));
	EXPECT_EQ(RenderState(RS_STENCILREF), 3u);
	EXPECT_EQ(RenderState(RS_STENCILMASK), 0x0Fu);
	EXPECT_EQ(RenderState(RS_STENCILWRITEMASK), 0xFFFFFFFFu);
	// Mode 9 leaves the read mask, mode 5 the write mask as they were.
	context.SetStencil(9, 1, 0x30);
	// Masks carry over from one mode to the next: 0x0F is still the value from mode 8, and the
	// 0x30 set here outlives the change to mode 5. A new order of these calls changes the expected
	// values.
	EXPECT_EQ(RenderState(RS_STENCILMASK), 0x0Fu);
	EXPECT_EQ(RenderState(RS_STENCILWRITEMASK), 0x30u);
	context.SetStencil(5, 128, 128);
	EXPECT_EQ(RenderState(RS_STENCILFUNC), uint32_t(CMP_EQUAL));
	EXPECT_EQ(RenderState(RS_STENCILMASK), 128u);
	EXPECT_EQ(RenderState(RS_STENCILWRITEMASK), 0x30u);
	context.SetStencil(0, 0, -1);
	EXPECT_EQ(RenderState(RS_STENCILENABLE), 0u);
}

TEST_F(GfxRenderContextTest, ContextsThatDifferInTheTargetOnlyRebindIt)
{
	ASSERT_TRUE(StartWithTargets());
	CObj<NGfx::CTexture> target = NGfx::MakeRenderTargetTexture(256, 256, NGfx::TFK_A8R8G8B8);
	ASSERT_TRUE(IsValid(target));
	SRenderContext screen;
	screen.Apply();
	TakeLog();
	// Copied from the applied context, so the target is the only difference and no SetRenderState
	// line may appear in the log.
	SRenderContext offscreen(screen);
	offscreen.SetTargetTexture(target, 0);
	offscreen.Apply();
	std::vector<std::string> expected = StagesCleared();
	// The order is part of the check: stages emptied, then the colour target, then its depth
	// surface.
	expected.push_back("SetRenderTarget 0 256 256");
	expected.push_back("SetDepthStencilSurface 256");
	EXPECT_EQ(TakeLog(), expected);
	EXPECT_EQ(Device()->GetBoundDepthStencil(), NGfx::GetTargetDepthSurface(256));

	screen.Apply();
	expected = StagesCleared();
	expected.push_back("SetRenderTarget 0 " + std::to_string(NGfx::GetPresentParameters().backBufferWidth) + " " +
		std::to_string(NGfx::GetPresentParameters().backBufferHeight));
	expected.push_back("SetDepthStencilSurface " + std::to_string(NGfx::GetPresentParameters().backBufferWidth));
	EXPECT_EQ(TakeLog(), expected);
	EXPECT_EQ(Device()->GetBoundRenderTarget(0), NGfx::GetBackBufferSurface());
}

// Targets without a depth surface of their own size use the next larger one
// (by the texture's width); larger than every one, they are not bound.
struct SDepthChoiceCase
{
	// Width of the target texture; its height is half of this.
	int32_t size;
	// Size of the depth surface expected with it, or 0 when the target must not be bound.
	int32_t depthSize;
};

class GfxDepthChoiceTest : public GfxRenderContextTest, public testing::WithParamInterface<SDepthChoiceCase>
{
};

TEST_P(GfxDepthChoiceTest, TargetsUseTheSmallestDepthSurfaceThatHoldsThem)
{
	const SDepthChoiceCase &choice = GetParam();
	ASSERT_TRUE(StartWithTargets());
	// Binds the back buffer first, so the case that is too large has a known binding to leave in
	// place.
	SRenderContext screen;
	screen.Apply();
	// The halved height tells a choice by width from one by height: 600 x 300 needs the 1024
	// surface by width, but would get 512 by height.
	CObj<NGfx::CTexture> target = NGfx::MakeRenderTargetTexture(choice.size, choice.size / 2, NGfx::TFK_A8R8G8B8);
	SRenderContext context;
	context.SetTargetTexture(target, 0);
	context.Apply();
	if (choice.depthSize == 0)
	{
		EXPECT_EQ(Device()->GetBoundRenderTarget(0), NGfx::GetBackBufferSurface());
		EXPECT_EQ(Device()->GetBoundDepthStencil(), NGfx::GetBackBufferDepthSurface());
		return;
	}
	EXPECT_EQ(BoundTargetDesc().width, uint32_t(choice.size));
	EXPECT_EQ(Device()->GetBoundDepthStencil(), NGfx::GetTargetDepthSurface(choice.depthSize));
}

INSTANTIATE_TEST_SUITE_P(Sizes, GfxDepthChoiceTest,
	testing::Values(SDepthChoiceCase{256, 256}, SDepthChoiceCase{128, 256}, SDepthChoiceCase{300, 512}, SDepthChoiceCase{600, 1024}, SDepthChoiceCase{2048, 0}));

TEST_F(GfxRenderContextTest, CubeFacesDestroyedTargetsAndSlots)
{
	NGfx::SDisplayMode requests;
	requests.cubeTargets.push_back(NGfx::STargetRequest(256, "Cube", NGfx::TFK_A8R8G8B8));
	ASSERT_TRUE(StartDrawing(SRecordingProfile::Default(), requests));
	CObj<NGfx::CCubeTexture> cube = NGfx::MakeCubeTexture(256, 1, NGfx::TFK_A8R8G8B8, true);
	ASSERT_TRUE(IsValid(cube));
	SRenderContext context;
	context.SetTargetCube(cube, 4, 0);
	context.Apply();
	auto *face = dynamic_cast<CRecordingSurface *>(Device()->GetBoundRenderTarget(0));
	// The cast gives null when no target is bound, so this stops the test before two null pointers
	// could compare equal below.
	ASSERT_NE(face, nullptr);
	TGfxPtr<IGfxSurface> expected = NGfx::GetCubeFaceSurface(cube, 4, 0);
	EXPECT_EQ(face, expected.Get());
	EXPECT_EQ(Device()->GetBoundDepthStencil(), NGfx::GetTargetDepthSurface(256));

	// A destroyed target binds nothing; no register targets exist.
	TakeLog();
	// The cube object is still held by the test and by the context; only its contents are gone.
	// The copied context therefore still names a target when it is applied.
	cube->ForceDestroyContents();
	SRenderContext other(context);
	other.Apply();
	other.SetTargetSlot(0);
	// The face and the slot share this field, so an accepted SetTargetSlot(0) would have replaced
	// the 4.
	EXPECT_EQ(other.targetFaceOrSlot, 4);
	EXPECT_EQ(CountLog("SetRenderTarget") + CountLog("SetDepthStencilSurface"), 0);
}

TEST_F(GfxRenderContextTest, TextureStagesSetAddressingAndFiltersOnlyWhenTheyChange)
{
	// Has to be set before the start, whose device set-up reads the limit checked below.
	Set("gfx_anisotropic_filter", NGlobal::CValue(16));
	ASSERT_TRUE(StartDrawing());
	// Limited to the adapter's 8 and written back.
	EXPECT_EQ(NGfx::GetDeviceVars().anisotropicFilter, 8);
	// No texture has been set on stage 3, so these are the values that the device start gives to a
	// stage.
	EXPECT_EQ(SamplerState(3, SAMP_MAGFILTER), uint32_t(TEXF_ANISOTROPIC));
	EXPECT_EQ(SamplerState(3, SAMP_MAXANISOTROPY), 8u);
	EXPECT_EQ(SamplerState(3, SAMP_ADDRESSU), uint32_t(TADDRESS_CLAMP));

	// The last argument picks the addressing: 0 wraps, 1 clamps.
	CObj<NGfx::CTexture> wrapped = NGfx::MakeTexture(8, 8, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 0);
	CObj<NGfx::CTexture> clamped = NGfx::MakeTexture(8, 8, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	TakeLog();
	EXPECT_EQ(NGfx::SetTexture(0, wrapped, NGfx::FILTER_POINT), 0);
	EXPECT_EQ(SamplerState(0, SAMP_ADDRESSU), uint32_t(TADDRESS_WRAP));
	EXPECT_EQ(SamplerState(0, SAMP_ADDRESSV), uint32_t(TADDRESS_WRAP));
	EXPECT_EQ(SamplerState(0, SAMP_MINFILTER), uint32_t(TEXF_POINT));
	EXPECT_EQ(SamplerState(0, SAMP_MIPFILTER), uint32_t(TEXF_POINT));
	EXPECT_NE(Device()->GetBoundTexture(0), nullptr);
	TakeLog();
	NGfx::SetTexture(0, wrapped, NGfx::FILTER_POINT);
	// The texture is bound again even when it is the same one; only the sampler states are
	// skipped.
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"SetTexture 0 1"}));
	NGfx::SetTexture(0, clamped, NGfx::FILTER_BILINEAR);
	EXPECT_EQ(SamplerState(0, SAMP_ADDRESSU), uint32_t(TADDRESS_CLAMP));
	EXPECT_EQ(SamplerState(0, SAMP_MAGFILTER), uint32_t(TEXF_LINEAR));
	// Bilinear filters within a mip level but still picks the nearest level, so the mip filter
	// stays at point.
	EXPECT_EQ(SamplerState(0, SAMP_MIPFILTER), uint32_t(TEXF_POINT));
	NGfx::SetTexture(1, clamped, NGfx::FILTER_BEST);
	EXPECT_EQ(SamplerState(1, SAMP_MINFILTER), uint32_t(TEXF_ANISOTROPIC));
	// A null texture unbinds the stage and leaves its set-up alone.
	TakeLog();
	NGfx::SetTexture(1, nullptr, NGfx::FILTER_POINT);
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{"SetTexture 1 0"}));
}

TEST_F(GfxRenderContextTest, GlobalStatesAndColourPacking)
{
	ASSERT_TRUE(StartDrawing());
	EXPECT_EQ(NGfx::PackColor(CVec4(1, 1, 1, 1)), 0xFFFFFFFFu);
	// The result is ordered alpha, red, green, blue. Channels are clamped and scaled by 256: 0.5
	// gives 0x80, 0.25 gives 0x40 and -1 gives 0.
	EXPECT_EQ(NGfx::PackColor(CVec4(0.5f, 0.25f, -1, 0.5f)), 0x80804000u);
	// Tells the scale of 256 from one of 255: 0.998 * 256 is 255.49 and gives 0xFF, while 0.998 *
	// 255 is 254.49 and would round to 0xFE. The 2 is held at 0xFF.
	EXPECT_EQ(NGfx::PackColor(CVec4(0.998f, 0.001f, 2, 0)), 0x00FF00FFu);

	NGfx::SetMaterialColor(CVec4(1, 0.5f, 0, 0.25f));
	// The colour is split: red, green and blue go to the ambient state with alpha 0, and the alpha
	// goes to the material's diffuse colour, whose red stays 0.
	EXPECT_EQ(RenderState(RS_AMBIENT), 0x00FF8000u);
	SGfxMaterial material;
	Device()->GetMaterial(&material);
	EXPECT_EQ(material.diffuse.a, 0.25f);
	EXPECT_EQ(material.diffuse.r, 0.0f);

	NGfx::SetAlphaRef(77);
	EXPECT_EQ(RenderState(RS_ALPHAREF), 77u);
	TakeLog();
	NGfx::SetFillMode(true);
	NGfx::SetFillMode(true);
	EXPECT_EQ(TakeLog(), (std::vector<std::string>{RS(RS_FILLMODE, FILL_WIREFRAME)}));
	NGfx::SetFillMode(false);

	SHMatrix matrix = SHMatrix::Identity();
	matrix.m[0][3] = 5;
	NGfx::SetTextureTransform(matrix);
	SGfxMatrix sent;
	Device()->GetTransform(TS_TEXTURE0, &sent);
	// Sent transposed, like the projection: the offset in row 0, column 3 arrives in row 3, column
	// 0.
	EXPECT_EQ(sent.m[3][0], 5.0f);
}

class GfxClearTest : public GfxRenderContextTest, public testing::WithParamInterface<bool>
{
};

TEST_P(GfxClearTest, ClearsLeaveTheStencilAloneInSixteenBitModes)
{
	const bool sixteen = GetParam();
	Set("gfx_16bit_mode", NGlobal::CValue(sixteen ? 1 : 0));
	ASSERT_TRUE(StartDrawing());
	// Checked first, because the expected flags below hold only if the requested mode was really
	// taken.
	ASSERT_EQ(NGfx::GetCapabilities().mode16Bit, sixteen);
	SRenderContext context;
	NGfx::ClearTarget(context, 0xFF102030u);
	NGfx::ClearDepth(context);
	NGfx::ClearColor(context, 0xFF000000u);
	// Apply was never called: the clears make the context current themselves, or they would clear
	// whatever target was bound before.
	EXPECT_TRUE(context.IsCurrent());
	// The flags are bits: 1 for colour, 2 for depth, 4 for stencil. A full clear is 1 + 2 + 4 = 7,
	// or 3 without the stencil; a depth clear is 6 or 2.
	const std::string target = sixteen ? "3" : "7";
	const std::string depth = sixteen ? "2" : "6";
	const std::vector<std::string> expected = {"Clear 0 " + target + " " + std::to_string(0xFF102030u), "Clear 0 " + depth + " 0",
		"Clear 0 1 " + std::to_string(0xFF000000u)};
	std::vector<std::string> clears;
	for (const std::string &line : Device()->GetLog())
	{
		// Making the context current logs state and binding lines too. Searching back from
		// position 0 matches only at the start of a line, which makes this a prefix test.
		if (line.rfind("Clear", 0) == 0)
			clears.push_back(line);
	}
	EXPECT_EQ(clears, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxClearTest, testing::Values(false, true));

TEST_F(GfxRenderContextTest, DrawsBindTheProgramOncePerBufferAndGatherObjects)
{
	ASSERT_TRUE(StartDrawing());
	CObj<NGfx::CUserGeometry> a = MakeGeometry(6);
	CObj<NGfx::CUserGeometry> b = MakeGeometry(6);
	CObj<NGfx::CTriListCore> list = MakeTriList(2, 6);
	SRenderContext context;
	context.SetProgram(17);
	context.SetProgramParam(5);
	context.DrawTriLists(a, list);
	// The first draw has bound the program and the vertex stream. Counting from here shows that
	// the second geometry adds no binding of its own.
	Device()->ResetCallCounts();
	context.DrawTriLists(b, list);
	EXPECT_EQ(Device()->GetCallCount("SetPixelShader") + Device()->GetCallCount("SetVertexShader") + Device()->GetCallCount("SetStreamSource"), 0);
	// The triangles are only gathered so far; the device gets them at a flush or when the program
	// changes.
	EXPECT_TRUE(Device()->GetDraws().empty());
	context.FlushGeometry();
	ASSERT_EQ(Device()->GetDraws().size(), 1u);
	const SRecordedDraw &draw = Device()->GetDraws()[0];
	// Two triangles from each geometry, sent as one draw.
	EXPECT_EQ(draw.primitiveCount, 4u);
	EXPECT_EQ(draw.pixelShader, 17u);
	// The program parameter picks the vertex shader, and the program number the pixel shader.
	EXPECT_EQ(draw.vertexShader, 5u);
	EXPECT_TRUE(draw.hasDeclaration);

	// Another program draws what was gathered first and binds again.
	context.DrawTriLists(a, list);
	context.SetProgram(14);
	// SetProgram has to flush before it switches, or the gathered triangles would be drawn with
	// program 14. This is the second draw, made without a FlushGeometry call.
	EXPECT_EQ(Device()->GetDraws().size(), 2u);
	context.DrawTriListNow(b, list, 0, 6);
	// DrawTriListNow reaches the device without waiting for a flush.
	ASSERT_EQ(Device()->GetDraws().size(), 3u);
	EXPECT_EQ(Device()->GetDraws()[2].pixelShader, 14u);
	// A null geometry draws nothing.
	context.DrawTriLists(nullptr, list);
	context.DrawLines(nullptr, nullptr, 3);
	context.FlushGeometry();
	EXPECT_EQ(Device()->GetDraws().size(), 3u);
}

TEST_F(GfxRenderContextTest, AResetSendsTheAppliedStateAgainAndRebindsTheTarget)
{
	ASSERT_TRUE(StartWithTargets());
	CObj<NGfx::CTexture> target = NGfx::MakeRenderTargetTexture(256, 256, NGfx::TFK_A8R8G8B8);
	SRenderContext context;
	context.SetBlendMode(NGfx::BLEND_ADD);
	context.SetCullMode(NGfx::CULLING_CCW);
	context.Apply();
	ASSERT_TRUE(NGfx::GetCurrentContext() == &context);
	NGfx::SetFillMode(true);
	// The render-target texture is the caller's: it goes before the reset.
	target = nullptr;
	// Direct3D 9 refuses a reset while a default-pool resource, such as a render target, is still
	// alive.
	ASSERT_TRUE(LoseAndRestoreDrawing());
	// The reset leaves no context current, although the render states of the last one are put
	// back. The caller has to apply a context again to get its target bound.
	EXPECT_EQ(NGfx::GetCurrentContext(), nullptr);
	EXPECT_EQ(RenderState(RS_ALPHABLENDENABLE), 1u);
	EXPECT_EQ(RenderState(RS_SRCBLEND), uint32_t(BLEND_ONE));
	EXPECT_EQ(RenderState(RS_CULLMODE), uint32_t(CULL_CCW));
	EXPECT_EQ(RenderState(RS_FILLMODE), uint32_t(FILL_WIREFRAME));
	// Done before the log is cleared, so the fill-mode line does not end up among the expected
	// ones.
	NGfx::SetFillMode(false);
	Device()->ClearLog();
	context.Apply();
	std::vector<std::string> expected = StagesCleared();
	expected.push_back("SetRenderTarget 0 " + std::to_string(NGfx::GetPresentParameters().backBufferWidth) + " " +
		std::to_string(NGfx::GetPresentParameters().backBufferHeight));
	expected.push_back("SetDepthStencilSurface " + std::to_string(NGfx::GetPresentParameters().backBufferWidth));
	// No SetRenderState lines: the reset has already restored the values this context wants, so
	// only the stages and the target remain to be sent.
	EXPECT_EQ(Device()->GetLog(), expected);
}
} // namespace
} // namespace NGfxTest
