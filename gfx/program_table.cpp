// The fixed set of programs: which pixel-shader versions each one has, the
// render states it always sets and the fixed-function texture-stage set-up
// that stands in for its pixel shader when pixel shaders are off.
#include "gfx/programs.h"

#include "platform/gfxdevice/gfx_types.h"

namespace NGfx
{
using namespace NGfxDevice;

namespace
{
constexpr uint32_t PS11 = PixelShaderVersion(1, 1);
constexpr uint32_t PS14 = PixelShaderVersion(1, 4);
constexpr uint32_t PS20 = PixelShaderVersion(2, 0);
constexpr uint32_t PS2X = PixelShaderVersion(2, 1);

// --- Render-state lists ---
const SProgramRenderState NO_RENDER_STATES[] = {{0, 0}};
const SProgramRenderState ALPHA_TEST_120[] = {{RS_ALPHATESTENABLE, 1}, {RS_ALPHAREF, 120}, {RS_ALPHAFUNC, CMP_GREATER}, {0, 0}};
const SProgramRenderState ALPHA_TEST_ON[] = {{RS_ALPHATESTENABLE, 1}, {RS_ALPHAFUNC, CMP_GREATEREQUAL}, {0, 0}};
const SProgramRenderState ALPHA_TEST_OFF_FUNC[] = {{RS_ALPHATESTENABLE, 0}, {RS_ALPHAFUNC, CMP_GREATEREQUAL}, {0, 0}};
const SProgramRenderState ALPHA_TEST_OFF[] = {{RS_ALPHATESTENABLE, 0}, {0, 0}};

// --- Texture-stage lists ---
// Every fixed-function list starts with the texture transforms of stages 0
// and 1 off and, unless it uses stage 1, ends by disabling stage 1.
#define FF_BEGIN {0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE}, {1, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE}
#define FF_END_STAGE1_OFF {1, TSS_ALPHAOP, TOP_DISABLE}, {1, TSS_COLOROP, TOP_DISABLE}, {-1, 0, 0}
#define FF_END {-1, 0, 0}
#define STAGE_COLOR(stage, op, a1, a2) {stage, TSS_COLOROP, op}, {stage, TSS_COLORARG1, a1}, {stage, TSS_COLORARG2, a2}
#define STAGE_ALPHA(stage, op, a1, a2) {stage, TSS_ALPHAOP, op}, {stage, TSS_ALPHAARG1, a1}, {stage, TSS_ALPHAARG2, a2}
#define STAGE_COLOR1(stage, op, a1) {stage, TSS_COLOROP, op}, {stage, TSS_COLORARG1, a1}
#define STAGE_ALPHA1(stage, op, a1) {stage, TSS_ALPHAOP, op}, {stage, TSS_ALPHAARG1, a1}

const SProgramStageState NO_STAGE_STATES[] = {FF_END};
// 13: the texture factor.
const SProgramStageState FF_FACTOR[] = {FF_BEGIN, STAGE_COLOR1(0, TOP_SELECTARG1, TA_TFACTOR), STAGE_ALPHA1(0, TOP_SELECTARG1, TA_TFACTOR), FF_END_STAGE1_OFF};
// 14: the texture alone.
const SProgramStageState FF_TEXTURE[] = {FF_BEGIN, STAGE_COLOR1(0, TOP_SELECTARG1, TA_TEXTURE), STAGE_ALPHA1(0, TOP_SELECTARG1, TA_TEXTURE), FF_END_STAGE1_OFF};
// 15: the texture's alpha shown as colour.
const SProgramStageState FF_TEXTURE_ALPHA[] = {FF_BEGIN, STAGE_COLOR1(0, TOP_SELECTARG1, TA_TEXTURE | TA_ALPHAREPLICATE), STAGE_ALPHA1(0, TOP_SELECTARG1, TA_TEXTURE), FF_END_STAGE1_OFF};
// 16: texture x texture factor.
const SProgramStageState FF_TEXTURE_FACTOR[] = {FF_BEGIN, STAGE_COLOR(0, TOP_MODULATE, TA_TEXTURE, TA_TFACTOR), STAGE_ALPHA(0, TOP_MODULATE, TA_TEXTURE, TA_TFACTOR), FF_END_STAGE1_OFF};
// 17: texture x vertex colour.
const SProgramStageState FF_TEXTURE_DIFFUSE[] = {FF_BEGIN, STAGE_COLOR(0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE), STAGE_ALPHA(0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE), FF_END_STAGE1_OFF};
// 18: texture + vertex colour.
const SProgramStageState FF_TEXTURE_ADD_DIFFUSE[] = {FF_BEGIN, STAGE_COLOR(0, TOP_ADD, TA_TEXTURE, TA_DIFFUSE), STAGE_ALPHA(0, TOP_ADD, TA_TEXTURE, TA_DIFFUSE), FF_END_STAGE1_OFF};
// 19 and 26: texture x vertex colour brightened four times, alpha modulated.
const SProgramStageState FF_TEXTURE_DIFFUSE_4X[] = {FF_BEGIN, STAGE_COLOR(0, TOP_MODULATE4X, TA_TEXTURE, TA_DIFFUSE), STAGE_ALPHA(0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE), FF_END_STAGE1_OFF};
// 20: a second texture over the first, brightened four times.
const SProgramStageState FF_TWO_TEXTURES_4X[] = {FF_BEGIN, STAGE_COLOR(0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE), STAGE_ALPHA(0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE),
	STAGE_COLOR(1, TOP_MODULATE4X, TA_CURRENT, TA_TEXTURE), STAGE_ALPHA(1, TOP_MODULATE, TA_CURRENT, TA_DIFFUSE), FF_END};
// 21: texture x vertex colour brightened four times, alphas added.
const SProgramStageState FF_TEXTURE_DIFFUSE_4X_ADD_ALPHA[] = {FF_BEGIN, STAGE_COLOR(0, TOP_MODULATE4X, TA_TEXTURE, TA_DIFFUSE), STAGE_ALPHA(0, TOP_ADD, TA_TEXTURE, TA_DIFFUSE), FF_END_STAGE1_OFF};
// 22: as 21, then a second texture modulated in.
const SProgramStageState FF_TWO_TEXTURES_4X_ADD_ALPHA[] = {FF_BEGIN, STAGE_COLOR(0, TOP_MODULATE4X, TA_TEXTURE, TA_DIFFUSE), STAGE_ALPHA(0, TOP_ADD, TA_TEXTURE, TA_DIFFUSE),
	STAGE_COLOR(1, TOP_MODULATE, TA_CURRENT, TA_TEXTURE), STAGE_ALPHA(1, TOP_MODULATE, TA_CURRENT, TA_TEXTURE), FF_END};
// 24: the vertex colour alone.
const SProgramStageState FF_DIFFUSE[] = {FF_BEGIN, STAGE_COLOR1(0, TOP_SELECTARG1, TA_DIFFUSE), STAGE_ALPHA1(0, TOP_SELECTARG1, TA_DIFFUSE), FF_END_STAGE1_OFF};

#undef FF_BEGIN
#undef FF_END_STAGE1_OFF
#undef FF_END
#undef STAGE_COLOR
#undef STAGE_ALPHA
#undef STAGE_COLOR1
#undef STAGE_ALPHA1

constexpr SProgram MakeProgram(int32_t number, uint32_t code1, const SProgramRenderState *renderStates, const SProgramStageState *fixedStageStates)
{
	return SProgram{number, code1, 0, 0, 0, NO_RENDER_STATES, fixedStageStates, renderStates, NO_STAGE_STATES};
}

const SProgram PROGRAMS[PROGRAM_COUNT] = {
	MakeProgram(1, PS11, ALPHA_TEST_120, NO_STAGE_STATES),
	MakeProgram(2, PS11, ALPHA_TEST_ON, NO_STAGE_STATES),
	MakeProgram(3, PS11, ALPHA_TEST_OFF_FUNC, NO_STAGE_STATES),
	MakeProgram(4, PS11, ALPHA_TEST_ON, NO_STAGE_STATES),
	MakeProgram(5, PS11, ALPHA_TEST_ON, NO_STAGE_STATES),
	MakeProgram(6, PS11, ALPHA_TEST_ON, NO_STAGE_STATES),
	MakeProgram(7, PS11, ALPHA_TEST_ON, NO_STAGE_STATES),
	MakeProgram(8, PS11, ALPHA_TEST_ON, NO_STAGE_STATES),
	MakeProgram(9, PS11, ALPHA_TEST_ON, NO_STAGE_STATES),
	MakeProgram(10, PS11, ALPHA_TEST_ON, NO_STAGE_STATES),
	MakeProgram(11, PS11, ALPHA_TEST_ON, NO_STAGE_STATES),
	SProgram{12, PS11, PS14, 0, 0, NO_RENDER_STATES, NO_STAGE_STATES, ALPHA_TEST_ON, NO_STAGE_STATES},
	MakeProgram(13, PS11, ALPHA_TEST_OFF, FF_FACTOR),
	MakeProgram(14, PS11, ALPHA_TEST_OFF, FF_TEXTURE),
	MakeProgram(15, PS11, ALPHA_TEST_OFF, FF_TEXTURE_ALPHA),
	MakeProgram(16, PS11, ALPHA_TEST_OFF, FF_TEXTURE_FACTOR),
	MakeProgram(17, PS11, ALPHA_TEST_OFF, FF_TEXTURE_DIFFUSE),
	MakeProgram(18, PS11, ALPHA_TEST_OFF, FF_TEXTURE_ADD_DIFFUSE),
	MakeProgram(19, PS11, ALPHA_TEST_ON, FF_TEXTURE_DIFFUSE_4X),
	MakeProgram(20, PS11, ALPHA_TEST_ON, FF_TWO_TEXTURES_4X),
	MakeProgram(21, PS11, ALPHA_TEST_ON, FF_TEXTURE_DIFFUSE_4X_ADD_ALPHA),
	MakeProgram(22, PS11, ALPHA_TEST_ON, FF_TWO_TEXTURES_4X_ADD_ALPHA),
	MakeProgram(23, PS11, ALPHA_TEST_OFF, NO_STAGE_STATES),
	MakeProgram(24, PS11, ALPHA_TEST_OFF, FF_DIFFUSE),
	MakeProgram(25, PS11, ALPHA_TEST_OFF, NO_STAGE_STATES),
	MakeProgram(26, PS11, ALPHA_TEST_OFF, FF_TEXTURE_DIFFUSE_4X),
	MakeProgram(27, PS11, ALPHA_TEST_OFF, NO_STAGE_STATES),
	MakeProgram(28, PS11, ALPHA_TEST_OFF, NO_STAGE_STATES),
	MakeProgram(29, PS11, ALPHA_TEST_OFF, NO_STAGE_STATES),
	// 30-34 exist only as pixel shader 2.0.
	MakeProgram(30, PS20, ALPHA_TEST_OFF, NO_STAGE_STATES),
	MakeProgram(31, PS20, ALPHA_TEST_OFF, NO_STAGE_STATES),
	MakeProgram(32, PS20, ALPHA_TEST_OFF, NO_STAGE_STATES),
	MakeProgram(33, PS20, ALPHA_TEST_OFF, NO_STAGE_STATES),
	MakeProgram(34, PS20, ALPHA_TEST_OFF, NO_STAGE_STATES),
	SProgram{35, PS11, PS14, PS20, PS2X, NO_RENDER_STATES, NO_STAGE_STATES, NO_RENDER_STATES, NO_STAGE_STATES},
	SProgram{36, PS11, PS14, PS20, PS2X, NO_RENDER_STATES, NO_STAGE_STATES, NO_RENDER_STATES, NO_STAGE_STATES},
	// 37 and 38, the lightmap baker's, exist only as pixel shader 2.0.
	MakeProgram(37, PS20, ALPHA_TEST_OFF, NO_STAGE_STATES),
	MakeProgram(38, PS20, ALPHA_TEST_OFF, NO_STAGE_STATES),
};

// FVF codes of the vertex formats: only format 4 is drawn without a declaration.
const uint32_t VERTEX_FORMAT_FVF[VERTEX_FORMAT_COUNT] = {0, 0, 0, 0, FVF_XYZ | FVF_DIFFUSE | FVF_TEX2, 0};
} // namespace

const SProgram *GetProgram(int32_t number)
{
	if (number < 1 || number > PROGRAM_COUNT)
		return nullptr;
	return &PROGRAMS[number - 1];
}

uint32_t GetVertexProgramVersion(int32_t number)
{
	if (number < 1 || number > VERTEX_PROGRAM_COUNT)
		return 0;
	return VertexShaderVersion(1, 1);
}

uint32_t GetVertexFormatFVF(int32_t format)
{
	if (format < 0 || format >= VERTEX_FORMAT_COUNT)
		return 0;
	return VERTEX_FORMAT_FVF[format];
}
} // namespace NGfx
