/*
 * Queues decal geometry as a custom effect batch and binds its program, texture and constant when
 * the shared batch drawing calls back. AddBatches hands over the material itself as the first
 * parameter, and SetupEffect later runs on that same object.
 */
#include "scene/view/decal_material.h"

#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "misc/class_registry.h"

// Our own id: made by the code that throws decals.
REGISTER_CLASS(0x7E5C0016, NGScene::CDecalMaterial)
DEFINE_REGISTRATION_UNIT(SceneDecalMaterial)

namespace NGScene
{
void CDecalMaterial::AddBatches(SRenderPass &request, const SPassLighting &lighting)
{
	(void)lighting;
	if (NGfx::IsFixedFunctionOnly())
		return;
	// The pointer travels as void and is cast straight back to ICustomEffect, so it must be
	// converted to that base here; with two base classes, a plain this could carry a different
	// address.
	request.AddBatch(DECAL_EFFECT_KIND, DECAL_BATCH_PRIORITY, DECAL_BATCH_STATE, 0, static_cast<ICustomEffect *>(this), nullptr, nullptr);
}

bool CDecalMaterial::SetupEffect(NGfx::SRenderContext &context, const SLightSetup &light, int32_t kind, const void *p2, const void *p3)
{
	(void)light;
	(void)p2;
	(void)p3;
	if (kind != DECAL_EFFECT_KIND || NGfx::IsFixedFunctionOnly() || !IsValid(texture))
		return false;
	texture->Refresh();
	NGfx::CTexture *image = texture->GetValue();
	if (!IsValidObject(image))
		return false;
	context.SetProgram(PROGRAM_DECAL);
	context.SetProgramParam(VERTEX_PROGRAM_DECAL);
	NGfx::SetTexture(0, image, NGfx::FILTER_BILINEAR);
	const float opaque[4] = {1, 1, 1, 1};
	NGfx::SetVertexShaderConstantF(16, opaque, 1);
	return true;
}

int CDecalMaterial::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &texture);
	return 0;
}

IMaterial *GetDecalMaterial(IMaterial *material) { return IsValid(material) ? dynamic_cast<CDecalMaterial *>(material) : nullptr; }
} // namespace NGScene
