#pragma once
// The flat ground the arena camera stands on: the arena's cells all lie at
// the same height.
#include <cstdint>

#include "screens/cameras/camera.h"

namespace NUI
{
class CCombatSurface : public ICameraSurface
{
	OBJECT_BASIC_METHODS(CCombatSurface);

public:
	static constexpr uint32_t CLASS_ID = 0x2012CC40;
	static constexpr float ARENA_HEIGHT = 9.0f;

	float GetHeight(float, float) override { return ARENA_HEIGHT; }
	int Serialize(IBinSaver &) override { return 0; }
};
} // namespace NUI
