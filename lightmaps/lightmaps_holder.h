#pragma once
// Baked lightmaps: the atlases (1024 x 1024 images of 32-bit ARGB texels,
// gamma-space colour) and, for every baked part by its id, the atlas, the
// corner of its region and the texel density it was laid out with.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

class IBinSaver;

namespace NGScene
{
struct SLightmapInfo
{
	int32_t atlas = -1;
	int32_t x = 0;
	int32_t y = 0;
	float density = 0.001f;

	// Chunk 2 the atlas, 3 x then y, 4 the density.
	int Serialize(IBinSaver &saver);
};

class CLightmapsHolder : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CLightmapsHolder);

public:
	nstl::hash_map<int32_t, SLightmapInfo> map{10};
	nstl::vector<CArray2D<uint32_t>> images;

	// Chunk 2 the map, chunk 3 the images.
	int Serialize(IBinSaver &saver) override;
};
} // namespace NGScene
