// The strategy camera driven through its input commands, frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "main/game_messages.h"
#include "main/input_commands.h"
#include "misc/class_registry.h"
#include "screens/cameras/camera_factory.h"
#include "screens/cameras/camera_math.h"
#include "screens/cameras/camera_settings.h"
#include "screens/cameras/strategy_camera.h"

namespace NStrategyCameraTest
{
namespace
{
// Radians in a degree: 45 * DEG is about 0.785.
constexpr float DEG = 0.017453292f;

// A placement node moved by the test, as a walking hero's would be.
class CTestMover : public CFuncBase<SFBTransform>
{
	OBJECT_BASIC_METHODS(CTestMover);

public:
	// Raises the version along with the value, so that a move shows as a change of the node.
	void MoveTo(const CVec3 &pos)
	{
		MakeFBTransformPos(&value, pos);
		IncrementVersion();
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(1, &value.forward);
		return 0;
	}
};

// In spite of its name the surface slopes along both axes: at (4, 0) it is 2 high, at (4, 4) it is
// 3.
class CFlatSurface : public ICameraSurface
{
	OBJECT_BASIC_METHODS(CFlatSurface);

public:
	float GetHeight(float x, float y) override { return 0.5f * x + 0.25f * y; }
};
} // namespace

// The save test writes a camera together with its follow source, so the mover needs a class id
// from which loading can make it again.
REGISTER_CLASS(0x7E570001, CTestMover)

namespace
{
// One frame of input: the command's value as a slider gathered it, offered
// to the camera by the frame's idle message.
void Feed(ICamera *camera, const char *command, float value)
{
	NInput::GetCommand(command).value = value;
	SGameMessage idle;
	idle.kind = GMK_IDLE;
	camera->ProcessMessage(idle, false);
	// Commands are shared by name between all cameras and tests; a value left here would be read
	// again by the next message.
	NInput::GetCommand(command).value = 0;
}

// The first Update only sets the clock, so after this one at 1000 an Update(1100) is a frame of
// 100 ms.
CObj<CCamera> MakeCamera()
{
	CObj<CCamera> camera = new CCamera();
	camera->Update(1000);
	return camera;
}

TEST(StrategyCamera, FirstUpdateOnlyRecordsTheTime)
{
	CObj<CCamera> camera = new CCamera();
	Feed(camera, "camera_forward", 1.0f);
	camera->Update(1000);
	EXPECT_EQ(camera->GetGoalPlacement().target, CVec3());
	EXPECT_EQ(camera->GetPlacement()->target, CVec3());
	// The same time again: nothing moves and the input taken is dropped.
	Feed(camera, "camera_forward", 1.0f);
	camera->Update(1000);
	// A real frame without new input: had the second Feed been kept instead of dropped, the goal
	// would move here.
	camera->Update(1100);
	EXPECT_EQ(camera->GetGoalPlacement().target, CVec3());
}

TEST(StrategyCamera, KeysMoveTheGoalAndThePlacementFollowsSmoothly)
{
	CObj<CCamera> camera = MakeCamera();
	// Forward: along the view projected on the ground (+Y at yaw 0), ten units
	// per unit of input at the factor of the distance.
	const float factor = camera->DistanceFactor();
	// Half a unit of input makes 0.5 * 10 = 5 units, times the factor.
	Feed(camera, "camera_forward", 0.5f);
	camera->Update(1100);
	EXPECT_NEAR(camera->GetGoalPlacement().target.y, 5.0f * factor, 1e-4f);
	EXPECT_NEAR(camera->GetGoalPlacement().target.x, 0, 1e-5f);
	// 100 ms of the approach keeps 1/9000^0.1 of the way.
	const float kept = std::pow(0.00011111111f, 0.1f);
	// About 0.40 of the way is left after this frame, so the placement has covered about 0.60 of
	// it.
	EXPECT_NEAR(camera->GetPlacement()->target.y, 5.0f * factor * (1 - kept), 1e-3f);
	// The goal stays put without input, and 38 more frames of the same approach bring the
	// remainder far below the tolerance.
	for (uint32_t t = 1200; t < 5000; t += 100)
		camera->Update(t);
	EXPECT_NEAR(camera->GetPlacement()->target.y, 5.0f * factor, 0.03f);
}

TEST(StrategyCamera, MouseInputIsReadUnlessTheCursorIsOverAWindow)
{
	CObj<CCamera> camera = MakeCamera();
	NInput::GetCommand("camera_strafe_mouse").value = 0.3f;
	SGameMessage idle;
	idle.kind = GMK_IDLE;
	// The second argument tells that the cursor is over a window. The command keeps its 0.3, so
	// the later message with false finds the same value and takes it.
	camera->ProcessMessage(idle, true);
	camera->Update(1100);
	EXPECT_EQ(camera->GetGoalPlacement().target, CVec3());
	camera->ProcessMessage(idle, false);
	NInput::GetCommand("camera_strafe_mouse").value = 0;
	camera->Update(1200);
	// Strafe runs along the right axis (+X at yaw 0).
	EXPECT_NEAR(camera->GetGoalPlacement().target.x, 3.0f * camera->DistanceFactor(), 1e-4f);
}

TEST(StrategyCamera, ALongFrameMovesAsFarAsOneOfAHundredMilliseconds)
{
	CObj<CCamera> a = MakeCamera();
	CObj<CCamera> b = MakeCamera();
	SCameraPlacement p = *a->GetPlacement();
	p.target = CVec3(0, 0, 0);
	// Both cameras start from one placement, so the length of the frame is all that differs
	// between them.
	a->SetPlacement(p, true);
	b->SetPlacement(p, true);
	Feed(a, "camera_zoom", 1.0f);
	Feed(b, "camera_zoom", 1.0f);
	a->Update(1100);
	// A frame of 250 ms counts as 100 ms, which makes the two distances equal to the last bit.
	b->Update(1250);
	EXPECT_EQ(a->GetPlacement()->distance, b->GetPlacement()->distance);
	// Without this check the test would also pass if neither camera had zoomed at all.
	EXPECT_NE(a->GetPlacement()->distance, 50.0f);
}

TEST(StrategyCamera, FreeYawTurnsWithoutLimitsAndLimitedYawSpringsBack)
{
	CObj<CCamera> camera = MakeCamera();
	Feed(camera, "camera_rotate", 2.0f);
	camera->Update(1100);
	// Without limits a positive input lowers the yaw; under the limits set below it is expected to
	// raise it.
	EXPECT_NEAR(camera->GetGoalPlacement().yaw, -2.0f * camera->DistanceFactor(), 1e-5f);

	CObj<CCamera> limited = MakeCamera();
	SCameraLimits hard;
	hard.minYaw = -45 * DEG;
	hard.maxYaw = 45 * DEG;
	limited->SetLimits(hard);
	// Soft yaw 0 and 0: any turn is damped by the room left before the hard limit.
	Feed(limited, "camera_rotate", 0.1f);
	limited->Update(1100);
	const float first = limited->GetGoalPlacement().yaw;
	EXPECT_GT(first, 0);
	EXPECT_LE(first, 45 * DEG);
	// Fifty frames of strong input, the last at 6100, press the yaw against the hard limit; the
	// Update at 6200 is then a single released frame of 100 ms.
	for (int i = 0; i < 50; ++i)
	{
		Feed(limited, "camera_rotate", 5.0f);
		limited->Update(1200 + 100 * i);
	}
	EXPECT_NEAR(limited->GetGoalPlacement().yaw, 45 * DEG, 1e-3f);
	// Released: a tenth of the excess left after each second.
	limited->Update(6200);
	// 0.1^0.1 is about 0.79, so about 35.7 of the 45 degrees remain after a tenth of a second.
	EXPECT_NEAR(limited->GetGoalPlacement().yaw, 45 * DEG * std::pow(0.1f, 0.1f), 1e-3f);
}

TEST(StrategyCamera, YawSmoothingTakesTheShortWayRound)
{
	SCameraPlacement next;
	next.yaw = 3.1f;
	SCameraPlacement goal = next;
	goal.yaw = -3.1f;
	// The short way from 3.1 to -3.1 is about 0.08 across pi, the long way 6.2 through 0. The
	// result has to lie between 3.1 - 2 pi, about -3.183, and -3.1.
	CCamera::SmoothPlacement(&next, goal, 100, 0.03f);
	// Through pi: taken as 3.1 - 2 pi, it moves up toward -3.1, never down through 0.
	EXPECT_GT(next.yaw, 3.1f - 2 * 3.14159265f);
	EXPECT_LT(next.yaw, -3.1f);
}

TEST(StrategyCamera, DominantAxisDropsTheSmallerTurn)
{
	CObj<CCamera> camera = MakeCamera();
	const float pitch = camera->GetGoalPlacement().pitch;
	// Both commands must be set for the same message, which Feed cannot do with its single
	// command.
	NInput::GetCommand("camera_rotate").value = 1.0f;
	NInput::GetCommand("camera_pitch").value = 0.05f;
	SGameMessage idle;
	idle.kind = GMK_IDLE;
	camera->ProcessMessage(idle, false);
	NInput::GetCommand("camera_rotate").value = 0;
	NInput::GetCommand("camera_pitch").value = 0;
	camera->Update(1100);
	// Exact equality: the smaller turn is dropped whole, not merely reduced.
	EXPECT_EQ(camera->GetGoalPlacement().pitch, pitch);
	EXPECT_NE(camera->GetGoalPlacement().yaw, 0);
}

TEST(StrategyCamera, ZoomIsHeldByTheHardLimitsAndHugeZoomIsIgnored)
{
	CObj<CCamera> camera = MakeCamera();
	SCameraLimits limits;
	limits.minDistance = 10;
	limits.maxDistance = 60;
	camera->SetLimits(limits);
	// With the soft limits equal to the hard ones there is no range to spring back from, so the
	// distance can rest at exactly 60.
	camera->SetSoftLimits(limits);
	// An input this large is not clamped to the limit of 60 but left out, and the distance stays
	// at its starting 50.
	Feed(camera, "camera_zoom", 500.0f);
	camera->Update(1100);
	EXPECT_EQ(camera->GetGoalPlacement().distance, 50.0f);
	for (int i = 0; i < 20; ++i)
	{
		Feed(camera, "camera_zoom", 5.0f);
		camera->Update(1200 + 100 * i);
	}
	EXPECT_EQ(camera->GetGoalPlacement().distance, 60.0f);
}

TEST(StrategyCamera, BoundsHoldTheTarget)
{
	CObj<CCamera> camera = MakeCamera();
	// The order is xMin, yMin, xMax, yMax, so scrolling forward along +Y ends at 20.
	camera->SetBounds(SCameraBounds{0, 0, 10, 20});
	for (int i = 0; i < 30; ++i)
	{
		Feed(camera, "camera_forward", 5.0f);
		camera->Update(1100 + 100 * i);
	}
	EXPECT_EQ(camera->GetGoalPlacement().target.y, 20.0f);
	// The smoothed placement approaches the held goal from below and must not overshoot it.
	EXPECT_LE(camera->GetPlacement()->target.y, 20.0f);
	EXPECT_EQ(camera->GetPlacement()->target.x, 0);
}

TEST(StrategyCamera, FollowsAMovingTargetUntilThePlayerTakesOver)
{
	CObj<CCamera> camera = MakeCamera();
	CObj<CTestMover> hero = new CTestMover();
	hero->MoveTo(CVec3(4, 6, 1));
	// With false, the place where the hero already stands is not taken as a move; following starts
	// with the next MoveTo.
	camera->SetFollowSource(hero, false);
	camera->Update(1100);
	// Not moved yet: nothing followed.
	EXPECT_EQ(camera->GetGoalPlacement().target, CVec3());
	// The hero stands at (4, 6), far from the target, so the distance alone does not make the
	// camera follow.
	EXPECT_FALSE(camera->IsFollowing());

	hero->MoveTo(CVec3(8, 6, 1));
	camera->Update(1200);
	EXPECT_EQ(camera->GetFollowState(), CCamera::FOLLOW_ACTIVE);
	// The goal takes x and y from the node but not its height of 1.
	EXPECT_EQ(camera->GetGoalPlacement().target, CVec3(8, 6, 0));
	EXPECT_TRUE(camera->IsFollowing());

	// The player scrolls: following stops while the hero walks on.
	Feed(camera, "camera_strafe", 0.1f);
	hero->MoveTo(CVec3(10, 6, 1));
	camera->Update(1300);
	EXPECT_EQ(camera->GetFollowState(), CCamera::FOLLOW_OVERRIDDEN);
	const CVec3 scrolled = camera->GetGoalPlacement().target;
	hero->MoveTo(CVec3(12, 6, 1));
	camera->Update(1400);
	EXPECT_EQ(camera->GetGoalPlacement().target, scrolled);
	// The hero stops; its next move is followed again.
	camera->Update(1500);
	EXPECT_EQ(camera->GetFollowState(), CCamera::FOLLOW_IDLE);
	hero->MoveTo(CVec3(14, 2, 1));
	camera->Update(1600);
	EXPECT_EQ(camera->GetGoalPlacement().target, CVec3(14, 2, 0));
}

TEST(StrategyCamera, IsFollowingComparesBothHorizontalDistancesWhole)
{
	struct SCase
	{
		CVec3 node;
		bool following;
	};
	// A difference of 0.02 on each axis still counts as arrived and 0.05 on either one does not,
	// whatever its sign. The height of 5 in the second case plays no part.
	const SCase cases[] = {
		{CVec3(0, 0, 0), false},
		{CVec3(0.02f, -0.02f, 5), false},
		{CVec3(0.05f, 0, 0), true},
		{CVec3(-0.05f, 0, 0), true},
		{CVec3(0, 0.05f, 0), true},
		// Behind the target: as far as in front of it.
		{CVec3(0, -0.05f, 0), true},
	};
	for (const SCase &c : cases)
	{
		CObj<CCamera> camera = new CCamera();
		CObj<CTestMover> node = new CTestMover();
		node->MoveTo(c.node);
		// With true the camera follows from the start. No Update runs, so its target is still at
		// the origin and each node's position is the distance tested.
		camera->SetFollowSource(node, true);
		EXPECT_EQ(camera->IsFollowing(), c.following) << c.node.x << " " << c.node.y;
	}
}

TEST(StrategyCamera, TheTargetRestsOnTheSurface)
{
	CObj<CCamera> camera = MakeCamera();
	camera->SetSurface(new CFlatSurface());
	Feed(camera, "camera_strafe", 0.4f);
	camera->Update(1100);
	const CVec3 &goal = camera->GetGoalPlacement().target;
	// Strafing leaves y at 0, so the surface's height comes down to 0.5 * x.
	EXPECT_NEAR(goal.z, 0.5f * goal.x, 1e-5f);
}

TEST(StrategyCamera, FloorKeysAndTheFloorSlider)
{
	struct SCase
	{
		float slider;
		int floorChange;
	};
	// Five times the amount to the nearest, halves to even; one floor at most.
	const SCase cases[] = {{0.1f, 0}, {0.11f, 1}, {3.0f, 1}, {-0.3f, -1}, {0.3f, 1}, {0.5f / 5, 0}};
	for (const SCase &c : cases)
	{
		CObj<CCamera> camera = new CCamera();
		// The range leaves room on both sides of floor 2, so its ends cannot hide a wrong step.
		camera->SetFloorRange(-3, 10);
		camera->SetFloor(2);
		Feed(camera, "floor_slider", c.slider);
		EXPECT_EQ(camera->GetFloor(), 2 + c.floorChange) << c.slider;
	}
	CObj<CCamera> camera = new CCamera();
	camera->SetFloorRange(-1, 2);
	// Setting the range puts the camera on its top floor.
	EXPECT_EQ(camera->GetFloor(), 2);
	SGameMessage press = NInput::MakeMessage("prev_floor", 0, 0, GMK_KEY_WINDOW_EVENT);
	camera->ProcessMessage(press, true);
	EXPECT_EQ(camera->GetFloor(), 1);
	press = NInput::MakeMessage("next_floor", 0, 0, GMK_KEY_WINDOW_EVENT);
	// Floor keys are taken even with the cursor over a window. The first press goes from 1 to 2,
	// and the second is held by the top of the range.
	camera->ProcessMessage(press, true);
	camera->ProcessMessage(press, true);
	EXPECT_EQ(camera->GetFloor(), 2);
}

TEST(StrategyCamera, InversionSettingsTurnTheInputAround)
{
	NCamera::GetCameraSettings().invertScrollX = true;
	CObj<CCamera> camera = MakeCamera();
	Feed(camera, "camera_forward", 0.5f);
	camera->Update(1100);
	// The settings are shared by all cameras, so the flag is put back before anything else runs.
	NCamera::GetCameraSettings().invertScrollX = false;
	EXPECT_LT(camera->GetGoalPlacement().target.y, 0);
}

TEST(StrategyCamera, SavedAndLoadedWithItsFollowSource)
{
	CObj<CCamera> camera = MakeCamera();
	CObj<CTestMover> hero = new CTestMover();
	hero->MoveTo(CVec3(3, 4, 0));
	camera->SetFollowSource(hero, true);
	SCameraLimits soft;
	soft.maxDistance = 77;
	camera->SetSoftLimits(soft);
	camera->SetBounds(SCameraBounds{1, 2, 300, 400});
	camera->SetFloorRange(0, 3);
	camera->AddImpulse(CVec3(), 2.0f);
	Feed(camera, "camera_forward", 0.5f);
	camera->Update(1100);

	CMemoryStream stream;
	// Saved through the interface, so loading has to find the class by its id and create the
	// object itself.
	CObj<ICamera> saved = camera.GetPtr();
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &saved);
	}
	stream.Seek(0);
	CObj<ICamera> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loaded);
	}
	CCamera *copy = dynamic_cast<CCamera *>(loaded.GetPtr());
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->GetGoalPlacement().target, camera->GetGoalPlacement().target);
	EXPECT_EQ(copy->GetPlacement()->target, camera->GetPlacement()->target);
	EXPECT_EQ(copy->GetSoftLimits().maxDistance, 77.0f);
	EXPECT_EQ(copy->GetBounds().yMax, 400.0f);
	EXPECT_EQ(copy->GetFloor(), 3);
	EXPECT_EQ(copy->GetImpulses().size(), 1u);
	// The scroll took over from following.
	EXPECT_EQ(copy->GetFollowState(), CCamera::FOLLOW_OVERRIDDEN);
	// Both go on alike from here.
	camera->Update(1200);
	// The copy must also have kept the time of its last update, since a camera without one would
	// only record 1200 and stand still.
	copy->Update(1200);
	EXPECT_EQ(copy->GetPlacement()->target, camera->GetPlacement()->target);
	EXPECT_EQ(copy->GetShakeOffset(), camera->GetShakeOffset());
}

TEST(CameraFactory, MakesEachKindAndNothingElse)
{
	CObj<ICamera> strategy = CreateCamera(CAMERA_STRATEGY, 1.0f);
	CObj<ICamera> orbit = CreateCamera(CAMERA_ORBIT, 1.0f);
	CObj<ICamera> fp = CreateCamera(CAMERA_FIRST_PERSON, 1.0f);
	EXPECT_NE(dynamic_cast<CCamera *>(strategy.GetPtr()), nullptr);
	EXPECT_NE(orbit.GetPtr(), nullptr);
	EXPECT_EQ(fp->GetFloor(), 65535);
	// A kind the factory does not know gives null on either side of the valid ones.
	EXPECT_EQ(CreateCamera(3, 1.0f), nullptr);
	EXPECT_EQ(CreateCamera(-1, 1.0f), nullptr);
	EXPECT_EQ(NClassRegistry::GetClassId(strategy), 0xF2221130u);
	EXPECT_EQ(NClassRegistry::GetClassId(orbit), 0xA2912170u);
	EXPECT_EQ(NClassRegistry::GetClassId(fp), 0xF2221131u);
}
} // namespace
} // namespace NStrategyCameraTest
