/*
 * Three water-like materials each turn a draw into queued passes in two steps. AddPasses reads the
 * textures, and the clock where there is one, copies what the lit pass needs from the draw context
 * into an SPassData and queues a pass naming the material itself; SetupPass later takes that data
 * and sets programs, textures and constants. The pass id chosen in the first step is the only
 * thing that tells CWaterMaterial's second step which program pair to use. Lit draws can also
 * queue an overlay pass, while unlit draws take a separate short path or add nothing.
 */
#include "render/materials/water_materials.h"

#include "gfx/device_state.h"
#include "render/materials/material_setup.h"

namespace NGScene
{
namespace
{
// A lit water pass: no specular, no lightmap, white.
SPassData &TakeWaterPassData(const SMaterialDrawContext &context, NGfx::CTexture *texture0, NGfx::CTexture *texture2, uint32_t time)
{
	SPassData &P = *context.passData->Take();
	P.matrix = context.matrix;
	P.shadowTexture = context.shadowTexture;
	P.texture0 = texture0;
	P.texture2 = texture2;
	P.colour = CVec4(1, 1, 1, 1);
	P.time = time;
	P.alphaRef = 0;
	P.specularTexture = nullptr;
	P.specularPower = 0;
	P.hasSpecularColour = 0;
	P.lightmapTexture = nullptr;
	// Water and surf darken their own colour by the fog of war: the ground
	// under them is darkened already, so the blend of both is darkened once.
	P.fogOfWar = context.fogOfWar;
	return P;
}

void AddOverlay(SPassBuilder &builder, const SMaterialDrawContext &context)
{
	// Just the value 1 asks for the overlay, which is queued beside the water pass and reads its
	// own data from the context, not the SPassData.
	if (context.overlay == 1)
		builder.AddPass(EFFECT_OVERLAY, ORDER_OVERLAY, STATE_ALPHA_EQUAL, 0, context.overlayData, nullptr, nullptr);
}

// What the animated water's and the surf's passes set after their own
// constants: the shadow bias, the lit pass's alpha, both wave textures and
// the alpha reference.
void SetWavePassTail(const SPassData &data)
{
	SetShadowBiasConstant();
	SetPixelConstant(3, 0, 0, 0, 0.5f);
	// The textures go to stages 2 and 3 here, while CWaterMaterial's two-texture pass binds the
	// same pair at 0 and 1, so the stages must change together with the programs a pass selects.
	NGfx::SetTexture(2, data.texture0, NGfx::FILTER_BEST);
	NGfx::SetTexture(3, data.texture2, NGfx::FILTER_BEST);
	NGfx::SetAlphaRef(data.alphaRef);
}
} // namespace

uint32_t FetchTime(SNodePair<CCTime> &time)
{
	// A material without a clock reads time 0, which holds its scrolling constants still.
	if (!time)
		return 0;
	// The clock is refreshed here because the UpdateNodes methods below leave it out; without this
	// the value read could be stale.
	time.Refresh();
	return time.Get()->GetValue();
}

CWaterMaterial::CWaterMaterial(TMaterialTextureNode *diffuseNode, TMaterialTextureNode *secondNode, int32_t layer) : layer(layer)
{
	diffuse.Set(diffuseNode);
	second.Set(secondNode);
}

void CWaterMaterial::AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context)
{
	NGfx::CTexture *texture0 = FetchValue(diffuse);
	NGfx::CTexture *texture2 = FetchValue(second);
	// A higher layer gives a higher order number, but the sum is cut to 8 bits: 256 would wrap to
	// 0.
	const uint8_t order = static_cast<uint8_t>(ORDER_BLENDED + layer);
	if (context.unlit)
	{
		if (texture2)
			builder.AddPass(EFFECT_TEXTURE, order, STATE_OPAQUE, 0, texture0, nullptr, nullptr);
		return;
	}
	SPassData &P = TakeWaterPassData(context, texture0, texture2, 0);
	// Id 100 means both textures are present and 101 means the second is missing; SetupPass
	// branches on the same two numbers.
	builder.AddPass(texture2 ? 100 : 101, order, STATE_ALPHA_NO_WRITE, 0, Self(), &P, nullptr);
	AddOverlay(builder, context);
}

bool CWaterMaterial::SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t id, const void *passData, const void *)
{
	const SPassData *data = static_cast<const SPassData *>(passData);
	if (!data)
		return true;
	if (id == 100)
	{
		SetPrograms(context, 29, VP_WATER);
		SetLightBlendConstant(light);
		SetFogOfWarConstants(data->fogOfWar);
		NGfx::SetTexture(0, data->texture0, NGfx::FILTER_BEST);
		NGfx::SetTexture(1, data->texture2, NGfx::FILTER_BEST);
	}
	else if (id == 101)
	{
		// With one texture the common lit setup does the work from the pass data, whereas the
		// branch above sets light, fog and textures by hand.
		SetPrograms(context, 2, VP_LIT);
		SetupCommonLit(light, *data);
		SetShadowBiasConstant();
	}
	return true;
}

void CWaterMaterial::UpdateNodes()
{
	diffuse.Refresh();
	second.Refresh();
}

int CWaterMaterial::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &diffuse.node);
	saver.AddObj(3, &second.node);
	saver.Add(4, &layer);
	return 0;
}

CAnimWaterMaterial::CAnimWaterMaterial(TMaterialTextureNode *diffuseNode, TMaterialTextureNode *secondNode, int32_t layer, CCTime *timeNode,
	uint8_t terrainAligned)
	: layer(layer), terrainAligned(terrainAligned)
{
	diffuse.Set(diffuseNode);
	second.Set(secondNode);
	time.Set(timeNode);
}

void CAnimWaterMaterial::AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context)
{
	NGfx::CTexture *texture0 = FetchValue(diffuse);
	NGfx::CTexture *texture2 = FetchValue(second);
	const uint32_t t = FetchTime(time);
	const uint8_t order = static_cast<uint8_t>(ORDER_BLENDED + layer);
	if (context.unlit)
	{
		// Unlit water shows the second texture alone in plain white, and neither the time nor the
		// first texture reaches this record.
		SEffectMaterial *record = context.unlitData->Take();
		record->texture = texture2;
		record->colour = CVec4(1, 1, 1, 1);
		record->alphaRef = 0;
		builder.AddPass(EFFECT_UNLIT_TEXTURED, order, STATE_ALPHA_NO_WRITE, 0, record, nullptr, nullptr);
		return;
	}
	SPassData &P = TakeWaterPassData(context, texture0, texture2, t);
	builder.AddPass(100, order, STATE_ALPHA_NO_WRITE, 0, Self(), &P, nullptr);
	AddOverlay(builder, context);
}

bool CAnimWaterMaterial::SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t, const void *passData, const void *)
{
	const SPassData *data = static_cast<const SPassData *>(passData);
	if (!data)
		return true;
	SetPrograms(context, 2, VP_ANIMATED_WATER);
	SetupCommonLit(light, *data);
	// A 4 x 4 flip-book that moves on every 75 ms.
	const uint32_t k = GetMaterialTicks() / 75;
	// k % 4 picks the column and k / 4 the row, each a quarter of the texture. At 1500 ticks k is
	// 20, giving column 0 and row 1, so the offsets are 0 and 0.25; the 16 cells repeat after 1200
	// ms. This runs on the material ticks, so it moves even without a clock node.
	SetVertexConstant(31, float(k % 4) * 0.25f, float((k / 4) % 4) * 0.25f, 0, 0);
	SetVertexConstant(32, 0.25f, 0.25f, 0.25f, 0.25f);
	// The scroll comes from the time stored by AddPasses and grows by 1 every 4000 units, so a
	// time of 1000 gives 0.25.
	const float T = float(data->time) * 0.00025f;
	SetVertexConstant(33, T, T, T, T);
	SetVertexConstant(34, 2.0f, -1.0f, 0.5f, 0.2f);
	SetVertexConstant(36, 0.00048828125f, 0, 0, 0);
	// This tests whether a clock node is set, not its value: a clock that reads 0 still gives 0
	// here, and only a missing one gives 0.2.
	SetVertexConstant(37, 4.0f, -1.0f, time ? 0.0f : 0.2f, 0);
	SetWavePassTail(*data);
	return true;
}

void CAnimWaterMaterial::UpdateNodes()
{
	diffuse.Refresh();
	second.Refresh();
}

int CAnimWaterMaterial::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &diffuse.node);
	saver.AddObj(3, &second.node);
	saver.Add(4, &layer);
	saver.AddObj(5, &time.node);
	saver.Add(6, &terrainAligned);
	return 0;
}

CSurfMaterial::CSurfMaterial(TMaterialTextureNode *diffuseNode, TMaterialTextureNode *secondNode, int32_t layer, CCTime *timeNode) : layer(layer)
{
	diffuse.Set(diffuseNode);
	second.Set(secondNode);
	time.Set(timeNode);
}

void CSurfMaterial::AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context)
{
	// Surf has no unlit form, so it leaves before taking any pass data.
	if (context.unlit)
		return;
	NGfx::CTexture *texture0 = FetchValue(diffuse);
	NGfx::CTexture *texture2 = FetchValue(second);
	SPassData &P = TakeWaterPassData(context, texture0, texture2, FetchTime(time));
	builder.AddPass(100, static_cast<uint8_t>(ORDER_BLENDED + layer), STATE_ALPHA_NO_WRITE, 0, Self(), &P, nullptr);
	AddOverlay(builder, context);
}

bool CSurfMaterial::SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t, const void *passData, const void *)
{
	const SPassData *data = static_cast<const SPassData *>(passData);
	if (!data)
		return true;
	SetPrograms(context, 2, VP_SURF);
	SetupCommonLit(light, *data);
	// One unit of scroll takes 6000 units of time, two thirds of the animated water's rate: a time
	// of 1500 gives 0.25.
	const float T = float(data->time) * 0.000166666667f;
	SetVertexConstant(31, 0.00048828125f, 0, 0, 0);
	SetVertexConstant(32, T, T, T, 0.5f);
	SetVertexConstant(33, 2.0f, 1.0f, 0.5f, 1.5f);
	SetWavePassTail(*data);
	return true;
}

void CSurfMaterial::UpdateNodes()
{
	diffuse.Refresh();
	second.Refresh();
}

int CSurfMaterial::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &diffuse.node);
	saver.AddObj(3, &second.node);
	saver.Add(4, &layer);
	// The clock keeps number 5 as in CAnimWaterMaterial, and 2 to 4 hold the textures and layer in
	// all three classes.
	saver.AddObj(5, &time.node);
	return 0;
}
} // namespace NGScene
