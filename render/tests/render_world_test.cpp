// The render world over a synchronisation source of hand-made visual
// objects: only changed objects are rebuilt (once however often they
// changed), a removed object's entry is emptied, render commands run at
// their start and are emptied after their end, a post filter targets only
// the commands recorded before it, a rebuilt object keeps its transform
// node, a command without a model record shows a placeholder and says so
// once, a timed fade follows its time constant, and what stands between the
// camera and a focus object fades out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "render/render_world.h"
#include "scene/records/effect_records.h"
#include "scene/records/animation_records.h"
#include "scene/records/model_records.h"
#include "scene/view/game_view.h"

namespace NRenderWorldTest
{
// A visual object whose render description is a function of the test.
class CThing : public NVisit::IVisObj
{
	OBJECT_NOCOPY_METHODS(CThing);

public:
	// Left empty, it makes an object that builds nothing but is still visited and counted.
	std::function<void(NVisit::IRenderVisitor *)> describe;
	// Counts render visits, which is how the tests tell a rebuild from a kept entry.
	int visits = 0;

	void Visit(NVisit::IAIVisitor *) override {}
	void Visit(NVisit::IRenderVisitor *visitor) override
	{
		// Counted before the check for a description, so a bare object's rebuilds show up too.
		++visits;
		if (describe)
			describe(visitor);
	}
	// Nothing is stored, so a loaded object starts with no description and a visit count of 0. The
	// save test relies on this to count only the visits made after loading.
	int Serialize(IBinSaver &) override { return 0; }
};
} // namespace NRenderWorldTest
REGISTER_CLASS(0x7E57C301, NRenderWorldTest::CThing)

namespace
{
using namespace NRender;
using NRenderWorldTest::CThing;

// Reading consumes the lines: the loop runs until the general channel has none left, so a second
// call returns only what was printed in between.
std::vector<std::string> TakeConsoleLines()
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}

NVisit::SPlacedPart Key(uint32_t time, int32_t kind, const CVec3 &position)
{
	NVisit::SPlacedPart key;
	key.startTime = time;
	key.kind = kind;
	MakeFBTransformPos(&key.placement, position);
	return key;
}

// The command arrives as a bare new pointer. The local reference holds it during the call;
// afterwards it lives on only through references others have taken.
void Hand(NVisit::IRenderVisitor *visitor, NVisit::CRenderCmd *command)
{
	const CObj<NVisit::CRenderCmd> held(command);
	visitor->AddRenderCmd(command);
}

class RenderWorldTest : public testing::Test
{
protected:
	// The source and the view are declared before the world because its initialiser takes both.
	// Reordering these members would hand it unset pointers.
	CObj<NWorld::CWorldSyncSrc> source = new NWorld::CWorldSyncSrc;
	CObj<NGScene::CGameView> view = new NGScene::CGameView;
	CObj<CSetRender> world = new CSetRender(source, view);
	std::vector<CObj<CThing>> things;

	// Drops what earlier tests printed, so that a test can expect an exact number of lines.
	void SetUp() override { TakeConsoleLines(); }
	// Objects get their source index in the order they are added, starting at 1: things[0] is
	// entry 1. Touch, Remove and Entry all take that index.
	CThing *Add(std::function<void(NVisit::IRenderVisitor *)> describe = nullptr)
	{
		CThing *thing = new CThing;
		thing->describe = std::move(describe);
		things.push_back(thing);
		source->Add(thing);
		return thing;
	}
	const CSetRender::TEntry &Entry(int32_t index) const { return world->GetDestination().GetEntries()[size_t(index)]; }
	// One frame without a camera. Tests that need one call Update and AdvanceFrameRing themselves.
	void Frame(uint32_t time)
	{
		world->Update(nullptr, time);
		AdvanceFrameRing();
	}
};

TEST_F(RenderWorldTest, OnlyChangedObjectsAreRebuiltOnceAndRemovedOnesReleased)
{
	CThing *a = Add();
	CThing *b = Add([](NVisit::IRenderVisitor *visitor) { visitor->AddPointLight(CVec3(1, 1, 1), CVec3(0, 0, 1), 5.0f); });
	Frame(0);
	EXPECT_EQ(a->visits, 1);
	EXPECT_EQ(b->visits, 1);
	EXPECT_TRUE(Entry(1).empty()) << "an object that builds nothing ends with an empty entry";
	ASSERT_EQ(Entry(2).size(), 1u);
	// The three touches fall between two updates, so they must collapse into one visit: b goes
	// from 1 to 2, not to 4.
	source->Touch(2);
	source->Touch(2);
	source->Touch(2);
	Frame(10);
	EXPECT_EQ(a->visits, 1);
	EXPECT_EQ(b->visits, 2) << "changed three times, rebuilt once";
	Frame(20);
	EXPECT_EQ(b->visits, 2) << "an unchanged world rebuilds nothing";
	source->Remove(2);
	Frame(30);
	EXPECT_EQ(b->visits, 2);
	EXPECT_TRUE(Entry(2).empty());
}

// Both frames carry the same time, 500, yet the version must rise by 2. Whatever depends on this
// node is thus told of each update, even when the value stands still.
TEST_F(RenderWorldTest, TheWorldTimeMovesItsVersionOnEveryUpdate)
{
	const int before = world->GetTime()->GetVersion();
	Frame(500);
	Frame(500);
	EXPECT_EQ(world->GetTime()->GetVersion(), before + 2);
	EXPECT_EQ(world->GetTime()->GetValue(), 500u);
}

TEST_F(RenderWorldTest, CommandsRunAtTheirStartAndAreEmptiedAfterTheirEnd)
{
	// These pointers do not keep the commands alive; the test looks at them only while the
	// object's entry still exists.
	std::vector<CPtr<NVisit::CRenderCmd>> commands;
	Add([&](NVisit::IRenderVisitor *visitor) {
		const struct
		{
			// The cases in order: no end, a later start, an end before the start, and an end that
			// passes between two updates. An end of 0 means the command never ends.
			uint32_t start, end;
		} times[] = {{0, 0}, {100, 0}, {200, 150}, {0, 50}};
		for (const auto &t : times)
		{
			NVisit::CRenderCmd *command = new NVisit::CRenderCmdMesh(t.start, t.end, nullptr, {Key(0, 0, CVec3(1, 2, 0))}, 0, 0, {});
			commands.push_back(command);
			Hand(visitor, command);
		}
	});
	Frame(0);
	ASSERT_EQ(commands.size(), 4u);
	EXPECT_TRUE(commands[0]->IsExecuted()) << "start 0 runs in the first update";
	EXPECT_FALSE(commands[1]->IsExecuted());
	EXPECT_FALSE(commands[0]->GetSceneObjects().empty());
	// The second command runs at exactly its start, 100. The fourth ran at 0 and ended at 50, with
	// no update in between, so this is the first update that can empty it.
	Frame(100);
	EXPECT_TRUE(commands[1]->IsExecuted());
	EXPECT_TRUE(commands[3]->GetSceneObjects().empty()) << "past its end";
	Frame(200);
	EXPECT_TRUE(commands[2]->IsExecuted()) << "an end before the start: run at the start";
	EXPECT_TRUE(commands[2]->GetSceneObjects().empty()) << "and emptied in the same run";
	Frame(100000);
	EXPECT_FALSE(commands[0]->GetSceneObjects().empty()) << "end 0 keeps its objects";
	EXPECT_EQ(commands[0]->GetSource(), things[0].GetPtr());
	// Commands past their end still count: two of the four have been emptied by now, but all stay
	// listed while their entry exists.
	EXPECT_EQ(world->GetCommandCount(), 4);
	source->Remove(1);
	Frame(100010);
	EXPECT_EQ(world->GetCommandCount(), 0) << "the list drops the commands of a released entry";
}

// The order of recording decides, not the start time: all three commands start at 0. The first
// filter finds nothing before it; the second collects the first filter as well as the mesh.
TEST_F(RenderWorldTest, APostFilterTargetsTheCommandsRecordedBeforeIt)
{
	std::vector<CPtr<NVisit::CRenderCmdPostFilter>> filters;
	Add([&](NVisit::IRenderVisitor *visitor) {
		NVisit::CRenderCmdPostFilter *first = new NVisit::CRenderCmdPostFilter(0, 0, CVec4(1, 0, 0, 0.5f));
		filters.push_back(first);
		Hand(visitor, first);
		Hand(visitor, new NVisit::CRenderCmdMesh(0, 0, nullptr, {Key(0, 0, CVec3(0, 0, 0))}, 0, 0, {}));
		NVisit::CRenderCmdPostFilter *second = new NVisit::CRenderCmdPostFilter(0, 0, CVec4(0, 1, 0, 0.5f));
		filters.push_back(second);
		Hand(visitor, second);
	});
	Frame(0);
	ASSERT_EQ(filters.size(), 2u);
	EXPECT_TRUE(filters[0]->GetCollected().empty());
	EXPECT_EQ(filters[1]->GetCollected().size(), 2u) << "the first filter and the mesh";
}

TEST_F(RenderWorldTest, AMissingModelShowsAPlaceholderAndSaysSoOnce)
{
	CThing *thing = Add([](NVisit::IRenderVisitor *visitor) {
		SFBTransform placement;
		MakeFBTransformPos(&placement, CVec3(4, 5, 0));
		Hand(visitor, new NVisit::CRenderCmdMeshStatic(0, 0, nullptr, placement, {}, 0, nullptr, 0, 0, 0, {}));
	});
	// Compared as a difference, so the test does not depend on how many parts the view has of its
	// own.
	const int partsBefore = view->GetScene()->GetDynamicPartCount();
	Frame(0);
	ASSERT_EQ(world->GetCommandCount(), 1);
	EXPECT_EQ(view->GetScene()->GetDynamicPartCount(), partsBefore + 1);
	source->Touch(1);
	Frame(10);
	EXPECT_EQ(thing->visits, 2);
	view->GetScene()->UpdateParts();
	EXPECT_EQ(view->GetScene()->GetDynamicPartCount(), partsBefore + 1) << "the rebuilt placeholder replaces the old one";
	// Both builds lacked a model and SetUp had cleared the channel, so a single line shows that
	// the second build stayed silent.
	const std::vector<std::string> lines = TakeConsoleLines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_NE(lines[0].find("no model to draw"), std::string::npos) << lines[0];
}

TEST_F(RenderWorldTest, ARebuiltObjectKeepsItsTransformNode)
{
	CThing *hero = Add();
	hero->describe = [hero](NVisit::IRenderVisitor *visitor) {
		Hand(visitor, new NVisit::CRenderCmdAnimMesh(0, 0, nullptr, nullptr, {Key(0, 0, CVec3(7, 8, 0))}, {}, 0, nullptr, 0, 0, 0, {}));
		(void)hero;
	};
	Frame(0);
	// The node is looked up by the world object, not by the command, which is replaced at each
	// rebuild. Whoever holds the node can therefore go on following the object after a change.
	CFuncBase<SFBTransform> *node = world->FindObjectValue(hero);
	ASSERT_NE(node, nullptr);
	// The node's value is brought up to date only by Refresh, so it has to come before GetValue.
	node->Refresh();
	EXPECT_NEAR(node->GetValue().forward.GetTranslation().x, 7.0f, 1e-6f);
	source->Touch(1);
	Frame(10);
	EXPECT_EQ(world->FindObjectValue(hero), node);
	EXPECT_EQ(world->FindObjectValue(things.size() > 1 ? things[1].GetPtr() : nullptr), nullptr);
}
} // namespace

namespace
{
using namespace NRender;
using NRenderWorldTest::CThing;

// A model record made in memory whose geometry is 2 x 2 x 3 units.
NDb::SModel *BoxModel()
{
	// Each visit calls this again; the fixed keys lead back to the same records, which are simply
	// filled with the same values.
	NDb::SGeometry *geometry = NDb::GetOrCreate<NDb::SGeometry>(990001);
	geometry->Size = CVec3(2, 2, 3);
	// Half of the height 3, so the box stands on its placement point instead of being centred on
	// it.
	geometry->Center = CVec3(0, 0, 1.5f);
	NDb::SModel *model = NDb::GetOrCreate<NDb::SModel>(990001);
	model->Geometry = geometry;
	return model;
}

// Asks for a fader on behalf of a world object. The owner is the same pointer that a focus entry
// names, which ties the command to that object.
NVisit::SFaderDesc Presence(CObjectBase *owner)
{
	NVisit::SFaderDesc fader;
	fader.useFader = true;
	fader.owner = owner;
	return fader;
}

// The command must already have a fader; there is no check for null here.
float FaderValue(NVisit::CRenderCmd *command)
{
	CFuncBase<float> *fader = command->GetFader();
	fader->Refresh();
	return fader->GetValue();
}

TEST_F(RenderWorldTest, ATimedFadeOutFollowsItsTimeConstant)
{
	// Faded out over two fader seconds from 1000 ms on: within 1 % of 0 after 2048 ms.
	constexpr float DURATION = 2.0f;
	// The factor is 1 / ln 100, so after the full duration exp(-duration / tau) is 0.01, the 1 %
	// named above. For 2 seconds tau is about 0.434.
	const double tau = DURATION * 0.21714724;
	CPtr<NVisit::CRenderCmd> command;
	// Added first and described afterwards, because the description needs the object itself as the
	// fader's owner.
	CThing *thing = Add();
	thing->describe = [&](NVisit::IRenderVisitor *visitor) {
		NVisit::SFaderDesc fader = Presence(thing);
		fader.timed = true;
		fader.fadeOut = true;
		fader.startTime = 1000;
		fader.duration = DURATION;
		command = new NVisit::CRenderCmdMesh(1000, 0, BoxModel(), {Key(0, 0, CVec3(0, 0, 0))}, 0, 0, fader);
		Hand(visitor, command);
	};
	Frame(1000);
	ASSERT_TRUE(command->IsExecuted());
	ASSERT_NE(command->GetFader(), nullptr);
	EXPECT_FLOAT_EQ(FaderValue(command), 1.0f);
	// A fader second is 1024 time units, so one time constant is 0.434 * 1024, cut to 444. The
	// value there is about 0.368, well inside the tolerance.
	Frame(1000 + uint32_t(tau * 1024));
	EXPECT_NEAR(FaderValue(command), std::exp(-1.0), 0.01);
	// The extra 50 units carry the curve to about 0.009, clearly under the 1 % limit, so an exact
	// 0 can be expected.
	Frame(1000 + uint32_t(DURATION * 1024) + 50);
	EXPECT_EQ(FaderValue(command), 0.0f) << "within 1 % of its end it snaps to it";
}

TEST_F(RenderWorldTest, WhatStandsBetweenTheCameraAndTheFocusFadesOut)
{
	struct SPlaced
	{
		CThing *thing;
		CPtr<NVisit::CRenderCmd> command;
	};
	std::vector<SPlaced> placed;
	// The descriptions keep pointers to these elements. Without the reserve, a later push_back
	// could move them and leave those pointers dangling; a fourth object needs a larger number
	// here.
	placed.reserve(3);
	for (const CVec3 &at : {CVec3(0, 0, 0), CVec3(0, -10, 5), CVec3(12, -10, 5)})
	{
		CThing *thing = Add();
		placed.push_back(SPlaced{thing, nullptr});
		SPlaced *entry = &placed.back();
		// The position is captured by value because the list it comes from is gone once the loop
		// ends, while the description runs later, in the update.
		thing->describe = [at, entry](NVisit::IRenderVisitor *visitor) {
			SFBTransform placement;
			MakeFBTransformPos(&placement, at);
			entry->command = new NVisit::CRenderCmdMeshStatic(0, 0, BoxModel(), placement, {}, 0, nullptr, 0, 0, 0, Presence(entry->thing));
			Hand(visitor, entry->command);
		};
	}
	SFocusObject focus;
	focus.object = placed[0].thing;
	world->SetObjectList({focus});
	SHMatrix camera;
	// Points from the camera at (0, -20, 10) to the focus at the origin. At y = -10 this line is
	// at height 5, where the second box stands; the third is 12 units to the side.
	CVec3 direction(0, 20, -10);
	Normalize(&direction);
	MakeMatrixLookDir(&camera, CVec3(0, -20, 10), direction);
	// Called directly because Frame passes no camera, and without one there is no line of sight to
	// test.
	world->Update(&camera, 0);
	AdvanceFrameRing();
	EXPECT_EQ(world->GetFadeRecordCount(), 3);
	EXPECT_EQ(FaderValue(placed[0].command), 1.0f) << "the focus object itself";
	EXPECT_EQ(FaderValue(placed[1].command), 0.0f) << "between the camera and the focus";
	EXPECT_EQ(FaderValue(placed[2].command), 1.0f) << "off to the side";
	// No focus any more: what was faded comes back.
	world->SetObjectList({});
	// One more update is enough to bring the value back to exactly 1.
	world->Update(&camera, 10);
	AdvanceFrameRing();
	EXPECT_EQ(FaderValue(placed[1].command), 1.0f);
	EXPECT_FALSE(world->IsAnyFaded());
}
} // namespace

namespace
{
using namespace NRender;
using NRenderWorldTest::CThing;

// The operations a world object reaches through its visitor: an animator
// that follows the keys (the caller keeps it, the entry does not), an effect
// over it, an animated model whose record has no geometry (a placeholder), a
// sound without a position, and a colour filter over what came before it.
TEST_F(RenderWorldTest, AWorldObjectReachesEveryOperationThroughItsVisitor)
{
	NDb::SEffect *effect = NDb::GetOrCreate<NDb::SEffect>(9904);
	NDb::SModel *model = NDb::GetOrCreate<NDb::SModel>(9905);
	NDb::SAnimSet *animSet = NDb::GetOrCreate<NDb::SAnimSet>(9906);
	CObj<CFuncBase<SFBTransform>> animator;
	const int filtersBefore = view->GetScene()->GetPostProcessBinderCount();
	Add([&](NVisit::IRenderVisitor *visitor) {
		// The frame time 1500 lies past the last key at 1000, so the animator must rest at x = 5
		// and not run on beyond it.
		animator = visitor->CreateAnimator({Key(0, 0, CVec3(1, 2, 0)), Key(1000, 0, CVec3(5, 2, 0))});
		visitor->AddModel(0, effect, 0, animator);
		visitor->AddAnimatedObject(model, animSet, {Key(0, 0, CVec3(0, 0, 0))}, {}, 0, nullptr, 0, nullptr, 0, 0);
		visitor->AddSound2D(0, nullptr);
		visitor->AddColorFilter(CVec4(1, 0, 0, 0.5f));
	});
	Frame(1500);
	ASSERT_TRUE(animator);
	animator->Refresh();
	EXPECT_NEAR(animator->GetValue().forward.GetTranslation().x, 5.0f, 1e-3f) << "at the second key";
	// The animator must not be among the built objects: the caller's reference is what holds it.
	for (const CObj<CObjectBase> &built : Entry(1))
		EXPECT_NE(built.GetPtr(), static_cast<CObjectBase *>(animator.GetPtr()));
	EXPECT_GE(Entry(1).size(), 3u) << "the effect, the placeholder and the filter";
	EXPECT_EQ(world->GetPlaceholderCount(), 1);
	EXPECT_EQ(view->GetScene()->GetPostProcessBinderCount(), filtersBefore + 1);
}

// Saved together with its source and game view, a render world keeps its
// last seen stamp: after loading only what changes afterwards is rebuilt.
TEST_F(RenderWorldTest, EffectsMarkedForTheWindSwayUnderTheCurrentWind)
{
	NDb::SEffect *swaying = NDb::GetOrCreate<NDb::SEffect>(9901);
	// This flag marks the effect for swaying, and the value set next comes back below as the
	// transformer's wind parameter. The second effect has no flag and must stay still.
	swaying->Flag7 = 1;
	swaying->Value8 = 0.5f;
	NDb::SEffect *still = NDb::GetOrCreate<NDb::SEffect>(9902);
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(4, 6, 0));
	// Looks only at the entry's own objects. What a command builds is kept in the command, so the
	// last part of the test searches there instead.
	auto transformers = [&](int32_t index) {
		int count = 0;
		for (const CObj<CObjectBase> &built : Entry(index))
			count += dynamic_cast<CWindTransformer *>(built.GetPtr()) != nullptr;
		return count;
	};
	// No wind yet: nothing sways.
	Add([&](NVisit::IRenderVisitor *visitor) { visitor->AddWindModel(0, swaying, 0, placement); });
	Frame(0);
	EXPECT_EQ(transformers(1), 0);
	EXPECT_EQ(world->GetWind(), nullptr);

	NDb::SWind *wind = NDb::GetOrCreate<NDb::SWind>(9903);
	world->SetWind(wind);
	ASSERT_NE(world->GetWind(), nullptr);
	EXPECT_EQ(world->GetWind()->GetRecord(), wind);
	Add([&](NVisit::IRenderVisitor *visitor) {
		visitor->AddWindModel(0, swaying, 0, placement);
		visitor->AddWindModel(0, still, 0, placement);
	});
	Frame(10);
	EXPECT_EQ(transformers(2), 1) << "only the marked effect gets a transformer";

	// An effect command of a marked effect follows its keys under the wind.
	CObj<NVisit::CRenderCmd> command = new NVisit::CRenderCmdEffect(20, 0, swaying, {Key(20, 0, CVec3(4, 6, 0))}, 0, 0, NVisit::SFaderDesc());
	// The test holds its own reference to this command, so it can be passed on without the helper
	// and examined after the frame.
	Add([&](NVisit::IRenderVisitor *visitor) { visitor->AddRenderCmd(command); });
	Frame(30);
	ASSERT_TRUE(command->IsExecuted());
	CWindTransformer *following = nullptr;
	for (const CObj<CObjectBase> &built : command->GetSceneObjects())
		if (auto *found = dynamic_cast<CWindTransformer *>(built.GetPtr()))
			following = found;
	ASSERT_NE(following, nullptr) << "the effect command ignores the wind";
	EXPECT_EQ(following->GetWindParameter(), 0.5f);
	world->SetWind(nullptr);
	EXPECT_EQ(world->GetWind(), nullptr);
}

TEST_F(RenderWorldTest, ALoadedRenderWorldRebuildsOnlyWhatChangedAfterTheSave)
{
	// The first object's effect command ran before the save: loaded, it keeps
	// what it built and does not run again.
	NDb::SEffect *effect = NDb::GetOrCreate<NDb::SEffect>(9907);
	Add([&](NVisit::IRenderVisitor *visitor) {
		Hand(visitor, new NVisit::CRenderCmdEffect(0, 0, effect, {Key(0, 0, CVec3(1, 1, 0))}, 0, 0, NVisit::SFaderDesc()));
	});
	Add();
	Add();
	Frame(0);
	// All three are saved in one vector so that their links to each other can be restored among
	// the loaded copies. The casts below rely on this order.
	nstl::vector<CObj<CObjectBase>> saved = {source.GetPtr(), view.GetPtr(), world.GetPtr()};
	CMemoryStream stream;
	{
		// The inner scope ends the saver before the stream is rewound for reading.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->Add(1, &saved);
	}
	stream.Seek(0);
	nstl::vector<CObj<CObjectBase>> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->Add(1, &loaded);
	}
	ASSERT_EQ(loaded.size(), 3u);
	auto *loadedSource = dynamic_cast<NWorld::CWorldSyncSrc *>(loaded[0].GetPtr());
	auto *loadedWorld = dynamic_cast<CSetRender *>(loaded[2].GetPtr());
	ASSERT_TRUE(loadedSource != nullptr && loadedWorld != nullptr);
	EXPECT_EQ(loadedWorld->GetDestination().GetLastStamp(), world->GetDestination().GetLastStamp());
	EXPECT_EQ(loadedWorld->GetDestination().GetSource(), loadedSource);
	// Returns the first command in an entry, or null if it has none.
	auto commandOf = [](const CSetRender::TEntry &entry) -> NVisit::CRenderCmd * {
		for (const CObj<CObjectBase> &object : entry)
			if (auto *command = dynamic_cast<NVisit::CRenderCmd *>(object.GetPtr()))
				return command;
		return nullptr;
	};
	NVisit::CRenderCmd *restored = commandOf(loadedWorld->GetDestination().GetEntries()[1]);
	ASSERT_NE(restored, nullptr);
	ASSERT_TRUE(restored->IsExecuted());
	const size_t built = restored->GetSceneObjects().size();
	EXPECT_EQ(built, commandOf(Entry(1))->GetSceneObjects().size());
	// Only the second object changes, so entry 1 is not rebuilt and the restored pointer stays
	// usable after the update.
	loadedSource->Touch(2);
	loadedWorld->Update(nullptr, 10);
	EXPECT_EQ(restored->GetSceneObjects().size(), built) << "the restored command ran again";
	const auto &entries = loadedSource->GetEntries();
	for (int32_t index = 1; index <= 3; ++index)
	{
		auto *thing = dynamic_cast<CThing *>(entries[size_t(index)].pObject.GetPtr());
		ASSERT_NE(thing, nullptr);
		// Loaded counts start at 0, so only index 2 may reach 1. Had the last seen stamp been
		// lost, the other objects would have been visited as well.
		EXPECT_EQ(thing->visits, index == 2 ? 1 : 0) << index;
	}
}
} // namespace
