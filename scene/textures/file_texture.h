#pragma once
// Textures by record: the loader of one texture record's DDS file, shared
// through one program-wide cache keyed by STextureKey (record number, flags).
//
// How to get a texture (the one entry other systems need):
//
//     CObj<NGScene::CFileTexture> node = NGScene::GetTextureLoader(record);   // or (number, flags)
//     NGfx::CTexture *texture = node->GetValue();   // loads on first use; never null on a device
//
// Code that knows a texture only by its file asks GetTextureLoaderByName
// ("Textures/UI/panel.dds"): the loader of the texture record naming that file.
//
// Hold the loader (not the texture) for as long as you draw with it: the
// texture may be destroyed by the device layer (a reset) and the loader then
// reads the file again at the next GetValue. A missing record, an empty
// file or a damaged one (degenerate edges, too short for its levels, a
// format the texture cannot take) gives the 128 x 128 missing-texture
// pattern; damaged files also print a red console line naming the file.
//
// Key flags: bit 0 wraps addressing (clamped without it), bit 1 places the
// texture in the second shared page (kind 3). A record of texture type 1 is
// placed in the first shared page and never loses levels to gfx_texture_mip.
#include <cstdint>

#include "gfx/texture.h"
#include "scene/records/surface_records.h"
#include "scene/resource_loaders.h"
#include "scene/textures/dds_texture.h"

namespace NGScene
{
constexpr int32_t TEXTURE_KEY_WRAP = 1;
constexpr int32_t TEXTURE_KEY_SECOND_PAGE = 2;

class CFileTexture : public CResourceLoader<STextureKey, NGfx::CTexture>
{
	RESOURCE_LOADER_METHODS(CFileTexture);

public:
	// Renews the keep-alive; true only while a low-resolution stand-in is shown
	// (never: files are read at once).
	bool NeedUpdate() override;
	void Recalc() override;
	void SetMissingTexture();

private:
	uint8_t lowResolution = 0;
	CObj<CFileRequest> pRequest;
};

using TFileTextureShare = CResourceShare<STextureKey, CFileTexture>;
TFileTextureShare &GetFileTextureShare();

// The key users build from a record: bit 0 from its address mode, plus extra flags.
STextureKey MakeTextureKey(const NDb::STexture *record, int32_t extraFlags = 0);
// The shared loader of a key (never null; nothing is loaded yet).
CFileTexture *GetTextureLoader(const STextureKey &key);
// The shared loader of a record's texture; null for a null record.
CFileTexture *GetTextureLoader(const NDb::STexture *record, int32_t extraFlags = 0);
// The first texture record whose file name is name (case ignored), or null:
// for code that knows a texture only by its file.
NDb::STexture *FindTextureRecord(const char *name);
// The shared loader of the texture record whose file is name; null when no record names it.
CFileTexture *GetTextureLoaderByName(const char *name, int32_t extraFlags = 0);

// Whether the record's texture is known to draw with alpha 1 at every texel
// (IsDDSFileOpaque of its file, read here). False for a null record, a file
// missing or outside the data folder (the stand-in pattern is drawn), and a
// texture of the first shared page, whose levels below the file's are the page's.
bool IsTextureFileOpaque(const NDb::STexture *record);

// Builds a texture from the bytes of a DDS file: skip largest levels (at
// least one stays), texture kind (0 own, 2 or 3 a shared page), clamp flag,
// converted to 16 bits when allowed and the file is 32-bit. Null with the
// reason for a damaged file.
CObj<NGfx::CTexture> LoadDDSTexture(const SDDSBytes &bytes, int32_t skip, int32_t kind, int32_t clamp, bool allow16Bit, nstl::string *reason);
// Whether a record's file name stays inside the data folder: relative, no ".." part.
bool IsDataRelativeName(const nstl::string &name);
} // namespace NGScene
