#pragma once
// The one material that marks a model's parts to be textured like the
// ground under them: the view's material of record 3759. The view answers
// one material object per record, so a part is terrain-textured exactly
// when its material is that object.
#include <cstdint>

#include "misc/object_base.h"

namespace NGScene
{
class CGameView;
class IMaterial;
} // namespace NGScene

namespace NRender
{
constexpr int32_t TERRAIN_MATERIAL_RECORD = 3759;

class CTerrainMaterialChecker : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CTerrainMaterialChecker);

public:
	static constexpr uint32_t CLASS_ID = 0x1314BC80;

	CTerrainMaterialChecker() = default;
	// Takes the view's material of the record (none when the record is missing).
	explicit CTerrainMaterialChecker(NGScene::CGameView *view);

	// Never true for a null material.
	bool IsTerrainMaterial(const CObjectBase *material) const;
	CObjectBase *GetTerrainMaterial() const { return pMaterial.GetPtr(); }

	// 2 the view, 3 the terrain material.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<NGScene::CGameView> pView;
	CObj<CObjectBase> pMaterial;
};

// A part that must join the terrain: its material is aligned to the ground
// or is the terrain material (a null checker knows none).
bool IsTerrainBoundMaterial(const CTerrainMaterialChecker *checker, const CObjectBase *material);
} // namespace NRender
