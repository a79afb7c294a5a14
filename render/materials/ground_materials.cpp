#include "render/materials/ground_materials.h"

#include <cmath>

#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "render/materials/material_setup.h"
#include "scene/view/generated_textures.h"

namespace NGScene
{
namespace
{
constexpr uint8_t TERRAIN_UNLIT_ALPHA_REF = 140;
// Where the lit layer programs read the fog of war: the world-to-grid
// mapping (vertex constant), the cross-fade and strength (pixel constant)
// and the grid (stage 3).
constexpr uint32_t FOG_OF_WAR_MAPPING_REGISTER = 38;
constexpr uint32_t FOG_OF_WAR_FADE_REGISTER = 6;
constexpr uint32_t FOG_OF_WAR_STAGE = 3;

// Texture 0, or transparent black while it is missing.
NGfx::CTexture *FetchOrBlack(SNodePair<TMaterialTextureNode> &pair)
{
	NGfx::CTexture *texture = FetchValue(pair);
	return texture ? texture : GetTransparentBlackTexture();
}

void SetupTerrainLit(const SLightSetup &light, const SPassData &data)
{
	SetupCommonLit(light, data);
	SetShadowBiasConstant();
	SetPixelConstant(3, 0, 0, 0, -0.375f);
	// Without a fog of war the strength 0 keeps every pixel's light.
	const SFogOfWarLayer *fog = data.fogOfWar;
	SetVertexConstant(FOG_OF_WAR_MAPPING_REGISTER, fog ? fog->mapping : CVec4(0, 0, 0, 0));
	SetPixelConstant(FOG_OF_WAR_FADE_REGISTER, fog ? fog->blend : 1.0f, fog ? fog->strength : 0.0f, 0, 0);
	NGfx::SetTexture(FOG_OF_WAR_STAGE, fog && fog->texture ? fog->texture : GetTransparentBlackTexture(), NGfx::FILTER_BILINEAR);
}
} // namespace

CTerrainMaterial::CTerrainMaterial(TMaterialTextureNode *diffuseNode, TMaterialTextureNode *secondNode, int32_t layer) : layer(layer)
{
	diffuse.Set(diffuseNode);
	second.Set(secondNode);
}

void CTerrainMaterial::AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context)
{
	NGfx::CTexture *texture0 = FetchOrBlack(diffuse);
	NGfx::CTexture *texture2 = FetchValue(second);
	SPassData &P = *context.passData->Take();
	P.texture0 = texture0;
	P.texture2 = texture2;
	P.colour = CVec4(1, 1, 1, 1);
	const uint8_t order = static_cast<uint8_t>(ORDER_TERRAIN + layer);
	if (context.unlit)
	{
		P.alphaRef = TERRAIN_UNLIT_ALPHA_REF;
		P.fixedFunctionBlend = 1;
		builder.AddPass(101, order, STATE_OPAQUE, 0, Self(), &P, nullptr);
		return;
	}
	P.matrix = context.matrix;
	P.shadowTexture = context.shadowTexture;
	P.alphaRef = 1;
	P.overlayData = context.overlayData;
	// The layers darken by the fog of war in their own passes: a pixel the
	// layers blend over each other is darkened once, as a whole.
	P.fogOfWar = context.fogOfWar;
	// The overlay is drawn inside the layer's own pass.
	builder.AddPass(context.overlay == 1 ? 102 : 100, order, STATE_ALPHA_WRITE, 0, Self(), &P, nullptr);
}

bool CTerrainMaterial::SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t id, const void *passData, const void *)
{
	const SPassData *data = static_cast<const SPassData *>(passData);
	if (!data)
		return true;
	switch (id)
	{
	case 100:
		if (data->texture2)
			SetPrograms(context, 10, VP_TERRAIN_SECOND);
		else
			SetPrograms(context, 8, VP_TERRAIN);
		SetupTerrainLit(light, *data);
		if (data->texture2)
			NGfx::SetTexture(2, data->texture2, NGfx::FILTER_BEST);
		break;
	case 101:
		SetPrograms(context, data->texture2 ? 22 : 21, FIXED_FUNCTION_BLENDED);
		NGfx::SetMaterialColor(data->colour);
		NGfx::SetTexture(0, data->texture0, NGfx::FILTER_BEST);
		if (data->texture2)
			NGfx::SetTexture(1, data->texture2, NGfx::FILTER_BEST);
		NGfx::SetAlphaRef(data->alphaRef);
		break;
	case 102:
		SetPrograms(context, 9, VP_TERRAIN_OVERLAY);
		SetVertexConstant(36, 0.04f, 0.002f, 0, 0);
		SetupTerrainLit(light, *data);
		if (data->overlayData)
			NGfx::SetTexture(2, GetFogTable(*static_cast<const SFogParameters *>(data->overlayData)), NGfx::FILTER_BILINEAR);
		break;
	default:
		break;
	}
	return true;
}

void CTerrainMaterial::UpdateNodes()
{
	diffuse.Refresh();
	second.Refresh();
}

int CTerrainMaterial::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &diffuse.node);
	saver.AddObj(3, &second.node);
	saver.Add(4, &layer);
	return 0;
}

CTracksMaterial::CTracksMaterial(TMaterialTextureNode *diffuseNode, int32_t layer) : layer(layer) { diffuse.Set(diffuseNode); }

void CTracksMaterial::AddPasses(SPassBuilder &builder, const SMaterialDrawContext &)
{
	NGfx::CTexture *texture = FetchOrBlack(diffuse);
	// The tracks multiply the ground they lie on, already darkened by the
	// fog of war: they take no fog of their own.
	builder.AddPass(100, static_cast<uint8_t>(ORDER_BLENDED + layer), STATE_MULTIPLY, 0, Self(), texture, nullptr);
}

bool CTracksMaterial::SetupPass(NGfx::SRenderContext &context, const SLightSetup &, int32_t, const void *passData, const void *)
{
	SetPrograms(context, 18, NGfx::IsFixedFunctionOnly() ? FIXED_FUNCTION_UNLIT : VP_VERTEX_COLOUR);
	NGfx::SetTexture(0, static_cast<NGfx::CTexture *>(const_cast<void *>(passData)), NGfx::FILTER_BEST);
	return true;
}

int CTracksMaterial::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &diffuse.node);
	saver.Add(3, &layer);
	return 0;
}

CCloudsR7Material::CCloudsR7Material(TMaterialTextureNode *diffuseNode, int32_t layer, float scrollSpeed) : layer(layer), scrollSpeed(scrollSpeed)
{
	diffuse.Set(diffuseNode);
}

float CCloudsR7Material::GetScrollOffset() const
{
	const double x = double(GetMaterialTicks()) * double(scrollSpeed) * 0.0009765625;
	return static_cast<float>(x - std::floor(x));
}

void CCloudsR7Material::AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context)
{
	NGfx::CTexture *texture = FetchOrBlack(diffuse);
	const uint8_t order = static_cast<uint8_t>(ORDER_BLENDED + layer);
	if (context.unlit)
	{
		SOffsetRecord *offset = context.offsets->Take();
		offset->offset[0] = 0;
		offset->offset[1] = GetScrollOffset();
		offset->offset[2] = 0;
		builder.AddPass(EFFECT_SHIFTED_TEXTURE, order, STATE_PREMULTIPLIED_NO_WRITE, 0, texture, offset, nullptr);
		return;
	}
	builder.AddPass(100, order, STATE_PREMULTIPLIED_NO_WRITE, 0, Self(), texture, nullptr);
}

bool CCloudsR7Material::SetupPass(NGfx::SRenderContext &context, const SLightSetup &, int32_t, const void *passData, const void *)
{
	SetPrograms(context, 14, VP_SCROLL);
	// The coordinate offset (x, y) and scale (z) go where the program reads them.
	SetVertexConstant(SCROLL_REGISTER, 0, GetScrollOffset(), 0.00048828125f, 0);
	NGfx::SetTexture(0, static_cast<NGfx::CTexture *>(const_cast<void *>(passData)), NGfx::FILTER_BEST);
	return true;
}

int CCloudsR7Material::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &diffuse.node);
	saver.Add(3, &layer);
	saver.Add(4, &scrollSpeed);
	return 0;
}
} // namespace NGScene
