#pragma once
// The fixed-function pipeline as GLSL: the device reduces its vertex layout,
// lighting switches and texture-stage settings to a key, and each distinct
// key gets a program generated and linked once. The key also names the
// numbered programs in force (gl_programs.h): a written vertex or pixel
// program takes the place of that half of the pipeline, and a generated one
// is the pipeline with the program's own settings. Both halves talk through
// vDiffuse, vSpecular and vTexCoord[]. Also the pass Present runs: the front
// image through the gamma ramp.
#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <string>

namespace NGfxDevice::NGl
{
// Attribute locations the device binds vertex elements to.
enum EFfAttribute : GLuint
{
	ATTRIB_POSITION = 0,
	ATTRIB_NORMAL = 1,
	ATTRIB_DIFFUSE = 2,
	ATTRIB_SPECULAR = 3,
	ATTRIB_TEXCOORD0 = 4,
	// The two tangents of the packed vertex layout (read by the numbered programs).
	ATTRIB_TANGENT0 = 12,
	ATTRIB_TANGENT1 = 13,
	// The blend weights of vertex blending.
	ATTRIB_BLENDWEIGHT = 14,
	ATTRIB_COUNT = 15,
};

constexpr int FF_STAGES = 8;

struct SFfStage
{
	uint8_t colorOp = 1;
	uint8_t colorArg[3] = {};
	uint8_t alphaOp = 1;
	uint8_t alphaArg[3] = {};
	uint8_t resultArg = 1;
	// 0 no texture, 1 a 2D texture, 2 a cube texture.
	uint8_t textureKind = 0;
	uint8_t texCoordIndex = 0;
	// Texture transform: components (0 none) and whether they are projected.
	uint8_t transformCount = 0;
	uint8_t projected = 0;
};

struct SFfKey
{
	uint8_t pretransformed = 0;
	uint8_t hasNormal = 0;
	uint8_t hasDiffuse = 0;
	uint8_t hasSpecular = 0;
	// Components of each texture-coordinate set the vertices carry (0: none).
	uint8_t texCoordSize[8] = {};
	uint8_t lighting = 0;
	uint8_t colorVertex = 0;
	uint8_t diffuseSource = 0;
	uint8_t ambientSource = 0;
	uint8_t emissiveSource = 0;
	// Alpha-test comparison (ALWAYS when the test is off).
	uint8_t alphaFunc = 8;
	uint8_t specularEnable = 0;
	uint8_t stageCount = 0;
	SFfStage stages[FF_STAGES];
	// A written vertex or pixel program in place of that half (0: none).
	uint8_t vertexProgram = 0;
	uint8_t pixelProgram = 0;
	// The vertex half transforms by the constants c10-c13 instead of the
	// world, view and projection transforms (a generated vertex program).
	uint8_t constantTransform = 0;
	// Texture coordinates passed between the halves (at least the stages).
	uint8_t texCoordCount = 0;
	// Fog of the pixels (0 off, 1 exponential, 2 squared exponential, 3
	// linear), applied after the stages or the pixel program.
	uint8_t fogMode = 0;
	// User clip planes on (bit per plane); none for pretransformed vertices.
	uint8_t clipPlaneMask = 0;
	// Vertex blending: the weights the vertices carry and use (0 none), the
	// last matrix taking what is left of 1.
	uint8_t hasBlendWeight = 0;
	uint8_t blendWeights = 0;
	// A written pixel program's fog of war left out (its strength is 0).
	uint8_t fogOfWarOff = 0;

	std::string Encode() const;
};

// Uniform locations of one linked fixed-function program.
struct SFfProgram
{
	GLuint program = 0;
	GLint worldViewProj = -1;
	GLint viewport = -1;
	GLint texMatrix = -1;
	GLint materialDiffuse = -1;
	GLint materialAmbient = -1;
	GLint materialEmissive = -1;
	GLint ambient = -1;
	GLint textureFactor = -1;
	GLint alphaRef = -1;
	// (start, end, density, 0) and the fog colour.
	GLint fog = -1;
	GLint fogColor = -1;
	// Six clip-space planes.
	GLint clipPlanes = -1;
	// Per stage: the bump matrix (00, 01, 10, 11) and the luminance scale and offset.
	GLint bumpEnv = -1;
	// The blended world matrices times view and projection.
	GLint blendTransforms = -1;
	GLint bumpLuminance = -1;
	GLint stageConstant = -1;
	GLint pointSize = -1;
	// The numbered programs' constant registers: uVc[vertexConstantCount], uPc[PS_CONSTANT_COUNT].
	GLint vertexConstants = -1;
	GLint pixelConstants = -1;
	uint32_t vertexConstantCount = 0;
};

// Texture coordinates the two halves of a key's program pass.
int InterfaceTexCoords(const SFfKey &key);
// The GLSL of a key (exposed for tests and failure messages).
std::string MakeFfVertexSource(const SFfKey &key);
std::string MakeFfFragmentSource(const SFfKey &key);
// Compiles and links; 0 (and the driver's log in *log) on failure.
GLuint LinkProgram(const std::string &vertexSource, const std::string &fragmentSource, std::string *log);

class CFixedFunctionPrograms
{
public:
	CFixedFunctionPrograms() = default;
	~CFixedFunctionPrograms() { DeleteAll(); }
	CFixedFunctionPrograms(const CFixedFunctionPrograms &) = delete;
	CFixedFunctionPrograms &operator=(const CFixedFunctionPrograms &) = delete;

	// The program of the key, linked on first request; null when linking failed.
	const SFfProgram *Get(const SFfKey &key);
	// The gamma pass: draws uImage through uGamma with one triangle made
	// from the vertex number; 0 when it failed to link.
	GLuint GetPresentProgram();
	void DeleteAll();

private:
	std::map<std::string, SFfProgram> programs;
	GLuint presentProgram = 0;
	bool presentFailed = false;
};
} // namespace NGfxDevice::NGl
