/*
 * Holds numbers and passive structures, with a few small inline helpers to build or test encoded
 * values. The enums are unscoped with fixed underlying types, so their values convert implicitly
 * to the plain integer fields of the structures and can be or-ed where they are bits. Some enums
 * are ordinal choices and others are bit sets, and the two must not be combined in the same way.
 * Member defaults give a fresh structure a defined content, though often one that still has to be
 * filled in before use.
 */
#pragma once
// The values every backend of the device layer shares: surface formats,
// pools, usages, lock flags, render/texture-stage/sampler state numbers and
// their values, primitive and query kinds, and the plain structures that
// describe adapters, modes, presentation, surfaces and vertex layouts.
//
// The numbering is the one the graphics code stores and prints: format and
// pool numbers appear in its failure messages, state numbers index its
// shadow tables (210 render states, 33 texture-stage types, 14 sampler
// types), and capability bits are tested by value.
#include <cstdint>

namespace NGfxDevice
{
// --- Formats ---------------------------------------------------------------

constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
	// The cast to uint8_t comes first so that a negative char cannot sign-extend over the other
	// bytes. The first character lands in the lowest byte: 'D', 'X', 'T', '1' gives 0x31545844,
	// which reads "DXT1" in little-endian memory.
	return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Colour names list the channels from the highest bits down: in FMT_A8R8G8B8 alpha is bits 24 to
// 31 and blue bits 0 to 7, so 0xFF0000FF is opaque blue. The numbers have gaps and the
// four-character codes are huge, so a format cannot index a small table directly.
enum EGfxFormat : uint32_t
{
	FMT_UNKNOWN = 0,
	FMT_R8G8B8 = 20,
	FMT_A8R8G8B8 = 21,
	FMT_X8R8G8B8 = 22,
	FMT_R5G6B5 = 23,
	FMT_X1R5G5B5 = 24,
	FMT_A1R5G5B5 = 25,
	FMT_A4R4G4B4 = 26,
	FMT_R3G3B2 = 27,
	FMT_A8 = 28,
	FMT_A8R3G3B2 = 29,
	FMT_X4R4G4B4 = 30,
	FMT_A2B10G10R10 = 31,
	FMT_A8B8G8R8 = 32,
	FMT_X8B8G8R8 = 33,
	FMT_G16R16 = 34,
	FMT_A2R10G10B10 = 35,
	FMT_A16B16G16R16 = 36,
	FMT_A8P8 = 40,
	FMT_P8 = 41,
	FMT_L8 = 50,
	FMT_A8L8 = 51,
	FMT_A4L4 = 52,
	FMT_V8U8 = 60,
	FMT_L6V5U5 = 61,
	FMT_X8L8V8U8 = 62,
	FMT_Q8W8V8U8 = 63,
	FMT_V16U16 = 64,
	FMT_A2W10V10U10 = 67,
	FMT_D16_LOCKABLE = 70,
	FMT_D32 = 71,
	FMT_D15S1 = 73,
	FMT_D24S8 = 75,
	FMT_D24X8 = 77,
	FMT_D24X4S4 = 79,
	FMT_D16 = 80,
	FMT_D32F_LOCKABLE = 82,
	FMT_D24FS8 = 83,
	// The value 81 lies between FMT_D16 (80) and FMT_D32F_LOCKABLE (82). A numeric range test for
	// the depth formats, 70 to 83, would therefore take in this one too.
	FMT_L16 = 81,
	FMT_VERTEXDATA = 100,
	FMT_INDEX16 = 101,
	FMT_INDEX32 = 102,
	FMT_Q16W16V16U16 = 110,
	FMT_R16F = 111,
	FMT_G16R16F = 112,
	FMT_A16B16G16R16F = 113,
	FMT_R32F = 114,
	FMT_G32R32F = 115,
	FMT_A32B32G32R32F = 116,
	// The DXT formats store blocks of 4 x 4 pixels, 8 bytes each for DXT1 and 16 for the others,
	// so sizes are counted in blocks. A 16 x 16 DXT1 image has 16 blocks and takes 128 bytes.
	FMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
	FMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
	FMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
	FMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
	FMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

// --- Resources -------------------------------------------------------------

enum EGfxPool : uint32_t
{
	// Pools are ordinal choices, not bits: or-ing POOL_MANAGED and POOL_SYSTEMMEM would give 3,
	// which is POOL_SCRATCH.
	POOL_DEFAULT = 0,
	POOL_MANAGED = 1,
	POOL_SYSTEMMEM = 2,
	POOL_SCRATCH = 3,
};

// Usages are separate bits and combine by or: a dynamic, write-only buffer has 0x200 | 0x8 =
// 0x208.
enum EGfxUsage : uint32_t
{
	USAGE_RENDERTARGET = 0x1,
	USAGE_DEPTHSTENCIL = 0x2,
	USAGE_WRITEONLY = 0x8,
	USAGE_SOFTWAREPROCESSING = 0x10,
	USAGE_DONOTCLIP = 0x20,
	USAGE_POINTS = 0x40,
	USAGE_DYNAMIC = 0x200,
	USAGE_AUTOGENMIPMAP = 0x400,
};

enum EGfxResourceType : uint32_t
{
	RTYPE_SURFACE = 1,
	RTYPE_VOLUME = 2,
	RTYPE_TEXTURE = 3,
	RTYPE_VOLUMETEXTURE = 4,
	RTYPE_CUBETEXTURE = 5,
	RTYPE_VERTEXBUFFER = 6,
	RTYPE_INDEXBUFFER = 7,
};

enum EGfxLockFlags : uint32_t
{
	LOCK_READONLY = 0x10,
	LOCK_NOSYSLOCK = 0x800,
	LOCK_NOOVERWRITE = 0x1000,
	LOCK_DISCARD = 0x2000,
	LOCK_DONOTWAIT = 0x4000,
	LOCK_NO_DIRTY_UPDATE = 0x8000,
};

// A face number is twice the axis plus 1 for the negative side, so negative Z is 2 * 2 + 1 = 5.
// OpenGL numbers its cube face targets in this same order, so the value also works as an offset
// from the first of them.
enum EGfxCubeFace : uint32_t
{
	CUBEFACE_POSITIVE_X = 0,
	CUBEFACE_NEGATIVE_X = 1,
	CUBEFACE_POSITIVE_Y = 2,
	CUBEFACE_NEGATIVE_Y = 3,
	CUBEFACE_POSITIVE_Z = 4,
	CUBEFACE_NEGATIVE_Z = 5,
};

// From 2 upwards the value is the sample count itself, but 1 is a mode and does not mean one
// sample. With that mode the setting is chosen by the separate quality number.
enum EGfxMultiSample : uint32_t
{
	MULTISAMPLE_NONE = 0,
	MULTISAMPLE_NONMASKABLE = 1,
	MULTISAMPLE_2_SAMPLES = 2,
	MULTISAMPLE_4_SAMPLES = 4,
	MULTISAMPLE_8_SAMPLES = 8,
	MULTISAMPLE_16_SAMPLES = 16,
};

enum EGfxTextureFilter : uint32_t
{
	TEXF_NONE = 0,
	TEXF_POINT = 1,
	TEXF_LINEAR = 2,
	TEXF_ANISOTROPIC = 3,
};

// --- Device creation and presentation ----------------------------------------

enum EGfxDeviceType : uint32_t
{
	DEVTYPE_HAL = 1,
	DEVTYPE_REF = 2,
	DEVTYPE_SW = 3,
};

// The three vertex-processing choices occupy their own bits, so masking with 0xE0 isolates them
// from the other creation flags.
enum EGfxCreateFlags : uint32_t
{
	CREATE_FPU_PRESERVE = 0x2,
	CREATE_MULTITHREADED = 0x4,
	CREATE_PUREDEVICE = 0x10,
	CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
	CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
	CREATE_MIXED_VERTEXPROCESSING = 0x80,
};

// The values start at 1, while SPresentParameters starts its swapEffect at 0. A default structure
// therefore names no swap effect until one is set.
enum EGfxSwapEffect : uint32_t
{
	SWAPEFFECT_DISCARD = 1,
	SWAPEFFECT_FLIP = 2,
	SWAPEFFECT_COPY = 3,
};

// SGfxCaps::presentationIntervals is a mask of these bits. PRESENT_INTERVAL_DEFAULT is 0, so
// testing for it with & can never succeed.
enum EGfxPresentInterval : uint32_t
{
	PRESENT_INTERVAL_DEFAULT = 0,
	PRESENT_INTERVAL_ONE = 1,
	PRESENT_INTERVAL_TWO = 2,
	PRESENT_INTERVAL_IMMEDIATE = 0x80000000u,
};

// Flags of SetGammaRamp.
enum EGfxGammaFlags : uint32_t
{
	SGR_NO_CALIBRATION = 0,
	SGR_CALIBRATE = 1,
};

enum EGfxClearFlags : uint32_t
{
	CLEAR_TARGET = 1,
	CLEAR_ZBUFFER = 2,
	CLEAR_STENCIL = 4,
};

// Window placement for IGfxSystem::SetWindowPosition.
enum EGfxWindowInsertAfter : int32_t
{
	WINDOW_TOP = 0,
	WINDOW_BOTTOM = 1,
	// The negative values are why this enum has a signed underlying type.
	WINDOW_TOPMOST = -1,
	WINDOW_NOTOPMOST = -2,
};
// The NO bits switch parts of a placement off, so flags of 0 ask for a new size, position and
// order together. WINDOWPOS_NOSIZE | WINDOWPOS_NOMOVE (3) leaves only the order to change.
enum EGfxWindowPosFlags : uint32_t
{
	WINDOWPOS_NOSIZE = 0x1,
	WINDOWPOS_NOMOVE = 0x2,
	WINDOWPOS_NOZORDER = 0x4,
	WINDOWPOS_SHOWWINDOW = 0x40,
};

// --- Capability bits ---------------------------------------------------------

enum EGfxCaps2 : uint32_t
{
	CAPS2_FULLSCREENGAMMA = 0x20000,
	CAPS2_CANCALIBRATEGAMMA = 0x100000,
	CAPS2_CANMANAGERESOURCE = 0x10000000,
	CAPS2_DYNAMICTEXTURES = 0x20000000,
	CAPS2_CANAUTOGENMIPMAP = 0x40000000,
};

enum EGfxDevCaps : uint32_t
{
	DEVCAPS_EXECUTESYSTEMMEMORY = 0x10,
	DEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40,
	DEVCAPS_TEXTUREVIDEOMEMORY = 0x200,
	DEVCAPS_DRAWPRIMTLVERTEX = 0x400,
	DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000,
	DEVCAPS_PUREDEVICE = 0x100000,
	DEVCAPS_HWRASTERIZATION = 0x80000,
};

// Some of these bits state limits, not abilities: PTEXTURECAPS_POW2, PTEXTURECAPS_SQUAREONLY and
// PTEXTURECAPS_CUBEMAP_POW2 restrict the sizes a texture may have. For those a clear bit is the
// more capable answer.
enum EGfxTextureCaps : uint32_t
{
	PTEXTURECAPS_PERSPECTIVE = 0x1,
	PTEXTURECAPS_POW2 = 0x2,
	PTEXTURECAPS_ALPHA = 0x4,
	PTEXTURECAPS_SQUAREONLY = 0x20,
	PTEXTURECAPS_NONPOW2CONDITIONAL = 0x100,
	PTEXTURECAPS_PROJECTED = 0x400,
	PTEXTURECAPS_CUBEMAP = 0x800,
	PTEXTURECAPS_MIPMAP = 0x4000,
	PTEXTURECAPS_MIPCUBEMAP = 0x10000,
	PTEXTURECAPS_CUBEMAP_POW2 = 0x20000,
};

// Each filter role has its own group of bits: minifying from bit 8, mipmap from bit 16, magnifying
// from bit 24. Within a group the bit is shifted by the EGfxTextureFilter value minus 1, so
// TEXF_ANISOTROPIC (3) for magnifying is 0x1000000 << 2 = 0x4000000.
enum EGfxFilterCaps : uint32_t
{
	PTFILTERCAPS_MINFPOINT = 0x100,
	PTFILTERCAPS_MINFLINEAR = 0x200,
	PTFILTERCAPS_MINFANISOTROPIC = 0x400,
	PTFILTERCAPS_MIPFPOINT = 0x10000,
	PTFILTERCAPS_MIPFLINEAR = 0x20000,
	PTFILTERCAPS_MAGFPOINT = 0x1000000,
	PTFILTERCAPS_MAGFLINEAR = 0x2000000,
	PTFILTERCAPS_MAGFANISOTROPIC = 0x4000000,
};

// Shader version words: 0xFFFF0000 | major << 8 | minor for pixel shaders,
// 0xFFFE0000 | ... for vertex shaders. Capability checks compare the low 16 bits.
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | major << 8 | minor; }
// VertexShaderVersion(3, 0) is 0xFFFE0300, whose low half 0x0300 orders correctly against 0x0200.
// Whole words of the two kinds must not be compared, as any pixel shader word is larger than any
// vertex shader word. The minor number has to stay below 256 or it runs into the major one.
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | major << 8 | minor; }

// --- Render states -----------------------------------------------------------

constexpr int RENDER_STATE_COUNT = 210;
constexpr int TEXTURE_STAGE_COUNT = 8;
// The state counts are one more than the highest number in their enums, so a state indexes its
// table directly: TSS_CONSTANT is 32 here, SAMP_DMAPOFFSET 13 and RS_BLENDOPALPHA 209. Adding a
// higher state means raising the count, or the tables sized by it are overrun.
constexpr int TEXTURE_STAGE_STATE_COUNT = 33;
constexpr int SAMPLER_STATE_COUNT = 14;

enum EGfxRenderState : uint32_t
{
	RS_ZENABLE = 7,
	RS_FILLMODE = 8,
	RS_SHADEMODE = 9,
	RS_ZWRITEENABLE = 14,
	RS_ALPHATESTENABLE = 15,
	RS_LASTPIXEL = 16,
	RS_SRCBLEND = 19,
	RS_DESTBLEND = 20,
	RS_CULLMODE = 22,
	RS_ZFUNC = 23,
	RS_ALPHAREF = 24,
	RS_ALPHAFUNC = 25,
	RS_DITHERENABLE = 26,
	RS_ALPHABLENDENABLE = 27,
	RS_FOGENABLE = 28,
	RS_SPECULARENABLE = 29,
	RS_FOGCOLOR = 34,
	RS_FOGTABLEMODE = 35,
	RS_FOGSTART = 36,
	RS_FOGEND = 37,
	RS_FOGDENSITY = 38,
	RS_RANGEFOGENABLE = 48,
	RS_STENCILENABLE = 52,
	RS_STENCILFAIL = 53,
	RS_STENCILZFAIL = 54,
	RS_STENCILPASS = 55,
	RS_STENCILFUNC = 56,
	RS_STENCILREF = 57,
	RS_STENCILMASK = 58,
	RS_STENCILWRITEMASK = 59,
	RS_TEXTUREFACTOR = 60,
	RS_WRAP0 = 128,
	RS_CLIPPING = 136,
	RS_LIGHTING = 137,
	RS_AMBIENT = 139,
	RS_FOGVERTEXMODE = 140,
	RS_COLORVERTEX = 141,
	RS_LOCALVIEWER = 142,
	RS_NORMALIZENORMALS = 143,
	RS_DIFFUSEMATERIALSOURCE = 145,
	RS_SPECULARMATERIALSOURCE = 146,
	RS_AMBIENTMATERIALSOURCE = 147,
	RS_EMISSIVEMATERIALSOURCE = 148,
	RS_VERTEXBLEND = 151,
	RS_CLIPPLANEENABLE = 152,
	RS_POINTSIZE = 154,
	RS_POINTSIZE_MIN = 155,
	RS_POINTSPRITEENABLE = 156,
	RS_POINTSCALEENABLE = 157,
	RS_MULTISAMPLEANTIALIAS = 161,
	RS_MULTISAMPLEMASK = 162,
	RS_POINTSIZE_MAX = 166,
	RS_COLORWRITEENABLE = 168,
	RS_BLENDOP = 171,
	RS_SCISSORTESTENABLE = 174,
	RS_SLOPESCALEDEPTHBIAS = 175,
	RS_ANTIALIASEDLINEENABLE = 176,
	RS_TWOSIDEDSTENCILMODE = 185,
	// The CCW_ states repeat only the three operations and the comparison for the other winding.
	// There is no second reference value or mask, so RS_STENCILREF, RS_STENCILMASK and
	// RS_STENCILWRITEMASK serve both sides.
	RS_CCW_STENCILFAIL = 186,
	RS_CCW_STENCILZFAIL = 187,
	RS_CCW_STENCILPASS = 188,
	RS_CCW_STENCILFUNC = 189,
	// Render targets 1 to 3 are not numbered on from RS_COLORWRITEENABLE (168). Their state is 189
	// + target, and target 0 needs its own case because 189 is RS_CCW_STENCILFUNC.
	RS_COLORWRITEENABLE1 = 190,
	RS_COLORWRITEENABLE2 = 191,
	RS_COLORWRITEENABLE3 = 192,
	RS_BLENDFACTOR = 193,
	RS_SRGBWRITEENABLE = 194,
	RS_DEPTHBIAS = 195,
	// The next three states are the alpha counterparts of RS_SRCBLEND, RS_DESTBLEND and
	// RS_BLENDOP, and matter only while this one is on.
	RS_SEPARATEALPHABLENDENABLE = 206,
	RS_SRCBLENDALPHA = 207,
	RS_DESTBLENDALPHA = 208,
	RS_BLENDOPALPHA = 209,
};

enum EGfxZBufferType : uint32_t
{
	ZB_FALSE = 0,
	ZB_TRUE = 1,
	ZB_USEW = 2,
};

enum EGfxFillMode : uint32_t
{
	FILL_POINT = 1,
	FILL_WIREFRAME = 2,
	FILL_SOLID = 3,
};

enum EGfxShadeMode : uint32_t
{
	SHADE_FLAT = 1,
	SHADE_GOURAUD = 2,
};

// Zero is not a factor; the numbering starts at 1. Ordinary transparency uses BLEND_SRCALPHA with
// BLEND_INVSRCALPHA: at a source alpha of 0.25 the result is 0.25 of the source plus 0.75 of the
// destination.
enum EGfxBlend : uint32_t
{
	BLEND_ZERO = 1,
	BLEND_ONE = 2,
	BLEND_SRCCOLOR = 3,
	BLEND_INVSRCCOLOR = 4,
	BLEND_SRCALPHA = 5,
	BLEND_INVSRCALPHA = 6,
	BLEND_DESTALPHA = 7,
	BLEND_INVDESTALPHA = 8,
	BLEND_DESTCOLOR = 9,
	BLEND_INVDESTCOLOR = 10,
	BLEND_SRCALPHASAT = 11,
};

// BLENDOP_SUBTRACT takes the destination from the source and BLENDOP_REVSUBTRACT the source from
// the destination. With source 0.25 and destination 0.75 the second gives 0.5, the first a
// negative value that an unsigned target clamps to 0.
enum EGfxBlendOp : uint32_t
{
	BLENDOP_ADD = 1,
	BLENDOP_SUBTRACT = 2,
	BLENDOP_REVSUBTRACT = 3,
	BLENDOP_MIN = 4,
	BLENDOP_MAX = 5,
};

enum EGfxCull : uint32_t
{
	CULL_NONE = 1,
	CULL_CW = 2,
	CULL_CCW = 3,
};

// The value minus 1 is a three-bit set: 1 for less, 2 for equal, 4 for greater. CMP_NOTEQUAL is 6,
// and 5 is less plus greater. OpenGL's comparison constants run in the same order, so that
// difference is also the offset from GL_NEVER.
enum EGfxCompare : uint32_t
{
	CMP_NEVER = 1,
	CMP_LESS = 2,
	CMP_EQUAL = 3,
	CMP_LESSEQUAL = 4,
	CMP_GREATER = 5,
	CMP_NOTEQUAL = 6,
	CMP_GREATEREQUAL = 7,
	CMP_ALWAYS = 8,
};

// The SAT operations stop at the ends of the range and the plain ones wrap: in an 8-bit stencil
// buffer 255 stays 255 with STENCILOP_INCRSAT and becomes 0 with STENCILOP_INCR.
enum EGfxStencilOp : uint32_t
{
	STENCILOP_KEEP = 1,
	STENCILOP_ZERO = 2,
	STENCILOP_REPLACE = 3,
	STENCILOP_INCRSAT = 4,
	STENCILOP_DECRSAT = 5,
	STENCILOP_INVERT = 6,
	STENCILOP_INCR = 7,
	STENCILOP_DECR = 8,
};

enum EGfxFogMode : uint32_t
{
	FOG_NONE = 0,
	FOG_EXP = 1,
	FOG_EXP2 = 2,
	FOG_LINEAR = 3,
};

enum EGfxMaterialColorSource : uint32_t
{
	MCS_MATERIAL = 0,
	MCS_COLOR1 = 1,
	MCS_COLOR2 = 2,
};

// One bit per channel: 15 writes the full colour, 7 keeps the stored alpha, and 0 writes no colour
// at all.
enum EGfxColorWrite : uint32_t
{
	COLORWRITE_RED = 1,
	COLORWRITE_GREEN = 2,
	COLORWRITE_BLUE = 4,
	COLORWRITE_ALPHA = 8,
};

// --- Texture stages and samplers -----------------------------------------------

enum EGfxTextureStageState : uint32_t
{
	TSS_COLOROP = 1,
	TSS_COLORARG1 = 2,
	TSS_COLORARG2 = 3,
	TSS_ALPHAOP = 4,
	TSS_ALPHAARG1 = 5,
	TSS_ALPHAARG2 = 6,
	TSS_BUMPENVMAT00 = 7,
	TSS_BUMPENVMAT01 = 8,
	TSS_BUMPENVMAT10 = 9,
	TSS_BUMPENVMAT11 = 10,
	TSS_TEXCOORDINDEX = 11,
	TSS_BUMPENVLSCALE = 22,
	TSS_BUMPENVLOFFSET = 23,
	TSS_TEXTURETRANSFORMFLAGS = 24,
	// The third argument is numbered apart from the other two. TSS_COLOROP + n reaches arguments 1
	// and 2, but n = 0 is the operation itself, so argument 0 needs its own case; the alpha side
	// is laid out likewise.
	TSS_COLORARG0 = 26,
	TSS_ALPHAARG0 = 27,
	TSS_RESULTARG = 28,
	TSS_CONSTANT = 32,
};

// The 2X and 4X forms scale the result: 0.5 times 0.5 gives 0.25 with TOP_MODULATE and 0.5 with
// TOP_MODULATE2X. TOP_ADDSIGNED subtracts 0.5 from the sum, so 0.75 and 0.5 give 0.75.
enum EGfxTextureOp : uint32_t
{
	TOP_DISABLE = 1,
	TOP_SELECTARG1 = 2,
	TOP_SELECTARG2 = 3,
	TOP_MODULATE = 4,
	TOP_MODULATE2X = 5,
	TOP_MODULATE4X = 6,
	TOP_ADD = 7,
	TOP_ADDSIGNED = 8,
	TOP_ADDSIGNED2X = 9,
	TOP_SUBTRACT = 10,
	TOP_ADDSMOOTH = 11,
	TOP_BLENDDIFFUSEALPHA = 12,
	TOP_BLENDTEXTUREALPHA = 13,
	TOP_BLENDFACTORALPHA = 14,
	TOP_BLENDTEXTUREALPHAPM = 15,
	TOP_BLENDCURRENTALPHA = 16,
	TOP_PREMODULATE = 17,
	TOP_MODULATEALPHA_ADDCOLOR = 18,
	TOP_MODULATECOLOR_ADDALPHA = 19,
	TOP_MODULATEINVALPHA_ADDCOLOR = 20,
	TOP_MODULATEINVCOLOR_ADDALPHA = 21,
	TOP_BUMPENVMAP = 22,
	TOP_BUMPENVMAPLUMINANCE = 23,
	TOP_DOTPRODUCT3 = 24,
	TOP_MULTIPLYADD = 25,
	TOP_LERP = 26,
};

// Arguments of texture operations; the two modifier bits may be or-ed in.
enum EGfxTextureArg : uint32_t
{
	TA_DIFFUSE = 0,
	TA_CURRENT = 1,
	TA_TEXTURE = 2,
	TA_TFACTOR = 3,
	TA_SPECULAR = 4,
	TA_TEMP = 5,
	TA_CONSTANT = 6,
	// The modifiers lie above the source numbers, so value & 0x0F recovers the source. TA_TEXTURE
	// | TA_COMPLEMENT is 0x12 and means one minus the texture's value.
	TA_COMPLEMENT = 0x10,
	TA_ALPHAREPLICATE = 0x20,
};

enum EGfxTextureTransformFlags : uint32_t
{
	TTFF_DISABLE = 0,
	TTFF_COUNT1 = 1,
	TTFF_COUNT2 = 2,
	TTFF_COUNT3 = 3,
	TTFF_COUNT4 = 4,
	// Or-ed onto a count, so the count must be masked out before it is compared: TTFF_COUNT3 |
	// TTFF_PROJECTED is 259, which divides by the third coordinate.
	TTFF_PROJECTED = 256,
};

enum EGfxSamplerState : uint32_t
{
	SAMP_ADDRESSU = 1,
	SAMP_ADDRESSV = 2,
	SAMP_ADDRESSW = 3,
	SAMP_BORDERCOLOR = 4,
	SAMP_MAGFILTER = 5,
	SAMP_MINFILTER = 6,
	SAMP_MIPFILTER = 7,
	SAMP_MIPMAPLODBIAS = 8,
	SAMP_MAXMIPLEVEL = 9,
	SAMP_MAXANISOTROPY = 10,
	SAMP_SRGBTEXTURE = 11,
	SAMP_ELEMENTINDEX = 12,
	SAMP_DMAPOFFSET = 13,
};

enum EGfxTextureAddress : uint32_t
{
	TADDRESS_WRAP = 1,
	TADDRESS_MIRROR = 2,
	TADDRESS_CLAMP = 3,
	TADDRESS_BORDER = 4,
	TADDRESS_MIRRORONCE = 5,
};

// --- Transforms, primitives, vertex data ---------------------------------------

enum EGfxTransformState : uint32_t
{
	TS_VIEW = 2,
	TS_PROJECTION = 3,
	// Texture transforms are numbered by stage from 16, so with TEXTURE_STAGE_COUNT stages the
	// last is 16 + 7 = 23, though only the first two have names.
	TS_TEXTURE0 = 16,
	TS_TEXTURE1 = 17,
	TS_WORLD = 256,
};

// The kind decides how many vertices a primitive count needs: n triangles take 3n vertices as a
// list and n + 2 as a strip or fan, so 10 triangles need 30 or 12.
enum EGfxPrimitiveType : uint32_t
{
	PT_POINTLIST = 1,
	PT_LINELIST = 2,
	PT_LINESTRIP = 3,
	PT_TRIANGLELIST = 4,
	PT_TRIANGLESTRIP = 5,
	PT_TRIANGLEFAN = 6,
};

// Flexible vertex format bits (SetFVF).
enum EGfxFVF : uint32_t
{
	FVF_XYZ = 0x2,
	FVF_XYZRHW = 0x4,
	FVF_NORMAL = 0x10,
	FVF_PSIZE = 0x20,
	FVF_DIFFUSE = 0x40,
	FVF_SPECULAR = 0x80,
	FVF_TEX0 = 0x000,
	FVF_TEX1 = 0x100,
	FVF_TEX2 = 0x200,
	FVF_TEX3 = 0x300,
	FVF_TEX4 = 0x400,
	// The texture coordinate count is a number in bits 8 to 11, not a set of flags: FVF_TEX3
	// equals FVF_TEX1 | FVF_TEX2. Mask, then shift: 0x252 has position, normal, diffuse and (0x252
	// & 0xf00) >> 8 = 2 coordinate sets.
	FVF_TEXCOUNT_MASK = 0xf00,
	FVF_TEXCOUNT_SHIFT = 8,
};

// For the four FLOAT types the size is 4 * (type + 1) bytes, so DECLTYPE_FLOAT3 takes 12. Types
// ending in N are normalised: 32767 in DECLTYPE_SHORT2N is read as 1.0.
enum EGfxDeclType : uint8_t
{
	DECLTYPE_FLOAT1 = 0,
	DECLTYPE_FLOAT2 = 1,
	DECLTYPE_FLOAT3 = 2,
	DECLTYPE_FLOAT4 = 3,
	DECLTYPE_D3DCOLOR = 4,
	DECLTYPE_UBYTE4 = 5,
	DECLTYPE_SHORT2 = 6,
	DECLTYPE_SHORT4 = 7,
	DECLTYPE_UBYTE4N = 8,
	DECLTYPE_SHORT2N = 9,
	DECLTYPE_SHORT4N = 10,
	DECLTYPE_USHORT2N = 11,
	DECLTYPE_USHORT4N = 12,
	DECLTYPE_FLOAT16_2 = 15,
	DECLTYPE_FLOAT16_4 = 16,
	DECLTYPE_UNUSED = 17,
};

enum EGfxDeclMethod : uint8_t
{
	DECLMETHOD_DEFAULT = 0,
};

enum EGfxDeclUsage : uint8_t
{
	DECLUSAGE_POSITION = 0,
	DECLUSAGE_BLENDWEIGHT = 1,
	DECLUSAGE_BLENDINDICES = 2,
	DECLUSAGE_NORMAL = 3,
	DECLUSAGE_PSIZE = 4,
	DECLUSAGE_TEXCOORD = 5,
	DECLUSAGE_TANGENT = 6,
	DECLUSAGE_BINORMAL = 7,
	DECLUSAGE_TESSFACTOR = 8,
	DECLUSAGE_POSITIONT = 9,
	DECLUSAGE_COLOR = 10,
	DECLUSAGE_FOG = 11,
	DECLUSAGE_DEPTH = 12,
	DECLUSAGE_SAMPLE = 13,
};

// One element of a vertex declaration; a list ends with DeclEnd().
struct SVertexElement
{
	uint16_t stream = 0;
	uint16_t offset = 0;
	// A default element has stream 0, so despite its unused type it does not end a list; only
	// DeclEnd() gives the stream value that does.
	uint8_t type = DECLTYPE_UNUSED;
	uint8_t method = DECLMETHOD_DEFAULT;
	uint8_t usage = DECLUSAGE_POSITION;
	uint8_t usageIndex = 0;
};
constexpr SVertexElement DeclEnd() { return SVertexElement{0xff, 0, DECLTYPE_UNUSED, 0, 0, 0}; }
// Only the stream is tested, which reserves 255 as a stream number. A loop over a declaration
// relies on this marker, as the list carries no count, and would read past an array that lacks it.
inline bool IsDeclEnd(const SVertexElement &element) { return element.stream == 0xff; }

// --- Queries -------------------------------------------------------------------

enum EGfxQueryType : uint32_t
{
	QUERYTYPE_VCACHE = 4,
	QUERYTYPE_RESOURCEMANAGER = 5,
	QUERYTYPE_VERTEXSTATS = 6,
	QUERYTYPE_EVENT = 8,
	QUERYTYPE_OCCLUSION = 9,
	QUERYTYPE_TIMESTAMP = 10,
};

enum EGfxIssueFlags : uint32_t
{
	ISSUE_END = 1,
	ISSUE_BEGIN = 2,
};

enum EGfxGetDataFlags : uint32_t
{
	GETDATA_FLUSH = 1,
};

// What a vertex-cache query answers: pattern "CACH" (0x48434143), method,
// cache size, magic number.
struct SVertexCacheInfo
{
	uint32_t pattern = 0;
	uint32_t optimizationMethod = 0;
	uint32_t cacheSize = 0;
	uint32_t magicNumber = 0;
};
// Equal to MakeFourCC('C', 'A', 'C', 'H'), with the first letter in the lowest byte.
constexpr uint32_t VERTEX_CACHE_PATTERN = 0x48434143u;

// --- Plain structures ------------------------------------------------------------

struct SGfxRect
{
	int32_t left = 0;
	int32_t top = 0;
	int32_t right = 0;
	int32_t bottom = 0;
};

struct SGfxPoint
{
	int32_t x = 0;
	int32_t y = 0;
};

struct SLockedRect
{
	// Bytes from one row to the next, which may be more than the pixels of a row take. Row y
	// begins at y * pitch bytes after bits, so step by pitch and not by width.
	int32_t pitch = 0;
	void *bits = nullptr;
};

// Row-major 4x4 matrix as the device takes it.
struct SGfxMatrix
{
	// Starts as the identity, so an unset matrix leaves positions unchanged where a zeroed one
	// would collapse them.
	float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct SGfxColorValue
{
	float r = 0;
	float g = 0;
	float b = 0;
	// Alpha starts at 0, so a default colour is transparent black and an opaque one has to set
	// this to 1.
	float a = 0;
};

struct SGfxMaterial
{
	SGfxColorValue diffuse;
	SGfxColorValue ambient;
	SGfxColorValue specular;
	SGfxColorValue emissive;
	float power = 0;
};

struct SGfxViewport
{
	uint32_t x = 0;
	uint32_t y = 0;
	uint32_t width = 0;
	uint32_t height = 0;
	float minZ = 0;
	// The default depth range is the full 0 to 1, but width and height start at 0, so a viewport
	// covers no pixels until they are set.
	float maxZ = 1;
};

// Three channels of 256 16-bit values.
struct SGammaRamp
{
	// A default ramp maps each input to 0, which is black. The neutral ramp has i * 257 at entry
	// i, so that entry 255 reaches 65535.
	uint16_t red[256] = {};
	uint16_t green[256] = {};
	uint16_t blue[256] = {};
};

struct SDisplayModeDesc
{
	uint32_t width = 0;
	uint32_t height = 0;
	uint32_t refreshRate = 0;
	uint32_t format = FMT_UNKNOWN;
};

struct SAdapterIdentifier
{
	// The arrays start zeroed, so an unfilled name is an empty string, and a copy of at most 511
	// characters here stays terminated.
	char driver[512] = {};
	char description[512] = {};
	char deviceName[32] = {};
	uint32_t driverVersionLow = 0;
	uint32_t driverVersionHigh = 0;
	uint32_t vendorId = 0;
	uint32_t deviceId = 0;
	uint32_t subSysId = 0;
	uint32_t revision = 0;
};

struct SPresentParameters
{
	uint32_t backBufferWidth = 0;
	uint32_t backBufferHeight = 0;
	uint32_t backBufferFormat = FMT_UNKNOWN;
	uint32_t backBufferCount = 0;
	uint32_t multiSampleType = MULTISAMPLE_NONE;
	uint32_t multiSampleQuality = 0;
	uint32_t swapEffect = 0;
	void *deviceWindow = nullptr;
	// An integer used as a truth value; the default 0 asks for full screen, so a windowed device
	// must set it.
	int32_t windowed = 0;
	int32_t enableAutoDepthStencil = 0;
	uint32_t autoDepthStencilFormat = FMT_UNKNOWN;
	uint32_t flags = 0;
	uint32_t fullScreenRefreshRate = 0;
	uint32_t presentationInterval = PRESENT_INTERVAL_DEFAULT;
};

struct SSurfaceDesc
{
	uint32_t format = FMT_UNKNOWN;
	uint32_t type = RTYPE_SURFACE;
	uint32_t usage = 0;
	uint32_t pool = POOL_DEFAULT;
	uint32_t multiSampleType = MULTISAMPLE_NONE;
	uint32_t multiSampleQuality = 0;
	uint32_t width = 0;
	uint32_t height = 0;
};

// The defaults describe a vertex buffer. An index buffer has to replace both type and format, with
// FMT_INDEX16 or FMT_INDEX32 giving 2 or 4 bytes per index.
struct SBufferDesc
{
	uint32_t format = FMT_VERTEXDATA;
	uint32_t type = RTYPE_VERTEXBUFFER;
	uint32_t usage = 0;
	uint32_t pool = POOL_DEFAULT;
	uint32_t size = 0;
	uint32_t fvf = 0;
};

// The adapter's capabilities: the fields the graphics code reads.
struct SGfxCaps
{
	uint32_t deviceType = DEVTYPE_HAL;
	uint32_t adapterOrdinal = 0;
	uint32_t caps = 0;
	uint32_t caps2 = 0;
	uint32_t caps3 = 0;
	// The few defaults that are not zero describe a minimal device: immediate or single-interval
	// presentation, 0x80000001 as a mask, and one render target. Limits and capability masks left
	// at 0 read as no support, so a backend has to fill in what it offers.
	uint32_t presentationIntervals = PRESENT_INTERVAL_IMMEDIATE | PRESENT_INTERVAL_ONE;
	uint32_t devCaps = 0;
	uint32_t primitiveMiscCaps = 0;
	uint32_t rasterCaps = 0;
	uint32_t zCmpCaps = 0;
	uint32_t srcBlendCaps = 0;
	uint32_t destBlendCaps = 0;
	uint32_t alphaCmpCaps = 0;
	uint32_t shadeCaps = 0;
	uint32_t textureCaps = 0;
	uint32_t textureFilterCaps = 0;
	uint32_t cubeTextureFilterCaps = 0;
	uint32_t textureAddressCaps = 0;
	uint32_t maxTextureWidth = 0;
	uint32_t maxTextureHeight = 0;
	uint32_t maxTextureRepeat = 0;
	uint32_t maxTextureAspectRatio = 0;
	uint32_t maxAnisotropy = 0;
	uint32_t stencilCaps = 0;
	uint32_t fvfCaps = 0;
	uint32_t textureOpCaps = 0;
	uint32_t maxTextureBlendStages = 0;
	uint32_t maxSimultaneousTextures = 0;
	uint32_t vertexProcessingCaps = 0;
	uint32_t maxActiveLights = 0;
	uint32_t maxUserClipPlanes = 0;
	uint32_t maxVertexBlendMatrices = 0;
	float maxPointSize = 0;
	uint32_t maxPrimitiveCount = 0;
	uint32_t maxVertexIndex = 0;
	uint32_t maxStreams = 0;
	uint32_t maxStreamStride = 0;
	uint32_t vertexShaderVersion = 0;
	uint32_t maxVertexShaderConst = 0;
	uint32_t pixelShaderVersion = 0;
	float pixelShader1xMaxValue = 0;
	uint32_t numSimultaneousRTs = 1;
};
} // namespace NGfxDevice
