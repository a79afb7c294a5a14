// Sprites and point glows. A sprite with axis (0, 0, 2), width 3 and height
// 0.5 seen along +x spans 3 units up from its base and 0.5 to either side;
// it follows its position, axis and camera nodes. Glows fade with their
// visibility on the rules' cases (see the glow tests below).
#include <gtest/gtest.h>

#include <cmath>

#include "effects/particles/point_glow.h"
#include "effects/particles/sprite_effect.h"
#include "misc/class_registry.h"

LINK_REGISTRATION_UNIT(EffectsParticles)

using namespace NGScene;

namespace
{
struct SQuad
{
	CVec3 corners[4];
	uint32_t colour = 0;
	float key = 0;
};

class COutput : public IParticleOutput
{
public:
	SCameraFrame frame;
	std::vector<SQuad> quads;

	COutput()
	{
		// Looking along +x: right is -y, up is +z.
		frame.right = CVec3(0, -1, 0);
		frame.up = CVec3(0, 0, 1);
		frame.forward = CVec3(1, 0, 0);
		frame.position = CVec3(-10, 0, 0);
		frame.depthDirection = CVec3(-1, 0, 0);
	}
	const SCameraFrame *GetCameraFrame() override { return &frame; }
	void AddQuad(const CVec3 corners[4], uint32_t colour, const SQuadUV[4], float key) override
	{
		SQuad q;
		for (int i = 0; i < 4; ++i)
			q.corners[i] = corners[i];
		q.colour = colour;
		q.key = key;
		quads.push_back(q);
	}
	void GetPointLighting(const std::vector<CVec3> &, std::vector<float> *) override {}
};

void ExpectNear(const CVec3 &a, const CVec3 &b)
{
	EXPECT_NEAR(a.x, b.x, 1e-5f);
	EXPECT_NEAR(a.y, b.y, 1e-5f);
	EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

TEST(Sprite, StretchesAlongItsAxisAndFacesTheCamera)
{
	CObj<CCVec3> position = new CCVec3(CVec3(1, 2, 3));
	CObj<CCVec3> axis = new CCVec3(CVec3(0, 0, 2));
	CObj<CSpriteAnimator> sprite = new CSpriteAnimator(nullptr, position, axis, new CCInt(0), CVec2(3, 0.5f));
	AdvanceFrameRing();
	sprite->Refresh();
	CSpriteEffect *effect = dynamic_cast<CSpriteEffect *>(sprite->GetValue());
	ASSERT_TRUE(effect);
	COutput output;
	effect->EmitQuads(&output);
	ASSERT_EQ(output.quads.size(), 1u);
	const SQuad &q = output.quads[0];
	// across = normalise(axis x forward) = (0, 1, 0) x 0.5
	ExpectNear(q.corners[0], CVec3(1, 1.5f, 3));
	ExpectNear(q.corners[1], CVec3(1, 1.5f, 6));
	ExpectNear(q.corners[2], CVec3(1, 2.5f, 6));
	ExpectNear(q.corners[3], CVec3(1, 2.5f, 3));
	EXPECT_EQ(q.colour, 0xFFFFFFFFu);
	EXPECT_FLOAT_EQ(q.key, -1.0f);

	// It follows its nodes: a moved position and a turned axis.
	AdvanceFrameRing();
	EXPECT_FALSE(sprite->NeedUpdate());
	position->SetValue(CVec3(0, 0, 0));
	position->IncrementVersion();
	axis->SetValue(CVec3(0, 4, 0));
	axis->IncrementVersion();
	AdvanceFrameRing();
	sprite->Refresh();
	output.quads.clear();
	effect->EmitQuads(&output);
	ASSERT_EQ(output.quads.size(), 1u);
	// along +y for 3 units; across = normalise((0,1,0) x (1,0,0)) = (0,0,-1) x 0.5
	ExpectNear(output.quads[0].corners[0], CVec3(0, 0, 0.5f));
	ExpectNear(output.quads[0].corners[2], CVec3(0, 3, -0.5f));
}

namespace
{
// A trace the test decides: a hit at a fraction, or none.
class CTestTracer : public IGlowTracer
{
public:
	float hitAt = -1;
	uint32_t word = 0;
	int traces = 0;
	uint32_t GetTraceWord() override { return word; }
	bool Trace(const CVec3 &, const CVec3 &, float *fraction) override
	{
		++traces;
		if (hitAt < 0)
			return false;
		*fraction = hitAt;
		return true;
	}
};

class GlowTest : public testing::Test
{
protected:
	void SetUp() override
	{
		scene = new CGScene;
		camera = dynamic_cast<CCVec4 *>(scene->GetCameraPositionNode());
		camera->SetValue(CVec4(-10, 0, 0, 1));
		camera->IncrementVersion();
		clock = new CCTime(0);
		glow = new CPointGlowAnimator(scene, clock, new CCVec3(CVec3(0, 0, 0)), new CCInt(0), 2.0f, 0.5f, 0.25f);
		glow->SetTracer(&tracer);
	}
	// One drawn frame at time now: the glow's quads.
	std::vector<SQuad> Frame(uint32_t now, bool behind = false)
	{
		clock->SetValue(now);
		clock->IncrementVersion();
		AdvanceFrameRing();
		glow->Refresh();
		COutput output;
		if (behind)
			output.frame.forward = CVec3(-1, 0, 0);
		dynamic_cast<CPointGlowEffect *>(glow->GetValue())->EmitQuads(&output);
		return output.quads;
	}
	CPointGlowEffect *Effect() { return dynamic_cast<CPointGlowEffect *>(glow->GetValue()); }

	CObj<CGScene> scene;
	CCVec4 *camera = nullptr;
	CObj<CCTime> clock;
	CObj<CPointGlowAnimator> glow;
	CTestTracer tracer;
};
} // namespace

TEST_F(GlowTest, TracesAtOnceThenEveryHalfSecondOrSoWhileNothingMoves)
{
	std::vector<SQuad> quads = Frame(1000);
	EXPECT_EQ(tracer.traces, 1);
	EXPECT_TRUE(glow->IsVisible());
	// The first check follows the camera's first sight: 80-149 ms on.
	EXPECT_GE(glow->GetNextCheck(), 1080u);
	EXPECT_LE(glow->GetNextCheck(), 1149u);
	ASSERT_EQ(quads.size(), 1u);
	EXPECT_EQ(quads[0].key, OVERLAY_DEPTH_KEY);
	EXPECT_EQ(quads[0].colour >> 24, uint32_t(Effect()->alpha));
	EXPECT_EQ(quads[0].colour & 0xFFFFFF, 0xFFFFFFu);
	for (int i = 0; i < 20; ++i)
	{
		const uint32_t due = glow->GetNextCheck() + 1;
		const int before = tracer.traces;
		Frame(due - 1);
		EXPECT_EQ(tracer.traces, before); // not yet
		Frame(due);
		EXPECT_EQ(tracer.traces, before + 1);
		EXPECT_GE(glow->GetNextCheck(), due + 500);
		EXPECT_LE(glow->GetNextCheck(), due + 999);
	}
	// Fully faded in by now: the halo at its full size.
	EXPECT_NEAR(Effect()->halfSize, 2.0f, 1e-3f);
	EXPECT_EQ(Effect()->alpha, 255);
}

TEST_F(GlowTest, AHitBeforeTheLightFadesItOutExponentially)
{
	Frame(1000);
	for (uint32_t t = 1100; t < 9000; t += 100)
		Frame(t);
	ASSERT_NEAR(glow->GetFade().value, 1.0f, 1e-4f);
	tracer.hitAt = 0.5f;
	const uint32_t hidden = glow->GetNextCheck() + 1;
	Frame(hidden);
	EXPECT_FALSE(glow->IsVisible());
	const float start = glow->GetFade().value;
	for (uint32_t dt : {100u, 256u, 600u})
	{
		Frame(hidden + dt);
		const float expected = start * std::exp(-float(dt) / (0.25f * 1024.0f));
		EXPECT_NEAR(glow->GetFade().value, expected, 1e-4f) << dt;
		EXPECT_EQ(Effect()->alpha, std::lrint(expected * 255)) << dt;
		EXPECT_NEAR(Effect()->halfSize, 2.0f * expected, 1e-4f) << dt;
	}
	// A hit past the light (fraction above 1) does not hide it.
	tracer.hitAt = 1.5f;
	Frame(glow->GetNextCheck() + 1);
	EXPECT_TRUE(glow->IsVisible());
}

TEST_F(GlowTest, MovingTheCameraOrTheSceneBringsTheNextCheckNear)
{
	Frame(1000);
	Frame(glow->GetNextCheck() + 1); // now a still interval of 500-999 ms
	const uint32_t now = glow->GetNextCheck() - 400;
	camera->SetValue(CVec4(-10, 1, 0, 1));
	camera->IncrementVersion();
	Frame(now);
	EXPECT_LE(glow->GetNextCheck(), now + 150);
	// While the camera keeps moving, checks come every 80-149 ms.
	const uint32_t due = glow->GetNextCheck() + 1;
	camera->SetValue(CVec4(-10, 2, 0, 1));
	camera->IncrementVersion();
	Frame(due);
	EXPECT_GE(glow->GetNextCheck(), due + 80);
	EXPECT_LE(glow->GetNextCheck(), due + 149);
	// A change of the scene's trace word does the same.
	Frame(glow->GetNextCheck() + 1);
	const uint32_t later = glow->GetNextCheck() - 300;
	tracer.word = 0x10001;
	Frame(later);
	EXPECT_LE(glow->GetNextCheck(), later + 150);
}

TEST_F(GlowTest, BehindTheCameraNothingIsDrawnButTheFadeGoesOn)
{
	Frame(1000);
	const float before = glow->GetFade().value;
	EXPECT_TRUE(Frame(1500, true).empty());
	EXPECT_GT(glow->GetFade().value, before);
	// Time constants of 0 are raised to 0.001.
	CObj<CPointGlowAnimator> quick = new CPointGlowAnimator(scene, clock, new CCVec3(CVec3()), new CCInt(0), 1.0f, 0, -1);
	EXPECT_FLOAT_EQ(quick->GetFade().fadeIn, 0.001f);
	EXPECT_FLOAT_EQ(quick->GetFade().fadeOut, 0.001f);
}

TEST_F(GlowTest, TheScenesOwnTraceHidesTheLightBehindABox)
{
	CObj<CGameView> view = new CGameView;
	SFBTransform at;
	MakeFBTransformPos(&at, CVec3(0, 0, 0));
	CObj<CObjectBase> box = view->CreateShape(CShapeGeometry::BOX, CVec3(1, 1, 1), at, 0xFFFFFFFFu);
	CCVec4 *eye = dynamic_cast<CCVec4 *>(view->GetScene()->GetCameraPositionNode());
	eye->SetValue(CVec4(-10, 0, 0, 1));
	eye->IncrementVersion();
	// A light behind the box from the camera, and one beside it.
	for (const auto &[light, visible] : {std::pair{CVec3(5, 0, 0), false}, std::pair{CVec3(5, 5, 0), true}})
	{
		CObj<CPointGlowAnimator> g = new CPointGlowAnimator(view->GetScene(), clock, new CCVec3(light), new CCInt(0), 1.0f, 1, 1);
		clock->SetValue(2000);
		AdvanceFrameRing();
		COutput output;
		dynamic_cast<CPointGlowEffect *>(g->GetValue())->EmitQuads(&output);
		EXPECT_EQ(g->IsVisible(), visible) << light.y;
	}
}
