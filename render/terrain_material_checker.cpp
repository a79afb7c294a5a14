/*
 * Recognises terrain materials by object identity: the constructor fetches one material from the
 * view, and later tests compare pointers with it.
 */
#include "render/terrain_material_checker.h"

#include "misc/class_registry.h"
#include "render/materials/material_base.h"
#include "scene/records/surface_records.h"
#include "scene/view/game_view.h"

REGISTER_CLASS(NRender::CTerrainMaterialChecker::CLASS_ID, NRender::CTerrainMaterialChecker)

namespace NRender
{
CTerrainMaterialChecker::CTerrainMaterialChecker(NGScene::CGameView *view) : pView(view)
{
	// With an invalid view or no record, pMaterial stays null and IsTerrainMaterial answers false
	// for everything.
	if (!IsValid(view))
		return;
	if (const NDb::SMaterial *record = NDb::Get<NDb::SMaterial>(TERRAIN_MATERIAL_RECORD))
		pMaterial = view->GetMaterial(record);
}

bool CTerrainMaterialChecker::IsTerrainMaterial(const CObjectBase *material) const
{
	// Without the null test, a null material would match an unset pMaterial.
	return material != nullptr && material == pMaterial.GetPtr();
}

int CTerrainMaterialChecker::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pView);
	saver.AddObj(3, &pMaterial);
	return 0;
}

bool IsTerrainBoundMaterial(const CTerrainMaterialChecker *checker, const CObjectBase *material)
{
	if (material == nullptr)
		return false;
	// Ground alignment counts even without a checker; objects of other classes fail the cast and
	// go on to the identity test.
	if (const auto *typed = dynamic_cast<const NGScene::CMaterialBase *>(material); typed != nullptr && typed->IsTerrainAligned())
		return true;
	return checker != nullptr && checker->IsTerrainMaterial(material);
}
} // namespace NRender
