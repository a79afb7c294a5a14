#pragma once
// The material of a terrain layer, made from its adventure-map tile record
// and shared by every patch of every terrain through one cache keyed by the
// tile's record number. The creator keeps the material's parameters (its
// kind, textures by record number and draw-order offset); the material
// object itself comes from the maker the material classes install, so the
// terrain does not depend on them. Without a maker the parameters alone
// describe the material (a drawing seam can colour the layer by them).
#include <cstdint>

#include "misc/object_base.h"

namespace NRender
{
// The material kinds of the terrain's tiles.
constexpr int32_t MATERIAL_KIND_TERRAIN = 3;
constexpr int32_t MATERIAL_KIND_ANIMATED_WATER = 5;
constexpr int32_t MATERIAL_KIND_GENERIC = 16;
// The water texture every tile of type 10 is drawn with.
constexpr int32_t FIXED_WATER_TEXTURE = 298;

struct STerrainMaterialParams
{
	int32_t kind = 0;
	// Texture records and their flags; -1 for none.
	int32_t diffuseTexture = -1;
	int32_t diffuseFlag = 0;
	int32_t extraTexture = -1;
	int32_t extraFlag = 0;
	// The draw-order offset of the material's passes.
	int32_t layer = 0;
	// The tile record the material was made for.
	int32_t tileRecord = -1;
};

// Makes the material object of a set of parameters (null when it cannot).
using TTerrainMaterialMaker = CObjectBase *(*)(const STerrainMaterialParams &params);
void SetTerrainMaterialMaker(TTerrainMaterialMaker maker);

// Fills params for tile record k: false (no material) without the record, a
// texture, or a terrain type that has a material.
bool MakeTerrainMaterialParams(STerrainMaterialParams *params, int32_t tileRecord);

class CTerrainMaterialCreator : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CTerrainMaterialCreator);

public:
	static constexpr uint32_t CLASS_ID = 0x200C6340;

	CTerrainMaterialCreator() = default;
	// Makes the material of tile record k.
	explicit CTerrainMaterialCreator(int32_t tileRecord);

	bool HasMaterial() const { return hasMaterial; }
	const STerrainMaterialParams &GetParams() const { return params; }
	// A ground layer whose texture is known to have no transparent texel: where
	// its weight makes its programs cover fully, nothing drawn before it shows.
	bool IsOpaqueGround() const { return opaqueGround; }
	// The object the installed maker made, or null.
	CObjectBase *GetMaterial() const { return pMaterial.GetPtr(); }

	// 2 the material object, 3 the parameters and whether there are any, 5 the opaque ground.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CObjectBase> pMaterial;
	STerrainMaterialParams params;
	bool hasMaterial = false;
	bool opaqueGround = false;
};

// The cache: the creator of tile record k, made on first use; the same
// creator (and so the same material) while anyone holds it.
CTerrainMaterialCreator *GetTerrainMaterialCreator(int32_t tileRecord);
} // namespace NRender
