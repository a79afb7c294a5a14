// The material classes by class id (for loading saved scenes), and the
// factory installed into the scene and the terrain when this unit is linked
// (LINK_REGISTRATION_UNIT(RenderMaterials)).
#include "misc/class_registry.h"
#include "render/materials/generic_material.h"
#include "render/materials/ground_materials.h"
#include "render/materials/material_factory.h"
#include "render/materials/water_materials.h"

REGISTER_CLASS(NGScene::CGenericMaterial::CLASS_ID, NGScene::CGenericMaterial)
REGISTER_CLASS(NGScene::CWaterMaterial::CLASS_ID, NGScene::CWaterMaterial)
REGISTER_CLASS(NGScene::CTracksMaterial::CLASS_ID, NGScene::CTracksMaterial)
REGISTER_CLASS(NGScene::CTerrainMaterial::CLASS_ID, NGScene::CTerrainMaterial)
REGISTER_CLASS(NGScene::CCloudsR7Material::CLASS_ID, NGScene::CCloudsR7Material)
REGISTER_CLASS(NGScene::CAnimWaterMaterial::CLASS_ID, NGScene::CAnimWaterMaterial)
REGISTER_CLASS(NGScene::CSurfMaterial::CLASS_ID, NGScene::CSurfMaterial)

namespace
{
const bool factoryInstalled = (NGScene::InstallMaterialFactory(), true);
} // namespace

DEFINE_REGISTRATION_UNIT(RenderMaterials)
