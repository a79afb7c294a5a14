// The scene's particle material: lit particle records sit in bucket 0 of
// the render lists, whose material adds their shadow-caster passes. Their
// quads are textured from the transparency cache page, so the material
// reads that page and is alpha-tested (blend bits 0x40).
#include "scene/materials/material_params.h"
#include "scene/particles/particle_light_texture.h"
#include "scene/view/game_view.h"

namespace NGScene
{
namespace
{
constexpr uint8_t PARTICLE_MATERIAL_FLAGS = 0x40;
} // namespace

IMaterial *CGScene::GetParticleMaterial()
{
	if (!IsValid(particleMaterial))
	{
		SMaterialParams params;
		params.textures[0] = new CGetTranspCache;
		params.flags = PARTICLE_MATERIAL_FLAGS;
		particleMaterial = params.CreateMaterial();
	}
	return particleMaterial.GetPtr();
}
} // namespace NGScene
