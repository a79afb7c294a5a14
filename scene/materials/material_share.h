#pragma once
// The materials of a game view. A view never builds a second material for
// the same material record or the same colour while the first one is alive:
// its material share caches materials by record number, its two colour
// tables by colour. Every table holds plain references, so a material lives
// as long as the parts drawn with it, and one whose last part let go is
// built again at the next request.
//
// The game view's three material operations are CViewMaterials::GetColorMaterial,
// GetMaterial and SetupMaterial; a copied view shares the share.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "scene/materials/material_params.h"
#include "scene/records/surface_records.h"

namespace NGScene
{
// Fills parameters from a material record: textures 1 to 5 from chunks 21,
// 15, 20, 19 and 29 (the loaders of their texture records, wrap bit from
// each record's address mode), the main texture's packed colour as the
// colour, kind (1-6) and blend (1-4 give 0x10-0x40) into the flags byte,
// byte G set by Value32 = 1, and the remaining values as stored. The sky
// adapter given replaces the parameters' one.
void FillMaterialParams(const NDb::SMaterial &record, CSkyAdapter *skyAdapter, SMaterialParams *params);

class CMaterialShare : public CObjectBase
{
	OBJECT_BASIC_METHODS(CMaterialShare);

public:
	CMaterialShare();

	// The live material of the record (built when missing or dead); a record
	// that is not in the database (number -1) gets a new material every time.
	// Null for a null record or when no material could be made.
	IMaterial *GetMaterial(const NDb::SMaterial *record);
	void SetupMaterial(const NDb::SMaterial &record, SMaterialParams *params) { FillMaterialParams(record, skyAdapter, params); }
	CSkyAdapter *GetSkyAdapter() const { return skyAdapter.GetPtr(); }
	// Chunk 2 the table, 3 the sky adapter, 4 the spare material.
	int Serialize(IBinSaver &saver) override;

private:
	nstl::hash_map<int32_t, CPtr<IMaterial>> materials;
	CObj<CSkyAdapter> skyAdapter;
	CObj<IMaterial> spareMaterial;
};

struct SColour3Hash
{
	uint32_t operator()(const CVec3 &c) const;
};
struct SColour4Hash
{
	uint32_t operator()(const CVec4 &c) const;
};

// What a game view keeps of materials: its share and its colour tables
// (opaque by (r, g, b), translucent by the premultiplied (r·a, g·a, b·a, a);
// colours compare exactly).
class CViewMaterials
{
public:
	CViewMaterials();

	IMaterial *GetMaterial(const NDb::SMaterial *record) { return share->GetMaterial(record); }
	void SetupMaterial(const NDb::SMaterial &record, SMaterialParams *params) { share->SetupMaterial(record, params); }
	// Alpha exactly 1: the opaque material of (r, g, b), drawn with a constant
	// colour node; otherwise the translucent material of the colour, drawn
	// with a colour texture of the premultiplied colour and blend 0x30.
	IMaterial *GetColorMaterial(const CVec4 &colour);
	// What parts without a material record are drawn with: opaque (0.8, 0, 0).
	IMaterial *GetRedMaterial() { return GetColorMaterial(CVec4(0.8f, 0, 0, 1.0f)); }

	CMaterialShare *GetShare() const { return share.GetPtr(); }
	// A copied view shares its share.
	void SetShare(CMaterialShare *newShare) { share = newShare; }
	CSkyAdapter *GetSkyAdapter() const { return share->GetSkyAdapter(); }

	// Chunk 1 the share, 2 the opaque table, 3 the translucent table.
	int Serialize(IBinSaver &saver) { return SerializeChunks(saver, 1, 2, 3); }
	// The same three under chunk numbers of the owner's (the game view saves
	// them among its own chunks); a share missing from the stream is made anew.
	int SerializeChunks(IBinSaver &saver, int shareChunk, int opaqueChunk, int translucentChunk);

private:
	CObj<CMaterialShare> share;
	nstl::hash_map<CVec3, CPtr<IMaterial>, SColour3Hash> opaque;
	nstl::hash_map<CVec4, CPtr<IMaterial>, SColour4Hash> translucent;
};
} // namespace NGScene
