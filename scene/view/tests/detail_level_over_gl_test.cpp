// What a view draws at each detail level and with the optional particles
// switched off ("gfx_particles"), counted by the walk (parts drawn) and the
// frame statistics (particle systems) headless on EGL (llvmpipe): eight boxes made with detail -3 to 4 and two particle sets,
// one optional. Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include "console/console_registry.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "scene/particles/particle_output.h"
#include "scene/scene_registration.h"
#include "scene/view/frame_statistics.h"
#include "scene/view/game_view.h"

using namespace NGfxDevice;
using namespace NGScene;

namespace NDetailLevelOverGlTest
{
namespace
{
// One quad at a fixed place.
class CQuadEffect : public CParticleEffect
{
	OBJECT_NOCOPY_METHODS(CQuadEffect);

public:
	bool IsEmpty() override { return false; }
	void EmitQuads(IParticleOutput *output) override
	{
		const CVec3 corners[4] = {CVec3(-1, 0, 1), CVec3(-1, 0, 2), CVec3(1, 0, 2), CVec3(1, 0, 1)};
		const SQuadUV uv[4] = {};
		output->AddQuad(corners, 0xFFFFFFFFu, uv, 0);
	}
};

class CQuadAnimator : public CPtrFuncBase<CParticleEffect>
{
	OBJECT_NOCOPY_METHODS(CQuadAnimator);

public:
	void Recalc() override
	{
		if (!pValue)
			pValue = new CQuadEffect;
	}
};

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0, 0.8f, -0.6f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(0, -14, 10), dir);
	request.screen = CVec2(320, 240);
	return request;
}

// Parts and particle systems of one draw.
std::pair<int32_t, int32_t> DrawCounts(CGameView *view)
{
	EXPECT_EQ(GFX_OK, EndFrame());
	view->Draw(Request());
	SFrameStats stats;
	GetFrameStats(&stats);
	return {view->GetScene()->GetDrawnParts(), stats.particles};
}
} // namespace

TEST(DetailLevelOverGl, TheDetailLevelAndTheParticlesSwitchChooseWhatIsDrawn)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	InitSceneEngine();
	{
		CObj<CGameView> view = new CGameView;
		view->SetAmbient(CVec3(0.25f, 0.25f, 0.3f), CVec3(0.9f, 0.85f, 0.75f), CVec3(0.3f, 0.5f, -0.8f));
		std::vector<CObj<CStaticPart>> held;
		for (int32_t detail = DETAIL_LEVEL_LOWEST; detail <= DETAIL_LEVEL_HIGHEST; ++detail)
		{
			SFBTransform at;
			MakeFBTransformPos(&at, CVec3(float(detail) * 1.5f, 0, 0.5f));
			CStaticPart *box = view->CreateShape(CShapeGeometry::BOX, CVec3(0.5f, 0.5f, 0.5f), at, 0xFFC08040u);
			SCreateInfo info;
			info.detail = int16_t(detail);
			box->SetInfo(MakePartInfo(info, false, true, 0));
			held.push_back(box);
		}
		// Particle sets of detail 0: one a record marks optional, one not.
		CObj<CQuadAnimator> effect = new CQuadAnimator;
		CObj<CFuncBase<SFBTransform>> placement = view->GetFixedPlacement();
		SParticlesRequest request;
		request.animator = effect;
		request.placement = placement;
		request.bound.radius = 4;
		request.bound.halfSize = CVec3(4, 4, 4);
		request.flags = uint32_t(DetailBit(0)) << 16;
		CObj<CObjectBase> optional = view->GetScene()->CreateParticles(request);
		request.flags = uint32_t(0x4000u | DetailBit(0)) << 16;
		CObj<CObjectBase> always = view->GetScene()->CreateParticles(request);
		ASSERT_TRUE(optional && always);

		struct SCase
		{
			int32_t level;
			int32_t boxes;
			int32_t particles;
		};
		// Levels outside -3 to 4 are clamped.
		for (const SCase &c : {SCase{9, 8, 2}, SCase{4, 8, 2}, SCase{1, 5, 2}, SCase{0, 4, 2}, SCase{-1, 3, 0}, SCase{-3, 1, 0}, SCase{-7, 1, 0}})
		{
			view->SetDetailLevel(c.level);
			const auto [boxes, particles] = DrawCounts(view);
			EXPECT_EQ(boxes, c.boxes) << "level " << c.level;
			EXPECT_EQ(particles, c.particles) << "level " << c.level;
		}
		EXPECT_EQ(view->GetDetailLevel(), DETAIL_LEVEL_LOWEST);

		// With the particles off only the set that is not optional is drawn; the boxes stay.
		view->SetDetailLevel(4);
		NGlobal::SetVar("gfx_particles", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		const auto [boxes, particles] = DrawCounts(view);
		NGlobal::SetVar("gfx_particles", NGlobal::CValue(1), NGlobal::STORE_KEEP);
		EXPECT_EQ(boxes, 8);
		EXPECT_EQ(particles, 1);
		EXPECT_EQ(DrawCounts(view).second, 2);
	}
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace NDetailLevelOverGlTest

namespace NDetailLevelOverGlTest
{
namespace
{
class CCountingProgress : public ILoadingProgress
{
	OBJECT_NOCOPY_METHODS(CCountingProgress);

public:
	int32_t totals = 0, remainings = 0;
	void SetTotal(int32_t) override { ++totals; }
	void SetRemaining(int32_t) override { ++remainings; }
};
} // namespace

// The first draw tells the receivers about loading, later draws do not; the
// time goes into the scene constants; a request asking for the view's colour
// clears with the background of the ambient (the default 0.25 grey).
TEST(DetailLevelOverGl, TheFirstDrawReportsLoadingAndTheViewColourClears)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	InitSceneEngine();
	{
		CObj<CGameView> view = new CGameView;
		view->SetAmbientLight(nullptr, nullptr);
		CObj<CCountingProgress> load = new CCountingProgress, terrain = new CCountingProgress;
		view->SetLoadingProgress(load, terrain);
		EXPECT_TRUE(view->IsFirstDrawPending());
		SDrawRequest request = Request();
		request.clearColour = 0xFFFF0000u;
		request.useViewColour = true;
		view->Draw(request);
		EXPECT_FALSE(view->IsFirstDrawPending());
		EXPECT_EQ(load->totals, 1);
		EXPECT_EQ(terrain->totals, 1);
		// An empty scene has no item to count down.
		EXPECT_EQ(terrain->remainings, 0);
		EXPECT_GT(view->GetSceneConstants()[13], 0.0f);
		ASSERT_EQ(GFX_OK, NGfx::EndFrame());
		const std::vector<uint32_t> pixels = NGfxTest::CaptureFrame(320, 240);
		ASSERT_FALSE(pixels.empty());
		EXPECT_EQ(pixels[0] & 0x00FFFFFFu, 0x00404040u);
		view->Draw(request);
		EXPECT_EQ(load->totals, 1);
		EXPECT_EQ(terrain->totals, 1);
	}
	NGfxTest::CloseHeadlessGlDevice();
}
} // namespace NDetailLevelOverGlTest
