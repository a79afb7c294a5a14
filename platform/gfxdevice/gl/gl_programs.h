#pragma once
// The numbered vertex and pixel programs of the OpenGL backend. The drawing
// code asks for a program by number; what each number computes is held here
// in one of two forms:
// - generated: a set-up of the fixed-function stages (a vertex program's
//   lighting set-up, a pixel program's texture-stage operations), turned into
//   GLSL by the fixed-function generator with the program's own inputs (the
//   transform from constants c10-c13, the texture factor from pixel constant
//   c0);
// - written: a GLSL function body of our own.
// Numbers with neither have no program on this backend yet.
#include <cstdint>

#include "platform/gfxdevice/gfx_resources.h"
#include "platform/gfxdevice/lightmap_sky_layout.h"

namespace NGfxDevice::NGl
{
// The shader versions the backend runs: every vertex program is written for
// 1.1, pixel programs for 1.1 up to 2.0.
constexpr uint32_t GL_VERTEX_SHADER_VERSION = 0xFFFE0101u;
constexpr uint32_t GL_PIXEL_SHADER_VERSION = 0xFFFF0200u;

// Vertex-shader constant registers the programs read.
constexpr uint32_t VS_TRANSFORM_REGISTER = 10;
constexpr uint32_t VS_TRANSFORM_END = 14;
// Where written pixel programs find their constants, and how many they see
// (the lightmap baker's sky program reads the most).
constexpr uint32_t PS_CONSTANT_COUNT = LMSkyDirectionRegister(LM_SKY_GROUPS - 1) + 3;

struct SGlVertexProgram
{
	uint32_t number;
	// Generated from a lighting set-up: lighting on, the diffuse material
	// source, and the texture transform of stage 0 (0 off, else its count).
	bool generated;
	uint8_t lighting;
	uint8_t diffuseSource;
	uint8_t textureTransform;
	// Written: the body of "void VertexProgram()" writing oPos, oD0, oD1 and
	// oT[], reading the attributes and uVc[]; Transform(p) applies c10-c13.
	const char *source;
	// Registers c0.. it reads, and texture coordinates it writes.
	uint32_t constantCount;
	uint32_t texCoordCount;
	// The register whose x scales the first coordinate set into oT0, which
	// the pixel program samples stage 0 with as it is (-1: another mapping).
	int32_t texCoord0ScaleRegister = -1;
};

// One texture stage of a generated pixel program.
struct SGlStageOps
{
	uint8_t colorOp;
	uint8_t colorArg1;
	uint8_t colorArg2;
	uint8_t alphaOp;
	uint8_t alphaArg1;
	uint8_t alphaArg2;
};

struct SGlPixelProgram
{
	uint32_t number;
	// The version word it is written for (lower versions are refused).
	uint32_t version;
	// Generated: the stages (null for a written program).
	const SGlStageOps *stages;
	uint32_t stageCount;
	// Written: the body of "vec4 PixelProgram()" reading vDiffuse, vSpecular,
	// vTexCoord[], uTexture0.. and uPc[].
	const char *source;
	uint32_t samplerCount;
	uint32_t texCoordCount;
	// Samplers (bit per stage) of a written program that are cube textures.
	uint32_t cubeSamplers = 0;
	// The pixel constant whose second component is the strength of the fog
	// of war the program reads (-1: none). At strength 0 the program is made
	// with FOG_OF_WAR_OFF defined and leaves the fog's look-up out.
	int32_t fogOfWarRegister = -1;
};

// The program of a number, null when the backend has none.
const SGlVertexProgram *FindVertexProgram(uint32_t number);
const SGlPixelProgram *FindPixelProgram(uint32_t number);
// The programs of the world's materials (asked by the two above).
const SGlVertexProgram *FindMaterialVertexProgram(uint32_t number);
const SGlPixelProgram *FindMaterialPixelProgram(uint32_t number);

// The shader objects CreateVertexShader and CreatePixelShader hand out: the
// program's description, which lives for the whole run.
class CGlVertexShader : public IGfxVertexShader
{
public:
	CGlVertexShader(const SGlVertexProgram *program, uint32_t version) : program(program), version(version) {}
	uint32_t GetNumber() const override { return program->number; }
	uint32_t GetVersion() const override { return version; }
	const SGlVertexProgram &GetProgram() const { return *program; }

private:
	const SGlVertexProgram *program;
	uint32_t version;
};

class CGlPixelShader : public IGfxPixelShader
{
public:
	CGlPixelShader(const SGlPixelProgram *program, uint32_t version) : program(program), version(version) {}
	uint32_t GetNumber() const override { return program->number; }
	uint32_t GetVersion() const override { return version; }
	const SGlPixelProgram &GetProgram() const { return *program; }

private:
	const SGlPixelProgram *program;
	uint32_t version;
};
} // namespace NGfxDevice::NGl
