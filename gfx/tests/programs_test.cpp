// Programs: the pixel-shader version each program gets on adapters of each
// shader version, the vertex programs, declarations and constant registers
// of a device, the fixed-function stage lists and lighting set-ups, the
// constants, the target mapping, validation, and the device's queries.
#include <algorithm>
#include "gfx/tests/draw_test_support.h"

#include "gfx/gfx_query.h"
#include "platform/window_message_box.h"

namespace NGfxTest
{
namespace
{
// Lets the tests compare what the layer has sent to the recording device with expected values, by
// reading states and registers back from that device.
class GfxProgramsTest : public CDrawTest
{
protected:
	// Only the pixel-shader version varies between the cases; the other adapter values are fixed,
	// so differences in the shader chosen come from that version.
	static SRecordingProfile PixelShaderProfile(uint32_t pixelShaderVersion)
	{
		return SRecordingProfile::Adapter(0x0DEF, 0x0003, 0x200, pixelShaderVersion, 128);
	}

	static uint32_t StageState(uint32_t stage, uint32_t type)
	{
		// Starts at 0 so that the result is defined even if the call writes nothing.
		uint32_t value = 0;
		Device()->GetTextureStageState(stage, type, &value);
		return value;
	}

	static uint32_t RenderState(uint32_t state)
	{
		uint32_t value = 0;
		Device()->GetRenderState(state, &value);
		return value;
	}

	// Copies one register, four floats, into a vector, so that it can be compared and printed as a
	// whole. The pointer must have four floats behind it.
	static std::vector<float> Constant(const float *registers)
	{
		return std::vector<float>(registers, registers + 4);
	}
};

// The version of the pixel shader a program gets (0: none) by the adapter's
// pixel-shader version.
struct SShaderChoiceCase
{
	// The major version is in the high byte and the minor in the low one: 0x104 is 1.4.
	uint32_t adapterVersion;
	int32_t program;
	uint32_t expected;
};

class GfxShaderChoiceTest : public GfxProgramsTest, public testing::WithParamInterface<SShaderChoiceCase>
{
};

TEST_P(GfxShaderChoiceTest, EachProgramGetsTheVersionTheAdapterRuns)
{
	const SShaderChoiceCase &choice = GetParam();
	ASSERT_TRUE(StartDrawing(PixelShaderProfile(choice.adapterVersion)));
	// Splits the compact form into its two bytes for PixelShaderVersion, 0x104 into 1 and 4. Zero
	// is passed on as it is, because it means that no shader was made and is not a version.
	const uint32_t expected = choice.expected != 0 ? PixelShaderVersion(choice.expected >> 8, choice.expected & 0xFF) : 0;
	EXPECT_EQ(NGfx::GetCreatedPixelShaderVersion(choice.program), expected);
	// Applying the program binds that shader (or none).
	NGfx::ApplyProgram(NGfx::GetProgram(choice.program));
	IGfxPixelShader *bound = Device()->GetBoundPixelShader();
	if (expected == 0)
		EXPECT_EQ(bound, nullptr);
	else
	{
		ASSERT_NE(bound, nullptr);
		// The shader's number equals the program's, so a shader of the right version that belongs
		// to another program is noticed too.
		EXPECT_EQ(bound->GetNumber(), uint32_t(choice.program));
		EXPECT_EQ(bound->GetVersion(), expected);
	}
}

INSTANTIATE_TEST_SUITE_P(Versions, GfxShaderChoiceTest,
	testing::Values(SShaderChoiceCase{0x101, 1, 0x101}, SShaderChoiceCase{0x101, 12, 0x101}, SShaderChoiceCase{0x101, 30, 0}, SShaderChoiceCase{0x101, 35, 0x101},
		SShaderChoiceCase{0x104, 12, 0x104}, SShaderChoiceCase{0x104, 34, 0}, SShaderChoiceCase{0x104, 35, 0x104}, SShaderChoiceCase{0x200, 12, 0x104},
		SShaderChoiceCase{0x200, 30, 0x200}, SShaderChoiceCase{0x200, 35, 0x104}, SShaderChoiceCase{0x200, 36, 0x104}, SShaderChoiceCase{0x201, 36, 0x104},
		SShaderChoiceCase{0x201, 24, 0x101}));

TEST_F(GfxProgramsTest, ShaderDevicesGetVertexProgramsDeclarationsAndConstants)
{
	ASSERT_TRUE(StartDrawing());
	// Vertex programs are numbered from 1, so the last valid number is the count itself and the
	// one after it must be unknown.
	for (int32_t number = 1; number <= NGfx::VERTEX_PROGRAM_COUNT; ++number)
		EXPECT_TRUE(NGfx::HasVertexShader(number)) << number;
	EXPECT_FALSE(NGfx::HasVertexShader(NGfx::VERTEX_PROGRAM_COUNT + 1));
	EXPECT_EQ(Constant(Device()->GetVertexShaderConstant(0)), (std::vector<float>{0, 0, 0, 0}));
	EXPECT_EQ(Constant(Device()->GetVertexShaderConstant(1)), (std::vector<float>{1, 1, 1, 1}));
	EXPECT_EQ(Constant(Device()->GetVertexShaderConstant(2)), (std::vector<float>{0.5f, 1, 2, 4}));
	// A byte b read as b / 255, times the first value plus the second, gives (b - 128) / 127: 255
	// becomes 1, 128 becomes 0 and 1 becomes -1.
	EXPECT_EQ(Constant(Device()->GetVertexShaderConstant(3)), (std::vector<float>{255.0f / 127.0f, -128.0f / 127.0f, 0, 0}));
	EXPECT_EQ(Constant(Device()->GetVertexShaderConstant(4)), (std::vector<float>{0.25f, 0.0625f, 0, 4096}));
	EXPECT_EQ(Constant(Device()->GetVertexShaderConstant(5)), (std::vector<float>{0, 0, 0, 0}));
	EXPECT_EQ(Constant(Device()->GetVertexShaderConstant(6)), (std::vector<float>{1.0f / 2048, 1.0f / 65536, 0.5f, 0}));
	EXPECT_EQ(Constant(Device()->GetVertexShaderConstant(7)), (std::vector<float>{0, 0, 0, 0}));

	// A draw of format 5 with vertex program 5 binds its declaration and shader once.
	NGfx::SetVertexProgram(5, NGfx::VERTEX_FORMAT_FULL);
	ASSERT_NE(Device()->GetBoundVertexShader(), nullptr);
	EXPECT_EQ(Device()->GetBoundVertexShader()->GetNumber(), 5u);
	EXPECT_EQ(Device()->GetBoundVertexShader()->GetVersion(), VertexShaderVersion(1, 1));
	auto *declaration = dynamic_cast<CRecordingVertexDeclaration *>(Device()->GetBoundDeclaration());
	ASSERT_NE(declaration, nullptr);
	ASSERT_EQ(declaration->Elements().size(), 7u);
	EXPECT_EQ(declaration->Elements()[1].type, DECLTYPE_D3DCOLOR);
	EXPECT_EQ(declaration->Elements()[1].usage, DECLUSAGE_NORMAL);
	EXPECT_EQ(declaration->Elements()[2].type, DECLTYPE_SHORT2);
	// Counting starts after the first binding, so the repeated call below must send nothing. The
	// counts are not reset again, which lets the last check cover the change of format as well.
	Device()->ResetCallCounts();
	NGfx::SetVertexProgram(5, NGfx::VERTEX_FORMAT_FULL);
	EXPECT_EQ(Device()->GetCallCount("SetVertexDeclaration") + Device()->GetCallCount("SetVertexShader"), 0);
	// The same program with another vertex format: the declaration changes, but the shader stays
	// bound and is not sent again.
	NGfx::SetVertexProgram(5, NGfx::VERTEX_FORMAT_T2C1);
	declaration = dynamic_cast<CRecordingVertexDeclaration *>(Device()->GetBoundDeclaration());
	ASSERT_NE(declaration, nullptr);
	EXPECT_EQ(declaration->Elements()[1].usage, DECLUSAGE_COLOR);
	EXPECT_EQ(declaration->Elements()[2].type, DECLTYPE_FLOAT2);
	EXPECT_EQ(Device()->GetCallCount("SetVertexShader"), 0);
}

TEST_F(GfxProgramsTest, FixedFunctionDevicesApplyTheStageListsOnce)
{
	ASSERT_TRUE(StartDrawing(FixedFunctionProfile()));
	EXPECT_EQ(NGfx::GetCreatedPixelShaderVersion(14), 0u);
	EXPECT_FALSE(NGfx::HasVertexShader(1));
	SGfxMaterial material;
	Device()->GetMaterial(&material);
	EXPECT_EQ(material.diffuse.a, 1.0f);
	EXPECT_EQ(material.ambient.r, 1.0f);

	NGfx::ApplyProgram(NGfx::GetProgram(14));
	EXPECT_EQ(RenderState(RS_ALPHATESTENABLE), 0u);
	// Stage 0 passes the texture's colour and alpha through unchanged, and disabling stage 1 ends
	// the chain there.
	EXPECT_EQ(StageState(0, TSS_COLOROP), uint32_t(TOP_SELECTARG1));
	EXPECT_EQ(StageState(0, TSS_COLORARG1), uint32_t(TA_TEXTURE));
	EXPECT_EQ(StageState(0, TSS_ALPHAOP), uint32_t(TOP_SELECTARG1));
	EXPECT_EQ(StageState(0, TSS_ALPHAARG1), uint32_t(TA_TEXTURE));
	EXPECT_EQ(StageState(1, TSS_COLOROP), uint32_t(TOP_DISABLE));
	EXPECT_EQ(StageState(1, TSS_ALPHAOP), uint32_t(TOP_DISABLE));
	EXPECT_EQ(Device()->GetBoundPixelShader(), nullptr);
	// Applying the same program again must be recognised as no change, so neither stage nor render
	// states reach the device.
	Device()->ResetCallCounts();
	NGfx::ApplyProgram(NGfx::GetProgram(14));
	EXPECT_EQ(Device()->GetCallCount("SetTextureStageState") + Device()->GetCallCount("SetRenderState"), 0);

	// Program 20 uses the second stage; 17 differs from 14 only in its
	// arguments, so only those are sent.
	NGfx::ApplyProgram(NGfx::GetProgram(20));
	EXPECT_EQ(RenderState(RS_ALPHATESTENABLE), 1u);
	EXPECT_EQ(RenderState(RS_ALPHAFUNC), uint32_t(CMP_GREATEREQUAL));
	EXPECT_EQ(StageState(1, TSS_COLOROP), uint32_t(TOP_MODULATE4X));
	EXPECT_EQ(StageState(1, TSS_COLORARG1), uint32_t(TA_CURRENT));
	EXPECT_EQ(StageState(1, TSS_ALPHAARG2), uint32_t(TA_DIFFUSE));
	// Program 16 is the state from which the next count starts. Going from it to 17 sends just two
	// stage states, and the second colour and alpha arguments of stage 0 then read as diffuse.
	NGfx::ApplyProgram(NGfx::GetProgram(16));
	Device()->ResetCallCounts();
	NGfx::ApplyProgram(NGfx::GetProgram(17));
	EXPECT_EQ(Device()->GetCallCount("SetTextureStageState"), 2);
	EXPECT_EQ(StageState(0, TSS_COLORARG2), uint32_t(TA_DIFFUSE));
	EXPECT_EQ(StageState(0, TSS_ALPHAARG2), uint32_t(TA_DIFFUSE));
}

// Fixed-function lighting set-ups by vertex program: lighting, the diffuse
// material source and the texture transform of stage 0.
struct SLightingCase
{
	// Without vertex shaders the program number still matters: it selects the three states below.
	int32_t vertexProgram;
	uint32_t lighting;
	uint32_t diffuseSource;
	uint32_t textureTransform;
};

class GfxLightingTest : public GfxProgramsTest, public testing::WithParamInterface<SLightingCase>
{
};

TEST_P(GfxLightingTest, VertexProgramsChooseALightingSetUp)
{
	const SLightingCase &lighting = GetParam();
	ASSERT_TRUE(StartDrawing(FixedFunctionProfile()));
	NGfx::SetVertexProgram(lighting.vertexProgram, NGfx::VERTEX_FORMAT_T2C1);
	// The same in every case, because the vertex layout follows from the format passed, not from
	// the program number.
	EXPECT_EQ(Device()->GetFVF(), uint32_t(FVF_XYZ | FVF_DIFFUSE | FVF_TEX2));
	EXPECT_EQ(RenderState(RS_LIGHTING), lighting.lighting);
	EXPECT_EQ(RenderState(RS_DIFFUSEMATERIALSOURCE), lighting.diffuseSource);
	EXPECT_EQ(StageState(0, TSS_TEXTURETRANSFORMFLAGS), lighting.textureTransform);
}

// Programs 1 and 2 are unlit and differ in the two-component texture transform; 3 and 4 are lit
// and differ in whether the diffuse colour comes from the material or from the vertex.
INSTANTIATE_TEST_SUITE_P(Programs, GfxLightingTest,
	testing::Values(SLightingCase{1, 0, MCS_MATERIAL, TTFF_DISABLE}, SLightingCase{2, 0, MCS_MATERIAL, TTFF_COUNT2},
		SLightingCase{3, 1, MCS_MATERIAL, TTFF_DISABLE}, SLightingCase{4, 1, MCS_COLOR1, TTFF_DISABLE}));

TEST_F(GfxProgramsTest, PixelConstantsBecomeTheTextureFactorWithoutPixelShaders)
{
	const CVec4 color(1.0f, 0.5f, 0.25f, 0.75f);
	ASSERT_TRUE(StartDrawing(FixedFunctionProfile()));
	NGfx::SetConstantColor(0, &color, 1);
	// The factor is packed as alpha, red, green, blue. Alpha 0.75 becomes 0xC0, that is 192 = 0.75
	// * 256, green 0.5 becomes 0x80, blue 0.25 becomes 0x40, and red 1.0 is held at 0xFF.
	EXPECT_EQ(RenderState(RS_TEXTUREFACTOR), 0xC0FF8040u);
	// The same colour again must be recognised and cause no render state call.
	Device()->ResetCallCounts();
	NGfx::SetConstantColor(0, &color, 1);
	EXPECT_EQ(Device()->GetCallCount("SetRenderState"), 0);
}

TEST_F(GfxProgramsTest, ShaderConstantsGoToTheRegisters)
{
	ASSERT_TRUE(StartDrawing());
	const CVec4 colors[2] = {CVec4(0.1f, 0.2f, 0.3f, 0.4f), CVec4(1, 2, 3, 4)};
	// The first argument is the starting register and the last the number of colours, so this
	// fills registers 2 and 3.
	NGfx::SetConstantColor(2, colors, 2);
	EXPECT_EQ(Constant(Device()->GetPixelShaderConstant(2)), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
	EXPECT_EQ(Constant(Device()->GetPixelShaderConstant(3)), (std::vector<float>{1, 2, 3, 4}));
	NGfx::SetConstantColorRGB(4, CVec3(5, 6, 7));
	// A three-component colour takes a whole register, and its fourth value is set to 0.
	EXPECT_EQ(Constant(Device()->GetPixelShaderConstant(4)), (std::vector<float>{5, 6, 7, 0}));
	NGfx::SetVertexShaderConstantColor(20, CVec3(0.5f, 0.25f, 1));
	EXPECT_EQ(Constant(Device()->GetVertexShaderConstant(20)), (std::vector<float>{0.5f, 0.25f, 1, 0}));
}

TEST_F(GfxProgramsTest, TargetMappingMapsClipSpaceToTexelsWithTheHalfTexelShift)
{
	ASSERT_TRUE(StartDrawing());
	// x and y scale clip space, z and w are the offsets. Clip x = -1 maps to -0.5 + 0.5 + 1/2048,
	// the centre of the first of 1024 texels. The y scale is negative because clip space points up
	// and texture rows run down.
	const CVec4 mapping = NGfx::GetTargetMapping(1024, 512);
	EXPECT_FLOAT_EQ(mapping.x, 0.5f);
	EXPECT_FLOAT_EQ(mapping.y, -0.5f);
	EXPECT_FLOAT_EQ(mapping.z, 0.5f + 1.0f / 2048);
	EXPECT_FLOAT_EQ(mapping.w, 0.5f + 1.0f / 1024);
	// An empty target gives zeros rather than a division by zero in the half-texel term.
	const CVec4 none = NGfx::GetTargetMapping(0, 0);
	EXPECT_EQ(none.x, 0.0f);
	EXPECT_EQ(none.w, 0.0f);
}

TEST_F(GfxProgramsTest, TargetMappingIsInTexelsUnderTheNonPowerOfTwoQuirk)
{
	// Set before drawing starts, so that the setting is already there when the device is set up.
	Set("gfx_fix_nv_np2_hack", NGlobal::CValue(1));
	ASSERT_TRUE(StartDrawing(SRecordingProfile::Adapter(0x10DE, 0x0201, 0x200, 0x200, 128)));
	// Without the quirk the mapping would be in texture coordinates and the numbers below would
	// not apply, so the test stops here if it is missing.
	ASSERT_TRUE(NGfx::GetCapabilities().nvNonPow2Quirk);
	// The results are in texels: clip x = -1 gives -320 + 320.5 = 0.5, the centre of the first
	// texel, and the centre of the target lands at 320.5.
	const CVec4 mapping = NGfx::GetTargetMapping(640, 480);
	EXPECT_FLOAT_EQ(mapping.x, 320);
	EXPECT_FLOAT_EQ(mapping.y, -240);
	EXPECT_FLOAT_EQ(mapping.z, 320.5f);
	EXPECT_FLOAT_EQ(mapping.w, 240.5f);
	// Powers of two stay in texture coordinates.
	EXPECT_FLOAT_EQ(NGfx::GetTargetMapping(512, 256).x, 0.5f);
}

TEST_F(GfxProgramsTest, AFailedShaderIsReportedAndLeavesItsProgramWithoutOne)
{
	UseProfile(SRecordingProfile::Default());
	// Makes one call fail. It has to be arranged before the device starts, and it hits program 1,
	// while program 2 gets its shader as usual.
	system->FailCall("CreatePixelShader", GFXERR_OUTOFMEMORY, 1);
	// The device's start-up makes the programs' shaders, so the failure is
	// reported there, once.
	ASSERT_TRUE(StartWith());
	const std::vector<std::string> lines = TakeConsoleLines();
	const auto failures = std::count_if(lines.begin(), lines.end(), [](const std::string &line) {
		// rfind with position 0 tests whether the line starts with this text. The comparison stops
		// before the description itself, whose wording is left open.
		return line.rfind("ERROR: CreatePixelShader failed. CODE: GFXERR_OUTOFMEMORY. DESCRIPTION: ", 0) == 0;
	});
	EXPECT_EQ(failures, 1);
	EXPECT_EQ(NGfx::GetCreatedPixelShaderVersion(1), 0u);
	EXPECT_NE(NGfx::GetCreatedPixelShaderVersion(2), 0u);
	// Program 2 is applied first so that a shader is bound. Only then does the null below show
	// that applying program 1 unbinds it, and not merely that nothing was ever bound.
	NGfx::ApplyProgram(NGfx::GetProgram(2));
	NGfx::ApplyProgram(NGfx::GetProgram(1));
	EXPECT_EQ(Device()->GetBoundPixelShader(), nullptr);
}

TEST_F(GfxProgramsTest, AProgramTheDeviceHasNoCodeForIsLeftWithoutAShaderSilently)
{
	UseProfile(SRecordingProfile::Default());
	// The set-up matches the test before, but with the code for something not available. The
	// program ends up without a shader in the same way, and the error line is what must be
	// missing.
	system->FailCall("CreatePixelShader", GFXERR_NOTAVAILABLE, 1);
	ASSERT_TRUE(StartWith());
	for (const std::string &line : TakeConsoleLines())
		EXPECT_EQ(line.find("CreatePixelShader failed"), std::string::npos) << line;
	EXPECT_EQ(NGfx::GetCreatedPixelShaderVersion(1), 0u);
	NGfx::ApplyProgram(NGfx::GetProgram(1));
	EXPECT_EQ(Device()->GetBoundPixelShader(), nullptr);
}

TEST_F(GfxProgramsTest, ValidationFailureShowsTheProgramNumbers)
{
	std::vector<std::string> boxes;
	// The sink collects the texts instead of showing boxes. It refers to the local vector, so it
	// must not be called after this test has ended.
	const NPlatform::TMessageBoxSink previous = NPlatform::SetMessageBoxSink([&](const char *text, const char *) { boxes.push_back(text); });
	ASSERT_TRUE(StartDrawing());
	// A validation that succeeds shows nothing, which makes the single box counted later belong to
	// the failing call.
	NGfx::ValidateProgram(14, 5);
	EXPECT_TRUE(boxes.empty());
	system->FailCall("ValidateDevice", GFXERR_TOOMANYOPERATIONS, 1);
	NGfx::ValidateProgram(14, 5);
	// Put back before the ASSERT below, which leaves the test at once when it fails.
	NPlatform::SetMessageBoxSink(previous);
	ASSERT_EQ(boxes.size(), 1u);
	EXPECT_EQ(boxes[0], "D3D validate device failed ps = 14,  vs = 5");
}

TEST_F(GfxProgramsTest, OcclusionQueriesCountWhatIsDrawnBetweenBeginAndEnd)
{
	ASSERT_TRUE(StartDrawing(SmallIndexProfile()));
	ASSERT_TRUE(NGfx::AreOcclusionQueriesAvailable());
	CObj<NGfx::CQuery> query = NGfx::CreateOcclusionQuery();
	ASSERT_TRUE(IsValid(query));
	CObj<NGfx::CUserGeometry> geometry = MakeGeometry(6);
	CObj<NGfx::CTriListCore> list = MakeTriList(2, 6);
	// Only the draw between Begin and End counts towards the result.
	query->Begin();
	NGfx::DrawTriList(geometry, list, 0, 6);
	query->End();
	// Not ready at the first look; the wait returns the count.
	EXPECT_EQ(query->Poll(), GFX_FALSE);
	// Wait goes on until the result is there and returns it; any count above zero shows that the
	// draw was seen.
	EXPECT_GT(query->Wait(), 0);

	CObj<NGfx::CQuery> event = NGfx::CreateEventQuery();
	ASSERT_TRUE(IsValid(event));
	// An event query marks a point in the command stream, so it has an End but no Begin. Once Wait
	// has returned 1, Poll reports it as finished too.
	event->End();
	EXPECT_EQ(event->Wait(), 1);
	EXPECT_EQ(event->Poll(), GFX_OK);

	// Queries die with the device; new ones work after the reset.
	ASSERT_TRUE(LoseAndRestoreDrawing());
	// The CObj still holds the query, yet it is no longer valid: holding one does not carry it
	// over a device reset, so users have to check it and create another.
	EXPECT_FALSE(IsValid(query));
	EXPECT_FALSE(IsValid(event));
	EXPECT_TRUE(IsValid(NGfx::CreateEventQuery()));
}

TEST_F(GfxProgramsTest, AdaptersWithoutQueriesGetNone)
{
	SRecordingProfile profile = SRecordingProfile::Default();
	// Both kinds are switched off in an otherwise default profile, so the results below depend on
	// these two flags alone.
	profile.eventQueries = false;
	profile.occlusionQueries = false;
	ASSERT_TRUE(StartDrawing(profile));
	EXPECT_FALSE(NGfx::AreEventQueriesAvailable());
	EXPECT_FALSE(NGfx::AreOcclusionQueriesAvailable());
	EXPECT_FALSE(NGfx::CreateOcclusionQuery());
	// Without event queries the layer assumes the card lags three frames.
	EXPECT_EQ(NGfx::GetLag(), 3);
}
} // namespace
} // namespace NGfxTest
