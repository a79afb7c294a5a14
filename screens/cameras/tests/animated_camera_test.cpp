// The animated camera: the fixed answers every screen reads of it, the eye
// carried along the keys of the demo camera rig's flight (made by modelc at
// data build), the makers' refusals and a save that loads back flying.
#include <gtest/gtest.h>

#include <cmath>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/transform_stack.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/records/model_records.h"
#include "screens/cameras/animated_camera.h"
#include "screens/cameras/camera_factory.h"

namespace
{
// The rig of data/models/demo_models.txt: the bone "camera" rests at
// (0, -14, 8) and flies 6 units along (0, 1, -0.5) in 8 s while its pitch
// goes from -30 to -33 degrees.
constexpr int32_t RIG = 15010;
constexpr int32_t RIG_FLIGHT = 15110;
constexpr int32_t BANNER = 17002; // a skeleton without the bone "camera"
constexpr float DEGREE = 3.14159265f / 180.0f;

// Its Update always returns true, so a camera that accepted it would stay locked; that makes the
// unlocked answer below a real check that the push was ignored.
class CHold : public ICameraController
{
	OBJECT_BASIC_METHODS(CHold);

public:
	bool Update(ICamera *, uint32_t) override { return true; }
};

TEST(AnimatedCamera, AnswersTheFixedPlacementAndTakesNoController)
{
	CObj<CAnimatedCamera> camera = new CAnimatedCamera(nullptr);
	const SCameraPlacement *placement = camera->GetPlacement();
	EXPECT_EQ(placement->distance, 0);
	EXPECT_EQ(placement->pitch, 0);
	EXPECT_EQ(placement->yaw, 0);
	EXPECT_EQ(placement->roll, 0);
	EXPECT_EQ(placement->fov, 35);
	EXPECT_EQ(placement->target, CVec3(0, 0, 0));
	EXPECT_EQ(*camera->GetTarget(), CVec3(0, 0, 0));
	EXPECT_EQ(camera->GetLimits().maxDistance, SCameraLimits().maxDistance);
	EXPECT_EQ(camera->GetSoftLimits().minPitch, SCameraLimits().minPitch);
	EXPECT_EQ(camera->GetBounds().xMax, 0);
	// Both start at 0, so the expected 1 and 300 must have been written by GetNearFar.
	float nearZ = 0, farZ = 0;
	camera->GetNearFar(&nearZ, &farZ);
	EXPECT_EQ(nearZ, 1.0f);
	EXPECT_EQ(farZ, 300.0f);

	// Whatever is asked of it, the answers stay.
	SCameraPlacement moved;
	// Differs from the fixed distance of 0, so a camera that stored the placement, even because it
	// was forced, would fail below.
	moved.distance = 20;
	camera->SetPlacement(moved, true);
	camera->PushController(new CHold(), true);
	camera->Lock();
	EXPECT_FALSE(camera->IsLocked()) << "a flight cannot be taken over";
	EXPECT_EQ(camera->GetPlacement()->distance, 0);
	EXPECT_EQ(camera->GetFloor(), 0);
	EXPECT_EQ(camera->GetViewMatrix(), SHMatrix::Identity());

	// Without an animator nothing is set: the stack keeps what it had.
	CTransformStack stack;
	// The stack gets a camera of its own first, so that a SetupProjection which reset or replaced
	// it would show as a difference.
	stack.SetCamera(SHMatrix::Translation(CVec3(1, 2, 3)));
	const SHMatrix before = stack.Get();
	camera->SetupProjection(&stack, CVec2(800, 600));
	EXPECT_EQ(stack.Get(), before);
	SHMatrix eye;
	EXPECT_FALSE(camera->GetEye(&eye));
	// With no animator there is nothing to check afterwards; the call only has to return.
	camera->Update(0);
}

class AnimatedCameraFlight : public testing::Test
{
protected:
	// Builds the records by hand: the model gets its skeleton here, and the flight stands second
	// in the set, behind "walk" with a null animation. A maker that took the first entry instead
	// of searching for "idle00" would find no flight.
	void SetUp() override
	{
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		model = NDb::GetOrCreate<NDb::SModel>(RIG);
		model->Skeleton = NDb::GetOrCreate<NDb::SSkeleton>(RIG);
		flight = NDb::GetOrCreate<NDb::SBasicSkelAnim>(RIG_FLIGHT);
		set = NDb::GetOrCreate<NDb::SAnimSet>(RIG);
		// Emptied before filling, so the set holds exactly these two entries whatever the record
		// held before.
		set->animations.clear();
		set->animations.push_back(NDb::SAnimSet::SNamedAnimation{"walk", nullptr});
		set->animations.push_back(NDb::SAnimSet::SNamedAnimation{"idle00", flight});
	}
	void TearDown() override
	{
		// The camera was made from records of the storage, so it is released before the storage
		// shuts down.
		camera = nullptr;
		NDataStorage::Shutdown();
	}
	// One frame at the given time. The clock gets its value and a new version before the camera
	// updates, so that whatever depends on the clock can notice the change.
	void Frame(uint32_t ms)
	{
		clock->SetValue(ms);
		clock->IncrementVersion();
		AdvanceFrameRing();
		camera->Update(ms);
	}
	// Uses EXPECT and not ASSERT because a fatal gtest assertion can only stand in a function
	// returning void; on failure the test goes on with the default matrix.
	SHMatrix Eye()
	{
		SHMatrix eye;
		EXPECT_TRUE(dynamic_cast<CAnimatedCamera *>(camera.GetPtr())->GetEye(&eye));
		return eye;
	}

	NDb::SModel *model = nullptr;
	NDb::SAnimSet *set = nullptr;
	NDb::SBasicSkelAnim *flight = nullptr;
	CObj<CCTime> clock = new CCTime(0);
	CObj<ICamera> camera;
};

TEST_F(AnimatedCameraFlight, TheEyeFollowsTheKeysOfTheFlightFromTheStart)
{
	const CVec3 position(10, 20, 3);
	// The flight starts at 1000 ms, not 0, so the keys have to be read relative to the start time.
	camera = CreateAnimatedCamera(model, set, clock, 1000, position);
	ASSERT_TRUE(camera);
	struct SCase
	{
		uint32_t time;
		float travelled; // along (0, 1, -0.5)
		float pitch;     // degrees
	};
	// The flight lasts 8 s from 1000. At 5000 it is 4 s in, half way: 3 of the 6 units and half of
	// the 3 degrees, so -31.5. At 9000 it has reached its last key.
	const SCase cases[] = {{1000, 0, -30}, {5000, 3, -31.5f}, {9000, 6, -33}};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.time);
		Frame(test.time);
		const SHMatrix eye = Eye();
		// The position given to the maker is added to the bone's own. At 5000 this is (10, 20, 3)
		// + (0, -14, 8) + (0, 3, -1.5) = (10, 9, 9.5).
		const CVec3 expected = position + CVec3(0, -14, 8) + CVec3(0, 1, -0.5f) * test.travelled;
		EXPECT_NEAR(eye.m[0][3], expected.x, 1e-3f);
		EXPECT_NEAR(eye.m[1][3], expected.y, 1e-3f);
		EXPECT_NEAR(eye.m[2][3], expected.z, 1e-3f);
		// The view axis (the second column) looks forward and down.
		EXPECT_NEAR(eye.m[0][1], 0, 1e-3f);
		// At yaw 0 the view axis is (0, cos pitch, sin pitch); for -30 degrees that is about (0,
		// 0.866, -0.5).
		EXPECT_NEAR(eye.m[1][1], std::cos(test.pitch * DEGREE), 2e-3f);
		EXPECT_NEAR(eye.m[2][1], std::sin(test.pitch * DEGREE), 2e-3f);
	}
	// The placement queries do not move with it.
	EXPECT_EQ(camera->GetPlacement()->distance, 0);
	// The eye has ended at (10, 12, 8), yet GetPosition keeps answering the origin; the moving eye
	// is read through GetEye.
	EXPECT_EQ(camera->GetPosition(), CVec3(0, 0, 0));

	// The projection is set from the bone.
	CTransformStack stack;
	const SHMatrix before = stack.Get();
	camera->SetupProjection(&stack, CVec2(800, 600));
	EXPECT_NE(stack.Get(), before);
}

TEST_F(AnimatedCameraFlight, NoCameraWithoutModelSkeletonSetOrFlight)
{
	// The next id keeps the fixture's own model and set untouched; this model is never given a
	// skeleton.
	NDb::SModel *bare = NDb::GetOrCreate<NDb::SModel>(RIG + 1);
	NDb::SAnimSet *noFlight = NDb::GetOrCreate<NDb::SAnimSet>(RIG + 1);
	noFlight->animations.clear();
	// The animation itself is the valid flight and just its name is wrong, so the refusal rests on
	// the name.
	noFlight->animations.push_back(NDb::SAnimSet::SNamedAnimation{"idle01", flight});
	struct SCase
	{
		const char *name;
		const NDb::SModel *model;
		const NDb::SAnimSet *set;
	};
	const SCase cases[] = {
		{"no model", nullptr, set},
		{"no set", model, nullptr},
		{"a model without a skeleton", bare, set},
		{"a set without \"idle00\"", model, noFlight},
	};
	for (const SCase &test : cases)
		EXPECT_EQ(CreateAnimatedCamera(test.model, test.set, clock, 0, CVec3(0, 0, 0)), nullptr) << test.name;
}

TEST_F(AnimatedCameraFlight, ASkeletonWithoutTheBoneSetsNothing)
{
	NDb::SModel *banner = NDb::GetOrCreate<NDb::SModel>(BANNER);
	banner->Skeleton = NDb::GetOrCreate<NDb::SSkeleton>(BANNER);
	// Unlike the cases of the previous test, a missing bone does not stop the maker: the camera
	// exists, but its bone node is null and it gives no eye.
	camera = CreateAnimatedCamera(banner, set, clock, 0, CVec3(0, 0, 0));
	ASSERT_TRUE(camera);
	auto *animated = dynamic_cast<CAnimatedCamera *>(camera.GetPtr());
	EXPECT_EQ(animated->GetBoneNode(), nullptr);
	// Runs a frame first, so that the missing eye cannot be put down to a camera that was never
	// updated.
	Frame(100);
	SHMatrix eye;
	EXPECT_FALSE(animated->GetEye(&eye));
	CTransformStack stack;
	const SHMatrix before = stack.Get();
	camera->SetupProjection(&stack, CVec2(800, 600));
	EXPECT_EQ(stack.Get(), before);
}

TEST_F(AnimatedCameraFlight, ASaveLoadsBackWithItsDistancesAndStillFlies)
{
	camera = CreateAnimatedCamera(model, set, clock, 0, CVec3(0, 0, 0));
	ASSERT_TRUE(camera);
	// None of these equals the values a new camera answers (1, 300 and 35), so a load that fell
	// back to defaults would be caught.
	camera->SetNearFar(0.1f, 76.8f);
	camera->SetFOV(54.43f);
	CMemoryStream stream;
	{
		// The inner scope destroys the writing saver before the stream is rewound and read.
		CObj<CObjectBase> root = camera.GetPtr();
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.Add(1, &root);
	}
	stream.Seek(0);
	CObj<CObjectBase> root;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.Add(1, &root);
	}
	auto *loaded = dynamic_cast<CAnimatedCamera *>(root.GetPtr());
	ASSERT_NE(loaded, nullptr);
	float nearZ = 0, farZ = 0;
	loaded->GetNearFar(&nearZ, &farZ);
	EXPECT_EQ(nearZ, 0.1f);
	EXPECT_EQ(farZ, 76.8f);
	EXPECT_EQ(loaded->GetFOV(), 54.43f);
	ASSERT_NE(loaded->GetAnimator(), nullptr);
	ASSERT_NE(loaded->GetBoneNode(), nullptr);
	// The loaded animator has its own clock: at 4 s it stands half way.
	auto *animator = dynamic_cast<NAnimation::CSkeletonAnimator *>(loaded->GetAnimator());
	ASSERT_NE(animator, nullptr);
	animator->Refresh();
	SHMatrix eye;
	ASSERT_TRUE(loaded->GetEye(&eye));
	EXPECT_NEAR(eye.m[1][3], -14.0f, 1e-3f) << "the clock of the save stood at the start";
	root = nullptr;
}
} // namespace
