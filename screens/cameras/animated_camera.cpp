/*
 * Shows the world through the "camera" bone of an animated model. The constructor asks the
 * animator for a filter on that bone and watches it; Update refreshes the watch, and
 * SetupProjection then fetches the bone's matrix by name and hands it to the transform stack as
 * the view. The placement queries touch none of this: they point into one constant object shared
 * by all instances.
 */
#include "screens/cameras/animated_camera.h"

#include "misc/class_registry.h"
#include "misc/transform_stack.h"
#include "scene/animation/bone_filter.h"
#include "scene/animation/skeleton_animator.h"

namespace
{
// The bone every camera model carries its path on.
constexpr char CAMERA_BONE[] = "camera";

// The answers shared by every animated camera.
struct SFixedAnswers
{
	CVec3 target;
	SCameraPlacement placement;
	SCameraLimits limits;
	SCameraBounds bounds{0, 0, 0, 0};

	// Zeroes the placement's own defaults, such as distance 50 and the downward pitch; the limits
	// keep theirs.
	SFixedAnswers()
	{
		placement.distance = 0;
		placement.pitch = 0;
		placement.yaw = 0;
		placement.roll = 0;
		placement.fov = CAnimatedCamera::DEFAULT_FOV;
	}
};

const SFixedAnswers &GetFixedAnswers()
{
	// Built on the first call and kept until exit, so the pointers and references handed out
	// outlive the camera.
	static const SFixedAnswers answers;
	return answers;
}
} // namespace

CAnimatedCamera::CAnimatedCamera(NAnimation::ISkeletonAnimator *newAnimator)
	: nearZ(DEFAULT_NEAR), farZ(DEFAULT_FAR), fov(DEFAULT_FOV), animator(newAnimator)
{
	if (animator)
		boneNode.SetNode(animator->CreateBoneFilterByName(CAMERA_BONE));
}

const CVec3 *CAnimatedCamera::GetTarget() { return &GetFixedAnswers().target; }

const SCameraPlacement *CAnimatedCamera::GetPlacement() { return &GetFixedAnswers().placement; }

const SCameraLimits &CAnimatedCamera::GetLimits() { return GetFixedAnswers().limits; }

const SCameraBounds &CAnimatedCamera::GetBounds() { return GetFixedAnswers().bounds; }

void CAnimatedCamera::SetNearFar(float newNear, float newFar)
{
	nearZ = newNear;
	farZ = newFar;
}

void CAnimatedCamera::GetNearFar(float *outNear, float *outFar)
{
	*outNear = nearZ;
	*outFar = farZ;
}

bool CAnimatedCamera::GetEye(SHMatrix *eye) { return IsValid(animator) && animator->GetBoneMatrixByName(CAMERA_BONE, eye); }

void CAnimatedCamera::SetupProjection(CTransformStack *stack, const CVec2 &screenSize)
{
	SHMatrix eye;
	// Returning before the stack is touched keeps perspective and view in step: either both change
	// or neither does.
	if (!GetEye(&eye))
		return;
	stack->SetPerspectiveForScreen(screenSize, fov, nearZ, farZ, CVec2(0, 0));
	stack->SetCamera(eye);
}

void CAnimatedCamera::Update(uint32_t) { boneNode.Refresh(); }

int CAnimatedCamera::Serialize(IBinSaver &saver)
{
	saver.Add(2, &nearZ);
	saver.Add(3, &farZ);
	saver.Add(4, &fov);
	saver.Add(5, &animator);
	// Only the watched node is stored, not the watch, so reading has to attach the loaded node
	// again.
	CObj<CFuncBase<SFBTransform>> bone = boneNode.GetNode();
	saver.Add(6, &bone);
	if (saver.IsReading())
		boneNode.SetNode(bone);
	return 0;
}

REGISTER_CLASS(CAnimatedCamera::CLASS_ID, CAnimatedCamera)
