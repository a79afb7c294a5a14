#pragma once
// What the map displays ask of the game view they show in: the fog-of-war
// mask with its cross-fade, and marker models standing on the terrain. The
// adventure screen hands its game view through this; the displays decide
// only what is shown, the view how it is drawn.
#include <cstdint>

#include "misc/nstl/array2d.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

namespace NUI
{
class IMapDisplayView
{
public:
	virtual ~IMapDisplayView() = default;
	// A new mask (255 explored, 0 unexplored, 128 between) with the value
	// the scene draws it with; the previous mask is kept for the fade.
	virtual void SetFogMask(const CArray2D<uint8_t> &mask, float value) = 0;
	// 0 shows the previous mask, 1 the current one.
	virtual void SetFogBlend(float blend) = 0;
	// A scene object of the model record standing on the terrain at the
	// position, turned counter-clockwise by the heading in quarter turns;
	// null when it cannot be made.
	virtual CObj<CObjectBase> CreateMarker(int32_t modelRecord, const CVec3 &position, int32_t heading) = 0;
};
} // namespace NUI
