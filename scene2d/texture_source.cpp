/*
 * Turns a texture key into a texture node, through the installed source function or, without one,
 * through a table of file loaders kept here. Such a loader reads its DDS file in Recalc in two
 * passes: the first counts the levels that are present in full, the second copies them into a new
 * texture of that many levels. Every early exit leaves the loader's value untouched.
 */
#include "scene2d/texture_source.h"

#include <cstring>

#include "fileio/file_requests.h"
#include "gfx/texture.h"
#include "gfx/texture_format_kind.h"
#include "gfx/texture_lock.h"
#include "misc/nstl/hash_map.h"
#include "scene2d/dds_image.h"

namespace NGScene
{
namespace
{
const char TEXTURES_FOLDER[] = "Textures";

// Our own loaders by key, made on first use and kept for the run.
nstl::hash_map<STextureKey, CObj<C2DFileTexture>> &GetOwnLoaders()
{
	static nstl::hash_map<STextureKey, CObj<C2DFileTexture>> loaders;
	return loaders;
}

CTextureNode *GetOwnTextureNode(const STextureKey &key)
{
	// Indexing adds an empty slot for a new key, and the reference lets the new loader be stored
	// straight into it. The map's reference keeps the returned raw pointer alive.
	CObj<C2DFileTexture> &loader = GetOwnLoaders()[key];
	if (!IsValid(loader))
	{
		loader = new C2DFileTexture;
		loader->SetKey(key);
	}
	return loader.GetPtr();
}

// Initialised with a constant, so it is set before any constructor of a static object runs and
// cannot overwrite a source installed by one.
TTextureNodeSource textureSource = nullptr;
} // namespace

CTextureNode *GetTextureNode(const STextureKey &key)
{
	if (key.record == 0)
		return nullptr;
	return textureSource != nullptr ? textureSource(key) : GetOwnTextureNode(key);
}

TTextureNodeSource SetTextureNodeSource(TTextureNodeSource source)
{
	const TTextureNodeSource previous = textureSource;
	textureSource = source;
	return previous;
}

int32_t FindTextureRecord(const CTextureNode *node)
{
	// Every texture node a source gives out is a loader keyed by its record.
	const auto *loader = dynamic_cast<const CResourceLoader<STextureKey, NGfx::CTexture> *>(node);
	return loader != nullptr ? loader->GetKey().record : 0;
}

void C2DFileTexture::Recalc()
{
	CFileRequest request(TEXTURES_FOLDER, key.record);
	request.Load();
	if (!request.IsLoaded())
		return;
	CMemoryStream &stream = request.GetStream();
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(stream.GetBuffer());
	const int size = stream.GetSize();
	SDDSHeader header;
	nstl::string reason;
	// Other pixel kinds are refused because the size sums and the copy below count 4 bytes per
	// pixel.
	if (!ReadDDSHeader(bytes, size, &header, &reason) || header.kind != DDS_KIND_ARGB32)
		return;
	// Only the levels the file holds whole.
	int32_t levels = 0;
	int64_t offset = DDS_HEADER_BYTES;
	const int32_t wanted = header.mipLevels > 0 ? header.mipLevels : 1;
	for (int32_t i = 0; i < wanted; ++i)
	{
		const int64_t w = header.width >> i, h = header.height >> i;
		// A 4x4 image with three levels needs 64 + 16 + 4 bytes after the header; with only 70
		// there, the second level would end at 80, so one level is kept. A side shifted down to 0
		// also ends the count.
		if (w == 0 || h == 0 || offset + w * h * 4 > size)
			break;
		offset += w * h * 4;
		++levels;
	}
	if (levels == 0)
		return;
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(header.width, header.height, levels, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	if (!IsValid(texture))
		return;
	offset = DDS_HEADER_BYTES;
	for (int32_t i = 0; i < levels; ++i)
	{
		const int32_t w = header.width >> i, h = header.height >> i;
		NGfx::CTextureLock lock(texture.GetPtr(), i, NGfx::LOCK_WRITE);
		// Rows and columns are cut to what the lock offers, while the source still advances by the
		// full file width, so the rows stay aligned.
		const int32_t rows = lock.GetRowCount() < h ? lock.GetRowCount() : h;
		const int32_t columns = lock.GetWidth() < w ? lock.GetWidth() : w;
		for (int32_t y = 0; y < rows; ++y)
			memcpy(lock.GetRow<uint32_t>(y), bytes + offset + int64_t(y) * w * 4, size_t(columns) * 4);
		offset += int64_t(w) * h * 4;
	}
	pValue = texture;
}
} // namespace NGScene
