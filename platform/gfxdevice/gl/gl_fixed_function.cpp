/*
 * Turns a key of fixed-function render state into a linked OpenGL program by writing GLSL 3.30
 * text for a vertex and a fragment shader, each copied from a written program when the key names
 * one with source, else generated line by line. CFixedFunctionPrograms::Get caches the result
 * under the key's bytes with its uniform locations, and remembers failures too. Both shaders come
 * from the same key, which keeps the varyings between them in step. A separate, lazily built
 * program puts the finished image on screen through a gamma ramp. A GL context has to be current
 * for the calls that compile, link or delete.
 */
#include "platform/gfxdevice/gl/gl_fixed_function.h"

#include <algorithm>
#include <string>

#include "platform/debug_output.h"
#include "platform/gfxdevice/gfx_types.h"
#include "platform/gfxdevice/gl/gl_programs.h"

namespace NGfxDevice::NGl
{
namespace
{
std::string Num(int value)
{
	return std::to_string(value);
}

// The source of a material colour: the vertex's colours when it has them
// and colour vertex is on, else the material's own.
std::string MaterialSource(const SFfKey &key, uint8_t source, const char *material)
{
	// The has-flags matter beyond colour choice: the generated vertex shader declares aDiffuse and
	// aSpecular only when they are set, so naming one without its flag would not compile.
	if (key.colorVertex != 0 && source == MCS_COLOR1 && key.hasDiffuse != 0)
		return "aDiffuse";
	if (key.colorVertex != 0 && source == MCS_COLOR2 && key.hasSpecular != 0)
		return "aSpecular";
	return material;
}

// Texture coordinates as the transform sees them: missing components are
// 1 right after the given ones and 0 beyond (a 2D set is (u, v, 1, 0)).
std::string PaddedTexCoord(int set, int size)
{
	// The 1 in third place of a 2D set lets a texture matrix move it: (u, v, 1, 0) times the
	// matrix adds the third column as an offset. Size 0 must give a constant, because no attribute
	// is declared for that set.
	const std::string name = "aTexCoord" + Num(set);
	switch (size)
	{
	case 0:
		return "vec4(0.0)";
	case 1:
		return "vec4(" + name + ".x, 1.0, 0.0, 0.0)";
	case 2:
		return "vec4(" + name + ".xy, 1.0, 0.0)";
	case 3:
		return "vec4(" + name + ".xyz, 1.0)";
	default:
		return name;
	}
}

// Builds the GLSL expression for one stage argument. The low four bits pick the register and the
// remaining flags wrap it: the texture with both flags gives "((vec4(1.0) - tex).aaaa).rgb" for
// colour. An unknown register reads as current.
std::string Argument(uint8_t code, int stage, bool alpha)
{
	std::string value;
	switch (code & 0x0f)
	{
	case TA_DIFFUSE:
		value = "vDiffuse";
		break;
	case TA_CURRENT:
		value = "current";
		break;
	case TA_TEXTURE:
		value = "tex";
		break;
	case TA_TFACTOR:
		value = "uTextureFactor";
		break;
	case TA_SPECULAR:
		value = "vSpecular";
		break;
	case TA_TEMP:
		value = "temp";
		break;
	case TA_CONSTANT:
		value = "uStageConstant[" + Num(stage) + "]";
		break;
	default:
		value = "current";
		break;
	}
	// Complement goes before alpha replicate, so with both flags the inverted alpha is what gets
	// spread over the channels.
	if ((code & TA_COMPLEMENT) != 0)
		value = "(vec4(1.0) - " + value + ")";
	if ((code & TA_ALPHAREPLICATE) != 0)
		value = value + ".aaaa";
	// The outer parentheses make each argument a single operand, so Operation can join arguments
	// with * and - without changing precedence.
	return "(" + value + (alpha ? ").a" : ").rgb");
}

// One texture operation on the colour (rgb) or alpha channel.
std::string Operation(uint8_t op, const uint8_t args[3], int stage, bool alpha)
{
	// Argument 0 is the third operand, which just MULTIPLYADD and LERP use. The results below may
	// leave 0..1; the caller clamps them when it writes the stage's result.
	const std::string a0 = Argument(args[0], stage, alpha);
	const std::string a1 = Argument(args[1], stage, alpha);
	const std::string a2 = Argument(args[2], stage, alpha);
	// The alpha of argument 1 even while the colour is being built, for the operations that mix a
	// colour with an alpha.
	const std::string alpha1 = Argument(args[1], stage, true);
	const std::string one = alpha ? "1.0" : "vec3(1.0)";
	switch (op)
	{
	case TOP_SELECTARG1:
		return a1;
	case TOP_SELECTARG2:
		return a2;
	case TOP_MODULATE:
		return a1 + " * " + a2;
	case TOP_MODULATE2X:
		return a1 + " * " + a2 + " * 2.0";
	case TOP_MODULATE4X:
		return a1 + " * " + a2 + " * 4.0";
	case TOP_ADD:
		return a1 + " + " + a2;
	case TOP_ADDSIGNED:
		return a1 + " + " + a2 + " - 0.5";
	case TOP_ADDSIGNED2X:
		return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
	case TOP_SUBTRACT:
		return a1 + " - " + a2;
	// a + b - a * b stays within 0..1 for inputs in that range: 0.5 and 0.5 give 0.75.
	case TOP_ADDSMOOTH:
		return a1 + " + " + a2 + " - " + a1 + " * " + a2;
	// mix takes its second value as the factor rises, hence the swapped order: a factor of 1 gives
	// argument 1, a factor of 0 argument 2.
	case TOP_BLENDDIFFUSEALPHA:
		return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
	case TOP_BLENDTEXTUREALPHA:
		return "mix(" + a2 + ", " + a1 + ", tex.a)";
	case TOP_BLENDFACTORALPHA:
		return "mix(" + a2 + ", " + a1 + ", uTextureFactor.a)";
	// Argument 1 is taken as already multiplied by its alpha, so only argument 2 is scaled.
	case TOP_BLENDTEXTUREALPHAPM:
		return a1 + " + " + a2 + " * (1.0 - tex.a)";
	case TOP_BLENDCURRENTALPHA:
		return "mix(" + a2 + ", " + a1 + ", current.a)";
	// This and the next three operations combine colour with alpha; on the alpha channel they
	// reduce to argument 1.
	case TOP_MODULATEALPHA_ADDCOLOR:
		return alpha ? a1 : a1 + " + " + alpha1 + " * " + a2;
	case TOP_MODULATECOLOR_ADDALPHA:
		return alpha ? a1 : a1 + " * " + a2 + " + " + alpha1;
	case TOP_MODULATEINVALPHA_ADDCOLOR:
		return alpha ? a1 : "(1.0 - " + alpha1 + ") * " + a2 + " + " + a1;
	case TOP_MODULATEINVCOLOR_ADDALPHA:
		return alpha ? a1 : "(" + one + " - " + a1 + ") * " + a2 + " + " + alpha1;
	case TOP_DOTPRODUCT3:
	{
		// The arguments are read as rgb even for the alpha channel. Taking off 0.5 makes them
		// signed and the factor 4 restores the scale: (0.5, 0.5, 1.0) with itself gives a dot of
		// 0.25, which becomes 1.0.
		const std::string dot = "clamp(4.0 * dot(" + Argument(args[1], stage, false) + " - vec3(0.5), " +
			Argument(args[2], stage, false) + " - vec3(0.5)), 0.0, 1.0)";
		return alpha ? dot : "vec3(" + dot + ")";
	}
	case TOP_MULTIPLYADD:
		return a0 + " + " + a1 + " * " + a2;
	// Argument 0 is the weight of argument 1 against argument 2, per channel for colour.
	case TOP_LERP:
		return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
	default:
		// PREMODULATE, the bump-map operations and unknown codes pass the
		// stage through (ValidateDevice reports them).
		return alpha ? "current.a" : "current.rgb";
	}
}

// The expression reads a local called alphaByte, which the code around it must declare first.
// Equality on floats works here because that value is rounded to a whole number. An unknown
// function lets the pixel pass.
std::string AlphaCompare(uint8_t func)
{
	switch (func)
	{
	case CMP_NEVER:
		return "false";
	case CMP_LESS:
		return "alphaByte < uAlphaRef";
	case CMP_EQUAL:
		return "alphaByte == uAlphaRef";
	case CMP_LESSEQUAL:
		return "alphaByte <= uAlphaRef";
	case CMP_GREATER:
		return "alphaByte > uAlphaRef";
	case CMP_NOTEQUAL:
		return "alphaByte != uAlphaRef";
	case CMP_GREATEREQUAL:
		return "alphaByte >= uAlphaRef";
	default:
		return "true";
	}
}

// Returns a shader the caller must delete, or 0 with the driver's message in log. The failed
// shader object is deleted here, and log is written only on failure.
GLuint CompileShader(GLenum kind, const std::string &source, std::string *log)
{
	const GLuint shader = glCreateShader(kind);
	const char *text = source.c_str();
	glShaderSource(shader, 1, &text, nullptr);
	glCompileShader(shader);
	GLint compiled = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
	if (compiled == 0)
	{
		char buffer[2048] = {};
		// The zeroed buffer leaves an empty string if the driver writes nothing; a longer message
		// is cut.
		glGetShaderInfoLog(shader, sizeof(buffer) - 1, nullptr, buffer);
		*log = buffer;
		glDeleteShader(shader);
		return 0;
	}
	return shader;
}
} // namespace

std::string SFfKey::Encode() const
{
	// The length is passed explicitly, so zero bytes inside the key do not end the string. Two
	// keys match only when their whole memory matches, so any padding counts as well and keys need
	// to be cleared before they are filled.
	return std::string(reinterpret_cast<const char *>(this), sizeof(*this));
}

// Sizes vTexCoord in both shaders, which must agree for the program to link. With 2 coordinate
// sets and 3 stages it is 3; the floor of 1 avoids an array of length zero, which GLSL does not
// allow.
int InterfaceTexCoords(const SFfKey &key)
{
	return std::max({1, int(key.texCoordCount), int(key.stageCount)});
}

namespace
{
// Clip space with y up and depth 0..1, pixel centres on whole numbers,
// into OpenGL's: rows counted from the top, depth -1..1, centres on halves.
const char CLIP_TO_GL[] = "\tgl_Position = vec4(clip.x + clip.w / uViewport.z, -clip.y + clip.w / uViewport.w, 2.0 * clip.z - clip.w, clip.w);\n";

// The distance of the D3D-style clip position to each user plane that is on.
std::string ClipDistances(const SFfKey &key)
{
	// The lines read the local clip as it was before the change to OpenGL's space, so the caller
	// must have declared it. A distance cuts geometry only while the matching GL_CLIP_DISTANCE is
	// enabled.
	std::string s;
	for (int i = 0; i < 6; ++i)
		if ((key.clipPlaneMask >> i) & 1)
			s += "\tgl_ClipDistance[" + Num(i) + "] = dot(uClipPlane[" + Num(i) + "], clip);\n";
	return s;
}

// GLSL wants #version ahead of any other code, so this must start the source. TEXCOORDS is a
// macro, which lets written programs use the array length too.
std::string VersionHeader(const SFfKey &key)
{
	return "#version 330 core\n#define TEXCOORDS " + Num(InterfaceTexCoords(key)) + "\n";
}

// Declares the inputs a written program may name, whether or not the vertex format has them.
// Locations 0, 2 and 3 and the texture coordinates match those in the generated shader, so one
// attribute setup serves both.
std::string VertexInputs()
{
	std::string s = "layout(location = 0) in vec4 aPosition;\nlayout(location = 1) in vec4 aNormal;\n"
					"layout(location = 2) in vec4 aDiffuse;\nlayout(location = 3) in vec4 aSpecular;\n";
	for (int set = 0; set < 8; ++set)
		s += "layout(location = " + Num(ATTRIB_TEXCOORD0 + set) + ") in vec4 aTexCoord" + Num(set) + ";\n";
	s += "layout(location = " + Num(ATTRIB_TANGENT0) + ") in vec4 aTangent0;\n";
	s += "layout(location = " + Num(ATTRIB_TANGENT1) + ") in vec4 aTangent1;\n";
	return s;
}

// A written vertex program inside the frame every one shares: the D3D-style
// outputs start as white, black and (0, 0, 0, 1) and are clamped as the
// fixed-function stage clamps its colours.
std::string WrittenVertexSource(const SFfKey &key, const SGlVertexProgram &program)
{
	std::string s = VersionHeader(key) + VertexInputs();
	// A program with no constants still gets an array of one, since a zero length would not
	// compile.
	s += "uniform vec4 uVc[" + Num(int(std::max<uint32_t>(program.constantCount, 1))) + "];\nuniform vec4 uViewport;\nuniform vec4 uClipPlane[6];\n";
	s += "out vec4 vDiffuse;\nout vec4 vSpecular;\nout vec4 vTexCoord[TEXCOORDS];\n";
	s += "vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\nvec4 oD0 = vec4(1.0);\nvec4 oD1 = vec4(0.0);\nvec4 oT[TEXCOORDS];\n";
	// A helper for written programs: constants 10 to 13 hold the rows of the transform, and the
	// incoming w is replaced by 1.
	s += "vec4 Transform(vec4 p)\n{\n\tvec4 q = vec4(p.xyz, 1.0);\n"
		 "\treturn vec4(dot(uVc[10], q), dot(uVc[11], q), dot(uVc[12], q), dot(uVc[13], q));\n}\n";
	// The source must define VertexProgram(), and goes after the inputs, outputs and helper
	// because GLSL needs a name declared before its use.
	s += program.source;
	// oT has no initial value of its own, so it is filled before the program runs; coordinates the
	// program does not write stay (0, 0, 0, 1).
	s += "void main()\n{\n\tfor (int i = 0; i < TEXCOORDS; ++i)\n\t\toT[i] = vec4(0.0, 0.0, 0.0, 1.0);\n\tVertexProgram();\n";
	s += "\tvec4 clip = oPos;\n";
	// A pixel is 2 / width wide after the divide by w, so adding clip.w / width moves the vertex
	// by half a pixel. Depth 0.25 at w = 1 becomes 2 * 0.25 - 1 = -0.5.
	s += CLIP_TO_GL;
	s += ClipDistances(key);
	s += "\tvDiffuse = clamp(oD0, 0.0, 1.0);\n\tvSpecular = clamp(oD1, 0.0, 1.0);\n";
	s += "\tfor (int i = 0; i < TEXCOORDS; ++i)\n\t\tvTexCoord[i] = oT[i];\n}\n";
	return s;
}

// The fog by the eye distance of the pixel (1 / w; the depth under an
// orthographic projection), blended towards the fog colour.
std::string Fog(const SFfKey &key)
{
	if (key.fogMode == 0)
		return "";
	std::string s = "\tfloat fogDistance = gl_FragCoord.w != 1.0 ? 1.0 / gl_FragCoord.w : gl_FragCoord.z;\n";
	// uFog holds start, end and density in x, y and z. Modes 1 and 2 are exponential and squared
	// exponential, others linear: start 10, end 50 and distance 20 keep (50 - 20) / 40 = 0.75 of
	// the colour. Equal start and end would divide by zero, so they mean no fog.
	if (key.fogMode == 1)
		s += "\tfloat fogKept = exp(-uFog.z * fogDistance);\n";
	else if (key.fogMode == 2)
		s += "\tfloat fogKept = exp(-(uFog.z * fogDistance) * (uFog.z * fogDistance));\n";
	else
		s += "\tfloat fogKept = uFog.y != uFog.x ? (uFog.y - fogDistance) / (uFog.y - uFog.x) : 1.0;\n";
	s += "\tcurrent.rgb = mix(uFogColor.rgb, current.rgb, clamp(fogKept, 0.0, 1.0));\n";
	return s;
}

// These operations yield no colour; they leave offsets for the lookup of the next stage.
bool IsBumpOp(uint8_t op) { return op == TOP_BUMPENVMAP || op == TOP_BUMPENVMAPLUMINANCE; }

std::string AlphaTest(const SFfKey &key)
{
	// Leaving the test out keeps discard out of the shader, which lets the GPU test depth before
	// shading.
	if (key.alphaFunc == CMP_ALWAYS)
		return "";
	// The test compares 8-bit alpha with the 8-bit reference.
	return "\tfloat alphaByte = floor(current.a * 255.0 + 0.5);\n\tif (!(" + AlphaCompare(key.alphaFunc) + "))\n\t\tdiscard;\n";
}

// The alpha test of the render states as a function a written program may
// call on its alpha before it does the rest of its work (a pixel the test
// drops is then not shaded); the test after the program stays.
std::string AlphaKeptFunction(const SFfKey &key)
{
	// The function is written even when nothing is tested, because a written program may call it
	// regardless.
	if (key.alphaFunc == CMP_ALWAYS)
		return "bool AlphaKept(float a) { return true; }\n";
	// The clamp is needed because the program passes raw alpha; with it the verdict for an alpha
	// is the same as in AlphaTest, which sees the clamped result.
	return "bool AlphaKept(float a)\n{\n\tfloat alphaByte = floor(clamp(a, 0.0, 1.0) * 255.0 + 0.5);\n\treturn " + AlphaCompare(key.alphaFunc) +
		";\n}\n";
}

// A written pixel program: its result clamped, then the alpha test, which
// the render states apply with pixel programs too.
std::string WrittenFragmentSource(const SFfKey &key, const SGlPixelProgram &program)
{
	std::string s = VersionHeader(key);
	// The define has to come before the program's text so that its preprocessor conditions can see
	// it.
	if (key.fogOfWarOff != 0)
		s += "#define FOG_OF_WAR_OFF\n";
	s += "in vec4 vDiffuse;\nin vec4 vSpecular;\nin vec4 vTexCoord[TEXCOORDS];\n";
	// Bit n of cubeSamplers makes sampler n a cube map: with three samplers and a mask of 4,
	// uTexture2 is the cube. Get finds the samplers by these names.
	for (uint32_t sampler = 0; sampler < program.samplerCount; ++sampler)
		s += std::string((program.cubeSamplers >> sampler) & 1 ? "uniform samplerCube uTexture" : "uniform sampler2D uTexture") + Num(int(sampler)) + ";\n";
	s += "uniform vec4 uPc[" + Num(int(PS_CONSTANT_COUNT)) + "];\nuniform float uAlphaRef;\nuniform vec4 uFog;\nuniform vec4 uFogColor;\nout vec4 fragColor;\n";
	s += AlphaKeptFunction(key);
	s += program.source;
	s += "void main()\n{\n\tvec4 current = clamp(PixelProgram(), 0.0, 1.0);\n";
	// The test runs on clamped alpha and before the fog, which changes rgb alone and so has no
	// effect on the verdict.
	s += AlphaTest(key);
	s += Fog(key);
	s += "\tfragColor = current;\n}\n";
	return s;
}
} // namespace

std::string MakeFfVertexSource(const SFfKey &key)
{
	// An unknown program or one without source falls through to the generated shader instead of
	// failing.
	if (key.vertexProgram != 0)
	{
		if (const SGlVertexProgram *program = FindVertexProgram(key.vertexProgram); program != nullptr && program->source != nullptr)
			return WrittenVertexSource(key, *program);
	}
	const int texCoords = InterfaceTexCoords(key);
	std::string s = VersionHeader(key);
	s += "layout(location = 0) in vec4 aPosition;\n";
	if (key.hasDiffuse != 0)
		s += "layout(location = 2) in vec4 aDiffuse;\n";
	if (key.hasSpecular != 0)
		s += "layout(location = 3) in vec4 aSpecular;\n";
	for (int set = 0; set < 8; ++set)
	{
		if (key.texCoordSize[set] != 0)
			s += "layout(location = " + Num(ATTRIB_TEXCOORD0 + set) + ") in vec4 aTexCoord" + Num(set) + ";\n";
	}
	s += "uniform mat4 uWorldViewProj;\nuniform vec4 uViewport;\nuniform mat4 uTexMatrix[8];\n";
	s += "uniform vec4 uMaterialDiffuse;\nuniform vec4 uMaterialAmbient;\nuniform vec4 uMaterialEmissive;\n";
	s += "uniform vec4 uAmbient;\nuniform float uPointSize;\nuniform vec4 uClipPlane[6];\n";
	// n weights use n + 1 matrices, so blendWeights may be at most 3 with this array of 4.
	if (key.blendWeights != 0)
		s += "layout(location = " + Num(ATTRIB_BLENDWEIGHT) + ") in vec4 aBlendWeight;\nuniform mat4 uBlendTransform[4];\n";
	if (key.constantTransform != 0)
		s += "uniform vec4 uVc[" + Num(int(VS_TRANSFORM_END)) + "];\n";
	s += "out vec4 vDiffuse;\nout vec4 vSpecular;\nout vec4 vTexCoord[TEXCOORDS];\n";
	s += "void main()\n{\n";
	if (key.pretransformed != 0)
	{
		// Screen positions: pixel centres lie on whole numbers; 1 / w comes with the vertex.
		s += "\tfloat w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n";
		// The added 0.5 puts whole-number positions on pixel centres: x = 0 in a viewport 800 wide
		// gives 0.5 / 800 * 2 - 1 = -0.99875, the middle of the first column. There is no flip in
		// y, as rows already count from the top.
		s += "\tvec2 ndc = (aPosition.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;\n";
		// Multiplying by w cancels the divide OpenGL does later, while keeping w for
		// perspective-correct interpolation and for the fog distance.
		s += "\tgl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);\n";
	}
	else
	{
		// A transform held in constants takes precedence over blend weights when the key has both.
		if (key.constantTransform != 0)
		{
			// The rows of the transform in c10-c13, as the vertex programs take it.
			s += "\tvec4 p = vec4(aPosition.xyz, 1.0);\n";
			s += "\tvec4 clip = vec4(dot(uVc[10], p), dot(uVc[11], p), dot(uVc[12], p), dot(uVc[13], p));\n";
		}
		else if (key.blendWeights != 0)
		{
			// Each world matrix by its weight, the last by what is left of 1.
			const int n = key.blendWeights;
			// With two weights of 0.5 and 0.3 the third matrix gets the remaining 0.2. The
			// matrices lead straight to clip space, as no further transform follows.
			s += "\tvec4 p = vec4(aPosition.xyz, 1.0);\n\tfloat weightLeft = 1.0;\n\tvec4 clip = vec4(0.0);\n";
			for (int i = 0; i < n; ++i)
				s += "\tclip += aBlendWeight[" + Num(i) + "] * (uBlendTransform[" + Num(i) + "] * p);\n\tweightLeft -= aBlendWeight[" + Num(i) + "];\n";
			s += "\tclip += weightLeft * (uBlendTransform[" + Num(n) + "] * p);\n";
		}
		else
			s += "\tvec4 clip = uWorldViewProj * vec4(aPosition.xyz, 1.0);\n";
		s += CLIP_TO_GL;
		s += ClipDistances(key);
	}
	s += "\tgl_PointSize = uPointSize;\n";
	if (key.lighting != 0)
	{
		// No lights: emissive plus the global ambient, alpha from the diffuse source.
		const std::string diffuse = MaterialSource(key, key.diffuseSource, "uMaterialDiffuse");
		const std::string ambient = MaterialSource(key, key.ambientSource, "uMaterialAmbient");
		const std::string emissive = MaterialSource(key, key.emissiveSource, "uMaterialEmissive");
		// An emissive of 0.1, global ambient of 0.5 and material ambient of 0.4 give 0.1 + 0.5 *
		// 0.4 = 0.3. The diffuse source adds no colour.
		s += "\tvDiffuse = vec4(clamp(" + emissive + ".rgb + uAmbient.rgb * " + ambient + ".rgb, 0.0, 1.0), " + diffuse + ".a);\n";
		s += "\tvSpecular = vec4(0.0);\n";
	}
	else
	{
		// A vertex without colours counts as white with black specular, so modulating by it
		// changes nothing.
		s += key.hasDiffuse != 0 ? "\tvDiffuse = aDiffuse;\n" : "\tvDiffuse = vec4(1.0);\n";
		s += key.hasSpecular != 0 ? "\tvSpecular = aSpecular;\n" : "\tvSpecular = vec4(0.0);\n";
	}
	// Runs over the shared array length, not stageCount, so that each element the fragment shader
	// declares is written.
	for (int stage = 0; stage < texCoords; ++stage)
	{
		const SFfStage &st = key.stages[stage];
		// The mask keeps the index within the eight sets and drops any higher bits.
		const int set = st.texCoordIndex & 7;
		const std::string coord = PaddedTexCoord(set, key.texCoordSize[set]);
		if (st.transformCount != 0)
			s += "\tvTexCoord[" + Num(stage) + "] = uTexMatrix[" + Num(stage) + "] * " + coord + ";\n";
		else
			s += "\tvTexCoord[" + Num(stage) + "] = " + coord + ";\n";
	}
	s += "}\n";
	return s;
}

std::string MakeFfFragmentSource(const SFfKey &key)
{
	if (key.pixelProgram != 0)
	{
		if (const SGlPixelProgram *program = FindPixelProgram(key.pixelProgram); program != nullptr && program->source != nullptr)
			return WrittenFragmentSource(key, *program);
	}
	std::string s = VersionHeader(key);
	s += "in vec4 vDiffuse;\nin vec4 vSpecular;\nin vec4 vTexCoord[TEXCOORDS];\n";
	// The kind tested here must agree with the lookups further down: a stage without a texture
	// declares no sampler and samples nothing.
	for (int stage = 0; stage < key.stageCount; ++stage)
	{
		if (key.stages[stage].textureKind == 1)
			s += "uniform sampler2D uTexture" + Num(stage) + ";\n";
		else if (key.stages[stage].textureKind == 2)
			s += "uniform samplerCube uTexture" + Num(stage) + ";\n";
	}
	s += "uniform vec4 uTextureFactor;\nuniform float uAlphaRef;\nuniform vec4 uStageConstant[8];\n";
	s += "uniform vec4 uFog;\nuniform vec4 uFogColor;\n";
	s += "uniform vec4 uBumpEnv[8];\nuniform vec4 uBumpLuminance[8];\n";
	s += "out vec4 fragColor;\n";
	// Starting current as the diffuse colour means the first stage reads diffuse when it asks for
	// the previous result.
	s += "void main()\n{\n\tvec4 current = vDiffuse;\n\tvec4 temp = vec4(0.0);\n\tvec4 tex;\n";
	s += "\tvec2 bump = vec2(0.0);\n\tfloat bumpLuminance = 1.0;\n";
	for (int stage = 0; stage < key.stageCount; ++stage)
	{
		const SFfStage &st = key.stages[stage];
		const std::string coord = "vTexCoord[" + Num(stage) + "]";
		if (st.textureKind == 1)
		{
			std::string uv = coord + ".xy";
			// Projection divides by the last component the transform produced: a count of 3 turns
			// (u, v, q) into (u / q, v / q). Below 2 there is nothing to divide by.
			if (st.projected != 0 && st.transformCount >= 2)
				uv = "(" + coord + ".xy / " + coord + "[" + Num(st.transformCount - 1) + "])";
			// After a bump-map stage the coordinates move by its rotated offsets.
			const bool bumped = stage > 0 && IsBumpOp(key.stages[stage - 1].colorOp);
			if (bumped)
				uv = "(" + uv + " + bump)";
			s += "\ttex = texture(uTexture" + Num(stage) + ", " + uv + ");\n";
			// The luminance is computed after either bump operation, but scales the texture only
			// after the luminance one, and leaves alpha alone.
			if (bumped && key.stages[stage - 1].colorOp == TOP_BUMPENVMAPLUMINANCE)
				s += "\ttex.rgb *= bumpLuminance;\n";
		}
		else if (st.textureKind == 2)
			s += "\ttex = texture(uTexture" + Num(stage) + ", " + coord + ".xyz);\n";
		else
			s += "\ttex = vec4(1.0);\n"; // a stage without a texture reads white
		if (IsBumpOp(st.colorOp))
		{
			// (du, dv) through the stage's 2 x 2 matrix; the colour passes on unchanged.
			const std::string n = Num(stage);
			// The matrix lies in one vector, with x and z feeding the first offset and y and w the
			// second: (0.1, 0, 0, 0.2) turns (0.5, 0.25) into (0.05, 0.05).
			s += "\tbump = vec2(dot(tex.xy, uBumpEnv[" + n + "].xz), dot(tex.xy, uBumpEnv[" + n + "].yw));\n";
			s += "\tbumpLuminance = clamp(tex.b * uBumpLuminance[" + n + "].x + uBumpLuminance[" + n + "].y, 0.0, 1.0);\n";
			// Skipping the rest leaves both current and temp as they were.
			continue;
		}
		const std::string color = Operation(st.colorOp, st.colorArg, stage, false);
		// With alpha disabled the alpha comes from current, even when the result goes to temp.
		const std::string alpha = st.alphaOp == TOP_DISABLE ? "current.a" : Operation(st.alphaOp, st.alphaArg, stage, true);
		const std::string target = st.resultArg == TA_TEMP ? "temp" : "current";
		// Clamping at each stage keeps the next stage's inputs in range: 0.5 * 0.8 * 4.0 is 1.6
		// and is stored as 1.0.
		s += "\t" + target + " = clamp(vec4(" + color + ", " + alpha + "), 0.0, 1.0);\n";
	}
	// Specular is added after the last stage and before the fog, so highlights fade with distance
	// too; alpha stays as it is.
	if (key.specularEnable != 0)
		s += "\tcurrent.rgb = clamp(current.rgb + vSpecular.rgb, 0.0, 1.0);\n";
	s += AlphaTest(key);
	s += Fog(key);
	s += "\tfragColor = current;\n}\n";
	return s;
}

// Returns a program the caller owns, or 0 with the reason in log. Each failure path deletes what
// was created before it.
GLuint LinkProgram(const std::string &vertexSource, const std::string &fragmentSource, std::string *log)
{
	const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource, log);
	if (vertex == 0)
		return 0;
	const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, log);
	if (fragment == 0)
	{
		glDeleteShader(vertex);
		return 0;
	}
	const GLuint program = glCreateProgram();
	glAttachShader(program, vertex);
	glAttachShader(program, fragment);
	glLinkProgram(program);
	// Deleting an attached shader only marks it; it lives on until the program goes, so nobody has
	// to track the shaders.
	glDeleteShader(vertex);
	glDeleteShader(fragment);
	GLint linked = 0;
	glGetProgramiv(program, GL_LINK_STATUS, &linked);
	if (linked == 0)
	{
		char buffer[2048] = {};
		glGetProgramInfoLog(program, sizeof(buffer) - 1, nullptr, buffer);
		*log = buffer;
		glDeleteProgram(program);
		return 0;
	}
	return program;
}

// The pointer leads into the cache and must not be kept past DeleteAll. A first request leaves the
// new program bound while a cached one binds nothing, so callers should bind the program
// themselves.
const SFfProgram *CFixedFunctionPrograms::Get(const SFfKey &key)
{
	const std::string code = key.Encode();
	auto found = programs.find(code);
	if (found != programs.end())
		return found->second.program != 0 ? &found->second : nullptr;
	// The entry goes in before linking, so a failure stays cached as program 0 and the same key
	// later returns null without compiling again.
	SFfProgram &entry = programs[code];
	std::string log;
	entry.program = LinkProgram(MakeFfVertexSource(key), MakeFfFragmentSource(key), &log);
	if (entry.program == 0)
	{
		NPlatform::OutputDebugText(("GL fixed-function program failed: " + log + "\n").c_str());
		return nullptr;
	}
	const GLuint p = entry.program;
	// Uniforms that the linked program does not use get location -1, which the glUniform calls
	// ignore, so these need no check.
	entry.worldViewProj = glGetUniformLocation(p, "uWorldViewProj");
	entry.viewport = glGetUniformLocation(p, "uViewport");
	entry.texMatrix = glGetUniformLocation(p, "uTexMatrix");
	entry.materialDiffuse = glGetUniformLocation(p, "uMaterialDiffuse");
	entry.materialAmbient = glGetUniformLocation(p, "uMaterialAmbient");
	entry.materialEmissive = glGetUniformLocation(p, "uMaterialEmissive");
	entry.ambient = glGetUniformLocation(p, "uAmbient");
	entry.textureFactor = glGetUniformLocation(p, "uTextureFactor");
	entry.alphaRef = glGetUniformLocation(p, "uAlphaRef");
	entry.fog = glGetUniformLocation(p, "uFog");
	entry.fogColor = glGetUniformLocation(p, "uFogColor");
	entry.clipPlanes = glGetUniformLocation(p, "uClipPlane");
	entry.bumpEnv = glGetUniformLocation(p, "uBumpEnv");
	entry.blendTransforms = glGetUniformLocation(p, "uBlendTransform");
	entry.bumpLuminance = glGetUniformLocation(p, "uBumpLuminance");
	entry.stageConstant = glGetUniformLocation(p, "uStageConstant");
	entry.pointSize = glGetUniformLocation(p, "uPointSize");
	entry.vertexConstants = glGetUniformLocation(p, "uVc");
	entry.pixelConstants = glGetUniformLocation(p, "uPc");
	if (key.vertexProgram != 0)
	{
		const SGlVertexProgram *program = FindVertexProgram(key.vertexProgram);
		// The length of uVc for whoever uploads the constants; 0 when the program is not found.
		entry.vertexConstantCount = program != nullptr ? program->constantCount : 0;
	}
	else if (key.constantTransform != 0)
		entry.vertexConstantCount = VS_TRANSFORM_END;
	// glUniform1i writes to the bound program, so binding comes first. Sampler n reads texture
	// unit n; the setting stays with the program and is made once.
	glUseProgram(p);
	for (int stage = 0; stage < FF_STAGES; ++stage)
	{
		const GLint sampler = glGetUniformLocation(p, ("uTexture" + Num(stage)).c_str());
		if (sampler >= 0)
			glUniform1i(sampler, stage);
	}
	return &entry;
}

GLuint CFixedFunctionPrograms::GetPresentProgram()
{
	// presentFailed tells a failed build from one not yet tried, since the program is 0 in both
	// cases; without it a broken shader would be compiled at each call.
	if (presentProgram != 0 || presentFailed)
		return presentProgram;
	// Three vertices made from gl_VertexID, at (-1, -1), (3, -1) and (-1, 3), cover the screen
	// with one triangle, so no vertex buffer is needed. vUv runs to 2 at the far corners and from
	// 0 to 1 on the visible part.
	const std::string vertex = "#version 330 core\n"
							   "out vec2 vUv;\n"
							   "void main()\n{\n"
							   "\tvec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
							   "\tvUv = corner * 0.5 + 0.5;\n"
							   "\tgl_Position = vec4(corner, 0.0, 1.0);\n}\n";
	// Each 8-bit channel picks its entry of the ramp (red, green and blue rows of one texture).
	const std::string fragment = "#version 330 core\n"
								 "in vec2 vUv;\nuniform sampler2D uImage;\nuniform sampler2D uGamma;\nout vec4 fragColor;\n"
								 "void main()\n{\n"
								 "\tvec4 c = texture(uImage, vUv);\n"
								 "\tivec3 i = ivec3(clamp(floor(c.rgb * 255.0 + 0.5), 0.0, 255.0));\n"
								 "\tfragColor = vec4(texelFetch(uGamma, ivec2(i.r, 0), 0).r, texelFetch(uGamma, ivec2(i.g, 0), 0).g,\n"
								 "\t\ttexelFetch(uGamma, ivec2(i.b, 0), 0).b, 1.0);\n}\n";
	std::string log;
	presentProgram = LinkProgram(vertex, fragment, &log);
	if (presentProgram == 0)
	{
		presentFailed = true;
		NPlatform::OutputDebugText(("GL present program failed: " + log + "\n").c_str());
		return 0;
	}
	glUseProgram(presentProgram);
	glUniform1i(glGetUniformLocation(presentProgram, "uImage"), 0);
	// The ramp is fetched at x from 0 to 255, so the texture on unit 1 must be at least 256 texels
	// wide.
	glUniform1i(glGetUniformLocation(presentProgram, "uGamma"), 1);
	return presentProgram;
}

// Needs the context the programs belong to. It also forgets failures, so later requests compile
// afresh.
void CFixedFunctionPrograms::DeleteAll()
{
	for (auto &entry : programs)
	{
		if (entry.second.program != 0)
			glDeleteProgram(entry.second.program);
	}
	programs.clear();
	if (presentProgram != 0)
		glDeleteProgram(presentProgram);
	presentProgram = 0;
	presentFailed = false;
}
} // namespace NGfxDevice::NGl
