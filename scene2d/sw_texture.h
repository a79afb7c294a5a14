#pragma once
// Software textures: pictures held in system memory for the software
// compositor, read from the same DDS files as device textures and decoded
// to 32-bit ARGB levels; the loader of a texture record's picture and its
// cache; a bilinearly resampled picture; and the row conversions into the
// device's pixel formats.
#include <cstdint>
#include <utility>

#include "fileio/file_requests.h"
#include "fileio/value_nodes.h"
#include "misc/nstl/array2d.h"
#include "misc/nstl/vector.h"
#include "scene/resource_loaders.h"

namespace NGScene
{
using TSWOffset = std::pair<float, float>;

class CSWTextureData : public CObjectBase
{
	OBJECT_BASIC_METHODS(CSWTextureData);

public:
	// Level 0 first, each half the one before; no level has a zero side.
	nstl::vector<CArray2D<uint32_t>> levels;
	// Built from the levels on first need (BuildOffsetLevels).
	nstl::vector<CArray2D<TSWOffset>> offsetLevels;

	// Whether there is a level 0 to sample.
	bool HasPixels() const { return !levels.empty() && levels[0].GetSizeX() > 0 && levels[0].GetSizeY() > 0; }
	// The offset of each pixel from its blue byte (the normal-map source):
	// built when the number of offset levels differs from the levels'.
	void BuildOffsetLevels();
};

using CSWTextureNode = CPtrFuncBase<CSWTextureData>;

// The picture of a DDS file: the levels the file holds whole for 32-bit
// pixels and DXT1 to DXT5; the placeholder for any other kind or a damaged file.
CObj<CSWTextureData> DecodeSWTexture(const uint8_t *data, int size);
// Exactly one 128 x 128 level: white 4 x 4 squares on an 8 x 8 grid on black.
CObj<CSWTextureData> MakePlaceholderTexture();

// The loader of the software texture of one texture record (a record
// number); the file is "bin\Textures\<record>".
class CSWTexture : public CResourceLoader<int32_t, CSWTextureData>
{
	RESOURCE_LOADER_METHODS(CSWTexture);

public:
	// Polls the file request until it is read (yielding between polls),
	// then decodes it. A record number without a texture file yields no data.
	void Recalc() override;

private:
	bool Poll();

	CObj<CFileRequest> pRequest;
	bool bLoaded = false;
};

// The software texture cache (chunk 112): the loader of a record number.
CSWTexture *GetSWTexture(int32_t record);

// A picture resampled bilinearly to a target size (one level).
class CBilinearTexture : public CSWTextureNode
{
	OBJECT_BASIC_METHODS(CBilinearTexture);

public:
	CBilinearTexture() = default;
	CBilinearTexture(const CArray2D<uint32_t> &picture, int32_t width, int32_t height) : source(picture), nWidth(width), nHeight(height) {}

	void Recalc() override;
	// Chunk 2 the source picture, 3 the target width, 4 the target height.
	int Serialize(IBinSaver &saver) override;

private:
	CArray2D<uint32_t> source;
	int32_t nWidth = 0;
	int32_t nHeight = 0;
};

// The resampling itself (17.15 fixed point). A source of one column or row
// repeats its last column or row instead of reading past it.
void ResampleBilinear(const CArray2D<uint32_t> &source, int32_t width, int32_t height, CArray2D<uint32_t> *target);

// Row conversions of ARGB pixels into device pixels.
uint16_t ConvertToA4R4G4B4(uint32_t argb);
uint16_t ConvertToR5G6B5(uint32_t argb);
} // namespace NGScene
