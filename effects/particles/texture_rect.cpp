/*
 * Finds where a texture node's image lies in the shared page and returns its corners as
 * fixed-point coordinates. The node is refreshed, its texture looked up, and the image's rectangle
 * divided by the size of its holder.
 */
#include "effects/particles/texture_rect.h"

#include <cmath>

#include "gfx/texture.h"

namespace NGScene
{
namespace
{
// 2048 steps make one whole texture width, so 0.25 becomes 512.
int16_t ToUV(float value) { return static_cast<int16_t>(std::lrint(value * 2048.0f)); }
} // namespace

SParticleRect GetParticleTextureRect(CVersioningBase *textureNode, float inset)
{
	SParticleRect rect;
	CPtrFuncBase<NGfx::CTexture> *node = dynamic_cast<CPtrFuncBase<NGfx::CTexture> *>(textureNode);
	if (!IsValid(node))
		return rect;
	node->Refresh();
	NGfx::CTexture *texture = node->GetValue();
	NGfx::SStandaloneInfo info;
	NGfx::CTexture *standalone = NGfx::GetStandaloneTexture(texture, &info);
	NGfx::CTexture *page = NGfx::GetPageTexture();
	// The size test also keeps the divisions below away from zero.
	if (!standalone || !page || !NGfx::IsSamePage(standalone, page) || info.holderWidth <= 0 || info.holderHeight <= 0)
		return rect;
	const float w = static_cast<float>(info.holderWidth), h = static_cast<float>(info.holderHeight);
	// With x0 = 64, inset 0.5 and a holder 256 wide, left is 64.5 / 256 * 2048 = 516.
	const int16_t left = ToUV((info.x0 + inset) / w), top = ToUV((info.y0 + inset) / h);
	const int16_t right = ToUV((info.x1 - inset) / w), bottom = ToUV((info.y1 - inset) / h);
	rect.corners[0] = {left, top};
	rect.corners[1] = {right, top};
	rect.corners[2] = {right, bottom};
	rect.corners[3] = {left, bottom};
	return rect;
}
} // namespace NGScene
