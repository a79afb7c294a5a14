// Map 46 of the demo data, started as a local game and played by the
// computer for every player, mirrored into a render world over a game view
// (no drawing): every world object gets its scene objects, a walking hero's
// transform node follows its path while its skeleton plays the animations of
// its timeline, and the world's checksum after a computer-played week is the
// same with and without a render world following it. The battle of map 149's
// first hero against its first monster band is drawn on its arena without a
// placeholder from its start to its end, and the records the demo data names
// and the running game looks up are all in the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "fileio/record_checks.h"
#include "fileio/record_source.h"
#include "misc/class_registry.h"
#include "ai/ai_map.h"
#include "ai/convex_hull.h"
#include "ai/geometry_info.h"
#include "effects/faders/object_fader.h"
#include "render/object_builders.h"
#include "render/render_sounds.h"
#include "render/render_world.h"
#include "render/tests/figure_test_support.h"
#include "render/timeline_nodes.h"
#include "scene/particle_animators.h"
#include "scene/particles/particle_set.h"
#include "scene/records/effect_records.h"
#include "scene/records/model_records.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/view/game_view.h"
#include "scene/view/static_animated_part.h"
#include "transport/adventure_frame.h"
#include "transport/game_start.h"
#include "transport/single_player_transceiver.h"
#include "transport/tests/replay_test_folder.h"
#include "world/advmap/adv_map_monster.h"
#include "world/combat/battle_start.h"
#include "world/combat/combat_run.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/view/terrain_region.h"

LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(GameStartCommands)


namespace
{
using namespace NRender;
using namespace NWorld;

constexpr uint32_t FIRST_FRAME_MS = 1000;
constexpr uint32_t FRAME_MS = 150;
constexpr int32_t WEEK_DAYS = 7;
constexpr int FRAME_LIMIT = 2000000;

// A local game on map 46 and, when asked, a render world on its first floor.
struct SRenderedGame
{
	NTransportTest::CGameFolder folder;
	SLocalGame game;
	CObj<NGScene::CGameView> view;
	CObj<CSetRender> world;
	uint32_t now = FIRST_FRAME_MS;

	bool Start(bool rendered)
	{
		if (!CreateLocalGame(NDemoWorldTest::DEMO_MAP, 2, true, &game))
			return false;
		if (rendered)
		{
			view = new NGScene::CGameView;
			world = new CSetRender(game.setup.pWorld->GetFloor(0)->GetSyncSource(), view);
		}
		return true;
	}
	// One frame as the adventure screen runs it: the segments due, then the drawing's update.
	template <class TCheck> int32_t PlayUntilDay(int32_t day, TCheck &&check)
	{
		CAdventureFrame frame(game.pTransceiver, game.setup.pWorld, CAdventureFrame::PLAYS_EVERY_PLAYER);
		for (int frames = 0; frames < FRAME_LIMIT && game.setup.pWorld->GetDay() < day; ++frames, now += FRAME_MS)
		{
			frame.Frame(now);
			if (world)
			{
				world->Update(nullptr, game.pTransceiver->GetDisplayTime());
				check(game.pTransceiver->GetDisplayTime());
				AdvanceFrameRing();
			}
		}
		return game.pTransceiver->GetLastCRC();
	}
};

class DemoWorldRenderTest : public NDemoWorldTest::CDemoMapTest
{
};


// The heroes' figure (model and animation set 15001: idle00, move, attack,
// death) over a timeline of every kind: each key plays its animation from its
// time, a kind the set lacks (cast) plays nothing, a move without a sound of
// its own steps every 500 ms until the next key, an attack sounds once, and
// the hidden stretch hides the figure until the next key.
TEST_F(DemoWorldRenderTest, AFigurePlaysTheAnimationOfEachKeyWithItsSoundsAndHidesWhereMarked)
{
	for (int32_t sound : {SOUND_CAST, SOUND_ATTACK, SOUND_FOOTSTEP})
		ASSERT_NE(NDb::GetOrCreateRecord(0x4E118380, sound), nullptr);
	const CObj<NWorld::CWorldSyncSrc> source = new NWorld::CWorldSyncSrc;
	const CObj<NGScene::CGameView> view = new NGScene::CGameView;
	const CObj<CSetRender> world = new CSetRender(source, view);
	const CObj<NRenderTest::CFigure> figure = new NRenderTest::CFigure;
	const CObj<NVisit::CAnimationPath> path = new NVisit::CAnimationPath({CVec3(0, 0, 0), CVec3(8, 0, 0)}, 0.005f);
	figure->keys = {NRenderTest::FigureKey(0, NVisit::ANIMATION_IDLE, CVec3(0, 0, 0)), NRenderTest::FigureKey(1000, NVisit::ANIMATION_MOVE, CVec3(0, 0, 0), path),
		NRenderTest::FigureKey(2600, NVisit::ANIMATION_ATTACK, CVec3(8, 0, 0)), NRenderTest::FigureKey(3400, NVisit::ANIMATION_CAST, CVec3(8, 0, 0)),
		NRenderTest::FigureKey(4000, NVisit::ANIMATION_HELD, CVec3(8, 0, 0)), NRenderTest::FigureKey(5000, NVisit::ANIMATION_DEATH, CVec3(8, 0, 0))};
	source->Add(figure);
	world->Update(nullptr, 0);
	ASSERT_TRUE(figure->command && figure->command->IsExecuted());

	NAnimation::CSkeletonAnimator *animator = nullptr;
	for (const CObj<CObjectBase> &made : figure->command->GetSceneObjects())
		if (auto *found = dynamic_cast<NAnimation::CSkeletonAnimator *>(made.GetPtr()))
			animator = found;
	ASSERT_NE(animator, nullptr);
	std::vector<uint32_t> starts;
	for (int i = 0; i < animator->GetAnimationCount(); ++i)
		starts.push_back(animator->GetAnimation(i).start);
	EXPECT_EQ(starts, (std::vector<uint32_t>{0, 1000, 2600, 5000}));
	EXPECT_EQ(animator->GetAnimation(0).end, 1000);
	EXPECT_EQ(animator->GetAnimation(3).end, -1) << "the last key runs open-ended";
	// Footsteps at 1000, 1500, 2000 and 2500; the attack's sound at 2600.
	EXPECT_EQ(GetSoundCount(world->GetSoundSceneObject()), 5);

	// Walking at 0.005 units per ms: 4 units along the path at 1800 ms.
	struct SCase
	{
		uint32_t time;
		float x;
		float visible;
	};
	// The figure's mesh (one part), faded by its hidden stretch.
	EXPECT_EQ(world->GetPlaceholderCount(), 0);
	NGScene::CObjectFader *figureFader = nullptr;
	for (const CObj<CObjectBase> &made : figure->command->GetSceneObjects())
		if (auto *found = dynamic_cast<NGScene::CObjectFader *>(made.GetPtr()))
			figureFader = found;
	ASSERT_NE(figureFader, nullptr);
	auto *node = dynamic_cast<NGScene::CRenderNode *>(figureFader->GetObject());
	ASSERT_TRUE(node != nullptr && node->GetCount() == 1);
	// Skinned: its bones carry the vertices.
	auto *part = dynamic_cast<NGScene::CStaticAnimatedPart *>(node->Get(0));
	ASSERT_NE(part, nullptr);
	std::map<uint32_t, std::vector<CVec3>> vertices;
	for (const SCase &test : {SCase{500, 0, 1}, SCase{1800, 4, 1}, SCase{2700, 8, 1}, SCase{3000, 8, 1}, SCase{4500, 8, 0}, SCase{5500, 8, 1}})
	{
		world->Update(nullptr, test.time);
		AdvanceFrameRing();
		CFuncBase<SFBTransform> *node = world->FindObjectValue(figure);
		ASSERT_NE(node, nullptr);
		node->Refresh();
		EXPECT_NEAR(node->GetValue().forward.GetTranslation().x, test.x, 1e-3f) << test.time;
		ASSERT_TRUE(figureFader->Update());
		EXPECT_EQ(part->GetFade(), test.visible) << test.time;
		// The loader gives the mesh at its second asking.
		NGScene::CObjectInfo *geometry = part->GetGeometry();
		for (int asked = 0; asked < 3 && geometry == nullptr; ++asked, AdvanceFrameRing())
			geometry = part->GetGeometry();
		ASSERT_NE(geometry, nullptr);
		std::vector<uint32_t> normals;
		part->ComputeWorldVertices(*geometry, &vertices[test.time], &normals);
		ASSERT_FALSE(vertices[test.time].empty());
	}
	// The figure stands at (8, 0, 0) through the attack, yet its arm swings:
	// some vertex moves between 2700 and 3000 ms, all stay near the figure.
	const std::vector<CVec3> &before = vertices[2700], &after = vertices[3000];
	ASSERT_EQ(before.size(), after.size());
	float largest = 0;
	for (size_t i = 0; i < before.size(); ++i)
	{
		largest = std::max(largest, Length(after[i] - before[i]));
		EXPECT_LT(std::fabs(after[i].x - 8), 3.0f) << i;
	}
	EXPECT_GT(largest, 0.05f) << "no bone moved a vertex";
}

// A move whose animation names a sound of its own repeats that sound every
// length of the animation up to the next key; an animation that cannot be
// played (no file) repeats it every 800 ms.
TEST_F(DemoWorldRenderTest, AMovesOwnSoundRepeatsEveryLengthOfItsAnimationOr800MsWithoutOne)
{
	NDb::SSound *sound = dynamic_cast<NDb::SSound *>(NDb::GetOrCreateRecord(0x4E118380, SOUND_FOOTSTEP)->pRecord.GetPtr());
	ASSERT_NE(sound, nullptr);
	NDb::SAnimSet *set = NDb::Get<NDb::SAnimSet>(NRenderTest::HERO_FIGURE);
	ASSERT_NE(set, nullptr);
	NDb::SAnimSet::SNamedAnimation *move = nullptr;
	for (NDb::SAnimSet::SNamedAnimation &entry : set->animations)
		if (entry.name == "move")
			move = &entry;
	ASSERT_TRUE(move != nullptr && move->animation);
	NDb::SBasicSkelAnim *playable = move->animation.GetPtr();
	// A record of its own number, with no animation file behind it.
	NDb::SBasicSkelAnim *unplayable = dynamic_cast<NDb::SBasicSkelAnim *>(NDb::GetOrCreateRecord(NDb::SBasicSkelAnim::typeID, 990301)->pRecord.GetPtr());
	ASSERT_NE(unplayable, nullptr);
	for (NDb::SBasicSkelAnim *animation : {playable, unplayable})
	{
		SCOPED_TRACE(animation == playable ? "playable" : "no file");
		animation->sound = sound;
		move->animation = animation;
		const CObj<NWorld::CWorldSyncSrc> source = new NWorld::CWorldSyncSrc;
		const CObj<NGScene::CGameView> view = new NGScene::CGameView;
		const CObj<CSetRender> world = new CSetRender(source, view);
		const CObj<NRenderTest::CFigure> figure = new NRenderTest::CFigure;
		const CObj<NVisit::CAnimationPath> path = new NVisit::CAnimationPath({CVec3(0, 0, 0), CVec3(8, 0, 0)}, 0.004f);
		figure->keys = {NRenderTest::FigureKey(1000, NVisit::ANIMATION_MOVE, CVec3(0, 0, 0), path),
			NRenderTest::FigureKey(3000, NVisit::ANIMATION_IDLE, CVec3(8, 0, 0))};
		source->Add(figure);
		world->Update(nullptr, 0);
		ASSERT_TRUE(figure->command && figure->command->IsExecuted());
		NAnimation::CSkeletonAnimator *animator = nullptr;
		for (const CObj<CObjectBase> &made : figure->command->GetSceneObjects())
			if (auto *found = dynamic_cast<NAnimation::CSkeletonAnimator *>(made.GetPtr()); found != nullptr && animator == nullptr)
				animator = found;
		ASSERT_NE(animator, nullptr);
		uint32_t step = 800;
		if (animation == playable)
		{
			ASSERT_EQ(animator->GetAnimationCount(), 2);
			step = uint32_t(std::trunc(animator->GetDuration(0) * 1000.0f));
			ASSERT_GT(step, 0u);
			ASSERT_NE(step, 800u) << "the two cases would not tell apart";
		}
		// Sounds at 1000, 1000 + step, ... before 3000.
		EXPECT_EQ(GetSoundCount(world->GetSoundSceneObject()), int((2000 + step - 1) / step));
	}
}

// The figure's attack marks "B_cut" and "E_cut": a key cut at both plays
// the attack from its begin mark and stops it once the stretch between the
// marks has passed; without the cut the attack runs up to the next key.
TEST_F(DemoWorldRenderTest, ACutAttackStartsAtItsBeginMarkAndStopsAtItsEndMark)
{
	const CObj<NWorld::CWorldSyncSrc> source = new NWorld::CWorldSyncSrc;
	const CObj<NGScene::CGameView> view = new NGScene::CGameView;
	const CObj<CSetRender> world = new CSetRender(source, view);
	CObj<NRenderTest::CFigure> figures[2];
	for (int cut = 0; cut < 2; ++cut)
	{
		figures[cut] = new NRenderTest::CFigure;
		NVisit::SPlacedPart attack = NRenderTest::FigureKey(1000, NVisit::ANIMATION_ATTACK, CVec3(0, 0, 0));
		attack.cutStart = attack.cutEnd = uint8_t(cut);
		figures[cut]->keys = {NRenderTest::FigureKey(0, NVisit::ANIMATION_IDLE, CVec3(0, 0, 0)), attack,
			NRenderTest::FigureKey(5000, NVisit::ANIMATION_IDLE, CVec3(0, 0, 0))};
		source->Add(figures[cut]);
	}
	world->Update(nullptr, 0);
	NAnimation::CSkeletonAnimator *animators[2] = {};
	for (int cut = 0; cut < 2; ++cut)
	{
		ASSERT_TRUE(figures[cut]->command && figures[cut]->command->IsExecuted());
		for (const CObj<CObjectBase> &made : figures[cut]->command->GetSceneObjects())
			if (auto *found = dynamic_cast<NAnimation::CSkeletonAnimator *>(made.GetPtr()); found != nullptr && animators[cut] == nullptr)
				animators[cut] = found;
		ASSERT_NE(animators[cut], nullptr) << cut;
		ASSERT_EQ(animators[cut]->GetAnimationCount(), 3);
	}
	nstl::vector<float> begin, end;
	ASSERT_EQ(animators[1]->GetEventTimes(&begin, 1, NVisit::MARK_CUT_START), 1);
	ASSERT_EQ(animators[1]->GetEventTimes(&end, 1, NVisit::MARK_CUT_END), 1);
	ASSERT_GT(begin[0], 0.05f);
	EXPECT_EQ(animators[0]->GetAnimation(1).end, 5000);
	EXPECT_EQ(animators[1]->GetAnimation(1).end, 1000 + int32_t(std::trunc((end[0] - begin[0]) * 1000.0f)));
}

// An animation's effect starts with its key, or as much earlier as the key
// cuts off the animation's start ("B_cut"), so that it runs in step with the
// cut animation; an idle key shows its effect only when it is the last key,
// while any other kind, the second idle kind included, shows it wherever it
// stands. The effect is one of the demo's particle instances; its particle
// animator tells when the effect starts.
TEST_F(DemoWorldRenderTest, AnAnimationsEffectStartsAtItsCutBeginAndAnIdleKeysOnlyWhenItIsTheLastKey)
{
	NDb::SAnimSet *set = NDb::Get<NDb::SAnimSet>(NRenderTest::HERO_FIGURE);
	ASSERT_NE(set, nullptr);
	NDb::SBasicSkelAnim *attack = NVisit::FindAnimationRecord(set, NVisit::ANIMATION_ATTACK);
	NDb::SBasicSkelAnim *idle = NVisit::FindAnimationRecord(set, NVisit::ANIMATION_IDLE);
	// The demo records are shared by every test of the program: their
	// effects go back as they were, also when a check ends this test early.
	struct SKeepEffects
	{
		NDb::SBasicSkelAnim *records[2];
		NDb::CRecordRef<NDb::SEffect> kept[2];
		~SKeepEffects()
		{
			for (int i = 0; i < 2; ++i)
				if (records[i] != nullptr)
					records[i]->effect = kept[i];
		}
	} keep{{attack, idle}, {attack ? attack->effect : nullptr, idle ? idle->effect : nullptr}};
	ASSERT_TRUE(attack != nullptr && idle != nullptr && attack != idle);
	NDb::SEffect *effect = NDb::GetOrCreate<NDb::SEffect>(990302);
	ASSERT_NE(effect, nullptr);
	effect->ParticleInstances.push_back(NDb::Get<NDb::SParticleInstance>(4412));
	ASSERT_TRUE(effect->ParticleInstances[0]) << "the demo data is not built";

	// Where the attack's "B_cut" mark lies, read off a plain play of it.
	const CObj<CCTime> clock = new CCTime(0);
	const CObj<NAnimation::CSkeletonAnimator> reader = NAnimation::CreateSkeletonAnimator(
		NAnimation::SSkeletonKey{NDb::Get<NDb::SModel>(NRenderTest::HERO_FIGURE)->Skeleton->GetRecordNumber(), 0}, clock);
	ASSERT_TRUE(reader);
	const int handle = reader->PlayAnimation(0, NAnimation::SAnimationKey{attack->GetRecordNumber(), 0}, false, 1.0f, 1.0f, -1);
	nstl::vector<float> marks;
	ASSERT_EQ(reader->GetEventTimes(&marks, handle, NVisit::MARK_CUT_START), 1);
	const uint32_t cutMs = uint32_t(std::trunc(marks[0] * 1000.0f));
	ASSERT_GT(cutMs, 50u);

	struct SKey
	{
		uint32_t time;
		int32_t kind;
		uint8_t cutStart = 0;
		uint8_t cutEnd = 0;
	};
	struct SStart
	{
		uint32_t keyTime;
		bool cut;
	};
	struct SCase
	{
		const char *name;
		NDb::SBasicSkelAnim *withEffect;
		std::vector<SKey> keys;
		std::vector<SStart> starts;
	};
	using namespace NVisit;
	const SCase cases[] = {
		{"attack, not cut", attack, {{0, ANIMATION_IDLE}, {1000, ANIMATION_ATTACK}, {5000, ANIMATION_IDLE}}, {{1000, false}}},
		{"attack cut at its start", attack, {{0, ANIMATION_IDLE}, {1000, ANIMATION_ATTACK, 1, 0}, {5000, ANIMATION_IDLE}}, {{1000, true}}},
		{"attack cut at its end only", attack, {{0, ANIMATION_IDLE}, {1000, ANIMATION_ATTACK, 0, 1}, {5000, ANIMATION_IDLE}}, {{1000, false}}},
		{"attack cut at both", attack, {{0, ANIMATION_IDLE}, {1000, ANIMATION_ATTACK, 1, 1}, {5000, ANIMATION_IDLE}}, {{1000, true}}},
		{"last attack cut at its start", attack, {{0, ANIMATION_IDLE}, {1000, ANIMATION_ATTACK, 1, 0}}, {{1000, true}}},
		{"idle before the last key", idle, {{0, ANIMATION_IDLE}, {1000, ANIMATION_ATTACK}}, {}},
		{"idle as the last key", idle, {{0, ANIMATION_ATTACK}, {1000, ANIMATION_IDLE}}, {{1000, false}}},
		{"idle first and last", idle, {{0, ANIMATION_IDLE}, {1000, ANIMATION_ATTACK}, {5000, ANIMATION_IDLE}}, {{5000, false}}},
		{"second idle kind before the last key", idle, {{0, ANIMATION_IDLE_AGAIN}, {1000, ANIMATION_ATTACK}}, {{0, false}}},
	};
	for (const SCase &test : cases)
	{
		SCOPED_TRACE(test.name);
		attack->effect = test.withEffect == attack ? effect : nullptr;
		idle->effect = test.withEffect == idle ? effect : nullptr;
		const CObj<NWorld::CWorldSyncSrc> source = new NWorld::CWorldSyncSrc;
		const CObj<NGScene::CGameView> view = new NGScene::CGameView;
		const CObj<CSetRender> world = new CSetRender(source, view);
		const CObj<NRenderTest::CFigure> figure = new NRenderTest::CFigure;
		for (const SKey &key : test.keys)
		{
			figure->keys.push_back(NRenderTest::FigureKey(key.time, key.kind, CVec3(0, 0, 0)));
			figure->keys.back().cutStart = key.cutStart;
			figure->keys.back().cutEnd = key.cutEnd;
		}
		source->Add(figure);
		world->Update(nullptr, 0);
		ASSERT_TRUE(figure->command && figure->command->IsExecuted());
		std::vector<int32_t> made, expected;
		for (const CObj<CObjectBase> &object : figure->command->GetSceneObjects())
			if (auto *node = dynamic_cast<NGScene::CRenderNode *>(object.GetPtr()); node != nullptr && node->GetCount() > 0)
				if (auto *particles = dynamic_cast<NGScene::CParticles *>(node->Get(0)))
					if (auto *animator = dynamic_cast<NGScene::CParticleAnimator *>(particles->GetEffectNode()))
						made.push_back(animator->GetStartTime());
		for (const SStart &start : test.starts)
			expected.push_back(int32_t(start.keyTime - (start.cut ? cutMs : 0)));
		EXPECT_EQ(made, expected);
	}
}

TEST_F(DemoWorldRenderTest, EveryWorldObjectGetsItsSceneObjects)
{
	SRenderedGame played;
	ASSERT_TRUE(played.Start(true));
	played.world->Update(nullptr, played.game.pTransceiver->GetDisplayTime());
	const auto &sourceEntries = played.world->GetDestination().GetSource()->GetEntries();
	const auto &entries = played.world->GetDestination().GetEntries();
	int objects = 0, regions = 0;
	for (size_t index = 1; index < sourceEntries.size(); ++index)
	{
		NVisit::IVisObj *object = sourceEntries[index].pObject.GetPtr();
		if (object == nullptr)
			continue;
		if (dynamic_cast<CTerrainRegion *>(object) != nullptr)
		{
			++regions;
			continue;
		}
		++objects;
		ASSERT_LT(index, entries.size());
		int built = 0;
		for (const CObj<CObjectBase> &held : entries[index])
			if (auto *command = dynamic_cast<NVisit::CRenderCmd *>(held.GetPtr()))
				for (const CObj<CObjectBase> &made : command->GetSceneObjects())
					built += made ? 1 : 0;
		int cmds = 0, execd = 0, objs = 0;
		for (const CObj<CObjectBase> &held : entries[index])
			if (auto *command = dynamic_cast<NVisit::CRenderCmd *>(held.GetPtr()))
			{
				++cmds;
				execd += command->IsExecuted();
				objs += int(command->GetSceneObjects().size());
			}
		EXPECT_GT(built, 0) << entries[index].size() << " " << cmds << " " << execd << " " << objs << " object " << index << " (" << typeid(*object).name() << ") built nothing";
	}
	EXPECT_GT(objects, 10) << played.world->GetCommandCount() << " commands, stamp " << played.world->GetDestination().GetLastStamp();
	EXPECT_EQ(played.world->GetPlaceholderCount(), 0) << "every object of the map has a model to draw";
	EXPECT_GT(regions, 0);
	EXPECT_EQ(played.world->GetTrackerCount(), 1) << "one terrain for the floor";
	EXPECT_GT(played.view->GetScene()->GetDynamicPartCount(), objects);
}

// Checks, every frame, each executed animated command whose move key runs now.
struct SWalkCheck
{
	CSetRender *world = nullptr;
	int walkingFrames = 0;
	int movesPlayed = 0;
	float worstError = 0;

	void operator()(uint32_t now)
	{
		for (const auto &entry : world->GetDestination().GetEntries())
			for (const CObj<CObjectBase> &held : entry)
			{
				auto *command = dynamic_cast<NVisit::CRenderCmdAnimMesh *>(held.GetPtr());
				if (command == nullptr || !command->IsExecuted() || command->GetSceneObjects().empty())
					continue;
				const auto &keys = command->GetParts();
				for (size_t i = 0; i < keys.size(); ++i)
				{
					const uint32_t next = i + 1 < keys.size() ? keys[i + 1].startTime : 0xFFFFFFFFu;
					if (keys[i].kind != NVisit::ANIMATION_MOVE || !keys[i].path || now <= keys[i].startTime || now > next)
						continue;
					CFuncBase<SFBTransform> *node = world->FindObjectValue(command->GetSource());
					ASSERT_NE(node, nullptr);
					node->Refresh();
					const CVec3 drawn = node->GetValue().forward.GetTranslation();
					const CVec3 onPath = keys[i].path->GetTransform(float(now - keys[i].startTime)).forward.GetTranslation();
					worstError = std::max(worstError, Length(drawn - onPath));
					++walkingFrames;
					for (const CObj<CObjectBase> &made : command->GetSceneObjects())
						if (auto *animator = dynamic_cast<NAnimation::CSkeletonAnimator *>(made.GetPtr()); animator != nullptr)
							for (int a = 0; a < animator->GetAnimationCount(); ++a)
								movesPlayed += animator->GetAnimation(a).start == keys[i].startTime ? 1 : 0;
				}
			}
	}
};

TEST_F(DemoWorldRenderTest, AWeekPlayedByTheComputerKeepsItsChecksumAndHeroesWalkTheirPaths)
{
	SRenderedGame plain;
	ASSERT_TRUE(plain.Start(false));
	const int32_t plainCRC = plain.PlayUntilDay(WEEK_DAYS, [](uint32_t) {});
	ASSERT_GE(plain.game.setup.pWorld->GetDay(), WEEK_DAYS);

	SRenderedGame rendered;
	ASSERT_TRUE(rendered.Start(true));
	SWalkCheck walk;
	walk.world = rendered.world;
	const int32_t renderedCRC = rendered.PlayUntilDay(WEEK_DAYS, walk);
	EXPECT_EQ(renderedCRC, plainCRC);
	EXPECT_EQ(rendered.now, plain.now) << "the same number of frames";
	EXPECT_GT(walk.walkingFrames, 20);
	EXPECT_LT(walk.worstError, 1e-3f);
	EXPECT_GT(walk.movesPlayed, 0) << "the move animation starts with the move key ";
	EXPECT_EQ(rendered.world->GetPlaceholderCount(), 0) << "nothing the week made or changed lacks a model";
}

// The records as "class id:number", for the failure messages.
std::string ListRecords(const nstl::vector<NDb::SRecordKey> &records)
{
	std::string list;
	for (const NDb::SRecordKey &key : records)
	{
		const NDb::SRecordSourceClass *source = NDb::FindRecordSource(key.classId);
		list += " " + (source != nullptr ? std::string(source->name) : std::to_string(key.classId)) + ":" + std::to_string(key.record);
	}
	return list;
}

CAdvMapMonster *FirstMonster(IWorld *world)
{
	for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
		if (auto *monster = dynamic_cast<CAdvMapMonster *>(object.GetPtr()); IsValid(monster))
			return monster;
	return nullptr;
}

// The battle of map 149's first hero against its first monster band.
struct SDemoBattle
{
	NTransportTest::CGameFolder folder;
	SLocalGame game;
	// Held: the end of the battle takes it from the player.
	CObj<ICombat> combat;

	void Start()
	{
		ASSERT_TRUE(CreateLocalGame(149, 1, true, &game));
		IWorld *world = game.setup.pWorld;
		IPlayer *player = game.setup.players[0];
		ASSERT_FALSE(player->GetHeroes().empty());
		IAdvMapHero *hero = world->FindHero(player->GetHeroes()[0]);
		CAdvMapMonster *monster = FirstMonster(world);
		ASSERT_TRUE(hero != nullptr && monster != nullptr);
		ASSERT_TRUE(StartAdventureCombat(world, monster, hero));
		combat = player->GetCombat();
		ASSERT_NE(combat.GetPtr(), nullptr);
		world->GetVersionTracker()->CommitVersion();
	}
};

// The units of both sides, the hero and the scattered rocks of the arena
// have models: no placeholder while the battle starts, while the computer
// fights it to its end (attacks, hits, deaths, casts), nor at any time of it.
TEST_F(DemoWorldRenderTest, TheDemoBattleIsDrawnWithoutAPlaceholder)
{
	SDemoBattle battle;
	ASSERT_NO_FATAL_FAILURE(battle.Start());
	IWorld *world = battle.game.setup.pWorld;
	const CObj<ICombat> &combat = battle.combat;

	const CObj<NGScene::CGameView> view = new NGScene::CGameView;
	const CObj<CSetRender> arena = new CSetRender(combat->GetSyncSource(), view);
	arena->Update(nullptr, 0);
	EXPECT_GT(view->GetScene()->GetDynamicPartCount() + view->GetScene()->GetAnimatedPartCount(), 6) << "units, hero and scenery";
	EXPECT_GT(view->GetScene()->GetAnimatedPartCount(), 2) << "the figures are skinned";
	EXPECT_EQ(arena->GetPlaceholderCount(), 0) << "the arena as the battle starts";

	const uint32_t waited = RunCombatToEnd(combat, 0);
	world->GetVersionTracker()->CommitVersion();
	EXPECT_GT(waited, 0u);
	for (uint32_t time = 0; time <= static_cast<uint32_t>(combat->GetTime()) + 2000; time += 250)
	{
		arena->Update(nullptr, time);
		AdvanceFrameRing();
	}
	EXPECT_EQ(arena->GetPlaceholderCount(), 0) << "the arena through the battle";
}

// The vertices of the object's one hull in the AI map, and whether it is a
// skinned hull.
struct SUnitHull
{
	bool found = false;
	bool skinned = false;
	std::vector<CVec3> vertices;
};

SUnitHull FindUnitHull(NAI::CAIMap *map, CObjectBase *unit)
{
	SUnitHull hull;
	nstl::vector<CPtr<NAI::CConvexHull>> hulls;
	SBound everywhere;
	everywhere.centre = CVec3(300, 300, 0);
	everywhere.halfSize = CVec3(500, 500, 500);
	everywhere.radius = 900;
	map->CollectHulls(&hulls, everywhere, -1, 0);
	for (const CPtr<NAI::CConvexHull> &each : hulls)
	{
		if (!IsValid(each) || each->GetOwner().owner.GetPtr() != unit)
			continue;
		hull.found = true;
		hull.skinned = dynamic_cast<NAI::CDynamicConvexHull *>(each.GetPtr()) != nullptr;
		if (const NAI::CGeometryInfo *geometry = each->GetGeometry())
			for (const auto &part : geometry->parts)
				hull.vertices.insert(hull.vertices.end(), part.second.vertices.begin(), part.second.vertices.end());
	}
	return hull;
}

// A unit drawn with a skeleton offers the AI map a skinned hull that follows
// the skeleton the render world of the same view plays: its vertices stand
// where the unit does (the pose carries the placement) and move with its
// limbs as the idle animation plays.
TEST_F(DemoWorldRenderTest, AUnitsCollisionShapeFollowsTheSkeletonItIsDrawnWith)
{
	SDemoBattle battle;
	ASSERT_NO_FATAL_FAILURE(battle.Start());
	const CObj<ICombat> &combat = battle.combat;
	nstl::vector<CPtr<ICombatBase>> units;
	combat->GetArmy(0)->GetActiveUnits(&units);
	ASSERT_FALSE(units.empty());
	ICombatBase *unit = units[0];
	CObjectBase *unitObject = dynamic_cast<CObjectBase *>(unit);

	const CObj<NGScene::CGameView> view = new NGScene::CGameView;
	const CObj<CSetRender> arena = new CSetRender(combat->GetSyncSource(), view);
	const CObj<NAI::CAIMap> map = NAI::CreateAIMap();
	map->SetSkeletonSource(arena);
	NAI::CAIMapSyncDst destination;
	destination.Init(combat->GetSyncSource(), map);
	std::map<uint32_t, SUnitHull> seen;
	for (uint32_t time = 0; time <= 1200; time += 100)
	{
		arena->Update(nullptr, time);
		destination.Sync();
		map->Update(true);
		if (time == 400 || time == 1200)
			seen[time] = FindUnitHull(map, unitObject);
		AdvanceFrameRing();
	}
	const CVec3 at = *unit->GetPosition();
	for (const auto &[time, hull] : seen)
	{
		SCOPED_TRACE(time);
		ASSERT_TRUE(hull.found);
		EXPECT_TRUE(hull.skinned);
		ASSERT_FALSE(hull.vertices.empty());
		CVec3 low = hull.vertices[0], high = hull.vertices[0];
		for (const CVec3 &v : hull.vertices)
		{
			low = CVec3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
			high = CVec3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
		}
		EXPECT_LT(std::fabs((low.x + high.x) * 0.5f - at.x), 2.0f) << "stands where the unit does";
		EXPECT_LT(std::fabs((low.y + high.y) * 0.5f - at.y), 2.0f);
		EXPECT_GT(high.z - low.z, 0.5f) << "a body, not a point";
	}
	ASSERT_EQ(seen[400].vertices.size(), seen[1200].vertices.size());
	float moved = 0;
	for (size_t i = 0; i < seen[400].vertices.size(); ++i)
		moved = std::max(moved, Length(seen[1200].vertices[i] - seen[400].vertices[i]));
	EXPECT_GT(moved, 0.01f) << "the limbs moved the shape";
}

// Every record that a record of the demo data names is defined by the data
// (an undefined one would stay an empty stub: a texture without a file, a
// creature without a look).
TEST_F(DemoWorldRenderTest, EveryRecordTheDemoDataNamesIsDefined)
{
	EXPECT_TRUE(NDb::GetUndefinedRecords().empty()) << "named but not defined:" << ListRecords(NDb::GetUndefinedRecords());
}

// The records the running game looks up by number while it plays map 46 for
// a few days and the battle of map 149 are in the demo data; a miss would
// be drawn as a placeholder (or not at all) and reported on the console.
TEST_F(DemoWorldRenderTest, TheGameFindsEveryRecordItLooksUp)
{
	{
		SRenderedGame played;
		ASSERT_TRUE(played.Start(true));
		played.PlayUntilDay(3, [](uint32_t) {});
	}
	{
		NTransportTest::CGameFolder folder;
		SLocalGame game;
		ASSERT_TRUE(CreateLocalGame(149, 1, true, &game));
		IPlayer *player = game.setup.players[0];
		IAdvMapHero *hero = game.setup.pWorld->FindHero(player->GetHeroes()[0]);
		ASSERT_TRUE(StartAdventureCombat(game.setup.pWorld, FirstMonster(game.setup.pWorld), hero));
		const CObj<ICombat> combat = player->GetCombat();
		ASSERT_NE(combat.GetPtr(), nullptr);
		const CObj<NGScene::CGameView> view = new NGScene::CGameView;
		const CObj<CSetRender> arena = new CSetRender(combat->GetSyncSource(), view);
		RunCombatToEnd(combat, 0);
		for (uint32_t time = 0; time <= static_cast<uint32_t>(combat->GetTime()) + 2000; time += 500)
			arena->Update(nullptr, time);
	}
	EXPECT_TRUE(NDb::GetMissedLookups().empty()) << "looked up but missing:" << ListRecords(NDb::GetMissedLookups());
}
} // namespace
