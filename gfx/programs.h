#pragma once
// Programs: drawing code never talks to shaders directly. It picks a program
// by number (a pixel stage: pixel shaders of several versions plus the
// fixed-function stage settings and render states that go with them) and a
// vertex program by number; the device layer makes the matching shaders once
// per device, picks the version the adapter runs and applies them at draw
// time. The device layer holds each shader by its program number and version
// word, so a program's "code" here is the version word of a shader the
// backend has for that number (0: no code of that kind).
#include <cstdint>

#include "misc/vectors.h"
#include "platform/gfxdevice/lightmap_sky_layout.h"

namespace NGfx
{
// One render state of a program's list; a list ends with state 0.
struct SProgramRenderState
{
	uint32_t state;
	uint32_t value;
};

// One texture-stage state of a program's list; a list ends with stage -1.
struct SProgramStageState
{
	int32_t stage;
	uint32_t type;
	uint32_t value;
};

struct SProgram
{
	// 1..PROGRAM_COUNT; indexes the pixel-shader table (number - 1).
	int32_t number;
	// Pixel-shader version words of the codes the program has (0: none): the
	// base version, then 1.4, 2.0 and above 2.0.
	uint32_t code1;
	uint32_t code14;
	uint32_t code20;
	uint32_t code2x;
	// Applied instead of the pixel shader when pixel shaders are off.
	const SProgramRenderState *fixedRenderStates;
	const SProgramStageState *fixedStageStates;
	// Applied always.
	const SProgramRenderState *renderStates;
	const SProgramStageState *stageStates;
};

constexpr int32_t PROGRAM_COUNT = 38;
// 1 to 35, then 36 and 37 of the world's materials: their vertex-coloured pass
// and their animated water (29 and 34 already draw the cloud shadows and the
// scene's lit shapes); 38 of the lightmap baker.
constexpr int32_t VERTEX_PROGRAM_COUNT = 38;
// The lightmap baker's programs: pixel 37 (sky light of twelve directions
// under their height maps) and 38 (a point light under its distance cube);
// vertex 38 (parts drawn at their place in the lightmap page). Its height
// maps and distance cubes are drawn by the scene's effects 10 and 15.
constexpr int32_t PROGRAM_LM_SKY = 37;
constexpr int32_t PROGRAM_LM_POINT = 38;
// Program 37 adds LM_SKY_GROUPS groups of three sky directions a pass (the
// stages and registers of each group: platform/gfxdevice/lightmap_sky_layout.h);
// c6 the height row, c10 the light's colour, c11 the colour of light from
// behind and the shadow bias. A missing direction's registers are zero.
using NGfxDevice::LM_SKY_GROUPS;
using NGfxDevice::LMSkyDirectionRegister;
using NGfxDevice::LMSkyHeightStage;
using NGfxDevice::LMSkyRowRegister;
// The groups' height maps: the particle light target, then the baker's own.
inline constexpr const char *LM_SKY_HEIGHT_TARGETS[LM_SKY_GROUPS] = {"ParticleLight", "LMSkyHeights1", "LMSkyHeights2", "LMSkyHeights3"};
constexpr int32_t VERTEX_PROGRAM_LM_TEXEL = 38;
constexpr int32_t VERTEX_FORMAT_COUNT = 6;
// The program every render context starts with.
constexpr int32_t DEFAULT_PROGRAM = 24;

// The program of a number, null outside 1..PROGRAM_COUNT.
const SProgram *GetProgram(int32_t number);
// The vertex-shader version word of a vertex program (every one is 1.1), 0
// outside 1..VERTEX_PROGRAM_COUNT.
uint32_t GetVertexProgramVersion(int32_t number);

// Vertex formats: 4 is SGeomVecT2C1, the others SGeomVecFull (32 bytes both).
constexpr int32_t VERTEX_FORMAT_T2C1 = 4;
constexpr int32_t VERTEX_FORMAT_FULL = 5;

struct SGeomVecT2C1
{
	CVec3 pos;
	uint32_t color;
	CVec2 tex1;
	CVec2 tex2;
};
static_assert(sizeof(SGeomVecT2C1) == 32);

// Normals and tangents are packed into bytes (unpacked by the shaders with
// register c3); texture coordinates are 16-bit integers scaled by the
// vertex program.
struct SGeomVecFull
{
	CVec3 pos;
	uint32_t normal;
	int16_t tex1[2];
	int16_t tex2[2];
	uint32_t tangent0;
	uint32_t tangent1;
};
static_assert(sizeof(SGeomVecFull) == 32);

// The flexible-vertex-format code of a vertex format (0 where the format
// needs a declaration); 0 outside the table.
uint32_t GetVertexFormatFVF(int32_t format);

// --- Per device ---
// Makes the shaders, declarations, constant registers and test queries of a
// new device (after the state shadows are reset).
void CreateShaders();
// Releases the shader and declaration tables (before a reset and at shutdown).
void ReleasePrograms();
// Forgets the last applied program, vertex format and vertex program, so the
// next draw sends them again.
void ForgetAppliedPrograms();

// --- At draw time ---
void ApplyProgram(const SProgram *program);
// The vertex format of the geometry drawn and the vertex program (fixed-
// function mode: a lighting set-up).
void SetVertexProgram(int32_t vertexProgram, int32_t vertexFormat);
// Checks the device can draw with the state set; shows a message box when not.
void ValidateProgram(int32_t program, int32_t vertexProgram);

// --- Constants ---
void SetVertexShaderConstantF(uint32_t reg, const float *data, uint32_t count);
// (r, g, b, 0).
void SetVertexShaderConstantColor(uint32_t reg, const CVec3 &color);
// Pixel constants; without pixel shaders the first colour becomes the
// texture factor.
void SetConstantColor(uint32_t reg, const CVec4 *colors, uint32_t count);
void SetConstantColorRGB(uint32_t reg, const CVec3 &color);

// Scale and offset from clip space to texture coordinates of a target of
// this size, with the half-texel shift (in texels under the NVIDIA
// non-power-of-two quirk).
CVec4 GetTargetMapping(int32_t width, int32_t height);

// The version of the pixel shader made for a program on this device (0 when
// none), and whether a vertex program has its shader; for tests and diagnostics.
uint32_t GetCreatedPixelShaderVersion(int32_t program);
bool HasVertexShader(int32_t vertexProgram);
} // namespace NGfx
