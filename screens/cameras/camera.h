#pragma once
// The camera a screen looks at its world through. A camera keeps a placement
// (a target seen from a distance under three angles), limits and soft limits
// on it, a rectangle the target stays in, near and far distances, a current
// floor, a shake offset and a stack of controllers that may take it over for
// a while. It reads its own input: the screen offers it every input message
// that nothing else took. The screen updates it once per drawn frame and then
// lets it set up the projection of the frame's transform stack.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "main/game_message.h"
#include "misc/matrix.h"
#include "misc/object_base.h"
#include "misc/transform_stack.h"
#include "screens/cameras/camera_placement.h"

class ICamera;

// Takes a camera over while it answers true; the camera drops it afterwards.
class ICameraController : public CObjectBase
{
public:
	// now: the screen time in milliseconds.
	virtual bool Update(ICamera *camera, uint32_t now) = 0;
};

// The height of the ground under a point, for the strategy camera's target.
class ICameraSurface : public CObjectBase
{
public:
	virtual float GetHeight(float x, float y) = 0;
};

// A node whose value is a placement; the camera follows its translation.
using TCameraFollowNode = CFuncBase<SFBTransform>;

class ICamera : public CObjectBase
{
public:
	// Unit view direction and the unit right-hand axis.
	virtual CVec3 GetForward() = 0;
	virtual CVec3 GetRight() = 0;
	// The eye.
	virtual CVec3 GetPosition() = 0;
	// The eye's placement in the world (x right, y forward, z up).
	virtual SHMatrix GetViewMatrix() = 0;
	virtual const CVec3 *GetTarget() = 0;
	// Perspective for the screen size (pixels) and the view as the stack's camera.
	virtual void SetupProjection(CTransformStack *stack, const CVec2 &screenSize) = 0;
	// Degrees; the current placement's.
	virtual float GetFOV() = 0;
	virtual void SetFOV(float fov) = 0;
	virtual void SetNearFar(float nearZ, float farZ) = 0;
	virtual void GetNearFar(float *nearZ, float *farZ) = 0;
	virtual void SetProjCenter(const CVec2 &centre) = 0;
	virtual CVec2 GetProjCenter() = 0;
	virtual int32_t GetFloor() = 0;
	// Clamped to the floor range.
	virtual void SetFloor(int32_t floor) = 0;
	virtual void SetFloorRange(int32_t lowest, int32_t highest) = 0;
	virtual void GetFloorRange(int32_t *lowest, int32_t *highest) = 0;
	virtual const SCameraPlacement *GetPlacement() = 0;
	// Ignored while the camera is locked unless forced.
	virtual void SetPlacement(const SCameraPlacement &placement, bool force) = 0;
	virtual const SCameraLimits &GetLimits() = 0;
	virtual void SetLimits(const SCameraLimits &limits) = 0;
	virtual const SCameraLimits &GetSoftLimits() = 0;
	virtual void SetSoftLimits(const SCameraLimits &limits) = 0;
	virtual const SCameraBounds &GetBounds() = 0;
	virtual void SetBounds(const SCameraBounds &bounds) = 0;
	// A shake of the given amplitude; the source (what shook) is not used by
	// the cameras.
	virtual void AddImpulse(const CVec3 &source, float amplitude) = 0;
	// The target follows the node's translation (null stops following).
	virtual void SetFollowSource(TCameraFollowNode *node, bool followNow) = 0;
	virtual bool IsFollowing() = 0;
	virtual void SetSurface(ICameraSurface *surface) = 0;
	virtual void Lock() = 0;
	virtual void Unlock() = 0;
	// Locked by Lock or by a controller on the stack.
	virtual bool IsLocked() = 0;
	virtual void PushController(ICameraController *controller, bool savePlacement) = 0;
	virtual void PopController() = 0;
	// Puts back the placement saved by the oldest controller that saved one.
	virtual void RestorePlacement() = 0;
	// Once per drawn frame with the screen time in milliseconds.
	virtual void Update(uint32_t now) = 0;
	// keysOnly: the cursor is over a window, so the mouse must not move the camera.
	virtual void ProcessMessage(const SGameMessage &message, bool keysOnly) = 0;
};

// The kinds CreateCamera makes.
enum ECameraKind : int32_t
{
	CAMERA_STRATEGY = 0,
	CAMERA_ORBIT = 1,
	CAMERA_FIRST_PERSON = 2,
};
