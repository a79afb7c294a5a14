// The render world's timeline nodes: the transform of keys over world time
// (with paths, the boundary at the next key's time, a move key without a
// path), its position node, the channel of hidden stretches and its mix with
// a transparency channel.
#include <gtest/gtest.h>

#include <cmath>

#include "render/timeline_nodes.h"
#include "scene/animation/mixer_channel.h"
#include "scene/nodes/scene_nodes.h"

namespace NTimelineNodesTest
{
namespace
{
using namespace NRender;
using NVisit::SPlacedPart;

SPlacedPart Key(uint32_t time, int32_t kind, const CVec3 &position, NVisit::CAnimationPath *path = nullptr)
{
	SPlacedPart key;
	key.startTime = time;
	key.kind = kind;
	MakeFBTransformPos(&key.placement, position);
	key.path = path;
	return key;
}

// Sets the clock and starts a new frame, as a drawn frame does.
void Tick(CCTime *clock, uint32_t time)
{
	clock->SetValue(time);
	clock->IncrementVersion();
	AdvanceFrameRing();
}

TEST(SimpleAnimator, KeysAndPathsOverTime)
{
	// A path along +x at 0.01 units per millisecond.
	const CObj<NVisit::CAnimationPath> path = new NVisit::CAnimationPath({CVec3(0, 0, 0), CVec3(10, 0, 0)}, 0.01f);
	const CObj<CCTime> clock = new CCTime(0);
	const CObj<CSimpleAnimator> animator = new CSimpleAnimator(clock);
	animator->SetKeys({Key(100, 0, CVec3(1, 1, 0)), Key(200, 1, CVec3(2, 2, 0), path), Key(300, 1, CVec3(3, 3, 0)),
		Key(400, 13, CVec3(4, 4, 0))});
	struct SCase
	{
		uint32_t time;
		CVec3 expected;
	};
	const SCase cases[] = {
		{50, CVec3(1, 1, 0)},    // before the first key: the first key
		{200, CVec3(1, 1, 0)},   // at the next key's time the current key still holds
		{201, CVec3(0.01f, 0, 0)}, // one millisecond later the path of the move key
		{250, CVec3(0.5f, 0, 0)},
		{300, CVec3(1, 0, 0)},
		{301, CVec3(3, 3, 0)},   // a move key without a path stands at its placement
		{5000, CVec3(4, 4, 0)},  // the last key for ever
	};
	for (const SCase &test : cases)
	{
		Tick(clock, test.time);
		animator->Refresh();
		const CVec3 at = animator->GetValue().forward.GetTranslation();
		EXPECT_NEAR(at.x, test.expected.x, 1e-4f) << test.time;
		EXPECT_NEAR(at.y, test.expected.y, 1e-4f) << test.time;
	}
	// Walking along +x turns the figure to the heading of +x.
	const SFBTransform walking = animator->Evaluate(250);
	const CVec3 facing = walking.forward.RotateVector(CVec3(0, -1, 0));
	EXPECT_NEAR(facing.x, 1.0f, 1e-4f);
}

TEST(SimpleAnimator, AnUnchangedPlacementKeepsItsVersionAndItsPositionNodeStays)
{
	const CObj<CCTime> clock = new CCTime(0);
	const CObj<CSimpleAnimator> animator = new CSimpleAnimator(clock);
	animator->SetKeys({Key(0, 0, CVec3(5, 6, 7))});
	const CObj<CVec3Convertor> position = new CVec3Convertor(animator);
	Tick(clock, 10);
	position->Refresh();
	const int animatorVersion = animator->GetVersion();
	const int positionVersion = position->GetVersion();
	EXPECT_NEAR(position->GetValue().y, 6.0f, 1e-6f);
	// The time moves, the placement does not: neither node moves its version.
	Tick(clock, 20);
	position->Refresh();
	EXPECT_EQ(animator->GetVersion(), animatorVersion);
	EXPECT_EQ(position->GetVersion(), positionVersion);
}

TEST(ProgrammableChannel, SegmentsHideAndAnOpenEndNeverEnds)
{
	const CObj<CCTime> clock = new CCTime(0);
	const CObj<CProgrammableChannel> channel = new CProgrammableChannel(clock, 1.0f);
	channel->AddSegment(100, 200, 0.0f);
	channel->AddSegment(500, 0xFFFFFFFFu, 0.25f);
	const struct
	{
		uint32_t time;
		float value;
	} cases[] = {{99, 1.0f}, {100, 0.0f}, {199, 0.0f}, {200, 1.0f}, {500, 0.25f}, {0xFFFFFFF0u, 0.25f}};
	for (const auto &test : cases)
	{
		Tick(clock, test.time);
		channel->Refresh();
		EXPECT_EQ(channel->GetValue(), test.value) << test.time;
	}
}

TEST(ProgrammableChannel, ScalesATransparencyChannelOnlyWhileAStretchIsHidden)
{
	const CObj<CCTime> clock = new CCTime(0);
	const CObj<CProgrammableChannel> hidden = new CProgrammableChannel(clock, 1.0f);
	hidden->AddSegment(100, 200, 0.0f);
	const CObj<NGScene::CCFloat> transparency = new NGScene::CCFloat(0.5f);
	const CObj<NAnimation::CMixerChannel> mixer = new NAnimation::CMixerChannel(transparency, hidden);
	Tick(clock, 50);
	mixer->Refresh();
	EXPECT_FLOAT_EQ(mixer->GetValue(), 0.5f);
	Tick(clock, 150);
	mixer->Refresh();
	EXPECT_FLOAT_EQ(mixer->GetValue(), 0.0f);
	Tick(clock, 250);
	mixer->Refresh();
	EXPECT_FLOAT_EQ(mixer->GetValue(), 0.5f);
}
} // namespace
} // namespace NTimelineNodesTest
