// Faders on the cases their rules name: the simple fader's forced and timed
// fades against the plain exponentials, the render command's settings, a
// clock that runs backwards, the object fader's per-part products, and a
// save and load of a fader half way through its fade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/faders/object_fader.h"
#include "effects/faders/simple_fader.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "gfx/tests/draw_test_support.h"
#include "scene/scene_registration.h"
#include "scene/textures/color_texture.h"
#include "scene/view/decal_material.h"
#include "scene/view/game_view.h"
#include "scene/view/object_creators.h"
#include "scene/view/render_node.h"
#include "scene/view/scene_parts.h"

using namespace NGScene;

namespace
{
// A clock set from the test.
class CTestClock : public CFuncBase<uint32_t>
{
	OBJECT_NOCOPY_METHODS(CTestClock);

public:
	void Set(uint32_t time)
	{
		SetValue(time);
		IncrementVersion();
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(1, &value);
		return 0;
	}
};

} // namespace
REGISTER_CLASS(0x7E5700E1, CTestClock)
namespace
{
// One drawn frame: the fader is examined again.
float NextFrame(CFuncBase<float> *node)
{
	AdvanceFrameRing();
	node->Refresh();
	return node->GetValue();
}

TEST(SimpleFaderTest, CreatedFaderIsOneUntilForcedOffAndBackOn)
{
	CObj<CSimpleFader> fader = CSimpleFader::Create();
	EXPECT_TRUE(fader->NeedUpdate());
	EXPECT_EQ(NextFrame(fader), 1.0f);
	EXPECT_FALSE(fader->NeedUpdate());
	EXPECT_TRUE(fader->FadeOut());
	EXPECT_EQ(NextFrame(fader), 0.0f);
	EXPECT_FALSE(fader->NeedUpdate());
	fader->FadeIn();
	EXPECT_EQ(NextFrame(fader), 1.0f);
	EXPECT_FALSE(fader->NeedUpdate());
}

// Time constant tau (units of 1024 ms), started at 5000 ms: the value at
// 5000 + t against 1 - e^(-t/(1024 tau)) (in) or its complement (out); once
// within 1 % of the end it reads the end exactly and stops asking.
TEST(SimpleFaderTest, TimedFadesFollowTheExponential)
{
	struct SCase
	{
		int32_t mode;
		float tau;
	};
	const SCase cases[] = {{CSimpleFader::MODE_FADE_IN, 1.0f}, {CSimpleFader::MODE_FADE_IN, 0.5f}, {CSimpleFader::MODE_FADE_OUT, 2.0f}};
	for (const SCase &c : cases)
	{
		CObj<CTestClock> clock = new CTestClock;
		clock->Set(5000);
		CObj<CSimpleFader> fader = new CSimpleFader(c.mode, 0, c.tau, nullptr);
		fader->Start(clock);
		EXPECT_EQ(fader->GetStartTime(), 5000u);
		bool snapped = false;
		for (uint32_t t = 0; t <= 12000; t += 250)
		{
			clock->Set(5000 + t);
			const float value = NextFrame(fader);
			const double rise = 1 - std::exp(-static_cast<double>(t) / (1024.0 * c.tau));
			const double expected = c.mode == CSimpleFader::MODE_FADE_IN ? rise : 1 - rise;
			const double end = c.mode == CSimpleFader::MODE_FADE_IN ? 1.0 : 0.0;
			if (std::fabs(expected - end) < 0.0099)
			{
				EXPECT_EQ(value, end) << "tau " << c.tau << " t " << t;
				snapped = true;
			}
			else if (std::fabs(expected - end) > 0.0101)
			{
				EXPECT_NEAR(value, expected, 1e-5) << "tau " << c.tau << " t " << t;
				EXPECT_FALSE(snapped);
			}
			EXPECT_EQ(fader->NeedUpdate(), !snapped);
		}
		EXPECT_TRUE(snapped);
	}
}

TEST(SimpleFaderTest, FadeInReachesOneMinusOneOverEAfterOneTimeConstant)
{
	CObj<CTestClock> clock = new CTestClock;
	clock->Set(100);
	CObj<CSimpleFader> fader = new CSimpleFader(CSimpleFader::MODE_FADE_IN, 0, 3.0f, nullptr);
	fader->Start(clock);
	clock->Set(100 + 3 * 1024);
	EXPECT_NEAR(NextFrame(fader), 1 - std::exp(-1.0), 1e-5);
}

TEST(SimpleFaderTest, SettingsMakeAFadeOutWithinOnePercentAfterItsDuration)
{
	SFaderSettings settings;
	settings.fade = 1;
	settings.fadeOut = 1;
	settings.startTime = 700;
	settings.duration = 2.0f;
	CObj<CSimpleFader> fader = CreateFaderFromSettings(settings);
	EXPECT_EQ(fader->GetMode(), CSimpleFader::MODE_FADE_OUT);
	EXPECT_NEAR(fader->GetFade().fadeIn, 2.0 / std::log(100.0), 1e-6);
	CObj<CTestClock> clock = new CTestClock;
	fader->Start(clock);
	// Just before the duration it is still above 1 %; at it, it snaps to 0.
	clock->Set(2 * 1024 - 20);
	const float before = NextFrame(fader);
	EXPECT_GT(before, 0.01f);
	EXPECT_LT(before, 0.011f);
	clock->Set(2 * 1024 + 1);
	EXPECT_EQ(NextFrame(fader), 0.0f);
	EXPECT_FALSE(fader->NeedUpdate());

	settings.fadeOut = 0;
	EXPECT_EQ(CObj<CSimpleFader>(CreateFaderFromSettings(settings))->GetMode(), CSimpleFader::MODE_FADE_IN);
	settings.fade = 0;
	CObj<CSimpleFader> none = CreateFaderFromSettings(settings);
	EXPECT_EQ(none->GetMode(), CSimpleFader::MODE_NONE);
	none->Start(clock);
	EXPECT_EQ(NextFrame(none), 1.0f);
}

TEST(FadeValueTest, TimeRunningBackwardsChangesNothing)
{
	SFadeValue fade;
	fade.Update(2048, true);
	const float value = fade.value;
	EXPECT_NEAR(value, 1 - std::exp(-2.0), 1e-6);
	fade.Update(1000, true);
	EXPECT_EQ(fade.value, value);
	EXPECT_EQ(fade.lastTime, 1000u);
	fade.Update(500, false);
	EXPECT_EQ(fade.value, value);
}

TEST(SimpleFaderTest, TimeConstantIsRaisedToOneThousandth)
{
	for (float tau : {0.0f, -3.0f, 0.0005f})
	{
		CSimpleFader fader(CSimpleFader::MODE_FADE_IN, 0, tau, nullptr);
		EXPECT_EQ(fader.GetFade().fadeIn, 0.001f);
		EXPECT_EQ(fader.GetFade().fadeOut, 0.001f);
	}
}

// A render node of two parts; a fader of 0.5 and a part fader of 0.4 on part 0.
TEST(ObjectFaderTest, PartFaderMultipliesOnlyItsOwnPart)
{
	CObj<CRenderNode> node = new CRenderNode;
	CObj<CStaticPart> part0 = new CStaticPart, part1 = new CStaticPart;
	node->Add(part0);
	node->Add(part1);
	CObj<CTestClock> clock = new CTestClock;
	CObj<CSimpleFader> overall = new CSimpleFader(CSimpleFader::MODE_FADE_IN, 0, 1.0f, nullptr);
	overall->Start(clock);
	clock->Set(static_cast<uint32_t>(std::lround(1024 * std::log(2.0))));
	CObj<CTestClock> partClock = new CTestClock;
	CObj<CSimpleFader> partFader = new CSimpleFader(CSimpleFader::MODE_FADE_OUT, 0, 1.0f, nullptr);
	partFader->Start(partClock);
	partClock->Set(static_cast<uint32_t>(std::lround(-1024 * std::log(0.4))));
	CObj<CObjectFader> objectFader = new CObjectFader(node, overall, {partFader});
	AdvanceFrameRing();
	ASSERT_TRUE(objectFader->Update());
	EXPECT_NEAR(part1->GetFade(), 0.5f, 1e-3);
	EXPECT_NEAR(part0->GetFade(), 0.5f * 0.4f, 1e-3);
}

TEST(ObjectFaderTest, EndsWhenItsObjectIsNotARenderNodeOrIsGone)
{
	CObj<CStaticPart> lonePart = new CStaticPart;
	CObj<CObjectFader> notANode = new CObjectFader(lonePart, CSimpleFader::Create(), {});
	EXPECT_FALSE(notANode->Update());

	CObj<CRenderNode> node = new CRenderNode;
	CObj<CObjectFader> faded = new CObjectFader(node, CSimpleFader::Create(), {});
	EXPECT_TRUE(faded->Update());
	// The object fader keeps its object; the object's owner may still end it.
	node->ForceDestroyContents();
	EXPECT_FALSE(faded->Update());
}

// The view's creator: no fader given makes a simple one; the transparency
// channels become the part faders; a forced-off fader blanks every part.
TEST(ObjectFaderTest, ViewCreatorWrapsTheObjectAndItsChannels)
{
	InstallFaders();
	ASSERT_NE(GetObjectCreators().fader, nullptr);
	CObj<CRenderNode> node = new CRenderNode;
	CObj<CStaticPart> part = new CStaticPart;
	node->Add(part);
	CObj<CObjectSet<CFuncBase<float>>> channels = new CObjectSet<CFuncBase<float>>;
	CObj<CSimpleFader> channel = CSimpleFader::Create();
	channels->Add(channel);
	CObj<CObjectBase> made = GetObjectCreators().fader(node, nullptr, channels);
	CObjectFader *objectFader = dynamic_cast<CObjectFader *>(made.GetPtr());
	ASSERT_NE(objectFader, nullptr);
	EXPECT_NE(dynamic_cast<CSimpleFader *>(objectFader->GetFader()), nullptr);
	AdvanceFrameRing();
	EXPECT_TRUE(GetObjectCreators().faderUpdate(made));
	EXPECT_EQ(part->GetFade(), 1.0f);
	channel->FadeOut();
	AdvanceFrameRing();
	EXPECT_TRUE(GetObjectCreators().faderUpdate(made));
	EXPECT_EQ(part->GetFade(), 0.0f);
}

TEST(SimpleFaderTest, SavedHalfWayAndLoadedGoesOnTheSame)
{
	CObj<CTestClock> clock = new CTestClock;
	clock->Set(1000);
	CObj<CSimpleFader> fader = new CSimpleFader(CSimpleFader::MODE_FADE_IN, 0, 1.0f, nullptr);
	fader->Start(clock);
	clock->Set(1500);
	const float halfWay = NextFrame(fader);
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &fader);
	}
	stream.Seek(0);
	CObj<CSimpleFader> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	// The factor itself is not saved: the first refresh makes it again.
	loaded->Refresh();
	EXPECT_EQ(loaded->GetValue(), halfWay);
	EXPECT_EQ(loaded->GetStartTime(), 1000u);
	EXPECT_EQ(loaded->GetFade().value, fader->GetFade().value);
	EXPECT_EQ(loaded->GetFade().lastTime, 500u);
	EXPECT_TRUE(loaded->IsActive());
	// The loaded fader has its own copy of the clock: moved on alike, both give the same.
	auto *loadedClock = dynamic_cast<CTestClock *>(loaded->GetTimeNode());
	ASSERT_NE(loadedClock, nullptr);
	clock->Set(2500);
	loadedClock->Set(2500);
	const float next = NextFrame(fader);
	loaded->Refresh();
	EXPECT_GT(next, halfWay);
	EXPECT_EQ(loaded->GetValue(), next);
}
// Through the game view: an animated object made with a fader comes back
// wrapped; every drawn frame carries the fade onto its parts; letting the
// wrapper go ends the render node it holds and takes the fader off the list.
class FadedViewTest : public NGfxTest::CDrawTest
{
protected:
	void SetUp() override
	{
		CDrawTest::SetUp();
		InitSceneEngine();
		InstallFaders();
		ASSERT_TRUE(StartDrawing());
	}
};

TEST_F(FadedViewTest, DrawnFramesCarryTheFadeAndReleaseEndsTheObject)
{
	CObj<CGameView> view = new CGameView;
	view->SetAmbient(CVec3(0.3f, 0.3f, 0.3f), CVec3(0.8f, 0.8f, 0.8f), CVec3(0.2f, 0.3f, -1));
	CObj<IMaterial> material = new CDecalMaterial(new CColorTexture(CVec4(1, 1, 1, 1)));
	nstl::vector<SGeometryPart> parts(2);
	for (SGeometryPart &part : parts)
	{
		part.mesh = new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1));
		part.material = material;
		part.skinned = 0;
	}
	CObj<CTestClock> clock = new CTestClock;
	clock->Set(0);
	CObj<CSimpleFader> fader = new CSimpleFader(CSimpleFader::MODE_FADE_OUT, 0, 1.0f, nullptr);
	fader->Start(clock);
	CObj<CObjectBase> faded = view->CreateAnimatedObject(parts, SFixedPlacement(), SObjectBound(), nullptr, SCreateInfo(), fader);
	CObjectFader *objectFader = dynamic_cast<CObjectFader *>(faded.GetPtr());
	ASSERT_NE(objectFader, nullptr);
	CRenderNode *node = dynamic_cast<CRenderNode *>(objectFader->GetObject());
	ASSERT_NE(node, nullptr);
	ASSERT_EQ(node->GetCount(), 2);
	EXPECT_EQ(view->GetFaderCount(), 1);

	SDrawRequest request;
	MakeMatrixLookDir(&request.camera, CVec3(0, -10, 3), CVec3(0, 10, -3));
	request.nearZ = 0.5f;
	request.farZ = 100;
	clock->Set(1024);
	view->Draw(request);
	for (int i = 0; i < 2; ++i)
		EXPECT_NEAR(dynamic_cast<CStaticPart *>(node->Get(i))->GetFade(), std::exp(-1.0), 1e-5) << i;
	clock->Set(8 * 1024);
	view->Draw(request);
	EXPECT_EQ(dynamic_cast<CStaticPart *>(node->Get(0))->GetFade(), 0.0f);

	CPtr<CObjectBase> nodeRef = node;
	faded = nullptr;
	EXPECT_FALSE(IsValid(nodeRef));
	view->Draw(request);
	EXPECT_EQ(view->GetFaderCount(), 0);
}
} // namespace
