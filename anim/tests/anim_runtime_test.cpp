// The animation runtime: curves, controls with their clocks, eases and
// completion, track masks, sampling and world poses.
#include <gtest/gtest.h>

#include <cmath>

#include "anim/anim_control.h"
#include "anim/anim_sampling.h"

using namespace NAnimation;

namespace
{
// Values are flat, dimension numbers per key, so their count should be that of the times
// multiplied by dimension. The interpolation keeps its default.
SCurve Curve(std::initializer_list<float> times, std::initializer_list<float> values, int32_t dimension = 1)
{
	SCurve curve;
	curve.dimension = dimension;
	for (float t : times)
		curve.times.push_back(t);
	for (float v : values)
		curve.values.push_back(v);
	return curve;
}

// One bone "b" turning about Z by 90 degrees per second over two seconds.
struct SFixture
{
	// Tests pass addresses of these members to the runtime, and each frees its instance while the
	// fixture still lives.
	SSkeleton skeleton;
	SFileAnimation animation;
	SModel model;

	SFixture()
	{
		SBone bone;
		bone.name = "b";
		skeleton.bones.push_back(bone);
		animation.duration = 2;
		STrackGroup group;
		STransformTrack track;
		track.boneName = "b";
		const float s = std::sqrt(0.5f);
		// Quaternions in x, y, z, w order hold the half angle: s is both sine and cosine of 45
		// degrees, so the keys are 0, 90 and 180 degrees about Z.
		track.orientation = Curve({0, 1, 2}, {0, 0, 0, 1, 0, 0, s, s, 0, 0, 1, 0}, 4);
		// x runs from 0 to 4 in two seconds, so it is 2 at 1 s.
		track.position = Curve({0, 2}, {0, 0, 0, 4, 0, 0}, 3);
		group.transformTracks.push_back(track);
		animation.trackGroups.push_back(group);
	}
};

// Builder calls go in this order: begin, bind track group 0 to the instance, end. The start is a
// time on the model clock, not within the animation.
SControl *Play(SModelInstance *instance, const SFileAnimation &animation, float start)
{
	SControlBuilder *builder = BeginControlledAnimation(start, &animation);
	SetTrackGroupTarget(builder, 0, instance);
	return EndControlledAnimation(builder);
}
} // namespace

TEST(AnimCurves, KeysInterpolateAndClampAndMendDegenerateTracks)
{
	const SCurve ramp = Curve({1, 3}, {10, 30});
	const SCurve jump = Curve({0, 1, 1, 2}, {0, 5, 7, 9}); // two keys at 1 s
	const SCurve same = Curve({1, 1}, {4, 8});
	const SCurve empty = Curve({}, {});
	// The ramp at 2 s is halfway: 10 + 20 / 2 = 20. Of two keys at one time, jump expects the
	// later (7) and interpolates onward from it: (7 + 9) / 2 = 8. The curve same expects 4 at 1 s,
	// as that is also its first key's time, and 8 only after it.
	struct SCase
	{
		const SCurve *curve;
		float t;
		bool found;
		float value;
	} cases[] = {
		{&ramp, 0, true, 10}, {&ramp, 2, true, 20}, {&ramp, 5, true, 30},
		{&jump, 0.5f, true, 2.5f}, {&jump, 1, true, 7}, {&jump, 1.5f, true, 8},
		{&same, 1, true, 4}, {&same, 0, true, 4}, {&same, 2, true, 8},
		{&empty, 1, false, -1}, // the default stays
	};
	for (const SCase &c : cases)
	{
		// A value no curve yields, so an untouched output can be told from an evaluated one.
		float value = -1;
		EXPECT_EQ(EvaluateCurveAtT(1, false, *c.curve, c.t, &value), c.found) << c.t;
		EXPECT_FLOAT_EQ(value, c.value) << c.t;
	}
	float wrong[3] = {1, 2, 3};
	EXPECT_FALSE(EvaluateCurveAtT(3, false, ramp, 1, wrong)); // dimension mismatch keeps the default
	EXPECT_EQ(wrong[2], 3);
}

TEST(AnimControls, BlendWindowEasesInAndOutAroundStartAndEnd)
{
	SFixture f;
	SModelInstance *instance = InstantiateModel(f.model, &f.skeleton);
	SControl *control = Play(instance, f.animation, 1.0f);
	// Half window 0.2 s around a start at 1 s and an end at 3 s, weight 1.
	SetControlEaseIn(control, true);
	// The ease is a smooth cubic, 3u² - 2u³, not a line. At clock 1.1, u = 0.3 / 0.4 = 0.75 and
	// the weight is 1.6875 - 0.84375 = 0.84375. Clock 2.9 mirrors it on the way out.
	SetControlEaseInCurve(control, 0.8f, 1.2f, 0, 0, 1, 1);
	SetControlEaseOut(control, true);
	SetControlEaseOutCurve(control, 2.8f, 3.2f, 1, 1, 0, 0);
	// Completion falls in the middle of the ease-out window. The curve alone would give 0.5 at 3
	// s, but a completed control expects weight 0.
	CompleteControlAt(control, 3.0f);
	SetControlLoopCount(control, 0);
	const struct
	{
		float clock, weight;
		bool complete;
	} cases[] = {{0.5f, 0, false}, {0.8f, 0, false}, {1.0f, 0.5f, false}, {1.1f, 0.84375f, false}, {1.2f, 1, false},
		{2.0f, 1, false}, {2.8f, 1, false}, {2.9f, 0.84375f, false}, {3.0f, 0, true}, {4.0f, 0, true}};
	for (const auto &c : cases)
	{
		SetModelClock(instance, c.clock);
		EXPECT_NEAR(GetControlEffectiveWeight(control), c.weight, 1e-5f) << c.clock;
		EXPECT_EQ(ControlIsComplete(control), c.complete) << c.clock;
	}
	FreeModelInstance(instance);
}

TEST(AnimControls, ClocksFollowSpeedLoopsAndRawLocalClock)
{
	SFixture f;
	SModelInstance *instance = InstantiateModel(f.model, &f.skeleton);
	SControl *control = Play(instance, f.animation, 1.0f);
	// Two loops of 2 s make a duration of 4 s, so from a start at 1 s the control ends at clock 5.
	SetControlLoopCount(control, 2);
	SetModelClock(instance, 0.5f);
	EXPECT_EQ(GetControlClampedLocalClock(control), 0); // not started
	// 2.5 s have been played: one whole loop and 0.5 s of the second, with 4 - 2.5 = 1.5 s left.
	SetModelClock(instance, 3.5f);
	EXPECT_FLOAT_EQ(GetControlClampedLocalClock(control), 0.5f); // second loop
	EXPECT_FLOAT_EQ(GetControlDurationLeft(control), 1.5f);
	EXPECT_FLOAT_EQ(GetControlDuration(control), 4);
	SetControlSpeed(control, 2); // from now on twice as fast
	// Half a second at double speed advances the local clock by 1, from 0.5 to 1.5. The remaining
	// 0.5 s of animation takes 0.25 s of model time.
	SetModelClock(instance, 4.0f);
	EXPECT_FLOAT_EQ(GetControlClampedLocalClock(control), 1.5f);
	EXPECT_FLOAT_EQ(GetControlDurationLeft(control), 0.25f);
	SetModelClock(instance, 5.0f);
	// The end of the last loop reads as 2, not wrapped round to 0.
	EXPECT_FLOAT_EQ(GetControlClampedLocalClock(control), 2); // held at the end
	EXPECT_EQ(GetControlDurationLeft(control), 0);
	EXPECT_FALSE(ControlIsComplete(control)); // only a completion time completes it
	EXPECT_EQ(GetControlEffectiveWeight(control), 1);
	// Moves the local position alone; the model clock stays at 5.
	SetControlRawLocalClock(control, 0.25f);
	EXPECT_FLOAT_EQ(GetControlClampedLocalClock(control), 0.25f);
	// The completion time equals the present clock, which already counts as complete.
	CompleteControlAt(control, 5.0f);
	EXPECT_TRUE(ControlIsComplete(control));
	FreeModelInstance(instance);
}

TEST(AnimControls, EaseOutFromNowCompletesTheControl)
{
	SFixture f;
	SModelInstance *instance = InstantiateModel(f.model, &f.skeleton);
	SControl *control = Play(instance, f.animation, 0);
	SetControlLoopCount(control, 0);
	// The clock moves on before the ease is set, which shows that the window starts at the current
	// time: 1 to 1.5, with half weight at 1.25.
	SetModelClock(instance, 1);
	EaseControlIn(control, 0.5f, false);
	EXPECT_EQ(GetControlEffectiveWeight(control), 0);
	SetModelClock(instance, 1.25f);
	EXPECT_NEAR(GetControlEffectiveWeight(control), 0.5f, 1e-6f);
	SetModelClock(instance, 2);
	EXPECT_EQ(GetControlEffectiveWeight(control), 1);
	// Eases out over clocks 2 to 3. Unlike the plain curve setters, this also sets the completion,
	// so the control is complete at 3 without a CompleteControlAt.
	EaseControlOut(control, 1);
	SetModelClock(instance, 2.5f);
	EXPECT_NEAR(GetControlEffectiveWeight(control), 0.5f, 1e-6f);
	EXPECT_FALSE(ControlIsComplete(control));
	SetModelClock(instance, 3);
	EXPECT_TRUE(ControlIsComplete(control));
	FreeModelInstance(instance);
}

TEST(AnimControls, TrackMasksAreFreedWithTheirControl)
{
	SFixture f;
	// The count takes no instance and may include masks from elsewhere, so the test compares
	// differences.
	const int32_t before = GetLiveTrackMaskCount();
	SModelInstance *instance = InstantiateModel(f.model, &f.skeleton);
	for (int i = 0; i < 3; ++i)
	{
		SControlBuilder *builder = BeginControlledAnimation(0, &f.animation);
		SetTrackGroupTarget(builder, 0, instance);
		STrackMask *mask = NewTrackMask(1.0f, 1);
		SetSkeletonTrackMaskFromTrackGroup(mask, f.skeleton, f.animation.trackGroups[0], 1, 1, 1);
		SetTrackGroupModelMask(builder, 0, mask);
		SControl *control = EndControlledAnimation(builder);
		ASSERT_NE(control, nullptr);
		if (i == 0)
			FreeControl(control);
	}
	// A builder that makes no control (no such track group) frees its mask too.
	SControlBuilder *builder = BeginControlledAnimation(0, &f.animation);
	// The fixture has track group 0 only, so number 5 matches nothing.
	SetTrackGroupTarget(builder, 5, instance);
	SetTrackGroupModelMask(builder, 5, NewTrackMask(1.0f, 1));
	EXPECT_EQ(EndControlledAnimation(builder), nullptr);
	// Three controls were made and the first freed at once. The mask of the failed builder must be
	// gone too, which leaves two.
	EXPECT_EQ(GetLiveTrackMaskCount(), before + 2);
	// The two remaining controls are never freed by hand; freeing the instance must take them and
	// their masks along.
	FreeModelInstance(instance);
	EXPECT_EQ(GetLiveTrackMaskCount(), before);
}

TEST(AnimSampling, ControlsBlendByEffectiveWeightAndFillWithTheRestPose)
{
	SFixture f;
	// The track moves the bone at z = 0, so any z in the result measures the share of the rest
	// pose.
	f.skeleton.bones[0].local.position = CVec3(0, 0, 8); // rest
	SModelInstance *instance = InstantiateModel(f.model, &f.skeleton);
	SControl *control = Play(instance, f.animation, 0);
	SLocalPose *pose = NewLocalPose(1);
	SetModelClock(instance, 1);
	SampleModelAnimations(instance, 0, 1, pose);
	// A reference into the pose, so the checks after each later sampling see the new values.
	const STransform &t = *GetLocalPoseTransform(pose, 0);
	EXPECT_NEAR(t.position.x, 2, 1e-5f);
	EXPECT_NEAR(t.position.z, 0, 1e-5f);
	EXPECT_NEAR(t.orientation.z, std::sqrt(0.5f), 1e-5f);
	// At half weight the rest pose fills the other half.
	SetControlEaseIn(control, true);
	// All four curve values are 0.5, so the weight is 0.5 throughout the window. At 1 s, x = 0.5 *
	// 2 + 0.5 * 0 = 1 and z = 0.5 * 0 + 0.5 * 8 = 4.
	SetControlEaseInCurve(control, 0, 2, 0.5f, 0.5f, 0.5f, 0.5f);
	SampleModelAnimations(instance, 0, 1, pose);
	EXPECT_NEAR(t.position.x, 1, 1e-5f);
	EXPECT_NEAR(t.position.z, 4, 1e-5f);
	// With no active control left, the rest pose has the full weight.
	SetControlActive(control, false);
	SampleModelAnimations(instance, 0, 1, pose);
	EXPECT_NEAR(t.position.z, 8, 1e-5f);
	EXPECT_EQ(GetLocalPoseTransform(pose, 1), nullptr);
	FreeLocalPose(pose);
	FreeModelInstance(instance);
}

TEST(AnimPoses, WorldAndCompositeMatricesOfAChain)
{
	SSkeleton skeleton;
	SBone root, child;
	root.name = "root";
	root.local.position = CVec3(1, 0, 0);
	child.name = "child";
	child.parent = 0;
	child.local.position = CVec3(0, 2, 0);
	child.local.orientation = CQuat(3.14159265f / 2, CVec3(0, 0, 1));
	// Rest world of the child: translation (1, 2, 0) and the quarter turn.
	SHMatrix restChild = SHMatrix::Translation(CVec3(1, 2, 0)), inverse;
	// Must put the rotation into the matrix and leave the translation set above in place.
	QuatToMatrix(child.local.orientation, &restChild);
	ASSERT_TRUE(InvertAffine(&inverse, restChild));
	ToRowMatrix(inverse, &child.inverseWorld);
	// The root rests at x = 1, so its inverse moves by -1. Row 3 of a row matrix holds the
	// translation.
	root.inverseWorld.m[3][0] = -1;
	skeleton.bones.push_back(root);
	skeleton.bones.push_back(child);
	SLocalPose *local = NewLocalPose(2);
	local->transforms[0] = root.local;
	local->transforms[1] = child.local;
	SWorldPose *world = NewWorldPose(2);
	SRowMatrix offset;
	ToRowMatrix(SHMatrix::Translation(CVec3(0, 0, 5)), &offset);
	BuildWorldPose(skeleton, 0, 2, *local, &offset, world);
	SHMatrix childWorld, childComposite;
	FromRowMatrix(GetWorldPose4x4(world, 1), &childWorld);
	FromRowMatrix(GetWorldPoseComposite4x4(world, 1), &childComposite);
	// The quarter turn carries the child's X to Y: (1, 2, 0) + (0, 1, 0) + the offset (0, 0, 5) =
	// (1, 3, 5).
	const CVec4 tip = childWorld.TransformPoint(CVec3(1, 0, 0)); // one along the child's X
	EXPECT_NEAR(tip.x, 1, 1e-5f);
	EXPECT_NEAR(tip.y, 3, 1e-5f);
	EXPECT_NEAR(tip.z, 5, 1e-5f);
	// In the rest pose the composite only adds the placement.
	const CVec4 moved = childComposite.TransformPoint(CVec3(3, 4, 5));
	// The inverse rest matrix cancels the rest pose, so (3, 4, 5) only gains the offset's 5 in z.
	EXPECT_NEAR(moved.x, 3, 1e-5f);
	EXPECT_NEAR(moved.y, 4, 1e-5f);
	EXPECT_NEAR(moved.z, 10, 1e-5f);
	EXPECT_EQ(GetWorldPose4x4(world, 2), nullptr);
	int32_t index = -1;
	EXPECT_TRUE(FindBoneByName(&skeleton, "child", &index));
	EXPECT_EQ(index, 1);
	// Names are compared with regard to case.
	EXPECT_FALSE(FindBoneByName(&skeleton, "Child", &index));
	FreeWorldPose(world);
	FreeLocalPose(local);
}
