#include "scene/textures/missing_texture.h"

#include <memory>

namespace NGScene
{
namespace
{
void FillPattern(NGfx::I2DBufferLock *lock)
{
	uint8_t *data = lock != nullptr ? static_cast<uint8_t *>(lock->GetData()) : nullptr;
	// A failed lock or a pitch under 128 * 4 = 512 bytes leaves the texture unfilled.
	if (data == nullptr || lock->GetPitch() < MISSING_TEXTURE_SIZE * 4)
		return;
	for (int32_t row = 0; row < MISSING_TEXTURE_SIZE; ++row)
	{
		uint32_t *texels = reinterpret_cast<uint32_t *>(data + size_t(row) * size_t(lock->GetPitch()));
		for (int32_t column = 0; column < MISSING_TEXTURE_SIZE; ++column)
			texels[column] = GetMissingTexel(row, column);
	}
}
} // namespace

uint32_t GetMissingTexel(int32_t row, int32_t column)
{
	// Row 3, column 9 is white because neither number has bit 2 set; row 4 is black in every
	// column.
	return ((row & 4) == 0 && (column & 4) == 0) ? 0xFFFFFFFFu : 0xFF000000u;
}

CObj<NGfx::CTexture> MakeMissingTexture()
{
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(MISSING_TEXTURE_SIZE, MISSING_TEXTURE_SIZE, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	if (texture)
	{
		std::unique_ptr<NGfx::I2DBufferLock> lock(texture->Lock(0, NGfx::LOCK_WRITE));
		FillPattern(lock.get());
	}
	return texture;
}

CObj<NGfx::CCubeTexture> MakeMissingCubeTexture()
{
	CObj<NGfx::CCubeTexture> cube = NGfx::MakeCubeTexture(MISSING_TEXTURE_SIZE, 1, NGfx::TFK_A8R8G8B8, false);
	if (cube)
	{
		for (int32_t face = 0; face < 6; ++face)
		{
			// Each face's lock is destroyed at the end of its pass, before the next face is
			// locked.
			std::unique_ptr<NGfx::I2DBufferLock> lock(cube->Lock(face, 0, NGfx::LOCK_WRITE));
			FillPattern(lock.get());
		}
	}
	return cube;
}
} // namespace NGScene
