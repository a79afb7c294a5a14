/*
 * Turns a material's textures and settings into draw passes, then programs the device when a pass
 * is drawn. AddPasses fills a record taken from the draw context and queues it under a pass id;
 * SetupPass later gets that id and record and chooses programs, constants and textures to match.
 * Opacity shapes the list: zero queues nothing, exactly one gives the plain passes, and values
 * between give faded ones. A sorted material gets no base pass there, as SetupSortedPass sets the
 * device up for it directly.
 */
#include "render/materials/generic_material.h"

#include <algorithm>
#include <cmath>

#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "render/materials/material_setup.h"
#include "scene/view/generated_textures.h"

namespace NGScene
{
namespace
{
// Needs static lifetime: the depth passes of a fade queue its address, not its value.
const CVec4 ZERO_COLOUR(0, 0, 0, 0);
constexpr uint8_t ALPHA_TESTED_REFERENCE = 120;

CVec4 Times(const CVec4 &a, const CVec4 &b) { return CVec4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
CVec4 Scaled(const CVec4 &a, float f) { return CVec4(a.x * f, a.y * f, a.z * f, a.w * f); }

// The unlit effect's record made from a pass-data record.
const SEffectMaterial *UnlitRecord(const SMaterialDrawContext &context, const SPassData &data)
{
	// Values are copied as they stand at the call, so AddPasses has to scale the colour and alpha
	// reference before calling this.
	SEffectMaterial *record = context.unlitData->Take();
	record->texture = data.texture0;
	record->texture2 = data.texture2;
	record->colour = data.colour;
	record->alphaRef = data.alphaRef;
	return record;
}

// The caller chooses w: the specular passes put their shadow bias there, the lightmap passes 0.
void SetNegatedAmbient(uint32_t reg, const SLightSetup &light, float w)
{
	const CVec3 ambient = GetAmbientColour(light);
	SetPixelConstant(reg, -ambient.x, -ambient.y, -ambient.z, w);
}

// Passes 100 and 101: the gloss-mapped highlights.
void SetupSpecular(const SLightSetup &light, const SPassData &data)
{
	SetupCommonLit(light, data);
	SetVertexConstant(31, 1, -1, 0, 0);
	const CVec3 sun = GetSunColour(light);
	SetPixelConstant(5, sun.x, sun.y, sun.z, 0);
	const CVec3 weights = GetSpecularWeights(data.specularPower);
	SetPixelConstant(0, weights.x, weights.x, weights.x, weights.x);
	SetPixelConstant(1, weights.y, weights.y, weights.y, weights.y);
	SetPixelConstant(2, weights.z, weights.z, weights.z, weights.z);
	SetPixelConstant(3, data.colour);
	// The ambient offset in the first three, and the shadow bias every lit
	// pass uses kept in the fourth.
	SetNegatedAmbient(4, light, 0.484375f);
	// Stages 2 and 3 are both taken here, which is why pass 100 binds its lightmap to stage 4.
	NGfx::SetTexture(2, data.specularTexture, NGfx::FILTER_BEST);
	NGfx::SetSamplerDefaults(3, GetNormalisationCube());
}

// Passes 102 and 104: the lightmap.
void SetupLightmap(const SLightSetup &light, const SPassData &data)
{
	SetupCommonLit(light, data);
	SetVertexConstant(31, 1.0f / 65536.0f, 0.5f, 0, 0);
	SetShadowBiasConstant();
	SetNegatedAmbient(1, light, 0);
	SetPixelConstant(2, data.colour);
	// The lightmap occupies stage 2, so pass 104 has to put its detail texture in stage 3.
	NGfx::SetTexture(2, data.lightmapTexture, NGfx::FILTER_BEST);
}
} // namespace

void CGenericMaterial::SetEnvironment(TMaterialCubeNode *node, TMaterialTextureNode *mask, float reflectionScale, float reflectionBias)
{
	// One positive factor is enough: scale 0 with bias 0.2 keeps the nodes, while 0 and 0, or a
	// null node, drops both.
	if (node && (reflectionScale > 0 || reflectionBias > 0))
	{
		environment.Set(node);
		reflectionMask.Set(mask);
	}
	else
	{
		environment.Set(nullptr);
		reflectionMask.Set(nullptr);
	}
	// Stored in either case, so HasReflection can be true with no environment node.
	// SetupSortedPass therefore tests the fetched texture as well.
	reflection = CVec4(0, 0, reflectionScale, reflectionBias);
}

NGfx::CTexture *CGenericMaterial::FetchDiffuse(CVec4 *c)
{
	*c = CVec4(1, 1, 1, 1);
	NGfx::CTexture *texture = FetchValue(diffuse);
	// The material colour counts only without a texture. With colour (0.5, 0.2, 0.2, 1) and a node
	// value of (1, 1, 1, 0.5), the result is (0.5, 0.2, 0.2, 0.5) here, but (1, 1, 1, 0.5) once
	// the texture is there.
	if (!texture)
	{
		texture = GetWhiteTexture();
		*c = colour;
	}
	if (colorNode)
	{
		colorNode.Refresh();
		*c = Times(*c, colorNode.Get()->GetValue());
	}
	return texture;
}

uint8_t CGenericMaterial::FadedAlphaRef(uint8_t alphaRef, float f) const
{
	// The colour's alpha is scaled by the same opacity, so the reference follows it to keep the
	// cut-out shape: 120 at 0.25 becomes 30. The floor of 1 stops a tiny opacity from rounding to
	// 0, the value used for materials without an alpha test.
	return static_cast<uint8_t>(std::max(1.0f, std::nearbyint(float(alphaRef) * f)));
}

void CGenericMaterial::AddPasses(SPassBuilder &builder, const SMaterialDrawContext &context)
{
	CVec4 c;
	NGfx::CTexture *texture0 = FetchDiffuse(&c);
	NGfx::CTexture *detailTexture = FetchValue(detail);
	NGfx::CTexture *secondTexture = FetchValue(second);
	NGfx::CCubeTexture *environmentTexture = FetchValue(environment);
	NGfx::CTexture *mask = nullptr;
	if (environmentTexture)
	{
		mask = FetchValue(reflectionMask);
		if (!mask)
			mask = GetWhiteTexture();
	}
	NGfx::CTexture *specularTexture = FetchValue(specular);
	SPassData &P = *context.passData->Take();
	const float f = builder.opacity;
	const uint8_t blendState = static_cast<uint8_t>(passStateBits | STATE_PREMULTIPLIED);
	const uint8_t alphaRef = alphaTested ? ALPHA_TESTED_REFERENCE : 0;

	// The unlit path draws the diffuse and second textures with the colour; detail, gloss,
	// lightmap and reflection have no part in it.
	if (context.unlit)
	{
		P.texture0 = texture0;
		P.fixedFunctionBlend = 0;
		P.alphaRef = alphaRef;
		P.texture2 = secondTexture;
		P.colour = c;
		if (f == 0)
			return;
		// An exact comparison: an opacity of 0.999 already takes the fading path below.
		if (f == 1.0f)
		{
			if (blendMode == GENERIC_OPAQUE)
				builder.AddPass(EFFECT_UNLIT_TEXTURED, ORDER_OPAQUE, STATE_OPAQUE, 0, UnlitRecord(context, P), nullptr, nullptr);
			else if (IsBlended())
			{
				P.fixedFunctionBlend = 1;
				builder.AddPass(EFFECT_UNLIT_TEXTURED, ORDER_BLENDED + layer, blendState, 0, UnlitRecord(context, P), nullptr, nullptr);
			}
			return;
		}
		if (IsBlended())
		{
			P.fixedFunctionBlend = 1;
			builder.AddPass(EFFECT_UNLIT_TEXTURED, ORDER_FADE_BLENDED + layer, blendState, 0, UnlitRecord(context, P), nullptr, nullptr);
		}
		else if (blendMode == GENERIC_OPAQUE)
		{
			// Premultiplied blending needs red, green and blue scaled along with alpha: (1, 1, 1,
			// 1) at 0.25 becomes 0.25 in all four.
			P.colour = Scaled(P.colour, f);
			if (!alphaTested)
			{
				// Depth goes down first and colour is then drawn only where depth is equal, so the
				// nearest surface alone blends with the background. In a single pass the object's
				// own far sides could show through.
				builder.AddPass(EFFECT_CONSTANT_COLOUR, ORDER_FADE_DEPTH, STATE_DEPTH_ONLY, 0, &ZERO_COLOUR, nullptr, nullptr);
				builder.AddPass(EFFECT_UNLIT_TEXTURED, ORDER_FADE, STATE_PREMULTIPLIED_EQUAL, 0, UnlitRecord(context, P), nullptr, nullptr);
			}
			else
			{
				// No depth pass here: it draws a constant colour without the texture, so it would
				// fill the holes that the alpha test cuts.
				P.alphaRef = FadedAlphaRef(P.alphaRef, f);
				builder.AddPass(EFFECT_UNLIT_TEXTURED, ORDER_FADE, STATE_PREMULTIPLIED, 0, UnlitRecord(context, P), nullptr, nullptr);
			}
		}
		return;
	}

	P.matrix = context.matrix;
	P.shadowTexture = context.shadowTexture;
	P.fogOfWar = context.fogOfWar;
	P.texture0 = texture0;
	P.alphaRef = alphaRef;
	P.texture2 = secondTexture;
	P.colour = c;
	P.specularTexture = specularTexture;
	P.specularPower = specularPower;
	// Squaring makes this a test for any non-zero component: (0, 0.1, 0) gives 1, black gives 0.
	P.hasSpecularColour = specularColor.x * specularColor.x + specularColor.y * specularColor.y + specularColor.z * specularColor.z > 0 ? 1 : 0;
	P.lightmapTexture = nullptr;
	uint8_t id = 0;
	if (builder.lightmap)
	{
		// Gloss takes precedence over detail: a material with both gets 100, one with detail alone
		// 104, one with neither 102. When detail is chosen it replaces the second texture in the
		// record.
		id = specularTexture ? 100 : 102;
		if (id == 102 && detailTexture)
		{
			P.texture2 = detailTexture;
			P.detailScale = detailScale;
			id = 104;
		}
		builder.lightmap->Refresh();
		NGfx::CTexture *lightmap = builder.lightmap->GetValue();
		// The id stays a lightmap one even if the texture is not valid; the record then carries
		// null.
		P.lightmapTexture = IsValidObject(lightmap) ? lightmap : nullptr;
	}
	else
	{
		// The same choice without a lightmap: 101 for gloss, 103 for detail, 105 for neither.
		id = specularTexture ? 101 : 105;
		if (id == 105 && detailTexture)
		{
			P.texture2 = detailTexture;
			P.detailScale = detailScale;
			id = 103;
		}
	}
	if (f == 0)
		return;
	if (f == 1.0f)
	{
		if (blendMode == GENERIC_OPAQUE)
		{
			// Passes with a numbered id name this material, so that its SetupPass can interpret
			// the id and the record; the EFFECT_ passes carry only their own data.
			builder.AddPass(id, ORDER_OPAQUE, STATE_OPAQUE, 0, Self(), &P, nullptr);
			if (context.overlay == 1)
				builder.AddPass(EFFECT_OVERLAY, ORDER_OVERLAY, STATE_ALPHA_EQUAL, 0, context.overlayData, nullptr, nullptr);
		}
		else if (IsBlended())
			builder.AddPass(id, ORDER_BLENDED + layer, blendState, 0, Self(), &P, nullptr);
		// Reached only at full opacity, so the reflection pass is gone as soon as a fade begins.
		if (environmentTexture)
		{
			// The reflection is darkened by the fog of war as the colour under it.
			SPassData &R = *context.passData->Take();
			R.texture0 = mask;
			R.fogOfWar = context.fogOfWar;
			// Here the cube texture is the pass data and the record is the extra, unlike the other
			// numbered passes. Case 107 of SetupPass casts them in that same order.
			builder.AddPass(107, ORDER_REFLECTION, STATE_ALPHA_EQUAL, 0, Self(), environmentTexture, &R);
		}
		return;
	}
	P.colour = Scaled(P.colour, f);
	if (IsBlended())
		builder.AddPass(id, ORDER_FADE_BLENDED + layer, blendState, 0, Self(), &P, nullptr);
	else if (blendMode == GENERIC_OPAQUE)
	{
		if (!alphaTested)
		{
			// The colour pass after this one tests for equal depth, so both must compute identical
			// vertex positions.
			builder.AddPass(EFFECT_CONSTANT_COLOUR_PROGRAM, ORDER_FADE_DEPTH, STATE_DEPTH_ONLY, 0, &ZERO_COLOUR, nullptr, nullptr);
			builder.AddPass(id, ORDER_FADE, STATE_PREMULTIPLIED_EQUAL, 0, Self(), &P, nullptr);
		}
		else
		{
			P.alphaRef = FadedAlphaRef(P.alphaRef, f);
			builder.AddPass(id, ORDER_FADE, STATE_PREMULTIPLIED, 0, Self(), &P, nullptr);
		}
		if (context.overlay == 1)
			builder.AddPass(EFFECT_OVERLAY, ORDER_OVERLAY, STATE_ALPHA_EQUAL, 0, context.overlayData, nullptr, nullptr);
	}
}

bool CGenericMaterial::SetupPass(NGfx::SRenderContext &context, const SLightSetup &light, int32_t id, const void *passData, const void *extra)
{
	// Holds for every id handled below except 107, whose pass data is a cube texture. The other
	// cases return false on a null record before they touch the device.
	const SPassData *data = static_cast<const SPassData *>(passData);
	switch (id)
	{
	case 100:
		if (!data)
			return false;
		// Below shader level 2 the pass falls back to the programs of pass 101 and is drawn
		// without its lightmap.
		if (NGfx::GetShaderLevel() >= 2)
		{
			SetPrograms(context, 12, VP_SPECULAR_LIGHTMAP);
			NGfx::SetTexture(4, data->lightmapTexture, NGfx::FILTER_BEST);
		}
		else
			SetPrograms(context, 11, VP_SPECULAR);
		SetupSpecular(light, *data);
		return true;
	case 101:
		if (!data)
			return false;
		SetPrograms(context, 11, VP_SPECULAR);
		SetupSpecular(light, *data);
		return true;
	case 102:
		if (!data)
			return false;
		SetPrograms(context, 6, VP_LIT_SECOND);
		SetupLightmap(light, *data);
		return true;
	case 103:
		if (!data)
			return false;
		SetPrograms(context, 4, VP_LIT_DETAIL);
		// The factor equals 1/2048, so a detail scale of 4 sends 0.001953125.
		SetVertexConstant(32, data->detailScale * 0.00048828125f, 0, 0, 0);
		SetupCommonLit(light, *data);
		SetShadowBiasConstant();
		NGfx::SetTexture(2, data->texture2, NGfx::FILTER_BEST);
		return true;
	case 104:
		if (!data)
			return false;
		SetPrograms(context, 7, VP_LIT_SECOND_DETAIL);
		SetVertexConstant(32, data->detailScale * 0.00048828125f, 0, 0, 0);
		NGfx::SetTexture(3, data->texture2, NGfx::FILTER_BEST);
		SetupLightmap(light, *data);
		return true;
	case 105:
	case 106:
		if (!data)
			return false;
		// The record decides the program, and the same test below decides whether stage 2 is
		// bound; the two must agree.
		if (data->texture2)
		{
			SetPrograms(context, 5, VP_LIT_SECOND);
			SetVertexConstant(31, 0.00048828125f, 0, 0, 0);
		}
		else
			SetPrograms(context, 2, VP_LIT);
		SetupCommonLit(light, *data);
		SetShadowBiasConstant();
		if (data->texture2)
			NGfx::SetTexture(2, data->texture2, NGfx::FILTER_BEST);
		return true;
	case 107:
	{
		// The extra record holds the mask (texture 0) and the fog of war.
		const SPassData *reflected = static_cast<const SPassData *>(extra);
		SetPrograms(context, 28, VP_REFLECTION);
		SetLightBlendConstant(light);
		SetVertexConstant(34, reflection);
		// The pointer went in as a cube texture and must be cast back to exactly that type. The
		// const_cast is needed because pass data travels as a const pointer.
		NGfx::SetSamplerDefaults(0, static_cast<NGfx::CCubeTexture *>(const_cast<void *>(passData)));
		// Without an extra record the white texture stands in for the mask and no fog of war is
		// applied.
		NGfx::SetTexture(1, reflected ? reflected->texture0 : GetWhiteTexture(), NGfx::FILTER_BEST);
		SetFogOfWarConstants(reflected ? reflected->fogOfWar : nullptr);
		return true;
	}
	default:
		return false;
	}
}

void CGenericMaterial::AddCasterPasses(SPassBuilder &builder, const void *extra)
{
	// Only alpha-tested materials with a diffuse node add a caster pass of their own, as their
	// shadow depends on the texture's holes.
	if (!alphaTested || !diffuse)
		return;
	NGfx::CTexture *texture = FetchValue(diffuse);
	// Static because its address is queued in place of a missing opacity value.
	static const float FULL = 1.0f;
	builder.AddPass(extra ? EFFECT_CASTER_PROJECTED : EFFECT_CASTER, 0, STATE_OPAQUE, 0, texture, builder.opacityValue ? builder.opacityValue : &FULL,
		extra);
}

void CGenericMaterial::SetupSortedPass(NGfx::SRenderContext &context, const float *opacity, const SLightSetup &light, const SMaterialDrawContext &drawContext)
{
	CVec4 c;
	NGfx::CTexture *texture0 = FetchDiffuse(&c);
	NGfx::CCubeTexture *environmentTexture = FetchValue(environment);
	NGfx::CTexture *mask = FetchValue(reflectionMask);
	if (!mask)
		mask = GetWhiteTexture();
	// A null opacity means fully opaque. All four components are scaled, as premultiplied blending
	// expects.
	c = Scaled(c, opacity ? *opacity : 1.0f);
	if (drawContext.unlit)
	{
		// The unlit textured effect of the other passes, blended premultiplied
		// over what is drawn and writing no depth.
		SPassData &P = *drawContext.passData->Take();
		P.texture0 = texture0;
		P.colour = c;
		P.alphaRef = 0;
		P.fixedFunctionBlend = 1;
		// The batch can live on the stack because it is set up at once, not queued.
		SEffectBatch batch;
		batch.kind = EFFECT_UNLIT_TEXTURED;
		batch.state = STATE_PREMULTIPLIED_NO_WRITE;
		batch.parameters[0] = UnlitRecord(drawContext, P);
		NGScene::SetupEffect(batch, context, light);
		return;
	}
	SPassData &P = *drawContext.passData->Take();
	P.texture0 = texture0;
	P.shadowTexture = drawContext.shadowTexture;
	P.matrix = drawContext.matrix;
	P.fogOfWar = drawContext.fogOfWar;
	P.alphaRef = 0;
	P.colour = c;
	P.hasSpecularColour = specularColor.x * specularColor.x + specularColor.y * specularColor.y + specularColor.z * specularColor.z > 0 ? 1 : 0;
	// Base and reflection are drawn together by one program here, whereas AddPasses queues the
	// reflection as a separate pass 107.
	if (environmentTexture && HasReflection())
	{
		SetPrograms(context, 3, VP_LIT_REFLECTION);
		SetupCommonLit(light, P);
		SetShadowBiasConstant();
		SetVertexConstant(34, reflection);
		SetPixelConstant(0, c);
		NGfx::SetSamplerDefaults(2, environmentTexture);
		NGfx::SetTexture(3, mask, NGfx::FILTER_BEST);
		return;
	}
	// Reuses the set-up of pass 105 immediately, so gloss, detail and lightmap textures are not
	// used for sorted drawing.
	SetupPass(context, light, 105, &P, nullptr);
}

CGenericMaterial *CGenericMaterial::GetDecalVariant()
{
	// The clone is made on the first request and kept. Setters called on this material afterwards
	// do not reach it while it stays valid.
	if (!IsValid(decalVariant))
	{
		// Already in decal form, so it serves as its own variant. Modes other than GENERIC_BLEND_1
		// and this one have none and answer null.
		if (blendMode == GENERIC_BLEND_2)
			return this;
		if (blendMode != GENERIC_BLEND_1)
			return nullptr;
		CGenericMaterial *clone = new CGenericMaterial(*this);
		// The copy constructor also copied this pointer. The clone needs no variant, since its new
		// blend mode makes GetDecalVariant return the clone itself.
		clone->decalVariant = nullptr;
		clone->blendMode = GENERIC_BLEND_2;
		clone->passStateBits = 0x08;
		decalVariant = clone;
	}
	return decalVariant.GetPtr();
}

void CGenericMaterial::UpdateNodes()
{
	colorNode.Refresh();
	diffuse.Refresh();
	second.Refresh();
	detail.Refresh();
	environment.Refresh();
	reflectionMask.Refresh();
}

int CGenericMaterial::Serialize(IBinSaver &saver)
{
	// Each number identifies a member in the saved data, so existing numbers must stay with their
	// members and a new member needs an unused one. Of each node pair only the node itself is
	// saved.
	saver.Add(2, &flagA);
	saver.Add(3, &colour);
	saver.AddObj(4, &colorNode.node);
	saver.AddObj(5, &diffuse.node);
	saver.AddObj(6, &second.node);
	saver.AddObj(7, &detail.node);
	saver.AddObj(8, &environment.node);
	saver.AddObj(9, &reflectionMask.node);
	saver.AddObj(10, &decalVariant);
	saver.Add(11, &flagC);
	saver.AddObj(12, &specular.node);
	saver.Add(13, &terrainAligned);
	saver.Add(14, &blendMode);
	saver.Add(15, &passStateBits);
	saver.Add(16, &layer);
	saver.Add(17, &reflection);
	saver.Add(18, &alphaTested);
	saver.Add(19, &specularPower);
	saver.Add(20, &specularColor);
	saver.Add(21, &detailScale);
	saver.Add(22, &flagB);
	return 0;
}

IMaterial *GetMaterialDecalVariant(IMaterial *material)
{
	// The cast yields null for a null material as well as for another class, so both answer null.
	CGenericMaterial *generic = dynamic_cast<CGenericMaterial *>(material);
	return generic ? generic->GetDecalVariant() : nullptr;
}
} // namespace NGScene
