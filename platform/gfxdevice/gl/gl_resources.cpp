/*
 * Backs textures, render targets, buffers and queries with OpenGL objects while keeping
 * Direct3D-style lock and unlock semantics. Textures and buffers may be written before any GL
 * object exists: data waits in main memory, the first GetGlName creates the object and sends it,
 * and later unlocks send just the changed region. Surfaces are views that pass locks and
 * framebuffer attachment on to an image store or a renderbuffer. Each GL-owning object registers
 * with the device, which can orphan it; from then on its owner is null and Bind fails, so GL work
 * is skipped.
 */
#include "platform/gfxdevice/gl/gl_resources.h"

#include <algorithm>
#include <cstring>

#include "platform/gfxdevice/gfx_block_decode.h"
#include "platform/gfxdevice/gfx_formats.h"
#include "platform/gfxdevice/gl/gl_device.h"

namespace NGfxDevice::NGl
{
// --- Device children -----------------------------------------------------------

CGlDeviceChild::CGlDeviceChild(CGlDevice *device, uint32_t pool, bool isInternal) : owner(device), childPool(pool), internal(isInternal)
{
	owner->AddChild(this);
}

// The derived parts are already destroyed when this runs, so GL names cannot be released here.
// That is why each derived destructor binds the context and deletes its own objects first; this
// one just returns the byte count and unregisters.
CGlDeviceChild::~CGlDeviceChild()
{
	if (owner != nullptr)
	{
		owner->AccountBytes(-accountedBytes);
		owner->RemoveChild(this);
	}
}

// Cuts the child loose from its device while others may still hold it. GL deletion has to come
// first, because it may need the owner for a current context. With deleteGl false the names are
// left in place, and the later destructor leaves them alone too, since Bind fails without an
// owner. RemoveChild is not called, so the caller has to drop the child from its own list.
void CGlDeviceChild::Orphan(bool deleteGl)
{
	if (deleteGl)
		DeleteGlObjects();
	owner->AccountBytes(-accountedBytes);
	accountedBytes = 0;
	owner = nullptr;
}

bool CGlDeviceChild::Bind() const
{
	return owner != nullptr && owner->MakeCurrent();
}

// The child keeps its own running sum beside the device's total, so the destructor or Orphan can
// give back exactly what was added, whatever the mix of calls.
void CGlDeviceChild::AccountBytes(int64_t bytes)
{
	accountedBytes += bytes;
	if (owner != nullptr)
		owner->AccountBytes(bytes);
}

// --- Image stores ----------------------------------------------------------------

CGlImageStore::CGlImageStore(CGlDevice *device, GLenum glTarget, uint32_t w, uint32_t h, uint32_t levelCount, uint32_t faceCount,
	uint32_t surfaceFormat, const SGlFormat &formatInfo, uint32_t usageFlags, uint32_t pool, bool lockable, bool isInternal)
	: CGlDeviceChild(device, pool, isInternal), target(glTarget), width(w), height(h), levels(levelCount), faces(faceCount),
	  format(surfaceFormat), glFormat(formatInfo), usage(usageFlags)
{
	// Only glFormat changes here; format keeps naming the block format. Locks, pitches and the
	// main-memory copy therefore stay in blocks as the caller expects, and decoding happens on the
	// way to OpenGL.
	if (glFormat.compressed && device->GetFeatures().decodeBlocks && IsDecodableBlockFormat(format))
		glFormat = DecodedBlocksFormat();
	uint64_t bytes = 0;
	for (uint32_t level = 0; level < levels; ++level)
		bytes += uint64_t(GetLevelBytes(format, GetLevelWidth(level), GetLevelHeight(level))) * faces;
	if (lockable)
	{
		// Images are indexed face * levels + level, here and in locks: with 3 levels, level 1 of
		// face 2 is entry 7. An empty shadow marks a store that cannot be locked.
		shadow.resize(size_t(levels) * faces);
		for (uint32_t face = 0; face < faces; ++face)
		{
			for (uint32_t level = 0; level < levels; ++level)
				shadow[face * levels + level].assign(GetLevelBytes(format, GetLevelWidth(level), GetLevelHeight(level)), 0);
		}
	}
	locks.resize(size_t(levels) * faces);
	if (HasGlSide())
		AccountBytes(int64_t(bytes));
}

CGlImageStore::~CGlImageStore()
{
	if (Bind())
		DeleteGlObjects();
}

void CGlImageStore::DeleteGlObjects()
{
	if (name != 0)
		glDeleteTextures(1, &name);
	name = 0;
}

uint32_t CGlImageStore::GetLevelWidth(uint32_t level) const
{
	return GetLevelSize(width, level);
}

uint32_t CGlImageStore::GetLevelHeight(uint32_t level) const
{
	return GetLevelSize(height, level);
}

uint32_t CGlImageStore::GetPitch(uint32_t level) const
{
	return GetRowPitch(format, GetLevelWidth(level));
}

void CGlImageStore::FillDesc(uint32_t level, SSurfaceDesc *desc) const
{
	desc->format = format;
	desc->type = RTYPE_SURFACE;
	desc->usage = usage;
	desc->pool = GetPool();
	desc->multiSampleType = MULTISAMPLE_NONE;
	desc->multiSampleQuality = 0;
	desc->width = GetLevelWidth(level);
	desc->height = GetLevelHeight(level);
}

// OpenGL numbers the six cube faces consecutively from positive X, so face 3 gives negative Y. A
// plain texture ignores the face and uses its own target.
GLenum CGlImageStore::GetImageTarget(uint32_t face) const
{
	return target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
}

// Null means either no main-memory copy or an index out of range. Upload treats it as nothing to
// send, and WriteRegion as the sign to write straight to the GL texture.
uint8_t *CGlImageStore::GetImageBytes(uint32_t face, uint32_t level)
{
	if (shadow.empty() || face >= faces || level >= levels)
		return nullptr;
	return shadow[face * levels + level].data();
}

// Creates the texture on first use; afterwards it just returns the name. The result is 0 when the
// store has no GL side or no context can be made current, so callers must test it. A successful
// creation leaves the texture bound to its target on the active unit.
GLuint CGlImageStore::GetGlName()
{
	if (name != 0 || !HasGlSide() || !Bind())
		return name;
	glGenTextures(1, &name);
	glBindTexture(target, name);
	const GLsizei w = GLsizei(width);
	const GLsizei h = GLsizei(height);
	// Immutable storage allocates all levels, and for a cube map all six faces, in one call.
	// Without that feature each image has to be specified on its own, compressed ones with zeroed
	// blocks so that their contents are defined.
	if (GetOwner()->GetFeatures().textureStorage)
		glTexStorage2D(target, GLsizei(levels), glFormat.internalFormat, w, h);
	else
	{
		for (uint32_t face = 0; face < faces; ++face)
		{
			for (uint32_t level = 0; level < levels; ++level)
			{
				const GLenum image = GetImageTarget(face);
				const GLsizei lw = GLsizei(GetLevelWidth(level));
				const GLsizei lh = GLsizei(GetLevelHeight(level));
				if (glFormat.compressed)
				{
					std::vector<uint8_t> zero(GetLevelBytes(format, lw, lh), 0);
					glCompressedTexImage2D(image, GLint(level), glFormat.internalFormat, lw, lh, 0, GLsizei(zero.size()), zero.data());
				}
				else
					glTexImage2D(image, GLint(level), GLint(glFormat.internalFormat), lw, lh, 0, glFormat.format, glFormat.type, nullptr);
			}
		}
	}
	glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
	// The default maximum level is far above the levels allocated here, and a mipmapped sampler
	// would then find the texture incomplete. With one level this sets the maximum to 0.
	glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(levels) - 1);
	if (!glFormat.depth)
		glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, glFormat.swizzle);
	// Whatever was locked and written before the texture existed is still only in main memory.
	// Those unlocks skipped their upload because name was 0, so every image is sent now.
	for (uint32_t face = 0; face < faces && !shadow.empty(); ++face)
	{
		for (uint32_t level = 0; level < levels; ++level)
			Upload(face, level, nullptr);
	}
	return name;
}

// Copies a region of the main-memory image to the GL texture; a null rect means the whole level.
// It does nothing without a main-memory copy, a GL name or a context. A rect reaching past the
// level is clamped instead of refused.
void CGlImageStore::Upload(uint32_t face, uint32_t level, const SGfxRect *rect)
{
	uint8_t *bytes = GetImageBytes(face, level);
	if (bytes == nullptr || name == 0 || !Bind())
		return;
	const uint32_t lw = GetLevelWidth(level);
	const uint32_t lh = GetLevelHeight(level);
	SGfxRect area{0, 0, int32_t(lw), int32_t(lh)};
	if (rect != nullptr)
		area = SGfxRect{std::max(0, rect->left), std::max(0, rect->top), std::min(int32_t(lw), rect->right), std::min(int32_t(lh), rect->bottom)};
	// The region grows outward to block edges, then is cut at the level's edge: on a 16-wide
	// level, columns 5 to 10 become 4 to 12. On a 2-wide level the right edge stays 2, as OpenGL
	// accepts a partial block only where it ends the image.
	if (glFormat.compressed || glFormat.blocksDecoded)
	{
		// Whole 4x4 blocks only.
		area.left &= ~3;
		area.top &= ~3;
		area.right = std::min(int32_t(lw), (area.right + 3) & ~3);
		area.bottom = std::min(int32_t(lh), (area.bottom + 3) & ~3);
	}
	if (area.right <= area.left || area.bottom <= area.top)
		return;
	glBindTexture(target, name);
	const GLenum image = GetImageTarget(face);
	const uint32_t pitch = GetPitch(level);
	if (glFormat.blocksDecoded)
	{
		// For block formats the pitch spans one row of blocks, or four texel rows. A region
		// starting at left 4, top 8 begins two pitches plus one block into the image.
		const uint8_t *from = bytes + (uint32_t(area.top) / 4) * pitch + (uint32_t(area.left) / 4) * GetCompressedBlockBytes(format);
		UploadDecoded(image, level, area, from, pitch);
		return;
	}
	if (glFormat.compressed)
	{
		const uint32_t blockBytes = GetCompressedBlockBytes(format);
		// Rounding up matters for the small levels, where the region was cut at the edge: a width
		// of 2 still needs (2 + 3) / 4 = 1 block.
		const uint32_t blocksWide = uint32_t(area.right - area.left + 3) / 4;
		const uint32_t blockRows = uint32_t(area.bottom - area.top + 3) / 4;
		// Pack the blocks of the region together.
		std::vector<uint8_t> packed(size_t(blocksWide) * blockRows * blockBytes);
		for (uint32_t row = 0; row < blockRows; ++row)
		{
			const uint8_t *from = bytes + (uint32_t(area.top) / 4 + row) * pitch + (uint32_t(area.left) / 4) * blockBytes;
			std::memcpy(packed.data() + size_t(row) * blocksWide * blockBytes, from, size_t(blocksWide) * blockBytes);
		}
		glCompressedTexSubImage2D(image, GLint(level), area.left, area.top, area.right - area.left, area.bottom - area.top,
			glFormat.internalFormat, GLsizei(packed.size()), packed.data());
		return;
	}
	const uint32_t texelBytes = GetFormatBitsPerTexel(format) / 8;
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	// OpenGL takes the row length in texels, so the byte pitch is divided by the texel size; this
	// lets it step over the rest of each row when the region is narrower than the level. It is set
	// back to 0 below because UploadDecoded supplies tightly packed rows and does not set it.
	glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / texelBytes));
	glTexSubImage2D(image, GLint(level), area.left, area.top, area.right - area.left, area.bottom - area.top, glFormat.format,
		glFormat.type, bytes + size_t(area.top) * pitch + size_t(area.left) * texelBytes);
	glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Expands blocks to RGBA bytes and sends them. The blocks pointer must already stand at the
// region's first block, while pitch is that of the source image. Decoded rows are 4 bytes a texel,
// so an unpack alignment of 4 adds no padding.
void CGlImageStore::UploadDecoded(GLenum image, uint32_t level, const SGfxRect &area, const uint8_t *blocks, uint32_t pitch)
{
	const uint32_t w = uint32_t(area.right - area.left), h = uint32_t(area.bottom - area.top);
	std::vector<uint8_t> rgba;
	DecodeBlocks(format, blocks, pitch, w, h, &rgba);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	glTexSubImage2D(image, GLint(level), area.left, area.top, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

// Writes caller data into a region; bytes points at the region's first texel or block, not at the
// image's origin. A store with a main-memory copy is updated there first, so a texture created
// later still gets the data. The area is not clamped here: it must lie inside the level and, for
// block formats, begin on a block edge.
void CGlImageStore::WriteRegion(uint32_t face, uint32_t level, const SGfxRect &area, const uint8_t *bytes, uint32_t pitch)
{
	const uint32_t rowBytes = GetRowPitch(format, uint32_t(area.right - area.left));
	// For block formats a row is a row of blocks, so the copy loops below run once per four texel
	// rows.
	const uint32_t rows = GetRowCount(format, uint32_t(area.bottom - area.top));
	if (uint8_t *image = GetImageBytes(face, level); image != nullptr)
	{
		const uint32_t imagePitch = GetPitch(level);
		const size_t column = IsCompressedFormat(format) ? size_t(area.left / 4) * GetCompressedBlockBytes(format)
														 : size_t(area.left) * (GetFormatBitsPerTexel(format) / 8);
		const size_t firstRow = IsCompressedFormat(format) ? size_t(area.top / 4) : size_t(area.top);
		for (uint32_t row = 0; row < rows; ++row)
			std::memcpy(image + (firstRow + row) * imagePitch + column, bytes + size_t(row) * pitch, rowBytes);
		Upload(face, level, &area);
		return;
	}
	if (GetGlName() == 0)
		return;
	glBindTexture(target, name);
	const GLenum image = GetImageTarget(face);
	const GLsizei w = area.right - area.left;
	const GLsizei h = area.bottom - area.top;
	if (glFormat.blocksDecoded)
	{
		UploadDecoded(image, level, area, bytes, pitch);
		return;
	}
	if (glFormat.compressed)
	{
		std::vector<uint8_t> packed(size_t(rowBytes) * rows);
		for (uint32_t row = 0; row < rows; ++row)
			std::memcpy(packed.data() + size_t(row) * rowBytes, bytes + size_t(row) * pitch, rowBytes);
		glCompressedTexSubImage2D(image, GLint(level), area.left, area.top, w, h, glFormat.internalFormat, GLsizei(packed.size()), packed.data());
		return;
	}
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / (GetFormatBitsPerTexel(format) / 8)));
	glTexSubImage2D(image, GLint(level), area.left, area.top, w, h, glFormat.format, glFormat.type, bytes);
	glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Hands out a pointer into the main-memory copy, so it never waits for the card. Each face and
// level takes one lock at a time, and a rect must be non-empty and inside the level. The pitch is
// that of the whole level even when a smaller rect is locked.
TGfxResult CGlImageStore::LockRect(uint32_t face, uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags)
{
	if (locked == nullptr || face >= faces || level >= levels)
		return GFXERR_INVALIDCALL;
	locked->bits = nullptr;
	locked->pitch = 0;
	SLock &lock = locks[face * levels + level];
	if (shadow.empty() || lock.active)
		return GFXERR_INVALIDCALL;
	const int32_t lw = int32_t(GetLevelWidth(level));
	const int32_t lh = int32_t(GetLevelHeight(level));
	SGfxRect area{0, 0, lw, lh};
	if (rect != nullptr)
	{
		if (rect->left < 0 || rect->top < 0 || rect->right > lw || rect->bottom > lh || rect->left >= rect->right || rect->top >= rect->bottom)
			return GFXERR_INVALIDCALL;
		area = *rect;
	}
	const uint32_t pitch = GetPitch(level);
	size_t offset = 0;
	if (IsCompressedFormat(format))
	{
		// Only the left and top edges need to sit on a block, since the returned pointer must
		// address one: left 4 is accepted, left 6 refused. Upload rounds the right and bottom
		// edges later.
		if ((area.left & 3) != 0 || (area.top & 3) != 0)
			return GFXERR_INVALIDCALL;
		offset = size_t(area.top / 4) * pitch + size_t(area.left / 4) * GetCompressedBlockBytes(format);
	}
	else
		offset = size_t(area.top) * pitch + size_t(area.left) * (GetFormatBitsPerTexel(format) / 8);
	lock.active = true;
	lock.readOnly = (flags & LOCK_READONLY) != 0;
	lock.rect = area;
	locked->bits = shadow[face * levels + level].data() + offset;
	locked->pitch = int32_t(pitch);
	return GFX_OK;
}

// Sends the rect remembered at lock time, unless the lock was read-only. If the texture has not
// been created yet nothing is lost, as GetGlName uploads the full copy.
TGfxResult CGlImageStore::UnlockRect(uint32_t face, uint32_t level)
{
	if (face >= faces || level >= levels)
		return GFXERR_INVALIDCALL;
	SLock &lock = locks[face * levels + level];
	if (!lock.active)
		return GFXERR_INVALIDCALL;
	lock.active = false;
	if (!lock.readOnly && name != 0)
		Upload(face, level, &lock.rect);
	return GFX_OK;
}

// --- Renderbuffers -------------------------------------------------------------------

CGlRenderbuffer::CGlRenderbuffer(CGlDevice *device, uint32_t w, uint32_t h, const SGlFormat &formatInfo, uint32_t sampleCount, uint32_t pool, bool isInternal)
	: CGlDeviceChild(device, pool, isInternal), width(w), height(h), glFormat(formatInfo), samples(sampleCount)
{
	// An estimate of 4 bytes per sample whatever the format: 640 x 480 with 4 samples counts
	// 4,915,200 bytes. A sample count of 0 is counted as one.
	AccountBytes(int64_t(w) * h * 4 * std::max(1u, samples));
}

CGlRenderbuffer::~CGlRenderbuffer()
{
	if (Bind())
		DeleteGlObjects();
}

void CGlRenderbuffer::DeleteGlObjects()
{
	if (name != 0)
		glDeleteRenderbuffers(1, &name);
	name = 0;
}

GLuint CGlRenderbuffer::GetGlName()
{
	if (name != 0 || !Bind())
		return name;
	glGenRenderbuffers(1, &name);
	glBindRenderbuffer(GL_RENDERBUFFER, name);
	if (samples > 1)
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), glFormat.internalFormat, GLsizei(width), GLsizei(height));
	else
		glRenderbufferStorage(GL_RENDERBUFFER, glFormat.internalFormat, GLsizei(width), GLsizei(height));
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	return name;
}

// --- Surfaces ----------------------------------------------------------------------------

CGlSurface::CGlSurface(IGfxObject *owner, CGlImageStore *image, uint32_t imageFace, uint32_t imageLevel)
	: container(owner), store(image), face(imageFace), level(imageLevel)
{
}

// The store pointer is taken from ownStore because image has been moved from by then. Members are
// built in declaration order, so ownStore has to be declared before store.
CGlSurface::CGlSurface(std::unique_ptr<CGlImageStore> image) : ownStore(std::move(image)), store(ownStore.get()) {}

CGlSurface::CGlSurface(std::unique_ptr<CGlRenderbuffer> buffer, const SSurfaceDesc &desc) : renderbuffer(std::move(buffer)), renderbufferDesc(desc) {}

uint32_t CGlSurface::GetPool() const
{
	return store != nullptr ? store->GetPool() : renderbufferDesc.pool;
}

CGlDevice *CGlSurface::GetOwner() const
{
	return store != nullptr ? store->GetOwner() : renderbuffer->GetOwner();
}

TGfxResult CGlSurface::GetDevice(IGfxDevice **device)
{
	if (device == nullptr)
		return GFXERR_INVALIDCALL;
	*device = GetOwner();
	if (*device == nullptr)
		return GFXERR_INVALIDCALL;
	(*device)->AddRef();
	return GFX_OK;
}

SSurfaceDesc CGlSurface::Describe() const
{
	SSurfaceDesc desc = renderbufferDesc;
	if (store != nullptr)
		store->FillDesc(level, &desc);
	return desc;
}

TGfxResult CGlSurface::GetDesc(SSurfaceDesc *desc)
{
	if (desc == nullptr)
		return GFXERR_INVALIDCALL;
	*desc = Describe();
	return GFX_OK;
}

TGfxResult CGlSurface::LockRect(SLockedRect *locked, const SGfxRect *rect, uint32_t flags)
{
	// Renderbuffers have no main-memory copy, so surfaces made from one cannot be locked.
	if (store == nullptr)
		return GFXERR_INVALIDCALL;
	return store->LockRect(face, level, locked, rect, flags);
}

TGfxResult CGlSurface::UnlockRect()
{
	if (store == nullptr)
		return GFXERR_INVALIDCALL;
	return store->UnlockRect(face, level);
}

// Attaches the surface to the framebuffer bound at the given target, creating its GL object if
// this is the first use. False means no GL object could be had; the attachment point then holds
// nothing, since name 0 detaches.
bool CGlSurface::Attach(GLenum framebuffer, GLenum attachment)
{
	if (renderbuffer != nullptr)
	{
		const GLuint name = renderbuffer->GetGlName();
		glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, name);
		return name != 0;
	}
	const GLuint name = store->GetGlName();
	glFramebufferTexture2D(framebuffer, attachment, store->GetImageTarget(face), name, GLint(level));
	return name != 0;
}

// --- Textures ------------------------------------------------------------------------------

CGlTexture::CGlTexture(std::unique_ptr<CGlImageStore> image) : store(std::move(image))
{
	// One surface per level is made up front, so repeated GetSurfaceLevel calls return the same
	// object. GetDevice goes through surfaces[0], which requires at least one level.
	for (uint32_t level = 0; level < store->GetLevels(); ++level)
		surfaces.push_back(std::make_unique<CGlSurface>(this, store.get(), 0, level));
}

TGfxResult CGlTexture::GetDevice(IGfxDevice **device)
{
	return surfaces[0]->GetDevice(device);
}

TGfxResult CGlTexture::GetLevelDesc(uint32_t level, SSurfaceDesc *desc)
{
	if (level >= store->GetLevels() || desc == nullptr)
		return GFXERR_INVALIDCALL;
	store->FillDesc(level, desc);
	return GFX_OK;
}

TGfxResult CGlTexture::GetSurfaceLevel(uint32_t level, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	if (level >= store->GetLevels())
		return GFXERR_INVALIDCALL;
	*surface = surfaces[level].get();
	(*surface)->AddRef();
	return GFX_OK;
}

TGfxResult CGlTexture::LockRect(uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags)
{
	return store->LockRect(0, level, locked, rect, flags);
}

TGfxResult CGlTexture::UnlockRect(uint32_t level)
{
	return store->UnlockRect(0, level);
}

TGfxResult CGlTexture::AddDirtyRect(const SGfxRect *rect)
{
	// Unlocks send what they changed at once; a dirty region sends level 0 again.
	store->Upload(0, 0, rect);
	return GFX_OK;
}

CGlCubeTexture::CGlCubeTexture(std::unique_ptr<CGlImageStore> image) : store(std::move(image))
{
	// The order, all levels of one face before the next face, must match the index face * levels +
	// level used in GetCubeMapSurface.
	for (uint32_t face = 0; face < 6; ++face)
	{
		for (uint32_t level = 0; level < store->GetLevels(); ++level)
			surfaces.push_back(std::make_unique<CGlSurface>(this, store.get(), face, level));
	}
}

TGfxResult CGlCubeTexture::GetDevice(IGfxDevice **device)
{
	return surfaces[0]->GetDevice(device);
}

TGfxResult CGlCubeTexture::GetLevelDesc(uint32_t level, SSurfaceDesc *desc)
{
	if (level >= store->GetLevels() || desc == nullptr)
		return GFXERR_INVALIDCALL;
	store->FillDesc(level, desc);
	return GFX_OK;
}

TGfxResult CGlCubeTexture::GetCubeMapSurface(uint32_t face, uint32_t level, IGfxSurface **surface)
{
	if (surface == nullptr)
		return GFXERR_INVALIDCALL;
	*surface = nullptr;
	if (face >= 6 || level >= store->GetLevels())
		return GFXERR_INVALIDCALL;
	*surface = surfaces[face * store->GetLevels() + level].get();
	(*surface)->AddRef();
	return GFX_OK;
}

TGfxResult CGlCubeTexture::LockRect(uint32_t face, uint32_t level, SLockedRect *locked, const SGfxRect *rect, uint32_t flags)
{
	return store->LockRect(face, level, locked, rect, flags);
}

TGfxResult CGlCubeTexture::UnlockRect(uint32_t face, uint32_t level)
{
	return store->UnlockRect(face, level);
}

TGfxResult CGlCubeTexture::AddDirtyRect(uint32_t face, const SGfxRect *rect)
{
	if (face >= 6)
		return GFXERR_INVALIDCALL;
	store->Upload(face, 0, rect);
	return GFX_OK;
}

// --- Buffers ---------------------------------------------------------------------------------

CGlBufferStore::CGlBufferStore(CGlDevice *device, const SBufferDesc &bufferDesc)
	: CGlDeviceChild(device, bufferDesc.pool, false), desc(bufferDesc)
{
	// Mapped storage is made at once; the main-memory copy only without it.
	if (!CanMap() || !Bind() || !MakeMappedStorage(nullptr))
		bytes.assign(desc.size, 0);
	AccountBytes(desc.size);
}

CGlBufferStore::~CGlBufferStore()
{
	if (Bind())
		DeleteGlObjects();
}

void CGlBufferStore::DeleteGlObjects()
{
	// What a mapped buffer holds stays readable in main memory.
	if (mapped != nullptr)
	{
		// The copy must come before the unmap, which invalidates the pointer. Locks made after the
		// device has let go of the buffer then find the contents in bytes.
		bytes.assign(mapped, mapped + desc.size);
		glBindBuffer(GL_ARRAY_BUFFER, name);
		glUnmapBuffer(GL_ARRAY_BUFFER);
		mapped = nullptr;
	}
	if (name != 0)
		glDeleteBuffers(1, &name);
	name = 0;
}

bool CGlBufferStore::CanMap() const
{
	return GetOwner() != nullptr && GetOwner()->GetFeatures().bufferStorage && desc.size > 0;
}

// Builds and maps a new buffer before touching the old one, so a failure leaves the current name
// and mapping usable. On success earlier pointers into the old mapping are dead, so Lock calls
// this only while no lock is open.
bool CGlBufferStore::MakeMappedStorage(const void *initial)
{
	constexpr GLbitfield ACCESS = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
	GLuint fresh = 0;
	glGenBuffers(1, &fresh);
	glBindBuffer(GL_ARRAY_BUFFER, fresh);
	glBufferStorage(GL_ARRAY_BUFFER, GLsizeiptr(desc.size), initial, ACCESS);
	void *memory = glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(desc.size), ACCESS);
	if (memory == nullptr)
	{
		glDeleteBuffers(1, &fresh);
		return false;
	}
	// The old storage goes when the draws that read it are done.
	if (mapped != nullptr)
	{
		glBindBuffer(GL_ARRAY_BUFFER, name);
		glUnmapBuffer(GL_ARRAY_BUFFER);
	}
	if (name != 0)
		glDeleteBuffers(1, &name);
	name = fresh;
	mapped = static_cast<uint8_t *>(memory);
	drawnFrom = false;
	return true;
}

uint8_t *CGlBufferStore::MainMemoryBytes()
{
	// Without a context the mapped storage went with the device unseen.
	if (GetOwner() == nullptr)
		mapped = nullptr;
	// In mapped mode bytes is normally empty. If the device went without DeleteGlObjects copying
	// the contents out, this supplies zeroed memory of the right size.
	if (bytes.size() != desc.size)
		bytes.assign(desc.size, 0);
	return bytes.data();
}

TGfxResult CGlBufferStore::Lock(uint32_t offset, uint32_t size, void **data, uint32_t flags)
{
	if (data == nullptr)
		return GFXERR_INVALIDCALL;
	*data = nullptr;
	// Testing offset first keeps desc.size - offset from wrapping. In a 100-byte buffer, offset 40
	// with size 70 is refused, while size 0 means the remaining 60 bytes.
	if (offset > desc.size || (size != 0 && size > desc.size - offset))
		return GFXERR_INVALIDCALL;
	if (size == 0)
		size = desc.size - offset;
	if (mapped != nullptr && Bind())
	{
		// Storage under an open lock is never replaced: its pointers stay good.
		const bool drawing = drawnFrom && lockCount == 0;
		if (drawing && (flags & LOCK_DISCARD) != 0)
		{
			if (!MakeMappedStorage(nullptr))
				return GFXERR_OUTOFVIDEOMEMORY;
		}
		else if (drawing && (flags & (LOCK_NOOVERWRITE | LOCK_READONLY)) == 0)
		{
			// The caller promised neither to discard nor to keep off data in use, so the card must
			// finish reading before the memory is written. Clearing drawnFrom spares later locks
			// the wait until GetGlName hands the buffer out again.
			glFinish();
			drawnFrom = false;
		}
		++lockCount;
		*data = mapped + offset;
		return GFX_OK;
	}
	uint8_t *memory = MainMemoryBytes();
	if ((flags & LOCK_DISCARD) != 0)
		discardPending = true;
	if ((flags & LOCK_READONLY) == 0)
	{
		// Writes before the last unlock merge into one range: 0 to 16 and 64 to 80 become 0 to 80.
		// The bytes between are sent as well, which does no harm because the main-memory copy
		// holds their current values.
		if (dirtyEnd <= dirtyBegin)
		{
			dirtyBegin = offset;
			dirtyEnd = offset + size;
		}
		else
		{
			dirtyBegin = std::min(dirtyBegin, offset);
			dirtyEnd = std::max(dirtyEnd, offset + size);
		}
	}
	++lockCount;
	*data = memory + offset;
	return GFX_OK;
}

TGfxResult CGlBufferStore::Unlock()
{
	if (lockCount == 0)
		return GFXERR_INVALIDCALL;
	// Mapped storage is coherent: what was written is what the next draw reads.
	if (--lockCount > 0 || mapped != nullptr || name == 0 || !Bind())
		return GFX_OK;
	glBindBuffer(GL_ARRAY_BUFFER, name);
	// A discard lets the card keep drawing from the old contents while the
	// new ones arrive.
	if (discardPending)
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(desc.size), nullptr, (desc.usage & USAGE_DYNAMIC) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
	if (dirtyEnd > dirtyBegin)
		glBufferSubData(GL_ARRAY_BUFFER, GLintptr(dirtyBegin), GLsizeiptr(dirtyEnd - dirtyBegin), bytes.data() + dirtyBegin);
	discardPending = false;
	dirtyBegin = dirtyEnd = 0;
	return GFX_OK;
}

// Asking for the name counts as drawing from the buffer, and that is what makes a later Lock of
// mapped storage wait or take new storage.
GLuint CGlBufferStore::GetGlName()
{
	if (name != 0 || !Bind())
	{
		drawnFrom = drawnFrom || name != 0;
		return name;
	}
	glGenBuffers(1, &name);
	glBindBuffer(GL_ARRAY_BUFFER, name);
	glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(desc.size), MainMemoryBytes(), (desc.usage & USAGE_DYNAMIC) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
	// With a lock still open, the caller may write more after this upload. The pending range is
	// then kept so that the last Unlock sends it.
	if (lockCount == 0)
	{
		discardPending = false;
		dirtyBegin = dirtyEnd = 0;
	}
	drawnFrom = true;
	return name;
}

TGfxResult CGlBufferStore::GetDevice(IGfxDevice **device) const
{
	if (device == nullptr || GetOwner() == nullptr)
		return GFXERR_INVALIDCALL;
	*device = GetOwner();
	(*device)->AddRef();
	return GFX_OK;
}

TGfxResult CGlBufferStore::CopyDesc(SBufferDesc *out) const
{
	if (out == nullptr)
		return GFXERR_INVALIDCALL;
	*out = desc;
	return GFX_OK;
}

// The count includes the end marker: three elements report 4. A null out just asks for that count;
// otherwise the incoming count is the array's capacity and must be large enough.
TGfxResult CGlVertexDeclaration::GetElements(SVertexElement *out, uint32_t *count)
{
	if (count == nullptr)
		return GFXERR_INVALIDCALL;
	const uint32_t total = uint32_t(elements.size()) + 1;
	if (out != nullptr)
	{
		if (*count < total)
			return GFXERR_INVALIDCALL;
		std::copy(elements.begin(), elements.end(), out);
		out[elements.size()] = DeclEnd();
	}
	*count = total;
	return GFX_OK;
}

// --- Queries ----------------------------------------------------------------------------------

CGlQuery::CGlQuery(CGlDevice *device, uint32_t queryType) : CGlDeviceChild(device, POOL_DEFAULT, true), type(queryType) {}

CGlQuery::~CGlQuery()
{
	if (Bind())
	{
		// A query still counting has to be ended and taken off the device before it is deleted, or
		// the device would keep a pointer to a destroyed object.
		if (GetOwner()->GetActiveOcclusionQuery() == this)
		{
			glEndQuery(GL_SAMPLES_PASSED);
			GetOwner()->SetActiveOcclusionQuery(nullptr);
		}
		DeleteGlObjects();
	}
}

void CGlQuery::DeleteGlObjects()
{
	if (query != 0)
		glDeleteQueries(1, &query);
	if (fence != nullptr)
		glDeleteSync(fence);
	query = 0;
	fence = nullptr;
}

uint32_t CGlQuery::GetDataSize() const
{
	return type == QUERYTYPE_VCACHE ? uint32_t(sizeof(SVertexCacheInfo)) : 4u;
}

TGfxResult CGlQuery::Issue(uint32_t issueFlags)
{
	if (!Bind())
		return GFXERR_DEVICELOST;
	if (type == QUERYTYPE_EVENT)
	{
		if ((issueFlags & ISSUE_END) != 0)
		{
			if (fence != nullptr)
				glDeleteSync(fence);
			// The new fence replaces the old one, so GetData reports on the latest end only.
			fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
		}
		return GFX_OK;
	}
	if (type != QUERYTYPE_OCCLUSION)
		return GFX_OK;
	if ((issueFlags & ISSUE_BEGIN) != 0)
	{
		// One occlusion count runs at a time: a new begin closes the open one.
		if (CGlQuery *open = GetOwner()->GetActiveOcclusionQuery(); open != nullptr)
			open->Issue(ISSUE_END);
		if (query == 0)
			glGenQueries(1, &query);
		glBeginQuery(GL_SAMPLES_PASSED, query);
		GetOwner()->SetActiveOcclusionQuery(this);
		begun = true;
		ended = false;
	}
	// This is no else branch: a call with both flags begins and ends the query at once. If another
	// query's begin has already closed this one, begun is false and a late end does nothing.
	if ((issueFlags & ISSUE_END) != 0 && begun)
	{
		if (GetOwner()->GetActiveOcclusionQuery() == this)
		{
			glEndQuery(GL_SAMPLES_PASSED);
			GetOwner()->SetActiveOcclusionQuery(nullptr);
		}
		begun = false;
		ended = true;
	}
	return GFX_OK;
}

// Never waits for the card: GFX_FALSE means ask again later. A null data pointer only polls, and
// the size is then ignored.
TGfxResult CGlQuery::GetData(void *data, uint32_t size, uint32_t getDataFlags)
{
	if (data != nullptr && size < GetDataSize())
		return GFXERR_INVALIDCALL;
	if (!Bind())
		return GFXERR_DEVICELOST;
	if (type == QUERYTYPE_VCACHE)
	{
		if (data != nullptr)
		{
			// The cache size the mesh ordering plans for; OpenGL does not tell.
			const SVertexCacheInfo info{VERTEX_CACHE_PATTERN, 1, 24, 0};
			std::memcpy(data, &info, sizeof(info));
		}
		return GFX_OK;
	}
	if (type == QUERYTYPE_EVENT)
	{
		if (fence != nullptr)
		{
			// A timeout of 0 turns the wait into a poll. The flush bit matters when the caller
			// loops here, because an unsubmitted fence might otherwise never signal.
			const GLenum state = glClientWaitSync(fence, (getDataFlags & GETDATA_FLUSH) != 0 ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
			if (state == GL_TIMEOUT_EXPIRED)
				return GFX_FALSE;
		}
		if (data != nullptr)
		{
			const int32_t done = 1;
			std::memcpy(data, &done, sizeof(done));
		}
		return GFX_OK;
	}
	// A query that is still counting is merely not ready, whereas one that was never begun has no
	// result to wait for and is an error.
	if (!ended || query == 0)
		return begun ? GFX_FALSE : GFXERR_INVALIDCALL;
	if ((getDataFlags & GETDATA_FLUSH) != 0)
		glFlush();
	// Reading the result directly would stall until the card has finished, so availability is
	// asked first.
	GLuint available = 0;
	glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
	if (available == 0)
		return GFX_FALSE;
	GLuint samples = 0;
	glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
	if (data != nullptr)
		std::memcpy(data, &samples, sizeof(samples));
	return GFX_OK;
}
} // namespace NGfxDevice::NGl
