/*
 * Fills an animator's texture list from a particle instance; both overloads pass their animator's
 * own list to one helper, which changes it in place.
 */
#include "scene/sky/animator_textures.h"

#include "scene/records/effect_records.h"
#include "scene/textures/file_texture.h"

namespace NGScene
{
namespace
{
void FillTextures(nstl::vector<CObj<CVersioningBase>> *textures, const NDb::SParticleInstance &instance)
{
	const size_t count = instance.Textures.size();
	textures->resize(count);
	size_t used = 0;
	for (size_t i = 0; i < count; ++i)
	{
		const NDb::STexture *texture = instance.Textures[i].GetPtr();
		if (!texture)
			continue;
		(*textures)[i] = GetTextureLoader(STextureKey{texture->GetRecordNumber(), TEXTURE_KEY_SECOND_PAGE});
		// For references A, null, B, null this ends at 3, so the gap at index 1 keeps later
		// indices matching the instance and just the tail goes.
		used = i + 1;
	}
	textures->resize(used);
}
} // namespace

void SetAnimatorTextures(CParticleAnimator *animator, const NDb::SParticleInstance &instance) { FillTextures(&animator->GetTextures(), instance); }

void SetAnimatorTextures(CRainAnimator *animator, const NDb::SParticleInstance &instance) { FillTextures(&animator->GetTextures(), instance); }
} // namespace NGScene
