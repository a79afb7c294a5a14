// The skeleton animator end to end on a two-bone arm: skinned positions
// against a double-precision reference, blend windows and eases, text
// markers, channels feeding an opacity, bone tracks, the animating flag,
// bone filters, the skin nodes and saving.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "scene/animation/animated_channel.h"
#include "scene/animation/bone_filter.h"
#include "scene/animation/mixer_channel.h"
#include "scene/animation/skin_nodes.h"
#include "scene/animation/tests/arm_fixture.h"
#include "scene/nodes/scene_nodes.h"

using namespace NAnimation;
using namespace NGScene;

namespace
{
const SAnimationKey WAVE{NArmFixture::ANIMATION_RECORD, 0};

// One animator with its own clock, made anew by each test that uses it. The file sources are
// installed before the animator is created, since the fixture's records are found through them.
struct SArm
{
	CObj<CCTime> clock = new CCTime(0);
	CObj<CSkeletonAnimator> animator;

	SArm()
	{
		NArmFixture::Install();
		animator = CreateSkeletonAnimator(SSkeletonKey{NArmFixture::SKELETON_RECORD, 0}, clock);
	}
	// A new frame at time ms in which node is read.
	void Frame(uint32_t ms, CVersioningBase *node = nullptr)
	{
		// The clock's version is raised just when the time changes, yet the frame ring advances on
		// every call. A test can therefore ask for a new frame at an unchanged time and see which
		// updates do not depend on the clock.
		if (clock->GetValue() != ms)
		{
			clock->SetValue(ms);
			clock->IncrementVersion();
		}
		AdvanceFrameRing();
		(node ? node : animator.GetPtr())->Refresh();
	}
	// The weight the control really plays with after easing, which can differ from the weight
	// handed to PlayAnimation.
	float Weight(int index) const { return GetControlEffectiveWeight(animator->GetAnimation(index).control); }
};

// Column-form 4x4 in double.
struct SMat
{
	double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
	// Composes so that the right-hand matrix acts on a point first. The result starts as the
	// identity, so each element is cleared before the products are added.
	SMat operator*(const SMat &b) const
	{
		SMat r;
		for (int i = 0; i < 4; ++i)
			for (int j = 0; j < 4; ++j)
			{
				r.m[i][j] = 0;
				for (int k = 0; k < 4; ++k)
					r.m[i][j] += m[i][k] * b.m[k][j];
			}
		return r;
	}
	static SMat RotZ(double a)
	{
		SMat r;
		r.m[0][0] = std::cos(a);
		r.m[0][1] = -std::sin(a);
		r.m[1][0] = std::sin(a);
		r.m[1][1] = std::cos(a);
		return r;
	}
	static SMat Move(double x, double y, double z)
	{
		SMat r;
		r.m[0][3] = x;
		r.m[1][3] = y;
		r.m[2][3] = z;
		return r;
	}
	void Point(double x, double y, double z, double *out) const
	{
		for (int i = 0; i < 3; ++i)
			out[i] = m[i][0] * x + m[i][1] * y + m[i][2] * z + m[i][3];
	}
};

// The joint angle of "wave" at local time c: the quaternions (0,0,0,1) and
// (0,0,s,s) blended linearly and normalised.
double WaveAngle(double c)
{
	// Half the angle is the arctangent of z over w, and a ratio needs no normalising. At c = 1
	// this gives atan2(0.354, 0.854) = 22.5 degrees, so 45 in all; at c = 0.5 it gives 21.6
	// degrees and not 22.5, because the quaternion blend is linear.
	const double f = c / 2, s = std::sqrt(0.5);
	return 2 * std::atan2(f * s, 1 - f + f * s);
}

// Builds the record the way the skinning code reads it: a point wholly on one bone gets a single
// entry with byte weight 64, others get two entries adding up to 64. At x = 1.75 the lower weight
// is 0.25, so the bytes are 48 and 16.
SPackedSkin ArmSkin(float x)
{
	const float w = NArmFixture::LowerWeight(x);
	SPackedSkin skin;
	if (w == 0 || w == 1)
	{
		skin.weights[0] = 1;
		skin.byteWeights[0] = 64;
		skin.bones[0] = w == 1 ? 1 : 0;
		return skin;
	}
	skin.weights[0] = 1 - w;
	skin.weights[1] = w;
	skin.byteWeights[0] = static_cast<uint8_t>(std::lround((1 - w) * 64));
	skin.byteWeights[1] = static_cast<uint8_t>(std::lround(w * 64));
	skin.bones[1] = 1;
	return skin;
}

// Writes the node to memory and reads it back as a separate object. The writer goes out of scope
// before the stream is rewound, and both sides use the same id, 1.
template <class T> CObj<T> SaveAndLoad(T *node)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		CObj<T> p = node;
		saver->AddObj(1, &p);
	}
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	CObj<T> loaded;
	saver->AddObj(1, &loaded);
	return loaded;
}
} // namespace

// Compares skinned points with matrices built independently in double. The placement, the upper
// joint and the lower joint each add a turn about Z, so a wrong multiplication order shows up as a
// wrong position.
TEST(SkeletonAnimator, SkinnedArmFollowsADoublePrecisionReference)
{
	SArm arm;
	const float placementAngle = 0.3f;
	SHMatrix placement;
	MakeMatrixFromAngles(&placement, CVec3(1, 2, 3), 0, placementAngle, 0);
	arm.animator->SetPlacement(placement);
	ASSERT_EQ(arm.animator->PlayAnimation(0, WAVE, true, 1, 1, -1), 0);
	CObj<CBind> bind = new CBind(arm.animator, NArmFixture::SKELETON_RECORD, 0);
	std::vector<CVec3> rest;
	std::vector<SPackedSkin> skins;
	// Gives 17 stations along the arm at two heights, 34 points: eight groups of four and two left
	// over, so both loops of the vector route have work when it is taken.
	for (float x = 0; x <= NArmFixture::ARM_LENGTH; x += 0.25f)
		for (float y : {0.0f, 0.3f})
		{
			rest.emplace_back(x, y, 0.1f);
			skins.push_back(ArmSkin(x));
		}
	// Local times 0, 0.5, 1, 1.75 and 0.5 again in the second loop.
	for (uint32_t ms : {0u, 500u, 1000u, 1750u, 2500u})
	{
		arm.Frame(ms, bind.GetPtr());
		const nstl::vector<SHMatrix> &bones = bind->GetValue();
		ASSERT_EQ(bones.size(), 2u);
		std::vector<CVec3> skinned(rest.size());
		SkinPositions(skins.data(), rest.data(), skinned.data(), static_cast<int>(rest.size()), bones.data());
		// The clip lasts two seconds and loops, so 2500 ms must give the same pose as 500 ms.
		const double local = std::fmod(ms * 0.001, 2.0);
		const double a = WaveAngle(local);
		const SMat place = SMat::Move(1, 2, 3) * SMat::RotZ(placementAngle);
		const SMat upper = place * SMat::RotZ(a);
		// Read from the right: move the elbow to the origin, turn the lower joint, move back out
		// by the bone's length, then apply the upper bone and the placement.
		const SMat lower = upper * SMat::Move(2, 0, 0) * SMat::RotZ(a) * SMat::Move(-2, 0, 0);
		for (size_t i = 0; i < rest.size(); ++i)
		{
			const double w = NArmFixture::LowerWeight(rest[i].x);
			double pu[3], pl[3];
			upper.Point(rest[i].x, rest[i].y, rest[i].z, pu);
			lower.Point(rest[i].x, rest[i].y, rest[i].z, pl);
			const float got[3] = {skinned[i].x, skinned[i].y, skinned[i].z};
			// Blending two transformed points equals transforming by the blended matrix, so the
			// reference can skip the matrix blend that SkinPositions does.
			for (int k = 0; k < 3; ++k)
				ASSERT_NEAR(got[k], (1 - w) * pu[k] + w * pl[k], 2e-5) << "ms " << ms << " point " << i;
		}
	}
}

// Two copies of the same clip run side by side, one played under a blend time of 400 ms and one
// under 0. The blend time is read when an animation is played, so changing it between the calls
// leaves the first untouched.
TEST(SkeletonAnimator, BlendWindowsEaseAroundStartAndEnd)
{
	SArm arm;
	arm.animator->SetBlendTime(400);
	ASSERT_EQ(arm.animator->PlayAnimation(1000, WAVE, true, 1, 1, 3000), 0);
	arm.animator->SetBlendTime(0);
	ASSERT_EQ(arm.animator->PlayAnimation(1000, WAVE, true, 1, 0.5f, 3000), 1);
	struct
	{
		uint32_t ms;
		// The ramp is centred on the start and runs from 800 to 1200 ms along 3t^2 - 2t^3: at
		// 1100, t = 0.75 gives 0.84375. The way out mirrors it around 3000, but the clip has ended
		// there, so the weight is 0 and not one half.
		float blended, plain;
	} cases[] = {{800, 0, 0.5f}, {1000, 0.5f, 0.5f}, {1100, 0.84375f, 0.5f}, {1200, 1, 0.5f}, {2000, 1, 0.5f},
		{2800, 1, 0.5f}, {2900, 0.84375f, 0.5f}, {3000, 0, 0}};
	for (const auto &c : cases)
	{
		arm.Frame(c.ms);
		EXPECT_NEAR(arm.Weight(0), c.blended, 1e-5f) << c.ms;
		// Without a blend time the weight is not handed over: the control plays at full weight.
		EXPECT_NEAR(arm.Weight(1), c.plain == 0 ? 0 : 1, 1e-5f) << c.ms;
	}
}

// A clip starts at its own start time, and a position set on it counts from
// there, whenever the call comes: before the start, at it or after it, at
// any speed.
TEST(SkeletonAnimator, APositionCountsFromTheAnimationsStart)
{
	// The expected clip time is (frame - start + position) x speed / 1000. With start 500, speed 2
	// and position 250, frame 700 gives (200 + 250) x 2 = 900 ms, so the position is in clock
	// time, before the speed applies.
	struct
	{
		uint32_t callAt, start;
		float speed;
		int32_t position; // ms, -1 none
		uint32_t frame;
		float local; // seconds into the clip
	} cases[] = {
		{0, 1000, 1, -1, 1000, 0},
		{0, 500, 2, -1, 500, 0},
		{0, 500, 2, -1, 800, 0.6f},
		{0, 1000, 1, 300, 1000, 0.3f},
		{0, 500, 2, 250, 500, 0.5f},
		{0, 500, 2, 250, 700, 0.9f},
		{1500, 1000, 1, 300, 1500, 0.8f},
	};
	for (const auto &c : cases)
	{
		// A new arm for each case keeps the clip index at 0 and the clock at its starting value.
		SArm arm;
		arm.Frame(c.callAt);
		ASSERT_EQ(arm.animator->PlayAnimation(c.start, WAVE, false, c.speed, 1, -1), 0);
		if (c.position >= 0)
			arm.animator->SetPosition(0, uint32_t(c.position));
		arm.Frame(c.frame);
		EXPECT_NEAR(GetControlClampedLocalClock(arm.animator->GetAnimation(0).control), c.local, 1e-4f)
			<< "start " << c.start << " speed " << c.speed << " position " << c.position << " at " << c.frame;
	}
}

TEST(SkeletonAnimator, EaseInAndOutOnThePlayingAnimation)
{
	SArm arm;
	arm.Frame(1000);
	ASSERT_EQ(arm.animator->PlayAnimation(1000, WAVE, true, 1, 1, -1), 0);
	arm.animator->EaseIn(400, 0);
	struct
	{
		uint32_t ms;
		// Measured from the clock at the call, 1000 ms, with no delay: half the weight after 200
		// ms and the full weight after 400.
		float weight;
	} steps[] = {{1000, 0}, {1200, 0.5f}, {1400, 1}, {2000, 1}};
	for (const auto &s : steps)
	{
		arm.Frame(s.ms);
		EXPECT_NEAR(arm.Weight(0), s.weight, 1e-5f) << s.ms;
	}
	// The clock stands at 2000 here, so the 200 ms ease ends at 2200. The clip loops without end,
	// so it is the ease-out that completes the control.
	arm.animator->EaseOutAll(200);
	arm.Frame(2100);
	EXPECT_NEAR(arm.Weight(0), 0.5f, 1e-5f);
	arm.Frame(2200);
	EXPECT_TRUE(ControlIsComplete(arm.animator->GetAnimation(0).control));
	EXPECT_EQ(arm.Weight(0), 0);
}

TEST(SkeletonAnimator, PlayingRefusesMissingAnimationsAndSetsLoopCounts)
{
	SArm arm;
	// The record exists but holds a single animation, so index 1 is refused; the next call names a
	// record that does not exist. Neither may leave an entry behind, or the indices returned later
	// would shift.
	EXPECT_EQ(arm.animator->PlayAnimation(0, SAnimationKey{NArmFixture::ANIMATION_RECORD, 1}, true, 1, 1, -1), -1);
	EXPECT_EQ(arm.animator->PlayAnimation(0, SAnimationKey{99, 0}, true, 1, 1, -1), -1);
	EXPECT_EQ(arm.animator->GetAnimationCount(), 0);
	EXPECT_EQ(arm.animator->PlayAnimation(0, WAVE, false, 1, 1, -1), 0);
	EXPECT_EQ(arm.animator->PlayAnimation(0, WAVE, true, 1, 1, -1), 1);
	// A loop count of 1 plays once and 0 repeats without end.
	EXPECT_EQ(arm.animator->GetAnimation(0).loopCount, 1);
	EXPECT_EQ(arm.animator->GetAnimation(1).loopCount, 0);
	EXPECT_FLOAT_EQ(arm.animator->GetDuration(0), 2);
	// An index past the last animation gives a duration of 0.
	EXPECT_EQ(arm.animator->GetDuration(2), 0);
	arm.Frame(5000);
	EXPECT_TRUE(arm.animator->IsAnimating(5000)); // the endless one
}

TEST(SkeletonAnimator, TextMarkersFireAtTheirTimes)
{
	SArm arm;
	ASSERT_EQ(arm.animator->PlayAnimation(0, WAVE, false, 2, 1, -1), 0);
	nstl::vector<float> times;
	ASSERT_EQ(arm.animator->GetEventTimes(&times, 0, "action"), 2);
	// Marker times come back in playing time and not clip time: at speed 2, the keys at 0.5 and
	// 1.8 s are reached after 0.25 and 0.9 s.
	EXPECT_FLOAT_EQ(times[0], 0.25f);
	EXPECT_FLOAT_EQ(times[1], 0.9f);
	nstl::vector<nstl::string> names;
	// Names are listed once each, so the four keys give three names.
	ASSERT_EQ(arm.animator->GetEventNames(&names, 0), 3);
	EXPECT_TRUE(names[0] == "action" && names[1] == "B_cut" && names[2] == "E_cut");
	// An unknown animation index also empties the list, so no times from the earlier query
	// survive.
	EXPECT_EQ(arm.animator->GetEventTimes(&times, 5, "action"), 0);
	EXPECT_TRUE(times.empty());
	// A player firing each marker in the frame whose time first reaches it.
	std::vector<std::pair<uint32_t, std::string>> fired;
	uint32_t previous = 0;
	for (uint32_t ms = 100; ms <= 1200; ms += 100)
	{
		arm.Frame(ms);
		for (const nstl::string &name : names)
		{
			arm.animator->GetEventTimes(&times, 0, name);
			for (float t : times)
				if (t * 1000 > previous && t * 1000 <= ms + 0.5f)
					fired.emplace_back(ms, name.c_str());
		}
		previous = ms;
	}
	const std::vector<std::pair<uint32_t, std::string>> expect = {{300, "action"}, {500, "B_cut"}, {800, "E_cut"}, {900, "action"}};
	EXPECT_EQ(fired, expect);
}

TEST(SkeletonAnimator, TransparencyChannelDrivesAMaterialOpacity)
{
	SArm arm;
	// The material stand-in reads its opacity from the channel node every frame.
	struct SMaterial
	{
		CObj<COpacityChannel> opacity;
		float Read() const { return opacity->GetValue(); }
	} material{new COpacityChannel(arm.animator, "body.Transparency", 1)};
	arm.Frame(0, material.opacity);
	// The default of 1 is returned as it is; passing it through the conversion to opacity would
	// give 0.
	EXPECT_EQ(material.Read(), 1); // nothing feeds it yet
	EXPECT_EQ(arm.animator->GetChannelCount(), 1);
	EXPECT_EQ(material.opacity->GetChannelIndex(), 0);
	ASSERT_EQ(arm.animator->PlayAnimation(0, WAVE, false, 1, 1, -1), 0);
	EXPECT_EQ(arm.animator->GetChannelCount(), 1); // the curve found the channel by name
	for (uint32_t ms : {500u, 1000u, 1500u})
	{
		arm.Frame(ms, material.opacity);
		// Transparency grows from 0 to 1 over 2000 ms, so it is ms x 0.0005, and opacity is what
		// remains: 0.25 at 1500 ms.
		EXPECT_NEAR(material.Read(), 1 - ms * 0.0005f, 1e-5f) << ms;
	}
	// Besides the inversion this checks the clamping: -1 would give an opacity of 2 and 2 would
	// give -1.
	for (const auto &[in, out] : {std::pair{0.25f, 0.75f}, {-1.0f, 1.0f}, {2.0f, 0.0f}})
		EXPECT_EQ(NGScene::CTransparencyToOpacityFunc::Apply(in), out);
}

TEST(SkeletonAnimator, ChannelsAverageTheRunningCurvesByEffectiveWeight)
{
	SArm arm;
	CObj<CIdentityChannel> level = new CIdentityChannel(arm.animator, "level", 0);
	arm.Frame(0, level);
	EXPECT_EQ(level->GetValue(), 0);
	arm.animator->SetBlendTime(200); // the weight reaches the control through the ease
	arm.animator->PlayAnimation(0, SAnimationKey{NArmFixture::CONSTANT_RECORD, 0}, true, 1, 1, -1);
	arm.animator->PlayAnimation(0, SAnimationKey{NArmFixture::CONSTANT_RECORD, 1}, true, 1, 3, -1);
	// Late enough for both eases to have finished, so the weights are the full 1 and 3. If they
	// had not reached the controls, the average would be 4.
	arm.Frame(500, level);
	EXPECT_FLOAT_EQ(level->GetValue(), 5); // (2 x 1 + 6 x 3) / 4
}

TEST(SkeletonAnimator, AModelAtRestIsNotRecalculated)
{
	SArm arm;
	ASSERT_EQ(arm.animator->PlayAnimation(0, WAVE, false, 1, 1, -1), 0);
	arm.Frame(1000);
	const int playing = arm.animator->GetVersion();
	arm.Frame(2500); // samples past the end: the model clock now shows it finished
	EXPECT_TRUE(arm.animator->IsAnimatingFlag());
	arm.Frame(3000); // finds it finished: recalculated once more, the flag cleared
	EXPECT_FALSE(arm.animator->IsAnimatingFlag());
	const int rest = arm.animator->GetVersion();
	// One step for the frame at 2500 and one for 3000. The clock goes on to 3500 below, yet the
	// version stays, which shows that time alone no longer causes work.
	EXPECT_EQ(rest, playing + 2);
	arm.Frame(3500);
	EXPECT_EQ(arm.animator->GetVersion(), rest);
	arm.animator->SetPlacement(SHMatrix::Translation(CVec3(1, 0, 0)));
	arm.Frame(4000);
	EXPECT_EQ(arm.animator->GetVersion(), rest + 1);
	// The offset keeps its translation in the fourth row, whereas the SHMatrix values checked
	// elsewhere in these tests keep it in the fourth column.
	EXPECT_EQ(arm.animator->GetValue().offset.m[3][0], 1);
	arm.Frame(4500); // once only
	EXPECT_EQ(arm.animator->GetVersion(), rest + 1);
	// A new input node is seen even while the clock stands still.
	CObj<CFuncBase<SFBTransform>> input = new CFuncBase<SFBTransform>;
	arm.animator->SetInputNode(input);
	// The time is the same as in the previous frame, so the clock's version does not change and
	// the new node alone must cause the update.
	arm.Frame(4500);
	EXPECT_EQ(arm.animator->GetVersion(), rest + 2);
}

TEST(SkeletonAnimator, BoneTracksMoveFromTheirValueThroughTheKeys)
{
	SArm arm;
	const CQuat quarter(3.14159265f / 2, CVec3(0, 0, 1));
	// Each step is counted from the previous key, so the track runs from 1000 to 1500 and on to
	// 2000. Rotations are absolute: the second key repeats the quarter turn to hold it, not to add
	// another.
	nstl::vector<SBoneKey> keys(2);
	keys[0].timeStep = 500;
	keys[0].rotation = quarter;
	keys[1].timeStep = 500;
	keys[1].rotation = quarter;
	keys[1].translation = CVec3(0, 0, 1);
	arm.animator->SetBoneTransform(1, 1000, keys);
	arm.animator->SetBoneTransform(7, 1000, keys); // outside: ignored
	// The end is exclusive: at 2000 the last key has been reached and nothing moves any more,
	// though the pose stays as the 5000 ms case shows.
	EXPECT_TRUE(arm.animator->IsAnimating(1999));
	EXPECT_FALSE(arm.animator->IsAnimating(2000));
	struct
	{
		uint32_t ms;
		float angle, z;
	} cases[] = {{1000, 0, 0}, {1250, 3.14159265f / 4, 0}, {1500, 3.14159265f / 2, 0}, {5000, 3.14159265f / 2, 1}};
	for (const auto &c : cases)
	{
		arm.Frame(c.ms);
		SHMatrix local;
		ASSERT_TRUE(arm.animator->GetBoneLocalMatrix("lower", &local));
		EXPECT_NEAR(std::atan2(local.m[1][0], local.m[0][0]), c.angle, 1e-4f) << c.ms;
		// The override comes after the rest transform: (2, 0, 0) turned, then moved.
		EXPECT_NEAR(local.m[0][3], 2 * std::cos(c.angle), 1e-4f) << c.ms;
		EXPECT_NEAR(local.m[2][3], c.z, 1e-5f) << c.ms;
	}
	// An unknown bone is reported by the return value; the null output shows that it is not
	// written in that case.
	EXPECT_FALSE(arm.animator->GetBoneLocalMatrix("elbow", nullptr));
}

TEST(SkeletonAnimator, OnlyOneMoveAnimationCarriesTheModel)
{
	SArm arm;
	arm.animator->PlayAnimation(0, WAVE, false, 1, 1, 2000);
	arm.animator->PlayAnimation(0, WAVE, false, 2, 1, -1);
	// The speed is in units per millisecond, so 1000 ms moves the model by 1.
	arm.animator->SetMoveAnimation(0, 0.001f); // one unit per second
	arm.animator->SetMoveAnimation(1, 0.005f); // ignored while the first is set
	EXPECT_EQ(arm.animator->GetMoveAnimation(), 0);
	arm.Frame(1000);
	EXPECT_NEAR(arm.animator->GetValue().offset.m[3][1], 1, 1e-4f); // along +Y
	arm.Frame(3000); // complete: the move ends
	EXPECT_EQ(arm.animator->GetMoveAnimation(), -1);
	// The slot is free again, so the second clip is accepted now, even though it is 2 s long at
	// speed 2 and ran out at 1000 ms.
	arm.animator->SetMoveAnimation(1, 0.005f);
	EXPECT_EQ(arm.animator->GetMoveAnimation(), 1);
	arm.animator->StopAll();
	EXPECT_EQ(arm.animator->GetMoveAnimation(), -1);
	EXPECT_EQ(arm.animator->GetAnimationCount(), 0);
}

TEST(SkeletonAnimator, BoneFiltersFollowTheirBone)
{
	SArm arm;
	arm.animator->SetPlacement(SHMatrix::Translation(CVec3(0, 0, 5)));
	arm.animator->PlayAnimation(0, WAVE, false, 1, 1, -1);
	// A name that is not found gives no filter, while an index beyond the two bones still gives
	// one; its value is checked further down.
	EXPECT_EQ(arm.animator->CreateBoneFilterByName("elbow"), nullptr);
	CObj<CAddBoneFilter> lower = arm.animator->CreateBoneFilterByName("lower");
	CObj<CAddBoneFilter> beyond = arm.animator->CreateBoneFilter(2);
	arm.Frame(2000, lower);
	arm.Frame(2000, beyond);
	const SHMatrix &m = lower->GetValue().forward;
	EXPECT_NEAR(m.m[0][3], 0, 1e-5f); // the upper bone turned a quarter: the elbow at (0, 2)
	EXPECT_NEAR(m.m[1][3], 2, 1e-5f);
	EXPECT_NEAR(m.m[2][3], 5, 1e-5f);
	SHMatrix product;
	// The backward matrix must undo the forward one, with the placement and the turned joint both
	// included.
	MultiplyMatrix(&product, lower->GetValue().forward, lower->GetValue().backward);
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_NEAR(product.m[r][c], r == c ? 1 : 0, 1e-5f);
	EXPECT_EQ(beyond->GetValue().forward, SHMatrix::Identity()); // kept
	CVec3 position;
	ASSERT_TRUE(arm.animator->GetBonePositionByName("lower", &position));
	EXPECT_NEAR(position.y, 2, 1e-5f);
	EXPECT_FALSE(arm.animator->GetBonePosition(2, &position));
}

TEST(SkeletonAnimator, SkinNodesFollowTheBonesAndQuantiseBounds)
{
	SArm arm;
	// A skeleton that does not exist: identity matrices, one per bone of the pose.
	CObj<CBind> wrong = new CBind(arm.animator, NArmFixture::SKELETON_RECORD, 3);
	arm.Frame(0, wrong);
	// The matrix count follows the pose, so skin records that index two bones still find two
	// matrices.
	ASSERT_EQ(wrong->GetValue().size(), 2u);
	EXPECT_EQ(wrong->GetValue()[1], SHMatrix::Identity());

	CObj<CBind> bind = new CBind(arm.animator, NArmFixture::SKELETON_RECORD, 0);
	CObj<CMMXAnimationMatrices> compact = new CMMXAnimationMatrices(bind);
	CObj<CMeshBound> bones = new CMeshBound(bind);
	arm.Frame(0, compact);
	ASSERT_EQ(compact->GetValue().size(), 2u);
	// This is 1.0 in fixed point, 1 x 2048, taken from the z diagonal element of the first bone.
	EXPECT_EQ(compact->GetValue()[0].q[0][0], 2048);
	arm.Frame(0, bones);
	// Composite translations: (0, 0, 0) for both in the rest pose.
	EXPECT_NEAR(bones->GetValue().radius, std::sqrt(0.75f), 1e-6f);

	SBound local;
	local.halfSize = CVec3(1, 1, 1);
	CObj<CAnimatedBound> bound = new CAnimatedBound(local, arm.animator);
	arm.animator->SetPlacement(SHMatrix::Translation(CVec3(10.3f, 0, 0)));
	arm.Frame(100);
	// NeedUpdate is called directly because this node has no Recalc of its own; the value read
	// next is the one it has just stored.
	EXPECT_TRUE(bound->NeedUpdate());
	EXPECT_EQ(bound->GetValue().centre, CVec3(10, 0, 0));
	EXPECT_EQ(bound->GetValue().radius, 3);
	arm.animator->SetPlacement(SHMatrix::Translation(CVec3(10.4f, 0, 0)));
	arm.Frame(200);
	// 10.4 rounds to the same whole unit as 10.3, so the bound and whatever depends on it stay as
	// they are.
	EXPECT_FALSE(bound->NeedUpdate());
}

TEST(SkeletonAnimator, MeshBoundOfTwoBones)
{
	CObj<CFuncBase<nstl::vector<SHMatrix>>> matrices = new CFuncBase<nstl::vector<SHMatrix>>;
	nstl::vector<SHMatrix> two;
	two.push_back(SHMatrix::Identity());
	two.push_back(SHMatrix::Translation(CVec3(2, 0, 0)));
	matrices->SetValue(two);
	CObj<CMeshBound> bound = new CMeshBound(matrices);
	AdvanceFrameRing();
	bound->Refresh();
	EXPECT_EQ(bound->GetValue().centre, CVec3(1, 0, 0));
	// The bones span 0 to 2 in x, so half the span is 1 and the margin makes it 1.5; y and z have
	// the margin alone. The radius is sqrt(2.25 + 0.25 + 0.25).
	EXPECT_EQ(bound->GetValue().halfSize, CVec3(1.5f, 0.5f, 0.5f));
	EXPECT_FLOAT_EQ(bound->GetValue().radius, std::sqrt(2.75f));
}

TEST(SkeletonAnimator, LoadingRebindsOnceAndReappliesTheEase)
{
	SArm arm;
	arm.Frame(1000);
	arm.animator->PlayAnimation(1000, WAVE, true, 1, 1, -1);
	arm.animator->EaseIn(400, 0);
	nstl::vector<SBoneKey> keys(1);
	keys[0].timeStep = 500;
	keys[0].translation = CVec3(0, 0, 1);
	arm.animator->SetBoneTransform(0, 1000, keys);
	CObj<CSkeletonAnimator> loaded = SaveAndLoad(arm.animator.GetPtr());
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->GetAnimationCount(), 1);
	// Has to come before the control is read, since this call makes the loaded model find its
	// files again.
	EXPECT_EQ(loaded->FindBone("lower"), 1); // first use rebinds
	const SPlayingAnimation &animation = loaded->GetAnimation(0);
	ASSERT_NE(animation.control, nullptr);
	EXPECT_TRUE(animation.easedIn);
	EXPECT_EQ(animation.easeDuration, 400u);
	// The ease starts again from the loaded model's clock, which starts at 0.
	EXPECT_EQ(GetControlEffectiveWeight(animation.control), 0);
	// The bone track keeps its keys but is inactive.
	EXPECT_EQ(loaded->GetBoneTrack(0).keys.size(), 2u);
	EXPECT_FALSE(loaded->GetBoneTrack(0).active);
	EXPECT_TRUE(arm.animator->GetBoneTrack(0).active);
}

// Fills the animator with a bit of everything that is saved, then loads broken copies. Values are
// not compared; what matters is that loading, rebinding and queries run to their end.
TEST(SkeletonAnimator, DamagedSavesLoadWithoutHarm)
{
	SArm arm;
	arm.animator->PlayAnimation(0, WAVE, true, 1, 1, -1);
	arm.animator->PlayAnimation(0, WAVE, false, 2, 1, 3000);
	arm.animator->SetMoveAnimation(1, 0.001f);
	arm.animator->EaseIn(300, 0);
	nstl::vector<SBoneKey> keys(1);
	keys[0].timeStep = 100;
	arm.animator->SetBoneTransform(1, 0, keys);
	CMemoryStream whole;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&whole, SAVER_WRITE);
		CObj<CSkeletonAnimator> p = arm.animator;
		saver->AddObj(1, &p);
	}
	const int size = whole.GetSize();
	ASSERT_GT(size, 64);
	// Every shorter prefix, and the whole save with one byte flipped at a time.
	int loadedCount = 0;
	for (int variant = 0; variant < 2 * size; ++variant)
	{
		CMemoryStream stream;
		// The first half of the variants are prefixes of 0 to size - 1 bytes; the second half have
		// the full length with one byte changed. The mask is nonzero, so that byte really differs.
		const int length = variant < size ? variant : size;
		stream.SetSize(length);
		std::memcpy(stream.GetBuffer(), whole.GetBuffer(), static_cast<size_t>(length));
		if (variant >= size)
			stream.GetBuffer()[variant - size] ^= 0x5A;
		stream.Seek(0);
		CObj<CSkeletonAnimator> loaded;
		{
			CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
			saver->AddObj(1, &loaded);
		}
		if (!IsValid(loaded))
			continue;
		++loadedCount;
		loaded->FindBone("lower");
		AdvanceFrameRing();
		loaded->Refresh();
		SHMatrix m;
		loaded->GetBoneMatrix(1, &m);
		nstl::vector<float> times;
		// Runs from one before the first animation to one past the last, so bad indices are tried
		// even when the damage has changed the count.
		for (int i = -1; i < loaded->GetAnimationCount() + 1; ++i)
			loaded->GetEventTimes(&times, i, "action");
	}
	// There are size flipped variants in all, so a count above size also needs some of the
	// shortened saves to load.
	EXPECT_GT(loadedCount, size); // most flipped bytes still load an animator
}

TEST(MixerChannel, ScalesTheValueWhileTheScaleLives)
{
	CObj<CFuncBase<float>> base = new CCFloat(0.8f), fade = new CCFloat(0.5f);
	CObj<CMixerChannel> mixed = new CMixerChannel(fade, base);
	// Without a scale node the base value passes through unchanged.
	CObj<CMixerChannel> plain = new CMixerChannel(nullptr, base);
	AdvanceFrameRing();
	mixed->Refresh();
	plain->Refresh();
	EXPECT_FLOAT_EQ(mixed->GetValue(), 0.4f);
	EXPECT_FLOAT_EQ(plain->GetValue(), 0.8f);
	const int version = mixed->GetVersion();
	fade->SetValue(0.25f);
	// SetValue is followed by raising the version, so that the mixer sees a changed input; one
	// change must then give exactly one new version.
	fade->IncrementVersion();
	AdvanceFrameRing();
	mixed->Refresh();
	EXPECT_EQ(mixed->GetVersion(), version + 1);
	EXPECT_FLOAT_EQ(mixed->GetValue(), 0.2f);
	// A destroyed scale no longer counts.
	fade->ForceDestroyContents();
	// The base value is the same as before, but its new version makes the mixer compute again and
	// find the scale gone: 0.8 instead of 0.2.
	base->IncrementVersion();
	AdvanceFrameRing();
	mixed->Refresh();
	EXPECT_FLOAT_EQ(mixed->GetValue(), 0.8f);
	// The missing scale has to survive saving too, and the base node travels with the mixer, since
	// the loaded copy still yields 0.8.
	CObj<CMixerChannel> loaded = SaveAndLoad(plain.GetPtr());
	ASSERT_TRUE(IsValid(loaded));
	AdvanceFrameRing();
	loaded->Refresh();
	EXPECT_FLOAT_EQ(loaded->GetValue(), 0.8f);
}
