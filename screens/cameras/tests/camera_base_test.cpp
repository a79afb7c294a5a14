// What every camera shares (shake, controllers, floors, projection) and the
// orbit and first-person cameras' motion.
#include <gtest/gtest.h>

#include <cmath>

#include "main/input_commands.h"
#include "misc/transform_stack.h"
#include "screens/cameras/camera_math.h"
#include "screens/cameras/camera_settings.h"
#include "screens/cameras/first_person_camera.h"
#include "screens/cameras/orbit_camera.h"
#include "screens/cameras/strategy_camera.h"

namespace
{
// Gives the camera one reading of a command. The value is set back to 0 afterwards because
// commands are shared by name, and a later message would read it again. The motion shows only
// after the camera's next Update.
void Feed(ICamera *camera, const char *command, float value)
{
	NInput::GetCommand(command).value = value;
	SGameMessage idle;
	idle.kind = GMK_IDLE;
	camera->ProcessMessage(idle, false);
	NInput::GetCommand(command).value = 0;
}

void ExpectNear(const CVec3 &a, const CVec3 &b, float tolerance)
{
	EXPECT_NEAR(a.x, b.x, tolerance);
	EXPECT_NEAR(a.y, b.y, tolerance);
	EXPECT_NEAR(a.z, b.z, tolerance);
}

// Holds the camera on a placement until its time is over.
class CHoldController : public ICameraController
{
	OBJECT_BASIC_METHODS(CHoldController);

public:
	uint32_t until = 0;
	SCameraPlacement shot;
	// Counts the updates, which lets the clone test prove that two cameras drive the same
	// controller object.
	int calls = 0;

	bool Update(ICamera *camera, uint32_t now) override
	{
		++calls;
		// The end is inclusive: at now == until the shot still holds, and the first later update
		// returns false, which makes the camera drop the controller.
		if (now > until)
			return false;
		// Forced, because the camera is locked while a controller is on it and refuses unforced
		// placements.
		camera->SetPlacement(shot, true);
		return true;
	}
};

TEST(CameraAxes, DefaultPitchLooksDownFromBehind)
{
	const float pitch = -0.9512044f;
	const CVec3 f = NCamera::GetForwardFor(pitch, 0);
	// The pitch is about 54.5 degrees downwards, so the view is roughly (0, 0.58, -0.81).
	ExpectNear(f, CVec3(0, std::cos(pitch), std::sin(pitch)), 1e-6f);
	// A quarter turn of yaw turns +Y to -X.
	ExpectNear(NCamera::GetForwardFor(0, 1.5707964f), CVec3(-1, 0, 0), 1e-6f);
	// The right axis is +X at yaw 0 and turns with the view, so a quarter turn brings it to +Y.
	ExpectNear(NCamera::GetRightFor(0, 1.5707964f, 0), CVec3(0, 1, 0), 1e-6f);
	// Roll tips the right axis about the view.
	ExpectNear(NCamera::GetRightFor(0, 0, 1.5707964f), CVec3(0, 0, -1), 1e-6f);
}

TEST(CameraShake, ImpulsesShakeAndDieAfterTheirLife)
{
	CObj<CCamera> camera = new CCamera();
	// Impulses of zero or negative strength are dropped at once and never enter the list.
	camera->AddImpulse(CVec3(), 0);
	camera->AddImpulse(CVec3(), -1);
	EXPECT_TRUE(camera->GetImpulses().empty());
	camera->AddImpulse(CVec3(), 2.0f);
	// The life of an impulse counts from the first update after it was added, so there is no decay
	// yet. The phase comes from absolute time: 3000 * 0.020943951 is ten full turns, the cosine is
	// 1 and the offset is 2.
	camera->Update(3000);
	EXPECT_NEAR(camera->GetShakeOffset().z, 2.0f * std::cos(3000 * 0.020943951f), 1e-4f);
	camera->Update(3100);
	// 100 ms later the phase has moved a third of a turn, cosine -0.5, and the decay is exp(-0.6),
	// about 0.549: the offset is about -0.549.
	EXPECT_NEAR(camera->GetShakeOffset().z, 2.0f * std::cos(3100 * 0.020943951f) * std::exp(-0.6f), 1e-4f);
	// Without shake the eye is the target minus 50 (the default distance) times the view
	// direction; what remains after taking that away must be the shake.
	EXPECT_NEAR(camera->GetPosition().z - camera->GetPlacement()->target.z + 50.0f * camera->GetForward().z,
		camera->GetShakeOffset().z, 1e-4f);
	// Exactly 1500 ms after its first update the impulse still lives; one millisecond more removes
	// it.
	camera->Update(4500);
	EXPECT_EQ(camera->GetImpulses().size(), 1u);
	camera->Update(4501);
	EXPECT_TRUE(camera->GetImpulses().empty());
	EXPECT_EQ(camera->GetShakeOffset().z, 0);
}

TEST(CameraControllers, AControllerHoldsTheCameraAndHandsBackTheSavedPlacement)
{
	CObj<CCamera> camera = new CCamera();
	SCameraPlacement start = *camera->GetPlacement();
	start.target = CVec3(5, 5, 0);
	// Unforced, and accepted because no controller is on the camera yet.
	camera->SetPlacement(start, false);
	// A null controller and one whose contents are already destroyed are both ignored, so neither
	// locks the camera.
	camera->PushController(nullptr, true);
	CObj<CHoldController> dead = new CHoldController();
	dead->ForceDestroyContents();
	camera->PushController(dead, true);
	EXPECT_FALSE(camera->IsLocked());

	CObj<CHoldController> hold = new CHoldController();
	hold->until = 2000;
	hold->shot.target = CVec3(100, 0, 0);
	// The second argument asks for the current placement, target (5, 5, 0), to be saved and given
	// back when the controller goes.
	camera->PushController(hold, true);
	EXPECT_TRUE(camera->IsLocked());
	// Locked: unforced placements are refused, input moves only the goal.
	SCameraPlacement other = start;
	other.target = CVec3(-7, 0, 0);
	camera->SetPlacement(other, false);
	camera->Update(1000);
	camera->Update(1100);
	EXPECT_EQ(camera->GetPlacement()->target, CVec3(100, 0, 0));
	// 2100 is past the controller's 2000, so this update drops it and puts the saved target back.
	camera->Update(2100);
	EXPECT_FALSE(camera->IsLocked());
	EXPECT_EQ(camera->GetPlacement()->target, CVec3(5, 5, 0));

	CObj<CHoldController> a = new CHoldController();
	a->until = 5000;
	camera->PushController(a, true);
	camera->Update(2200);
	// The controller dies while still on the camera, long before its time of 5000. The next update
	// must remove it and restore the placement just as if it had ended by itself.
	a->ForceDestroyContents();
	camera->Update(2300);
	EXPECT_EQ(camera->GetControllerCount(), 0);
	EXPECT_EQ(camera->GetPlacement()->target, CVec3(5, 5, 0));
}

TEST(CameraControllers, RestorePlacementTakesTheOldestSavedOne)
{
	CObj<CMayaCamera> camera = new CMayaCamera(1.0f);
	SCameraPlacement p = *camera->GetPlacement();
	p.target = CVec3(1, 0, 0);
	camera->SetPlacement(p, false);
	// Pushed with false, so the target (1, 0, 0) is not saved and cannot come back below.
	camera->PushController(new CHoldController(), false);
	p.target = CVec3(2, 0, 0);
	camera->SetPlacement(p, true);
	camera->PushController(new CHoldController(), true);
	p.target = CVec3(3, 0, 0);
	camera->SetPlacement(p, true);
	camera->PushController(new CHoldController(), true);
	// The saved placements are (2, 0, 0) and then (3, 0, 0). Restoring takes the first of them and
	// leaves the three controllers in place, while popping takes the newest controller with its
	// own saved placement.
	camera->RestorePlacement();
	EXPECT_EQ(camera->GetPlacement()->target, CVec3(2, 0, 0));
	EXPECT_EQ(camera->GetControllerCount(), 3);
	camera->PopController();
	EXPECT_EQ(camera->GetPlacement()->target, CVec3(3, 0, 0));
}

TEST(CameraFloors, TheFloorStaysInItsRange)
{
	CObj<CCamera> camera = new CCamera();
	EXPECT_EQ(camera->GetFloor(), 4);
	// Setting a range pulls the current floor into it at once: 4 becomes 2. Later requests are
	// clamped as well, so -5 becomes -1.
	camera->SetFloorRange(-1, 2);
	EXPECT_EQ(camera->GetFloor(), 2);
	camera->SetFloor(-5);
	EXPECT_EQ(camera->GetFloor(), -1);
	CObj<CFPCamera> fp = new CFPCamera();
	fp->SetFloorRange(0, 1);
	// The first-person camera answers this floor whatever range it is given.
	EXPECT_EQ(fp->GetFloor(), 65535);
}

TEST(CameraProjection, TheEyeIsAtTheViewMatrixAndTheTargetProjectsToTheCentre)
{
	CObj<CCamera> camera = new CCamera();
	SCameraPlacement p = *camera->GetPlacement();
	// A target off the origin and a turned yaw, so that a lost translation or swapped axes would
	// show.
	p.target = CVec3(10, 20, 3);
	p.yaw = 0.7f;
	camera->SetPlacement(p, true);
	ExpectNear(camera->GetViewMatrix().GetTranslation(), camera->GetPosition(), 1e-4f);
	ExpectNear(camera->GetPosition() + 50.0f * camera->GetForward(), p.target, 1e-4f);
	CTransformStack stack;
	camera->SetupProjection(&stack, CVec2(800, 600));
	CVec2 pixel;
	ASSERT_TRUE(stack.ProjectToScreen(p.target, CVec2(800, 600), &pixel));
	EXPECT_NEAR(pixel.x, 400, 0.05f);
	EXPECT_NEAR(pixel.y, 300, 0.05f);
	// A point to the camera's right lands right of the centre.
	ASSERT_TRUE(stack.ProjectToScreen(p.target + camera->GetRight(), CVec2(800, 600), &pixel));
	EXPECT_GT(pixel.x, 400);
	// And the ray back through the centre runs along the view.
	CVec3 dir, origin;
	stack.ScreenToWorldDir(&dir, &origin, CVec2(800, 600), CVec2(400, 300));
	// Normalized because the comparison is with the unit view direction.
	Normalize(&dir);
	ExpectNear(dir, camera->GetForward(), 1e-3f);
}

TEST(OrbitCamera, ZoomingInPastTheTargetCarriesTheTargetAndOutStopsAtTheLimit)
{
	CObj<CMayaCamera> camera = new CMayaCamera(1.0f);
	SCameraPlacement p = *camera->GetPlacement();
	p.distance = 2.0f;
	camera->SetPlacement(p, true);
	// Read before the zoom; the target starts at the origin, so its expected place is simply this
	// direction times the overshoot.
	const CVec3 f = camera->GetForward();
	// (2 + 2) * 2 * zoom * 0.5 = -6: four units past the target.
	Feed(camera, "camera_zoom", -1.5f);
	camera->Update(100);
	EXPECT_EQ(camera->GetPlacement()->distance, 0);
	ExpectNear(camera->GetPlacement()->target, f * 4.0f, 1e-4f);

	SCameraLimits limits;
	limits.maxDistance = 30;
	camera->SetLimits(limits);
	// The distance stands at 0 after the first part; this input would carry it past the new
	// maximum, and it stops at exactly 30.
	Feed(camera, "camera_zoom_mouse", 20.0f);
	camera->Update(200);
	EXPECT_EQ(camera->GetPlacement()->distance, 30.0f);
}

TEST(OrbitCamera, MovesScaleWithTheDistanceAndTurnsAtTheEditorSpeeds)
{
	CObj<CMayaCamera> camera = new CMayaCamera(1.0f);
	// Forward on the ground: 0.1 * 2 * 50 along +Y.
	Feed(camera, "camera_forward", 0.1f);
	camera->Update(100);
	// The move follows the ground although the camera looks down: z stays 0.
	ExpectNear(camera->GetPlacement()->target, CVec3(0, 10, 0), 1e-4f);
	Feed(camera, "camera_rotate", 0.25f);
	Feed(camera, "camera_roll", 0.25f);
	camera->Update(200);
	// An input of 0.25 gives -1 radian, a factor of 4 with the sign turned, for yaw and roll
	// alike; the pitch is untouched.
	EXPECT_NEAR(camera->GetPlacement()->yaw, -1.0f, 1e-6f);
	EXPECT_NEAR(camera->GetPlacement()->roll, -1.0f, 1e-6f);
	EXPECT_NEAR(camera->GetPlacement()->pitch, -0.9512044f, 1e-6f);
}

TEST(FirstPersonCamera, FliesAlongItsViewAndTurnsWithItsOwnKeys)
{
	CObj<CFPCamera> camera = new CFPCamera();
	SCameraPlacement p = *camera->GetPlacement();
	p.pitch = 0;
	camera->SetPlacement(p, true);
	Feed(camera, "camera_forward", 1.5f);
	camera->Update(100);
	// At pitch 0 the view is +Y, and an input of 1.5 moves the camera 3 units, two per unit of
	// input.
	ExpectNear(camera->GetPosition(), CVec3(0, 3, 0), 1e-5f);
	// Strafe is mirrored: positive input goes left.
	Feed(camera, "camera_strafe", 1.0f);
	camera->Update(200);
	ExpectNear(camera->GetPosition(), CVec3(-2, 3, 0), 1e-5f);
	Feed(camera, "camera_fps_rotate", 0.5f);
	Feed(camera, "camera_fps_pitch", 0.25f);
	camera->Update(300);
	// Both keys count double: 0.5 gives a yaw of -1, with the sign turned, and 0.25 a pitch of
	// 0.5. Turning leaves the position where it was.
	EXPECT_NEAR(camera->GetPlacement()->yaw, -1.0f, 1e-6f);
	EXPECT_NEAR(camera->GetPlacement()->pitch, 0.5f, 1e-6f);
	ExpectNear(camera->GetViewMatrix().GetTranslation(), CVec3(-2, 3, 0), 1e-5f);
	ExpectNear(camera->GetViewMatrix().RotateVector(CVec3(0, 1, 0)), camera->GetForward(), 1e-5f);
}

TEST(CameraClone, ACloneCopiesThePlacementAndSharesTheControllers)
{
	CObj<CCamera> camera = new CCamera();
	SCameraPlacement p = *camera->GetPlacement();
	p.target = CVec3(1, 2, 3);
	camera->SetPlacement(p, true);
	CObj<CHoldController> hold = new CHoldController();
	hold->until = 100000;
	camera->PushController(hold, true);
	CObj<CCamera> copy = dynamic_cast<CCamera *>(camera->Clone());
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->GetPlacement()->target, CVec3(1, 2, 3));
	EXPECT_TRUE(copy->IsLocked());
	copy->Update(500);
	// Updating the copy reaches the controller pushed on the original, so they share one object
	// and not a copy of it.
	EXPECT_EQ(hold->calls, 1);
	EXPECT_EQ(camera->GetControllerCount(), 1);
	// Pops from the copy's own list and restores the placement saved there; the original keeps its
	// controller and stays locked.
	copy->PopController();
	EXPECT_EQ(copy->GetPlacement()->target, CVec3(1, 2, 3));
	EXPECT_TRUE(camera->IsLocked());
	// The copy reads input of its own.
	Feed(copy, "camera_forward", 1.0f);
	copy->Update(600);
	// Checks the goal because input moves that at once, while the shown placement only approaches
	// it.
	EXPECT_GT(copy->GetGoalPlacement().target.y, 2.0f);
}
} // namespace
