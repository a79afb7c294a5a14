/*
 * GetScreenTexture fills the shared screenTextures slots on demand from the current depth
 * surface's description, and ReleaseScreenTextures empties them so that the next request measures
 * the surface again.
 */
#include "gfx/screen_textures.h"

#include "gfx/gfx_device.h"
#include "gfx/texture.h"
#include "gfx/texture_format_kind.h"

namespace NGfx
{
namespace
{
CObj<CTexture> screenTextures[SCREEN_TEXTURE_COUNT];
} // namespace

CTexture *GetScreenTexture(int32_t number)
{
	if (number < 0 || number >= SCREEN_TEXTURE_COUNT)
		return nullptr;
	CObj<CTexture> &texture = screenTextures[number];
	if (!IsValid(texture))
	{
		NGfxDevice::IGfxSurface *depth = GetBackBufferDepthSurface();
		NGfxDevice::SSurfaceDesc desc;
		// A failure here leaves the slot empty, so a later request tries again.
		if (depth == nullptr || depth->GetDesc(&desc) != NGfxDevice::GFX_OK || desc.width == 0 || desc.height == 0)
			return nullptr;
		texture = MakeRenderTargetTexture(int32_t(desc.width), int32_t(desc.height), TFK_A8R8G8B8);
	}
	return texture.GetPtr();
}

void ReleaseScreenTextures()
{
	for (CObj<CTexture> &texture : screenTextures)
		texture = nullptr;
}
} // namespace NGfx
