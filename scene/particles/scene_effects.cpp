/*
 * Each Apply selects a pixel program and its matching vertex program; both particle effects also
 * bind the page texture to stage 0, and only the shader one adds a light texture, on stage 1.
 */
#include "scene/particles/scene_effects.h"

#include "gfx/device_state.h"
#include "gfx/texture.h"

namespace NGfx
{
void SEffTnLParticles::Apply(SRenderContext &context)
{
	context.SetProgram(PROGRAM_TNL_PARTICLES);
	context.SetProgramParam(VERTEX_PROGRAM_GENERAL);
	SetTexture(0, GetPageTexture(), FILTER_BEST);
}

void SEffPureGeometry::Apply(SRenderContext &context)
{
	context.SetProgram(PROGRAM_PURE_GEOMETRY);
	context.SetProgramParam(VERTEX_PROGRAM_POSITION_ONLY);
}

void SEffTransparentParticles::Apply(SRenderContext &context)
{
	context.SetProgram(PROGRAM_TRANSPARENT_PARTICLES);
	context.SetProgramParam(VERTEX_PROGRAM_PARTICLES);
	SetTexture(0, GetPageTexture(), FILTER_BEST);
	SetTexture(1, lightTexture, FILTER_BILINEAR);
}
} // namespace NGfx
