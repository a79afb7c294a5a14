#pragma once
// A camera that looks through the bone "camera" of an animated model: the
// model's animation carries the camera path, and scripted flights play it.
// It takes no input and keeps no placement, limits, floors or controllers;
// the placement queries answer fixed defaults so that screen code written
// for the placed cameras keeps working while it is active.
#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "screens/cameras/camera.h"

namespace NAnimation
{
class ISkeletonAnimator;
}

class CAnimatedCamera : public ICamera
{
	OBJECT_BASIC_METHODS(CAnimatedCamera);

public:
	static constexpr uint32_t CLASS_ID = 0x5016C000;
	static constexpr float DEFAULT_NEAR = 1.0f;
	static constexpr float DEFAULT_FAR = 300.0f;
	static constexpr float DEFAULT_FOV = 35.0f;

	// Empty, for loading: no animator, no bone, zero distances.
	CAnimatedCamera() = default;
	// Follows the bone "camera" of the animator (no bone: nothing to follow).
	explicit CAnimatedCamera(NAnimation::ISkeletonAnimator *animator);

	CVec3 GetForward() override { return CVec3(0, 1, 0); }
	CVec3 GetRight() override { return CVec3(1, 0, 0); }
	CVec3 GetPosition() override { return CVec3(0, 0, 0); }
	SHMatrix GetViewMatrix() override { return SHMatrix::Identity(); }
	const CVec3 *GetTarget() override;
	// Sets nothing without a live animator or without the bone: the view
	// keeps the projection of the previous frame.
	void SetupProjection(CTransformStack *stack, const CVec2 &screenSize) override;
	float GetFOV() override { return fov; }
	void SetFOV(float newFov) override { fov = newFov; }
	void SetNearFar(float newNear, float newFar) override;
	void GetNearFar(float *outNear, float *outFar) override;
	void SetProjCenter(const CVec2 &) override {}
	CVec2 GetProjCenter() override { return CVec2(0, 0); }
	int32_t GetFloor() override { return 0; }
	void SetFloor(int32_t) override {}
	void SetFloorRange(int32_t, int32_t) override {}
	void GetFloorRange(int32_t *, int32_t *) override {}
	const SCameraPlacement *GetPlacement() override;
	void SetPlacement(const SCameraPlacement &, bool) override {}
	const SCameraLimits &GetLimits() override;
	void SetLimits(const SCameraLimits &) override {}
	const SCameraLimits &GetSoftLimits() override { return GetLimits(); }
	void SetSoftLimits(const SCameraLimits &) override {}
	const SCameraBounds &GetBounds() override;
	void SetBounds(const SCameraBounds &) override {}
	void AddImpulse(const CVec3 &, float) override {}
	void SetFollowSource(TCameraFollowNode *, bool) override {}
	bool IsFollowing() override { return false; }
	void SetSurface(ICameraSurface *) override {}
	void Lock() override {}
	void Unlock() override {}
	bool IsLocked() override { return false; }
	// A flight cannot be taken over: controllers are dropped.
	// A flight takes no controller: one handed over is let go at once.
	void PushController(ICameraController *controller, bool) override { CObj<ICameraController> discard(controller); }
	void PopController() override {}
	void RestorePlacement() override {}
	// Brings the bone's transform up to the current frame.
	void Update(uint32_t now) override;
	void ProcessMessage(const SGameMessage &, bool) override {}

	// The eye's placement (x right, y forward, z up): the world matrix of the
	// bone "camera"; false without a live animator or without the bone.
	// The screens draw their view from it: the placement queries above
	// answer the fixed defaults.
	bool GetEye(SHMatrix *eye);

	NAnimation::ISkeletonAnimator *GetAnimator() const { return animator.GetPtr(); }
	CFuncBase<SFBTransform> *GetBoneNode() const { return boneNode.GetNode(); }

	// 2 near, 3 far, 4 field of view, 5 animator, 6 bone node.
	int Serialize(IBinSaver &saver) override;

private:
	float nearZ = 0;
	float farZ = 0;
	float fov = 0;
	CObj<NAnimation::ISkeletonAnimator> animator;
	CNodeWatch<CFuncBase<SFBTransform>> boneNode;
};
