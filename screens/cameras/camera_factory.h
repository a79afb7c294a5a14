#pragma once
// The cameras the screens choose by kind.
#include "fileio/value_nodes.h"
#include "screens/cameras/camera.h"

namespace NDb
{
struct SModel;
struct SAnimSet;
} // namespace NDb

// CAMERA_STRATEGY, CAMERA_ORBIT (with the scale value) or
// CAMERA_FIRST_PERSON; null for any other kind. The caller takes the first
// reference.
ICamera *CreateCamera(int32_t kind, float scale);

// A camera flying along the "idle00" animation of the model's animation set,
// played once from the start time, with the model standing at the position;
// null without the model, its skeleton, the set or that animation. The
// caller takes the first reference.
ICamera *CreateAnimatedCamera(
	const NDb::SModel *model, const NDb::SAnimSet *animSet, CFuncBase<uint32_t> *clock, uint32_t startTime, const CVec3 &position);
