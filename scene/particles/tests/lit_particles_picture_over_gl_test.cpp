// Lit particles through the light pass headless on EGL (llvmpipe): a row of
// lit quads crosses the shadow of a tall box, a row of unlit quads stands in
// the open. The light pass draws every lit quad into its own 4 x 4 block of
// the particle light target, lit by the sun's shadow map at the quad's
// place: sunlit quads take the ambient plus the diffuse colour, shadowed
// ones the ambient plus the back light (the target's clear colour); block 0,
// which every unlit quad reads, is the plain unlit grey. The target's first
// blocks are shown magnified over the frame and read back, and the frame is
// compared with its stored reference PNG. Skips where no EGL context can be
// made. With LIT_PARTICLES_PICTURE_WRITE=1 the reference is written again
// (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/quads_renderer.h"
#include "gfx/render_target_sets.h"
#include "gfx/texture_lock.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/particles/tests/particle_test_effects.h"
#include "scene/view/game_view.h"
#include "scene/view/light_passes.h"

using namespace NGfxDevice;
using namespace NGScene;
using namespace NGScene::NTest;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
// The light target's first blocks shown over the frame: texels 0..24 x 0..4 at 8 pixels a texel.
constexpr int SHOWN_TEXELS = 32;
constexpr int TEXEL_PIXELS = 8;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/particles/tests/data/lit_particles_picture.png";
// The sun travels along +x and down: the box at x = 30 shadows the ground beyond it.
const CVec3 SUN_DIRECTION(0.8f, 0.0f, -0.6f);
// Lit quads from x = 20 to 50 along y = 30 at height 1.5: those right behind the box lie in its shadow.
// The shadow at their height reaches from x = 31.5 to about 38.5.
const float LIT_X[5] = {20, 25, 34, 36, 46};
const bool IN_SHADOW[5] = {false, false, true, true, false};
constexpr int WHITE = 8;

// A white square in every level of a rectangle of the transparent page.
CObj<NGfx::CTexture> MakeWhiteTexture()
{
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(WHITE, WHITE, 4, 6, NGfx::TEXTURE_TRANSP_PAGE, 0);
	if (!IsValid(texture))
		return texture;
	for (int level = 0; level < 4; ++level)
	{
		NGfx::CTextureLock lock(texture, level, NGfx::LOCK_WRITE);
		for (int y = 0; lock.GetData() && y < (WHITE >> level); ++y)
			for (int x = 0; x < (WHITE >> level); ++x)
				lock.GetRow<uint32_t>(y)[x] = 0xFFFFFFFFu;
	}
	return texture;
}

SBound BoundAround(const CVec3 &centre, float radius)
{
	SBound bound;
	bound.centre = centre;
	bound.radius = radius;
	bound.halfSize = CVec3(radius, radius, radius);
	return bound;
}

struct SScene
{
	CObj<CGameView> view;
	CObj<CParticles> lit;
	CObj<CParticles> unlit;
};

void BuildScene(SScene *scene, NGfx::CTexture *white)
{
	scene->view = new CGameView;
	CGameView *view = scene->view;
	CVec3 sun = SUN_DIRECTION;
	Normalize(&sun);
	view->SetAmbient(CVec3(0.2f, 0.2f, 0.25f), CVec3(0.8f, 0.7f, 0.5f), sun);
	SFBTransform placement;
	for (int y = 0; y < 6; ++y)
		for (int x = 0; x < 8; ++x)
		{
			MakeFBTransformPos(&placement, CVec3(5.0f + x * 10.0f, 5.0f + y * 10.0f, -0.25f));
			view->CreateShape(CShapeGeometry::BOX, CVec3(5, 5, 0.25f), placement, (x + y) % 2 ? 0xFF707880u : 0xFF606870u);
		}
	// A tall box whose shadow falls over the middle of the lit row.
	MakeFBTransformPos(&placement, CVec3(30, 30, 4));
	view->CreateShape(CShapeGeometry::BOX, CVec3(1.5f, 3, 4), placement, 0xFF3050C0u);

	// The middle of the white square in the page, in texture coordinates with 11 fractional bits.
	NGfx::SStandaloneInfo info;
	NGfx::GetStandaloneTexture(white, &info);
	const SQuadUV uv{int16_t((info.x0 + info.x1) * 1024 / info.holderWidth), int16_t((info.y0 + info.y1) * 1024 / info.holderHeight)};
	CGScene *gscene = view->GetScene();
	const SFBTransform none;
	CObj<CTestEffect> lit = new CTestEffect;
	for (float x : LIT_X)
	{
		STestQuad quad;
		quad.centre = CVec3(x, 30, 1.5f);
		quad.halfSize = 1.2f;
		// A quarter grey: the program's x 4 shows the light as it is.
		quad.colour = 0xFF404040u;
		lit->quads.push_back(quad);
	}
	// Every quad samples the white square: the particles are plain squares of their light.
	lit->uvMin = lit->uvMax = uv;
	scene->lit = gscene->CreateParticles(new CTestEffectNode(lit), new CCFBTransform(none), BoundAround(CVec3(35, 30, 1.5f), 20), 0xFFFF,
		CParticles::FLAG_LIT);
	CObj<CTestEffect> unlit = new CTestEffect;
	for (int i = 0; i < 3; ++i)
	{
		STestQuad quad;
		quad.centre = CVec3(22.0f + i * 8.0f, 45, 1.5f);
		quad.halfSize = 1.2f;
		quad.colour = 0xFF404040u;
		unlit->quads.push_back(quad);
	}
	unlit->uvMin = unlit->uvMax = uv;
	scene->unlit = gscene->CreateParticles(new CTestEffectNode(unlit), new CCFBTransform(none), BoundAround(CVec3(30, 45, 1.5f), 12), 0xFFFF, 0);
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.1f, 0.75f, -0.65f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(32, 4, 26), dir);
	request.fovDegrees = 60;
	request.nearZ = 1;
	request.farZ = 400;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF203040u;
	return request;
}

uint32_t Pack(const float *rgb)
{
	auto channel = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
	return 0xFF000000u | (channel(rgb[0]) << 16) | (channel(rgb[1]) << 8) | channel(rgb[2]);
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
	for (int shift = 0; shift < 24; shift += 8)
		if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance)
			return false;
	return true;
}

std::string Hex(uint32_t v)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%08X", v);
	return text;
}
} // namespace

TEST(LitParticlesPictureOverGl, LitQuadsTakeTheSunOrTheShadowOfTheirPlace)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	ASSERT_TRUE(NGfx::HasVertexShader(12));
	ASSERT_NE(NGfx::GetCreatedPixelShaderVersion(23), 0u);
	NGfx::CTexture *target = NGfx::FindNamedTexture("ParticleLight");
	ASSERT_NE(target, nullptr);

	CObj<NGfx::CTexture> white = MakeWhiteTexture();
	ASSERT_TRUE(IsValid(white));
	SScene scene;
	BuildScene(&scene, white);
	scene.view->Draw(Request());
	EXPECT_EQ(scene.view->GetScene()->GetParticleQuads(), 8);
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;

	// The target's first blocks over the top-left corner of the frame.
	NGfx::SRenderContext screen;
	screen.SetTargetBackBuffer();
	screen.SetDepthMode(0);
	NGfx::DrawTexturedRect(screen, CVec2(WIDTH, HEIGHT), CTRect<float>(0, 0, SHOWN_TEXELS * TEXEL_PIXELS, 4 * TEXEL_PIXELS), target,
		CTRect<float>(0, 0, SHOWN_TEXELS, 4), CVec4(1, 1, 1, 1), nullptr);
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());
	const std::vector<uint32_t> frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	auto block = [&](int b) { return frame[size_t((2 * TEXEL_PIXELS) * WIDTH + b * 4 * TEXEL_PIXELS + 2 * TEXEL_PIXELS)]; };

	// The colours the light pass lights with, from the view's sun.
	SLightSetup light;
	scene.view->GetScene()->GetSun()->GetPassLight(light.words);
	float colours[6];
	GetParticleLightColours(light, colours);
	const uint32_t sunlit = Pack(colours), shadowed = Pack(colours + 3);
	ASSERT_FALSE(Near(sunlit, shadowed, 12)) << "the test needs two colours apart";

	EXPECT_TRUE(Near(block(0), 0xFF404040u, 2)) << Hex(block(0));
	for (int i = 0; i < 5; ++i)
		EXPECT_TRUE(Near(block(1 + i), IN_SHADOW[i] ? shadowed : sunlit, 3)) << "lit quad " << i << ": " << Hex(block(1 + i));
	// Blocks no quad took keep the clear colour.
	EXPECT_TRUE(Near(block(SHOWN_TEXELS / 4 - 1), shadowed, 2)) << Hex(block(SHOWN_TEXELS / 4 - 1));

	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCE, "lit_particles_picture_actual.png", "LIT_PARTICLES_PICTURE_WRITE", WIDTH, HEIGHT}));

	// Without shadows every lit quad is sunlit.
	NGlobal::SetVar("gfx_noshadows", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	scene.view->Draw(Request());
	NGfx::DrawTexturedRect(screen, CVec2(WIDTH, HEIGHT), CTRect<float>(0, 0, SHOWN_TEXELS * TEXEL_PIXELS, 4 * TEXEL_PIXELS), target,
		CTRect<float>(0, 0, SHOWN_TEXELS, 4), CVec4(1, 1, 1, 1), nullptr);
	ASSERT_EQ(GFX_OK, NGfx::EndFrame());
	const std::vector<uint32_t> open = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
	NGlobal::SetVar("gfx_noshadows", NGlobal::CValue(0), NGlobal::STORE_KEEP);
	for (int i = 0; i < 5; ++i)
		EXPECT_TRUE(Near(open[size_t((2 * TEXEL_PIXELS) * WIDTH + (1 + i) * 4 * TEXEL_PIXELS + 2 * TEXEL_PIXELS)], sunlit, 3)) << "lit quad " << i;

	scene = SScene();
	white = nullptr;
	NGfxTest::CloseHeadlessGlDevice();
}
