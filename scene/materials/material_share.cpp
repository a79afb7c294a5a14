/*
 * Turns material records and plain colours into materials, and hands out the one already made when
 * the same record number or colour is asked for again. CMaterialShare keys by record number,
 * CViewMaterials by colour, with separate tables for opaque and translucent ones. Parameters are
 * filled first and the installed factory then makes the material, so nothing new is made without a
 * factory. A table entry that no longer holds a valid material is made anew at the next request.
 */
#include "scene/materials/material_share.h"

#include <cstring>

#include "misc/class_registry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/textures/color_texture.h"
#include "scene/textures/file_texture.h"

REGISTER_CLASS(0x01671182, NGScene::CMaterialShare)

namespace NGScene
{
namespace
{
// Generic kind with blend bits 0x30, the same bits a record with BlendMode 3 gets.
constexpr uint8_t TRANSLUCENT_COLOUR_FLAGS = 0x30;

TTextureNode *TextureOf(const NDb::CRecordRef<NDb::STexture> &ref) { return GetTextureLoader(ref.GetPtr()); }

CVec4 ARGBToVec4(uint32_t argb)
{
	return CVec4(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
		float(argb >> 24) / 255.0f);
}

uint32_t FloatBits(float f)
{
	uint32_t bits;
	memcpy(&bits, &f, 4);
	return bits;
}

// A material the factory makes from the record's parameters.
IMaterial *MakeFromRecord(const NDb::SMaterial &record, CSkyAdapter *skyAdapter)
{
	SMaterialParams params;
	FillMaterialParams(record, skyAdapter, &params);
	return params.CreateMaterial();
}
} // namespace

void FillMaterialParams(const NDb::SMaterial &record, CSkyAdapter *skyAdapter, SMaterialParams *params)
{
	params->textures[0] = TextureOf(record.MainTexture);
	// Without a main texture the colour keeps its default of opaque white.
	if (const NDb::STexture *main = record.MainTexture.GetPtr())
		params->color = ARGBToVec4(main->PackedColor);
	params->textures[1] = TextureOf(record.Texture15);
	params->textures[2] = TextureOf(record.Texture20);
	params->textures[3] = TextureOf(record.Texture19);
	params->specularPower = record.SpecularPower;
	params->textures[4] = TextureOf(record.Texture29);
	params->alphaScale = record.AlphaScale;
	// Values outside 1 .. 4 become 0, which keeps the shifted value inside the blend bits: 4 gives
	// 0x40, 5 gives 0.
	const uint8_t blend = record.BlendMode >= 1 && record.BlendMode <= 4 ? uint8_t(record.BlendMode << 4) : 0;
	const uint8_t kind = record.MaterialKind >= 1 && record.MaterialKind <= 6 ? uint8_t(record.MaterialKind) : 0;
	params->flags = blend | kind;
	if (record.Value32 == 1)
		params->byteG = 1;
	params->byteH = record.Flag33;
	params->valueA = record.Value24;
	params->valueB = record.Value22;
	params->skyAdapter = skyAdapter;
	params->byteD = record.Flag25;
	params->valueC = record.Value18;
	params->secondColor = record.Vector14;
	params->valueE = record.Value27;
	params->byteF = record.Flag31;
}

CMaterialShare::CMaterialShare() : skyAdapter(new CSkyAdapter) {}

IMaterial *CMaterialShare::GetMaterial(const NDb::SMaterial *record)
{
	if (record == nullptr)
		return nullptr;
	const int32_t number = record->GetRecordNumber();
	// Records numbered -1 cannot be told apart by number, so each call makes a new material and
	// the table is left alone.
	if (number == -1)
		return MakeFromRecord(*record, skyAdapter);
	auto found = materials.find(number);
	if (found != materials.end() && IsValid(found->second))
		return found->second.GetPtr();
	IMaterial *material = MakeFromRecord(*record, skyAdapter);
	materials[number] = material;
	return material;
}

int CMaterialShare::Serialize(IBinSaver &saver)
{
	saver.AddHashMap(2, &materials);
	saver.AddObj(3, &skyAdapter);
	saver.AddObj(4, &spareMaterial);
	return 0;
}

uint32_t SColour3Hash::operator()(const CVec3 &c) const
{
	return FloatBits(c.x) * 73856093u ^ FloatBits(c.y) * 19349663u ^ FloatBits(c.z) * 83492791u;
}

uint32_t SColour4Hash::operator()(const CVec4 &c) const
{
	return SColour3Hash()(c.GetXYZ()) ^ FloatBits(c.w) * 2654435761u;
}

CViewMaterials::CViewMaterials() : share(new CMaterialShare) {}

IMaterial *CViewMaterials::GetColorMaterial(const CVec4 &colour)
{
	// Only an alpha of exactly 1 counts as opaque; 0.999 goes to the translucent table.
	if (FloatBits(colour.w) == FloatBits(1.0f))
	{
		const CVec3 key = colour.GetXYZ();
		auto found = opaque.find(key);
		if (found != opaque.end() && IsValid(found->second))
			return found->second.GetPtr();
		SMaterialParams params;
		params.colorNode = new CCVec4(CVec4(key, 1.0f));
		IMaterial *material = params.CreateMaterial();
		opaque[key] = material;
		return material;
	}
	// The colour is multiplied by its alpha, and the result serves as key, texture colour and
	// params.color alike: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
	const CVec4 key(colour.x * colour.w, colour.y * colour.w, colour.z * colour.w, colour.w);
	auto found = translucent.find(key);
	if (found != translucent.end() && IsValid(found->second))
		return found->second.GetPtr();
	SMaterialParams params;
	params.textures[0] = new CColorTexture(key);
	params.color = key;
	params.flags = TRANSLUCENT_COLOUR_FLAGS;
	IMaterial *material = params.CreateMaterial();
	translucent[key] = material;
	return material;
}

int CViewMaterials::SerializeChunks(IBinSaver &saver, int shareChunk, int opaqueChunk, int translucentChunk)
{
	saver.AddObj(shareChunk, &share);
	// A read can leave share null; a new one makes sure the view still has a share afterwards.
	if (saver.IsReading() && !share)
		share = new CMaterialShare;
	saver.AddHashMap(opaqueChunk, &opaque);
	saver.AddHashMap(translucentChunk, &translucent);
	return 0;
}
} // namespace NGScene
