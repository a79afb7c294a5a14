/*
 * Keeps one factory pointer for the whole program; SetMaterialFactory returns the old one, so a
 * caller can put it back later.
 */
#include "scene/materials/material_params.h"

namespace NGScene
{
namespace
{
TMaterialFactory materialFactory = nullptr;
} // namespace

IMaterial *SMaterialParams::CreateMaterial() const
{
	return materialFactory != nullptr ? materialFactory(*this) : nullptr;
}

TMaterialFactory SetMaterialFactory(TMaterialFactory factory)
{
	const TMaterialFactory old = materialFactory;
	materialFactory = factory;
	return old;
}
} // namespace NGScene
