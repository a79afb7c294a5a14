// Feeds the bytes as a texture file ("bin\Textures\<n>") to the decoder of
// the software textures: the DDS header, 32-bit levels and S3TC blocks, the
// placeholder for anything else; then builds the offset levels of what it gave.
// Seeds: small 32-bit and DXT1 files written with Python's standard modules.
#include <cstdint>

#include "scene2d/sw_texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > FUZZ_MAX_LEN)
		return 0;
	CObj<NGScene::CSWTextureData> texture = NGScene::DecodeSWTexture(data, static_cast<int>(size));
	if (IsValid(texture))
		texture->BuildOffsetLevels();
	return 0;
}
