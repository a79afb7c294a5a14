#pragma once
// The material decals are drawn with: a texture multiplied into what is
// already drawn (blend zero / source colour), depth tested without writing,
// after the opaque materials. Its decal form is itself.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/texture.h"
#include "scene/render_lists.h"
#include "scene/view/effect_states.h"

namespace NGScene
{
// Textured effect geometry (texture coordinates x c6.x, colour white).
constexpr int32_t VERTEX_PROGRAM_DECAL = 8;
// Texture x vertex colour.
constexpr int32_t PROGRAM_DECAL = 17;
constexpr uint8_t DECAL_EFFECT_KIND = 101;
// Blend mode 2, depth mode 4, stencil left as it is.
constexpr uint8_t DECAL_BATCH_STATE = 0x73;
// After the opaque materials (priority 10).
constexpr uint8_t DECAL_BATCH_PRIORITY = 20;

class CDecalMaterial : public IMaterial, public ICustomEffect
{
	OBJECT_NOCOPY_METHODS(CDecalMaterial);

public:
	CDecalMaterial() = default;
	explicit CDecalMaterial(CPtrFuncBase<NGfx::CTexture> *texture) : texture(texture) {}
	CPtrFuncBase<NGfx::CTexture> *GetTexture() const { return texture.GetPtr(); }
	// Fixed-function devices draw no decals.
	void AddBatches(SRenderPass &request, const SPassLighting &lighting) override;
	bool SetupEffect(NGfx::SRenderContext &context, const SLightSetup &light, int32_t kind, const void *p2, const void *p3) override;
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CPtrFuncBase<NGfx::CTexture>> texture;
};

// The decal form of a material: the material itself when it draws as a
// decal, else null.
IMaterial *GetDecalMaterial(IMaterial *material);
} // namespace NGScene
