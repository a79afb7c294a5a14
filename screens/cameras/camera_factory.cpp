/*
 * Makes cameras for the screens: the placed ones by kind, and the animated one by starting a
 * model's flight on a new skeleton animator. The animated path gives up with null before anything
 * is played if a needed piece is absent.
 */
#include "screens/cameras/camera_factory.h"

#include "scene/animation/skeleton_animator.h"
#include "scene/records/model_records.h"
#include "screens/cameras/animated_camera.h"
#include "screens/cameras/first_person_camera.h"
#include "screens/cameras/orbit_camera.h"
#include "screens/cameras/strategy_camera.h"

ICamera *CreateCamera(int32_t kind, float scale)
{
	switch (kind)
	{
	case CAMERA_STRATEGY:
		return new CCamera();
	case CAMERA_ORBIT:
		return new CMayaCamera(scale);
	case CAMERA_FIRST_PERSON:
		return new CFPCamera();
	default:
		return nullptr;
	}
}

namespace
{
// The animation of a camera model's set that holds its flight.
constexpr char FLIGHT_ANIMATION[] = "idle00";

const NDb::SBasicSkelAnim *FindFlight(const NDb::SAnimSet &animSet)
{
	// The first entry of that name decides, even if its animation pointer is null; the caller then
	// treats the flight as absent.
	for (const NDb::SAnimSet::SNamedAnimation &entry : animSet.animations)
		if (entry.name == FLIGHT_ANIMATION)
			return entry.animation.GetPtr();
	return nullptr;
}
} // namespace

ICamera *CreateAnimatedCamera(
	const NDb::SModel *model, const NDb::SAnimSet *animSet, CFuncBase<uint32_t> *clock, uint32_t startTime, const CVec3 &position)
{
	if (model == nullptr || animSet == nullptr || !model->Skeleton)
		return nullptr;
	const NDb::SBasicSkelAnim *flight = FindFlight(*animSet);
	if (flight == nullptr)
		return nullptr;
	// This reference holds the animator while it is set up; the camera takes its own before it
	// goes.
	const CObj<NAnimation::CSkeletonAnimator> animator =
		NAnimation::CreateSkeletonAnimator(NAnimation::SSkeletonKey{model->Skeleton->GetRecordNumber(), 0}, clock);
	if (!animator)
		return nullptr;
	animator->PlayAnimation(startTime, NAnimation::SAnimationKey{flight->GetRecordNumber(), 0}, false, flight->speed, 1.0f, -1);
	// Moves the whole model, so the bone's world matrix, and with it the flight, is offset by the
	// position.
	animator->SetPlacement(SHMatrix::Translation(position));
	return new CAnimatedCamera(animator);
}
