/*
 * Builds a material object from a parameter record, choosing the class by the record's kind. The
 * generic kind is assembled setter by setter, with its blend bits looked up in a small table; the
 * other kinds take what they need in their constructors. Terrain layers are first rewritten as a
 * parameter record and then follow the same path. Both entry points reach the scene and the
 * terrain as function pointers.
 */
#include "render/materials/material_factory.h"

#include <cstring>

#include "render/materials/generic_material.h"
#include "render/materials/ground_materials.h"
#include "render/materials/water_materials.h"
#include "scene/textures/file_texture.h"

namespace NGScene
{
namespace
{
// The three float fields the record keeps as raw 32-bit words.
float AsFloat(uint32_t bits)
{
	// Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0, not
	// 1065353216.0. AsBits is the exact inverse, so a value survives the round trip unchanged.
	float f;
	std::memcpy(&f, &bits, 4);
	return f;
}
uint32_t AsBits(float f)
{
	uint32_t bits;
	std::memcpy(&bits, &f, 4);
	return bits;
}

// What one blend setting means for a generic material: the first two and the last field go to
// SetBlend, while forceFlagA decides whether ForceFlagA is called.
struct SBlendRow
{
	int32_t mode;
	uint8_t stateBits;
	bool forceFlagA;
	bool alphaTested;
};

// Expects the blend bits still in their place in the flags byte (0x10, not 1). Values without a
// case, 0 and 0x50 among them, draw opaque without alpha test; 0x40 is opaque too, but alpha
// tested.
SBlendRow BlendRow(uint8_t blendBits)
{
	switch (blendBits)
	{
	case 0x10:
		return {GENERIC_BLEND_1, 0x10, true, false};
	case 0x20:
		return {GENERIC_BLEND_3, 0, false, false};
	case 0x30:
		return {GENERIC_SORTED, 0x10, true, false};
	case 0x40:
		return {GENERIC_OPAQUE, 0, false, true};
	default:
		return {GENERIC_OPAQUE, 0, false, false};
	}
}

IMaterial *MakeGeneric(const SMaterialParams &params)
{
	CGenericMaterial *material = new CGenericMaterial(params.byteD);
	if (params.colorNode)
		material->SetColorNode(params.colorNode.GetPtr());
	if (params.textures[0])
		material->SetDiffuse(params.textures[0].GetPtr(), params.color);
	material->SetFlags(params.byteG, params.byteH);
	const SBlendRow row = BlendRow(params.GetBlend());
	material->SetBlend(row.mode, row.stateBits, row.alphaTested);
	if (row.forceFlagA)
		material->ForceFlagA(0);
	if (params.textures[1])
		material->SetSecond(params.textures[1].GetPtr());
	if (params.textures[4])
		material->SetDetail(params.textures[4].GetPtr(), params.alphaScale);
	// Only the low byte is kept, so a layer of -1 becomes 255 here, while the other classes
	// receive the full signed number.
	material->SetLayer(static_cast<uint8_t>(params.valueC & 0xFF));
	if (params.textures[3])
		material->SetSpecular(params.textures[3].GetPtr(), params.specularPower);
	// Called even when both nodes are null, unlike the texture setters above, which are skipped
	// for an empty slot.
	material->SetEnvironment(params.skyAdapter.GetPtr(), params.textures[2].GetPtr(), GetReflectionScale(params), GetReflectionBias(params));
	material->SetSpecularColor(params.secondColor);
	material->SetTerrainAligned(params.byteF);
	return material;
}

// A negative record number means no texture and leaves the slot null. The flags are part of the
// key, so one record with two flag values makes two different keys.
TMaterialTextureNode *TextureOfRecord(int32_t record, int32_t flags)
{
	return record < 0 ? nullptr : GetTextureLoader(STextureKey{record, flags});
}
} // namespace

float GetReflectionBias(const SMaterialParams &params) { return AsFloat(params.valueA); }
float GetReflectionScale(const SMaterialParams &params) { return AsFloat(params.valueB); }
float GetScrollSpeed(const SMaterialParams &params) { return AsFloat(params.valueE); }
void SetReflection(SMaterialParams *params, float scale, float bias)
{
	params->valueB = AsBits(scale);
	params->valueA = AsBits(bias);
}
void SetScrollSpeed(SMaterialParams *params, float speed) { params->valueE = AsBits(speed); }

// Slots 0 and 1 are read before the switch and may be null; they are passed on unchecked. Callers
// must be ready for a null result, which an unlisted kind gives.
IMaterial *MakeMaterial(const SMaterialParams &params)
{
	const int32_t layer = static_cast<int32_t>(params.valueC);
	TMaterialTextureNode *diffuse = params.textures[0].GetPtr();
	TMaterialTextureNode *second = params.textures[1].GetPtr();
	switch (params.GetKind())
	{
	case MATERIAL_GENERIC:
		return MakeGeneric(params);
	case MATERIAL_WATER:
		return new CWaterMaterial(diffuse, second, layer);
	case MATERIAL_TRACKS:
		return new CTracksMaterial(diffuse, layer);
	case MATERIAL_TERRAIN:
		return new CTerrainMaterial(diffuse, second, layer);
	case MATERIAL_CLOUDS:
		return new CCloudsR7Material(diffuse, layer, GetScrollSpeed(params));
	case MATERIAL_ANIMATED_WATER:
		return new CAnimWaterMaterial(diffuse, second, layer, nullptr, params.byteF);
	case MATERIAL_SURF:
		return new CSurfMaterial(diffuse, second, layer, nullptr);
	default:
		return nullptr;
	}
}

// Sets only the first texture, the flags and the layer; the remaining fields keep the defaults of
// SMaterialParams. The result is null if the kind has no class.
CObjectBase *MakeTerrainLayerMaterial(const NRender::STerrainMaterialParams &terrain)
{
	SMaterialParams params;
	params.textures[0] = TextureOfRecord(terrain.diffuseTexture, terrain.diffuseFlag);
	// The kind keeps its blend bits: a road (generic, blend 1) shows the ground through its atlas.
	params.flags = static_cast<uint8_t>(terrain.kind);
	params.valueC = static_cast<uint32_t>(terrain.layer);
	return MakeMaterial(params);
}

// Called from a static initialiser of the registration unit, so it must not depend on objects that
// other units initialise dynamically.
void InstallMaterialFactory()
{
	SetMaterialFactory(&MakeMaterial);
	NRender::SetTerrainMaterialMaker(&MakeTerrainLayerMaterial);
}
} // namespace NGScene
