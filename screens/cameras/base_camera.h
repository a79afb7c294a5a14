#pragma once
// What the three placed cameras share: the five motions read from keys and
// from the mouse, the floor, near and far, the projection centre, the
// placement with its limits and bounds, the shake of impulses and the stack
// of controllers. The view axes and the motion are the derived cameras'.
#include "fileio/bin_saver.h"
#include "main/game_messages.h"
#include "misc/nstl/list.h"
#include "screens/cameras/camera.h"

class CBaseCamera : public ICamera
{
public:
	// An impulse starts (start 0 = not yet) at the first update after it was added.
	struct SImpulse
	{
		uint32_t start = 0;
		float amplitude = 0;
	};
	struct SControllerEntry
	{
		bool savePlacement = false;
		SCameraPlacement saved;
		CObj<ICameraController> controller;

		// Chunk 2 save flag, 3 saved placement, 4 controller.
		int Serialize(IBinSaver &saver);
	};

	CBaseCamera();
	CBaseCamera(const CBaseCamera &src);
	CBaseCamera &operator=(const CBaseCamera &) = delete;

	const CVec3 *GetTarget() override { return &placement.target; }
	void SetupProjection(CTransformStack *stack, const CVec2 &screenSize) override;
	float GetFOV() override { return placement.fov; }
	void SetFOV(float fov) override { placement.fov = fov; }
	void SetNearFar(float nearZ, float farZ) override;
	void GetNearFar(float *nearZ, float *farZ) override;
	void SetProjCenter(const CVec2 &centre) override { projCenter = centre; }
	CVec2 GetProjCenter() override { return projCenter; }
	int32_t GetFloor() override { return floor; }
	void SetFloor(int32_t newFloor) override;
	void SetFloorRange(int32_t lowest, int32_t highest) override;
	void GetFloorRange(int32_t *lowest, int32_t *highest) override;
	const SCameraPlacement *GetPlacement() override { return &placement; }
	void SetPlacement(const SCameraPlacement &newPlacement, bool force) override;
	const SCameraLimits &GetLimits() override { return limits; }
	void SetLimits(const SCameraLimits &newLimits) override { limits = newLimits; }
	const SCameraLimits &GetSoftLimits() override { return limits; }
	void SetSoftLimits(const SCameraLimits &) override {}
	const SCameraBounds &GetBounds() override { return bounds; }
	void SetBounds(const SCameraBounds &newBounds) override { bounds = newBounds; }
	void AddImpulse(const CVec3 &source, float amplitude) override;
	void SetFollowSource(TCameraFollowNode *, bool) override {}
	bool IsFollowing() override { return false; }
	void SetSurface(ICameraSurface *) override {}
	void Lock() override { ++lockCount; }
	void Unlock() override { --lockCount; }
	bool IsLocked() override { return lockCount > 0 || !controllers.empty(); }
	void PushController(ICameraController *controller, bool savePlacement) override;
	void PopController() override;
	void RestorePlacement() override;
	// The shake and the controllers; derived cameras run it first.
	void Update(uint32_t now) override;
	void ProcessMessage(const SGameMessage &message, bool keysOnly) override;

	int Serialize(IBinSaver &saver) override;

	const CVec3 &GetShakeOffset() const { return shakeOffset; }
	const nstl::list<SImpulse> &GetImpulses() const { return impulses; }
	int32_t GetControllerCount() const { return static_cast<int32_t>(controllers.size()); }

protected:
	enum EMotion
	{
		MOTION_FORWARD = 0,
		MOTION_STRAFE = 1,
		MOTION_ZOOM = 2,
		MOTION_PITCH = 3,
		MOTION_ROTATE = 4,
		MOTION_COUNT = 5,
	};
	// Takes and resets the accumulated key or mouse input of a motion.
	float TakeKeys(EMotion motion) { return keyBindings[motion].TakeValue(); }
	float TakeMouse(EMotion motion) { return mouseBindings[motion].TakeValue(); }

	NInput::CGMOBinding keyBindings[MOTION_COUNT];
	NInput::CGMOBinding mouseBindings[MOTION_COUNT];
	int32_t lockCount = 0;
	int32_t floor = 4;
	int32_t lowestFloor = -3;
	int32_t highestFloor = 4;
	float nearZ = 1.0f;
	float farZ = 300.0f;
	CVec2 projCenter;
	SCameraPlacement placement;
	SCameraLimits limits;
	SCameraBounds bounds;
	// Only z is ever shaken.
	CVec3 shakeOffset;
	nstl::list<SImpulse> impulses;
	// The last entry is the top.
	nstl::list<SControllerEntry> controllers;
};
