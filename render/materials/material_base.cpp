#include "render/materials/material_base.h"

namespace NGScene
{
SPassBuilder MakePassBuilder(SRenderPass &request)
{
	SPassBuilder builder;
	builder.request = &request;
	if (request.bucket)
	{
		builder.opacity = request.bucket->parameter;
		builder.opacityValue = &request.bucket->parameter;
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

bool CMaterialBase::SetupEffect(NGfx::SRenderContext &context, const SLightSetup &light, int32_t kind, const void *p2, const void *p3)
{
	return SetupPass(context, light, kind, p2, p3);
}
} // namespace NGScene
