#pragma once
// The material factory: the class a set of material parameters asks for
// (kind in the low four flag bits), made with its own references to the
// parameters' nodes. Installing it (InstallMaterialFactory, done when the
// registration unit is linked) makes the scene's CreateMaterial and the
// terrain's layer materials use it.
#include <cstdint>

#include "scene/materials/material_params.h"
#include "terrain/terrain_material_creator.h"

namespace NGScene
{
constexpr uint8_t MATERIAL_SURF = 6;

// The parameters' fields under the names the material classes give them.
float GetReflectionBias(const SMaterialParams &params);
float GetReflectionScale(const SMaterialParams &params);
float GetScrollSpeed(const SMaterialParams &params);
void SetReflection(SMaterialParams *params, float scale, float bias);
void SetScrollSpeed(SMaterialParams *params, float speed);

// A new material of the parameters' kind (no reference taken), null for
// kinds 7 to 15.
IMaterial *MakeMaterial(const SMaterialParams &params);

// The material of a terrain layer's parameters (textures by record number).
CObjectBase *MakeTerrainLayerMaterial(const NRender::STerrainMaterialParams &params);

void InstallMaterialFactory();
} // namespace NGScene
