/*
 * Builds a small texture filled with one packed colour and saves that colour. Recalc writes the
 * texels through a lock; Serialize stores the colour alone, from which Recalc can make the texels
 * again.
 */
#include "scene/textures/color_texture.h"

#include <memory>

#include "gfx/device_state.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x00682200, NGScene::CColorTexture)

namespace NGScene
{
void CColorTexture::Recalc()
{
	pValue = NGfx::MakeTexture(SIZE, SIZE, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1);
	if (!pValue)
		return;
	const uint32_t packed = NGfx::PackColor(colour);
	std::unique_ptr<NGfx::I2DBufferLock> lock(pValue->Lock(0, NGfx::LOCK_WRITE));
	uint8_t *data = lock ? static_cast<uint8_t *>(lock->GetData()) : nullptr;
	// A row needs 16 bytes; with a smaller pitch the writes below would run into the next row.
	if (data == nullptr || lock->GetPitch() < SIZE * 4)
		return;
	for (int32_t row = 0; row < SIZE; ++row)
	{
		uint32_t *texels = reinterpret_cast<uint32_t *>(data + size_t(row) * size_t(lock->GetPitch()));
		for (int32_t column = 0; column < SIZE; ++column)
			texels[column] = packed;
	}
}

int CColorTexture::Serialize(IBinSaver &saver)
{
	saver.DataChunk(2, &colour, static_cast<int>(sizeof(colour)), 1);
	return 0;
}
} // namespace NGScene
