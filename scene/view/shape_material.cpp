#include "scene/view/shape_material.h"

#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "scene/view/generated_textures.h"
#include "scene/view/light_passes.h"

namespace NGScene
{
void CShapeMaterial::AddBatches(SRenderPass &request, const SPassLighting &lighting)
{
	request.AddBatch(SHAPE_EFFECT_KIND, 10, 0, 0, static_cast<ICustomEffect *>(this), lighting.shadowTransform, lighting.shadowMap);
}

bool CShapeMaterial::SetupEffect(NGfx::SRenderContext &context, const SLightSetup &light, int32_t kind, const void *p2, const void *p3)
{
	if (kind != SHAPE_EFFECT_KIND || NGfx::IsFixedFunctionOnly())
		return false;
	context.SetProgram(PROGRAM_SHADOWED_LIT);
	context.SetProgramParam(VERTEX_PROGRAM_SHADOWED_LIT);
	// Without a shadow map (the fixed-function and overdraw passes) the
	// no-shadow map and the start transform leave every pixel lit.
	float start[16];
	ResetShadowTransform(start);
	const float *transform = p2 ? static_cast<const float *>(p2) : start;
	NGfx::CTexture *map = p3 ? static_cast<NGfx::CTexture *>(const_cast<void *>(p3)) : GetNoShadowTexture();
	NGfx::SetTexture(0, map, NGfx::FILTER_POINT);
	const SHMatrix matrix = MakeShadowBatchMatrix(transform, NGfx::GetDepthTextureSize());
	SetShadowMatrixConstants(matrix);
	// The depth row the casters wrote with (kind 9): the parameters' row x 0.25 + (0, 0, 0, 0.5).
	const float depth[4] = {matrix.m[0][0] * 0.25f, matrix.m[0][1] * 0.25f, matrix.m[0][2] * 0.25f, matrix.m[0][3] * 0.25f + 0.5f};
	NGfx::SetVertexShaderConstantF(17, depth, 1);
	const float blend[4] = {light.words[24], 0, 0, 0};
	NGfx::SetVertexShaderConstantF(SHADOWED_LIT_BLEND_REGISTER, blend, 1);
	return true;
}
} // namespace NGScene
