/*
 * Translates the device layer's surface format codes into the OpenGL formats, transfer types and
 * channel swizzles that describe the same texels. Small builders each fill one kind of SGlFormat
 * (colour, compressed, depth) and leave the other fields at their defaults, and FindGlFormat picks
 * and combines them in one switch. Nothing here calls OpenGL or keeps state, so a result depends
 * on the arguments alone.
 */
#include "platform/gfxdevice/gl/gl_formats.h"

#include "platform/gfxdevice/gfx_types.h"

namespace NGfxDevice::NGl
{
namespace
{
SGlFormat Color(GLenum internalFormat, GLenum format, GLenum type, bool renderable)
{
	SGlFormat result;
	result.internalFormat = internalFormat;
	result.format = format;
	result.type = type;
	result.renderable = renderable;
	return result;
}

// Works on its own copy, so it can wrap a Color() result directly. The arguments say what a shader
// reads as r, g, b and a; the stored texels don't change.
SGlFormat Swizzled(SGlFormat format, GLint r, GLint g, GLint b, GLint a)
{
	format.swizzle[0] = r;
	format.swizzle[1] = g;
	format.swizzle[2] = b;
	format.swizzle[3] = a;
	return format;
}

// The external format and type stay 0, since OpenGL's compressed uploads take only the internal
// format and a byte count.
SGlFormat Compressed(GLenum internalFormat)
{
	SGlFormat result;
	result.internalFormat = internalFormat;
	result.compressed = true;
	return result;
}

// The renderable flag stays false here, as it speaks of colour formats only.
SGlFormat Depth(GLenum internalFormat, GLenum format, GLenum type, bool stencil)
{
	SGlFormat result;
	result.internalFormat = internalFormat;
	result.format = format;
	result.type = type;
	result.depth = true;
	result.stencil = stencil;
	return result;
}
} // namespace

// The compressed flag stays false because the texels are plain RGBA8 by the time OpenGL gets them;
// blocksDecoded alone records where they came from.
SGlFormat DecodedBlocksFormat()
{
	SGlFormat result = Color(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false);
	result.blocksDecoded = true;
	return result;
}

// A false result doesn't mean *glFormat is untouched: unknown formats leave it alone, but the DXT
// cases fill it in before returning hasS3tc.
bool FindGlFormat(uint32_t format, bool hasS3tc, SGlFormat *glFormat)
{
	switch (format)
	{
	// With a _REV type the first component named sits in the lowest bits, so GL_BGRA puts blue
	// there: 0x80FF4020 reads as alpha 80, red FF, green 40, blue 20.
	case FMT_A8R8G8B8:
		*glFormat = Color(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true);
		return true;
	case FMT_V8U8:
		// Signed offsets for the bump-map stages: du in red, dv in green, blue 1.
		*glFormat = Swizzled(Color(GL_RG8_SNORM, GL_RG, GL_BYTE, false), GL_RED, GL_GREEN, GL_ONE, GL_ONE);
		return true;
	// The texture still stores the unused byte as alpha; the swizzle hides it from sampling only,
	// not from blending that reads destination alpha.
	case FMT_X8R8G8B8:
		*glFormat = Swizzled(Color(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true), GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
		return true;
	case FMT_A8B8G8R8:
		*glFormat = Color(GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, true);
		return true;
	case FMT_X8B8G8R8:
		*glFormat = Swizzled(Color(GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, true), GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
		return true;
	// Without _REV the first component takes the highest bits, so GL_RGB fits here: 0xF800 is pure
	// red.
	case FMT_R5G6B5:
		*glFormat = Color(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true);
		return true;
	case FMT_A1R5G5B5:
		*glFormat = Color(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true);
		return true;
	case FMT_X1R5G5B5:
		*glFormat = Swizzled(Color(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true), GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
		return true;
	case FMT_A4R4G4B4:
		*glFormat = Color(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true);
		return true;
	case FMT_X4R4G4B4:
		*glFormat = Swizzled(Color(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true), GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
		return true;
	case FMT_A2R10G10B10:
		*glFormat = Color(GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, true);
		return true;
	case FMT_A2B10G10R10:
		*glFormat = Color(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, true);
		return true;
	// Without the swizzle OpenGL would read the missing blue as 0, not 1.
	case FMT_G16R16:
		*glFormat = Swizzled(Color(GL_RG16, GL_RG, GL_UNSIGNED_SHORT, true), GL_RED, GL_GREEN, GL_ONE, GL_ONE);
		return true;
	case FMT_A16B16G16R16:
		*glFormat = Color(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, true);
		return true;
	case FMT_A8:
		*glFormat = Swizzled(Color(GL_R8, GL_RED, GL_UNSIGNED_BYTE, false), GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
		return true;
	case FMT_L8:
		*glFormat = Swizzled(Color(GL_R8, GL_RED, GL_UNSIGNED_BYTE, false), GL_RED, GL_RED, GL_RED, GL_ONE);
		return true;
	case FMT_L16:
		*glFormat = Swizzled(Color(GL_R16, GL_RED, GL_UNSIGNED_SHORT, false), GL_RED, GL_RED, GL_RED, GL_ONE);
		return true;
	// Luminance is the first byte and alpha the second: bytes 40 FF read as 40 in r, g and b, with
	// alpha FF.
	case FMT_A8L8:
		*glFormat = Swizzled(Color(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false), GL_RED, GL_RED, GL_RED, GL_GREEN);
		return true;
	case FMT_R16F:
		*glFormat = Swizzled(Color(GL_R16F, GL_RED, GL_HALF_FLOAT, true), GL_RED, GL_ONE, GL_ONE, GL_ONE);
		return true;
	case FMT_G16R16F:
		*glFormat = Swizzled(Color(GL_RG16F, GL_RG, GL_HALF_FLOAT, true), GL_RED, GL_GREEN, GL_ONE, GL_ONE);
		return true;
	case FMT_A16B16G16R16F:
		*glFormat = Color(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true);
		return true;
	case FMT_R32F:
		*glFormat = Swizzled(Color(GL_R32F, GL_RED, GL_FLOAT, true), GL_RED, GL_ONE, GL_ONE, GL_ONE);
		return true;
	case FMT_G32R32F:
		*glFormat = Swizzled(Color(GL_RG32F, GL_RG, GL_FLOAT, true), GL_RED, GL_GREEN, GL_ONE, GL_ONE);
		return true;
	case FMT_A32B32G32R32F:
		*glFormat = Color(GL_RGBA32F, GL_RGBA, GL_FLOAT, true);
		return true;
	// DXT2 and DXT4 are the premultiplied twins of DXT3 and DXT5: the same
	// blocks, so they decode the same way.
	case FMT_DXT1:
		*glFormat = Compressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
		return hasS3tc;
	case FMT_DXT2:
	case FMT_DXT3:
		*glFormat = Compressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
		return hasS3tc;
	case FMT_DXT4:
	case FMT_DXT5:
		*glFormat = Compressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
		return hasS3tc;
	case FMT_D16:
	case FMT_D16_LOCKABLE:
		*glFormat = Depth(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false);
		return true;
	case FMT_D24X8:
		*glFormat = Depth(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false);
		return true;
	case FMT_D32:
		*glFormat = Depth(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false);
		return true;
	case FMT_D32F_LOCKABLE:
		*glFormat = Depth(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false);
		return true;
	// One packed word holds both values, depth in the upper 24 bits and stencil in the lower 8.
	case FMT_D24S8:
		*glFormat = Depth(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true);
		return true;
	default:
		return false;
	}
}
} // namespace NGfxDevice::NGl
