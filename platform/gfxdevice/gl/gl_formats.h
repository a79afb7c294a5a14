#pragma once
// How each surface format of the device layer lives in OpenGL. The texel
// bytes are handed over unchanged: the external format and type are chosen
// so that OpenGL reads the layer's memory layout (A8R8G8B8 is blue, green,
// red, alpha bytes; 16-bit formats are packed words; DXT are S3TC blocks),
// and channels a format lacks come from a swizzle (X8R8G8B8 reads alpha 1,
// L8 repeats its one channel).
#include <epoxy/gl.h>

#include <cstdint>

namespace NGfxDevice::NGl
{
struct SGlFormat
{
	GLenum internalFormat = 0;
	GLenum format = 0;
	GLenum type = 0;
	bool compressed = false;
	// S3TC blocks the backend decodes to 8-bit RGBA before handing them over
	// (format and type then describe the decoded texels).
	bool blocksDecoded = false;
	// Colour formats a framebuffer can draw into.
	bool renderable = false;
	bool depth = false;
	bool stencil = false;
	// GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO or GL_ONE for r, g, b, a.
	GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// False for formats the backend does not take (palettes, bump-map formats,
// DXT when the driver lacks S3TC).
bool FindGlFormat(uint32_t format, bool hasS3tc, SGlFormat *glFormat);

// The form of an S3TC format kept decoded (see platform/gfxdevice/gfx_block_decode.h).
SGlFormat DecodedBlocksFormat();
} // namespace NGfxDevice::NGl
