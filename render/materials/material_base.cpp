/*
 * Translates the scene's calls into a material's virtual operations. A batch request is wrapped in
 * a pass builder and handed to AddCasterPasses or AddPasses, while an effect set-up goes on to
 * SetupPass. A sorted part skips the builder and is set up at once by SetupSortedPass.
 */
#include "render/materials/material_base.h"

#include "scene/view/generated_textures.h"

namespace NGScene
{
SPassBuilder MakePassBuilder(SRenderPass &request)
{
	SPassBuilder builder;
	builder.request = &request;
	if (request.bucket)
	{
		builder.opacity = request.bucket->parameter;
		// The address is kept beside the value, so the bucket must outlive the passes that point
		// to it.
		builder.opacityValue = &request.bucket->parameter;
		// Null when the bucket has no object or the object is not a texture node.
		builder.lightmap = dynamic_cast<CPtrFuncBase<NGfx::CTexture> *>(request.bucket->object.GetPtr());
	}
	return builder;
}

void CMaterialBase::AddShadowBatches(SRenderPass &request, const SHMatrix *matrix)
{
	SPassBuilder builder = MakePassBuilder(request);
	AddCasterPasses(builder, matrix);
	if (builder.added)
		request.flag = 1;
}

void CMaterialBase::AddBatches(SRenderPass &request, const SPassLighting &lighting)
{
	SPassBuilder builder = MakePassBuilder(request);
	AddPasses(builder, MakeDrawContext(lighting));
}

void CMaterialBase::SetupLighting(NGfx::SRenderContext &context, float parameter, int32_t, CObjectBase *, const void *lightSetup,
	const SPerVertexLightState *)
{
	// Sorted parts take no shadow: they are lit as under the no-shadow map.
	SPassLighting lighting;
	// Without a light set-up the null shadow map makes MakeDrawContext return an unlit context.
	lighting.shadowMap = lightSetup ? GetNoShadowTexture() : nullptr;
	static const SLightSetup none;
	SetupSortedPass(context, &parameter, lightSetup ? *static_cast<const SLightSetup *>(lightSetup) : none, MakeDrawContext(lighting));
}

bool CMaterialBase::SetupEffect(NGfx::SRenderContext &context, const SLightSetup &light, int32_t kind, const void *p2, const void *p3)
{
	return SetupPass(context, light, kind, p2, p3);
}
} // namespace NGScene
