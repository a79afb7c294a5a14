/*
 * Looks up a device texture by its number and stretches its whole texel area over a screen
 * rectangle, where the mode changes only the blend state or the effect used.
 */
#include "scene/particles/screen_texture_display.h"

#include "gfx/device_effects.h"
#include "gfx/gfx_device.h"
#include "gfx/quads_renderer.h"
#include "gfx/render_context.h"
#include "gfx/screen_textures.h"
#include "gfx/texture.h"

namespace NGScene
{
void ShowScreenTexture(const CTRect<float> &rect, int32_t mode, int32_t number)
{
	NGfx::CTexture *texture = NGfx::GetScreenTexture(number);
	if (!IsValid(texture))
		return;
	NGfx::SRenderContext context;
	// Stays null except in mode 2, so the other modes pass no effect to the draw.
	CObj<NGfx::CShowAlphaEffect> alpha;
	if (mode == SCREEN_TEXTURE_BLENDED)
		context.SetBlendMode(NGfx::BLEND_ALPHA);
	else if (mode == SCREEN_TEXTURE_ALPHA)
		alpha = new NGfx::CShowAlphaEffect;
	context.SetStencil(0, 0, -1);
	float width = 0, height = 0;
	NGfx::GetScreenSize(&width, &height);
	const CTRect<float> texels(0, 0, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
	NGfx::DrawTexturedRect(context, CVec2(width, height), rect, texture, texels, CVec4(1, 1, 1, 1), alpha.GetPtr());
}
} // namespace NGScene
