#pragma once
// The strategy camera of the adventure map and the combat arena. Input moves
// a goal placement, held by hard limits and damped past soft ones; the
// placement approaches the goal smoothly, frame-rate independent. The target
// can follow a moving object, rests on the ground of a surface and stays in
// the bounds; keys change the floor shown.
#include "screens/cameras/base_camera.h"

class CCamera : public CBaseCamera
{
	OBJECT_BASIC_METHODS(CCamera);

public:
	enum EFollowState : int32_t
	{
		FOLLOW_IDLE = 0,
		FOLLOW_ACTIVE = 1,
		// The player moved the camera while it followed.
		FOLLOW_OVERRIDDEN = 2,
	};

	CCamera();
	CCamera(const CCamera &src);

	CVec3 GetForward() override;
	CVec3 GetRight() override;
	CVec3 GetPosition() override;
	SHMatrix GetViewMatrix() override;
	void SetPlacement(const SCameraPlacement &newPlacement, bool force) override;
	const SCameraLimits &GetSoftLimits() override { return softLimits; }
	void SetSoftLimits(const SCameraLimits &newLimits) override { softLimits = newLimits; }
	void SetFollowSource(TCameraFollowNode *node, bool followNow) override;
	bool IsFollowing() override;
	void SetSurface(ICameraSurface *newSurface) override { surface = newSurface; }
	void Update(uint32_t now) override;
	void ProcessMessage(const SGameMessage &message, bool keysOnly) override;

	int Serialize(IBinSaver &saver) override;

	const SCameraPlacement &GetGoalPlacement() const { return goal; }
	int32_t GetFollowState() const { return followState; }

	// How much faster the camera moves zoomed out: 1 at the soft minimum
	// distance, 2 at the soft maximum.
	float DistanceFactor() const;
	// A value moved by delta within hard limits, the input damped past the
	// soft ones and, without input, drawn back into the soft range.
	static float StepWithSoftLimits(float value, float softMin, float softMax, float hardMin, float hardMax, float delta,
		float elapsed, float threshold);
	static void SmoothPlacement(SCameraPlacement *next, const SCameraPlacement &goal, float time, float threshold);

private:
	void AddTargetMove(const CVec3 &move);
	void ClampTargetToBounds(SCameraPlacement *p) const;
	void Follow();

	NInput::CGMOBinding nextFloorBinding;
	NInput::CGMOBinding prevFloorBinding;
	NInput::CGMOBinding floorSliderBinding;
	SCameraPlacement goal;
	int32_t previousUpdate = -1;
	SCameraLimits softLimits;
	// Kept in saves; nothing reads them.
	int32_t reservedA = 0;
	int32_t reservedB = 0;
	uint8_t reservedByte = 0;
	CObj<TCameraFollowNode> followSource;
	int followVersion = 0;
	int32_t followState = FOLLOW_IDLE;
	CVec3 lastFollowed;
	CObj<ICameraSurface> surface;
};
