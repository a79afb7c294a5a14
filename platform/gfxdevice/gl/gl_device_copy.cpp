// Copies between surfaces: uploads from main memory, read-backs of render
// targets and of the front image, stretches and fills.
#include <algorithm>
#include <cstring>

#include "platform/gfxdevice/gfx_formats.h"
#include "platform/gfxdevice/gl/gl_device.h"

namespace NGfxDevice::NGl
{
namespace
{
SGfxRect WholeOf(const SSurfaceDesc &desc)
{
	return SGfxRect{0, 0, int32_t(desc.width), int32_t(desc.height)};
}

// Right and bottom are exclusive, so {0, 0, 64, 64} fits a 64 by 64 surface exactly. Empty and
// inverted rectangles fail too, so callers that pass this test have at least one pixel to copy.
bool InsideOf(const SGfxRect &rect, const SSurfaceDesc &desc)
{
	return rect.left >= 0 && rect.top >= 0 && rect.right <= int32_t(desc.width) && rect.bottom <= int32_t(desc.height) && rect.left < rect.right &&
		rect.top < rect.bottom;
}
} // namespace

// Gives null for a null pointer, for a surface of another class and for one that another device
// owns. The copies below turn each of these into an invalid call through a single null test.
CGlSurface *CGlDevice::GetSurfaceFor(IGfxSurface *surface) const
{
	CGlSurface *glSurface = dynamic_cast<CGlSurface *>(surface);
	return glSurface != nullptr && glSurface->GetOwner() == this ? glSurface : nullptr;
}

// On success the read framebuffer stays bound with the surface as its colour attachment 0, which
// is the state ReadSurfacePixels goes on to read from. Colour surfaces only: nothing is attached
// as depth.
bool CGlDevice::BindReadSurface(CGlSurface *surface)
{
	if (surface == nullptr)
		return false;
	glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
	if (!surface->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0))
		return false;
	return glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Needs a current context, a surface that is not null and room at dest for pitch bytes in each of
// the surface's rows. Rows arrive top first, because framebuffer row 0 is the top row here.
bool CGlDevice::ReadSurfacePixels(CGlSurface *surface, uint8_t *dest, uint32_t pitch)
{
	const SSurfaceDesc desc = surface->Describe();
	SGlFormat glFormat;
	// The bind comes last in the chain, so a format that cannot be read this way fails before any
	// OpenGL binding changes.
	if (!FindGlFormat(desc.format, false, &glFormat) || glFormat.compressed || glFormat.depth || !BindReadSurface(surface))
		return false;
	const GLsizei width = GLsizei(desc.width);
	const GLsizei height = GLsizei(desc.height);
	GLuint resolved = 0;
	if (surface->GetRenderbuffer() != nullptr && surface->GetRenderbuffer()->GetSamples() > 1)
	{
		// Multisampled pixels are read through a plain copy.
		glGenRenderbuffers(1, &resolved);
		glBindRenderbuffer(GL_RENDERBUFFER, resolved);
		glRenderbufferStorage(GL_RENDERBUFFER, glFormat.internalFormat, width, height);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratchFramebuffer);
		glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved);
		// Blitting from a multisampled framebuffer to a single-sampled one resolves the samples.
		// OpenGL demands equal source and destination sizes for that, hence the same rectangle
		// twice.
		glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		// glReadPixels refuses a multisampled framebuffer, so the resolved copy takes the
		// surface's place as the read attachment before the read below.
		glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved);
		glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
	}
	const uint32_t texelBytes = GetFormatBitsPerTexel(desc.format) / 8;
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	// OpenGL counts the row length in pixels, not bytes: a pitch of 1024 with 4-byte texels gives
	// 256. With a pack alignment of 1 no further padding is added to a row.
	glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / texelBytes));
	glReadPixels(0, 0, width, height, glFormat.format, glFormat.type, dest);
	// Pack settings belong to the whole context, so a row length left behind would skew later
	// reads that do not set their own.
	glPixelStorei(GL_PACK_ROW_LENGTH, 0);
	// Deleting the renderbuffer also detaches it from the read framebuffer, which is still bound
	// at this point.
	if (resolved != 0)
		glDeleteRenderbuffers(1, &resolved);
	// The resolve may have left the scratch framebuffer bound for drawing, so the next draw has to
	// bind its own targets again.
	targetsDirty = true;
	return true;
}

// Uploads a rectangle from a main-memory surface to a default-pool one of the same format. There
// is no scaling or conversion: the destination gives only a position, and the size comes from the
// source rectangle.
TGfxResult CGlDevice::UpdateSurface(IGfxSurface *source, const SGfxRect *sourceRect, IGfxSurface *dest, const SGfxPoint *destPoint)
{
	CGlSurface *from = GetSurfaceFor(source);
	CGlSurface *to = GetSurfaceFor(dest);
	if (from == nullptr || to == nullptr || from->GetStore() == nullptr || to->GetStore() == nullptr || !MakeCurrent())
		return GFXERR_INVALIDCALL;
	const SSurfaceDesc fromDesc = from->Describe();
	const SSurfaceDesc toDesc = to->Describe();
	const uint8_t *bytes = from->GetStore()->GetImageBytes(from->GetFace(), from->GetLevel());
	if (bytes == nullptr || fromDesc.format != toDesc.format || fromDesc.pool != POOL_SYSTEMMEM || toDesc.pool != POOL_DEFAULT)
		return GFXERR_INVALIDCALL;
	const SGfxRect area = sourceRect != nullptr ? *sourceRect : WholeOf(fromDesc);
	const SGfxPoint at = destPoint != nullptr ? *destPoint : SGfxPoint{0, 0};
	// A source area of {16, 8, 48, 24} placed at (4, 0) gives the target {4, 0, 36, 16}.
	const SGfxRect target{at.x, at.y, at.x + area.right - area.left, at.y + area.bottom - area.top};
	if (!InsideOf(area, fromDesc) || !InsideOf(target, toDesc))
		return GFXERR_INVALIDCALL;
	const bool compressed = IsCompressedFormat(fromDesc.format);
	// Compressed formats store blocks of 4 by 4 texels, so both corners must start on a block.
	// Joining the coordinates with OR tests all four at once: 4, 8, 6 and 0 give 14, whose low two
	// bits are 2, and the call is refused.
	if (compressed && ((area.left | area.top | target.left | target.top) & 3) != 0)
		return GFXERR_INVALIDCALL;
	const uint32_t pitch = from->GetStore()->GetPitch(from->GetLevel());
	// For compressed images the pitch spans one row of blocks. With 8-byte blocks and a pitch of
	// 256, left 8 and top 4 give 1 * 256 + 2 * 8 = 272. Other formats step by single rows and
	// texels.
	const size_t offset = compressed ? size_t(area.top / 4) * pitch + size_t(area.left / 4) * GetCompressedBlockBytes(fromDesc.format)
									 : size_t(area.top) * pitch + size_t(area.left) * (GetFormatBitsPerTexel(fromDesc.format) / 8);
	// The pointer already stands at the area's first texel, while the pitch remains that of the
	// full source level, so each step down lands on the same column of the next row.
	to->GetStore()->WriteRegion(to->GetFace(), to->GetLevel(), target, bytes + offset, pitch);
	return GFX_OK;
}

// Both textures must be of the same kind, 2D or cube. Whole levels are copied, from main memory to
// the default pool.
TGfxResult CGlDevice::UpdateTexture(IGfxBaseTexture *source, IGfxBaseTexture *dest)
{
	CGlImageStore *from = nullptr;
	CGlImageStore *to = nullptr;
	uint32_t faces = 1;
	if (auto *a = dynamic_cast<CGlTexture *>(source), *b = dynamic_cast<CGlTexture *>(dest); a != nullptr && b != nullptr)
	{
		from = a->GetStore();
		to = b->GetStore();
	}
	else if (auto *c = dynamic_cast<CGlCubeTexture *>(source), *d = dynamic_cast<CGlCubeTexture *>(dest); c != nullptr && d != nullptr)
	{
		from = c->GetStore();
		to = d->GetStore();
		faces = 6;
	}
	// The two stores are set together or not at all, so a mixed or unknown pair leaves both null
	// and testing the source alone is enough.
	if (from == nullptr || from->GetOwner() != this || to->GetOwner() != this || !MakeCurrent())
		return GFXERR_INVALIDCALL;
	if (from->GetPool() != POOL_SYSTEMMEM || to->GetPool() != POOL_DEFAULT || from->GetFormat() != to->GetFormat())
		return GFXERR_INVALIDCALL;
	// The source may have more levels: its level of the destination's top size is copied first.
	uint32_t skip = 0;
	// A source 256 wide and a destination 64 wide stop at skip 2, passing over 256 and 128. Only
	// widths are compared here, so the check below must still confirm the exact width and the
	// height.
	while (skip < from->GetLevels() && from->GetLevelWidth(skip) > to->GetLevelWidth(0))
		++skip;
	if (skip >= from->GetLevels() || from->GetLevelWidth(skip) != to->GetLevelWidth(0) || from->GetLevelHeight(skip) != to->GetLevelHeight(0))
		return GFXERR_INVALIDCALL;
	for (uint32_t face = 0; face < faces; ++face)
	{
		// Copying ends with the shorter of the two chains; destination levels beyond the source's
		// last one are not written.
		for (uint32_t level = 0; level < to->GetLevels() && level + skip < from->GetLevels(); ++level)
		{
			const SGfxRect area{0, 0, int32_t(to->GetLevelWidth(level)), int32_t(to->GetLevelHeight(level))};
			to->WriteRegion(face, level, area, from->GetImageBytes(face, level + skip), from->GetPitch(level + skip));
		}
	}
	return GFX_OK;
}

// Reads a whole render target into a main-memory surface. Format and size must match exactly,
// since the pixels go straight into the destination's own bytes with nothing converted or scaled.
TGfxResult CGlDevice::GetRenderTargetData(IGfxSurface *renderTarget, IGfxSurface *dest)
{
	CGlSurface *from = GetSurfaceFor(renderTarget);
	CGlSurface *to = GetSurfaceFor(dest);
	if (from == nullptr || to == nullptr || to->GetStore() == nullptr || !MakeCurrent())
		return GFXERR_INVALIDCALL;
	const SSurfaceDesc fromDesc = from->Describe();
	const SSurfaceDesc toDesc = to->Describe();
	uint8_t *bytes = to->GetStore()->GetImageBytes(to->GetFace(), to->GetLevel());
	if (bytes == nullptr || toDesc.pool != POOL_SYSTEMMEM || (fromDesc.usage & USAGE_RENDERTARGET) == 0 || fromDesc.format != toDesc.format ||
		fromDesc.width != toDesc.width || fromDesc.height != toDesc.height)
		return GFXERR_INVALIDCALL;
	return ReadSurfacePixels(from, bytes, to->GetStore()->GetPitch(to->GetLevel())) ? GFX_OK : GFXERR_INVALIDCALL;
}

TGfxResult CGlDevice::GetFrontBufferData(uint32_t swapChain, IGfxSurface *dest)
{
	CGlSurface *to = GetSurfaceFor(dest);
	if (swapChain != 0 || to == nullptr || to->GetStore() == nullptr || !MakeCurrent())
		return GFXERR_INVALIDCALL;
	const SSurfaceDesc desc = to->Describe();
	uint8_t *bytes = to->GetStore()->GetImageBytes(to->GetFace(), to->GetLevel());
	// The copy is of the whole display: a surface of the display mode's size.
	SDisplayModeDesc display;
	// GetDisplayMode fills in display before the size comparisons use it, so its place in this
	// chain matters.
	if (bytes == nullptr || desc.format != FMT_A8R8G8B8 || desc.pool == POOL_DEFAULT || GetDisplayMode(0, &display) != GFX_OK ||
		desc.width != display.width || desc.height != display.height)
		return GFXERR_INVALIDCALL;
	const uint32_t pitch = to->GetStore()->GetPitch(to->GetLevel());
	// The display around the picture is black.
	for (uint32_t row = 0; row < desc.height; ++row)
	{
		uint32_t *pixels = reinterpret_cast<uint32_t *>(bytes + size_t(row) * pitch);
		std::fill(pixels, pixels + desc.width, 0xff000000u);
	}
	// Before the first Present there is no picture to read, and the call succeeds with the
	// all-black image made above.
	if (!presentedOnce)
		return GFX_OK;
	// The picture goes to the top left corner, cut to the smaller size: a 1280 by 720 back buffer
	// on a 1920 by 1080 display leaves black to its right and below it.
	const GLsizei width = GLsizei(std::min(desc.width, present.backBufferWidth));
	const GLsizei height = GLsizei(std::min(desc.height, present.backBufferHeight));
	glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
	glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frontTexture, 0);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / 4));
	// This format and type pair packs each pixel into one 32-bit value with alpha in the top byte
	// and blue in the lowest, which is the A8R8G8B8 layout required of the destination.
	glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bytes);
	glPixelStorei(GL_PACK_ROW_LENGTH, 0);
	// The display shows no alpha: it reads as opaque.
	for (GLsizei row = 0; row < height; ++row)
	{
		uint32_t *pixels = reinterpret_cast<uint32_t *>(bytes + size_t(row) * pitch);
		for (GLsizei x = 0; x < width; ++x)
			pixels[x] |= 0xff000000u;
	}
	targetsDirty = true;
	return GFX_OK;
}

// Copies between default-pool surfaces on the graphics side, scaling when the rectangles differ in
// size. Colour goes only to colour and depth only to depth, and compressed formats are refused.
TGfxResult CGlDevice::StretchRect(IGfxSurface *source, const SGfxRect *sourceRect, IGfxSurface *dest, const SGfxRect *destRect, uint32_t filter)
{
	CGlSurface *from = GetSurfaceFor(source);
	CGlSurface *to = GetSurfaceFor(dest);
	if (from == nullptr || to == nullptr || !MakeCurrent())
		return GFXERR_INVALIDCALL;
	const SSurfaceDesc fromDesc = from->Describe();
	const SSurfaceDesc toDesc = to->Describe();
	if (fromDesc.pool != POOL_DEFAULT || toDesc.pool != POOL_DEFAULT || IsCompressedFormat(fromDesc.format) || IsCompressedFormat(toDesc.format))
		return GFXERR_INVALIDCALL;
	const SGfxRect a = sourceRect != nullptr ? *sourceRect : WholeOf(fromDesc);
	const SGfxRect b = destRect != nullptr ? *destRect : WholeOf(toDesc);
	if (!InsideOf(a, fromDesc) || !InsideOf(b, toDesc))
		return GFXERR_INVALIDCALL;
	const bool depth = IsDepthFormat(fromDesc.format);
	if (depth != IsDepthFormat(toDesc.format))
		return GFXERR_INVALIDCALL;
	const GLenum attachment = depth ? (GetStencilBits(fromDesc.format) > 0 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
	GLbitfield mask = GL_COLOR_BUFFER_BIT;
	if (depth)
		mask = GL_DEPTH_BUFFER_BIT | (GetStencilBits(fromDesc.format) > 0 ? GL_STENCIL_BUFFER_BIT : 0);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratchFramebuffer);
	bool ok = from->Attach(GL_READ_FRAMEBUFFER, attachment) && to->Attach(GL_DRAW_FRAMEBUFFER, attachment);
	ok = ok && glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	if (ok)
	{
		// The scissor test also clips blits, so a rectangle left from an earlier draw would cut
		// the copy short.
		glDisable(GL_SCISSOR_TEST);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		glDepthMask(GL_TRUE);
		glStencilMask(0xff);
		// OpenGL allows only nearest filtering when depth or stencil is blitted, so a linear
		// request is honoured for colour alone. Any other filter value also becomes nearest.
		glBlitFramebuffer(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom, mask,
			!depth && filter == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
	}
	// Detached after failures as well, because other copies share these framebuffers: a leftover
	// depth image could make a later colour copy's framebuffer incomplete. Attaching renderbuffer
	// 0 removes a texture too.
	glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
	glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
	targetsDirty = true;
	// The scissor test and write masks were changed directly in OpenGL, so the layer's own render
	// states must be applied again before drawing.
	statesDirty = true;
	return ok ? GFX_OK : GFXERR_INVALIDCALL;
}

// Fills by one of two routes: on the processor for surfaces outside the default pool, otherwise by
// a framebuffer clear. A null rectangle means the whole surface.
TGfxResult CGlDevice::ColorFill(IGfxSurface *surface, const SGfxRect *rect, uint32_t color)
{
	CGlSurface *to = GetSurfaceFor(surface);
	if (to == nullptr || !MakeCurrent())
		return GFXERR_INVALIDCALL;
	const SSurfaceDesc desc = to->Describe();
	const SGfxRect area = rect != nullptr ? *rect : WholeOf(desc);
	if (!InsideOf(area, desc) || IsDepthFormat(desc.format) || IsCompressedFormat(desc.format))
		return GFXERR_INVALIDCALL;
	if (desc.pool != POOL_DEFAULT)
	{
		// A surface in main memory is filled there (32-bit formats only).
		uint8_t *bytes = to->GetStore()->GetImageBytes(to->GetFace(), to->GetLevel());
		if (bytes == nullptr || GetFormatBitsPerTexel(desc.format) != 32)
			return GFXERR_INVALIDCALL;
		const uint32_t pitch = to->GetStore()->GetPitch(to->GetLevel());
		for (int32_t y = area.top; y < area.bottom; ++y)
		{
			uint32_t *row = reinterpret_cast<uint32_t *>(bytes + size_t(y) * pitch);
			// The colour's 32 bits are stored as they are, without conversion to the surface's
			// channel order.
			std::fill(row + area.left, row + area.right, color);
		}
		return GFX_OK;
	}
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scratchFramebuffer);
	bool ok = to->Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0) && glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	if (ok)
	{
		// Clears obey the scissor box, which is what limits the fill to the area. Its top can be
		// passed unflipped because row 0 is the top row.
		glEnable(GL_SCISSOR_TEST);
		glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		// Unpacks alpha, red, green and blue bytes into OpenGL's red, green, blue, alpha order:
		// 0x80ff0000 becomes {1, 0, 0, 0.502}.
		const GLfloat value[4] = {float((color >> 16) & 0xff) / 255.0f, float((color >> 8) & 0xff) / 255.0f, float(color & 0xff) / 255.0f,
			float(color >> 24) / 255.0f};
		glClearBufferfv(GL_COLOR, 0, value);
	}
	glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
	targetsDirty = true;
	statesDirty = true;
	return ok ? GFX_OK : GFXERR_INVALIDCALL;
}
} // namespace NGfxDevice::NGl
