// Particles and a polyline drawn through a game view's frame (the light
// pass, then the polylines and the transparent renderer) headless on EGL
// (llvmpipe) into a 320 x 240 frame, compared with the stored reference
// PNG. Two clouds of soft round quads (one far, one near and overlapping
// a box) and a yellow zigzag ribbon over ground tiles and boxes; the
// particles' texture is a disc in the transparent texture page. Without the
// particles the frame differs where they are, and the same view saved and
// loaded draws the same picture. Skips where no EGL context can be made.
// With PARTICLES_PICTURE_WRITE=1 in the environment the reference is written
// again (and the test fails, so a new reference is looked at).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "gfx/frame.h"
#include "gfx/gfx_device.h"
#include "gfx/linear_buffer.h"
#include "gfx/programs.h"
#include "gfx/texture_lock.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/particles/tests/particle_test_effects.h"
#include "scene/view/game_view.h"

using namespace NGfxDevice;
using namespace NGScene;
using namespace NGScene::NTest;

namespace
{
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr int DISC = 32;
const std::string REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/particles/tests/data/particles_picture.png";
const std::string FIXED_REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/scene/particles/tests/data/particles_picture_fixed_function.png";

// A ribbon's vertices in a range of the dynamic buffer, made again whenever
// the range is missing or was taken back.
class CRibbonGeometry : public CPtrFuncBase<NGfx::CGeometry>
{
	OBJECT_NOCOPY_METHODS(CRibbonGeometry);

public:
	std::vector<CVec3> points;

	void Recalc() override
	{
		pValue = nullptr;
		// The device's dynamic buffer holds one vertex format; both begin with the position.
		const int32_t format = NGfx::IsFixedFunctionOnly() ? NGfx::VERTEX_FORMAT_T2C1 : NGfx::VERTEX_FORMAT_FULL;
		CObj<NGfx::ILinearBuffer> buffer = NGfx::GetTriList(format, int32_t(points.size()), true);
		NGfx::CGeometry *geometry = dynamic_cast<NGfx::CGeometry *>(buffer.GetPtr());
		if (!geometry)
			return;
		auto *vertices = static_cast<NGfx::SGeomVecFull *>(buffer->Lock());
		for (size_t i = 0; i < points.size(); ++i)
		{
			vertices[i] = NGfx::SGeomVecFull{};
			vertices[i].pos = points[i];
		}
		buffer->Unlock();
		pValue = geometry;
	}
	int Serialize(IBinSaver &saver) override
	{
		nstl::vector<CVec3> saved;
		for (const CVec3 &p : points)
			saved.push_back(p);
		saver.Add(1, &saved);
		if (saver.IsReading())
			points.assign(saved.begin(), saved.end());
		return 0;
	}
};
} // namespace

REGISTER_CLASS(0x7E510001, CRibbonGeometry)
REGISTER_CLASS(0x7E510002, NGScene::NTest::CTestEffect)
REGISTER_CLASS(0x7E510003, NGScene::NTest::CTestEffectNode)

namespace
{
// A soft white disc, premultiplied, in every level of a rectangle of the transparent page.
CObj<NGfx::CTexture> MakeDiscTexture()
{
	CObj<NGfx::CTexture> texture = NGfx::MakeTexture(DISC, DISC, 4, 6, NGfx::TEXTURE_TRANSP_PAGE, 0);
	if (!IsValid(texture))
		return texture;
	for (int level = 0; level < 4; ++level)
	{
		const int size = DISC >> level;
		NGfx::CTextureLock lock(texture, level, NGfx::LOCK_WRITE);
		if (!lock.GetData())
			continue;
		for (int y = 0; y < size; ++y)
		{
			uint32_t *row = lock.GetRow<uint32_t>(y);
			for (int x = 0; x < size; ++x)
			{
				const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
				const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
				const uint32_t v = uint32_t(std::lround(a * 255));
				row[x] = (v << 24) | (v << 16) | (v << 8) | v;
			}
		}
	}
	return texture;
}

CTestEffect *MakeCloud(const CVec3 &centre, float spread, uint32_t seed, const SQuadUV &uvMin, const SQuadUV &uvMax)
{
	CTestEffect *effect = new CTestEffect;
	effect->uvMin = uvMin;
	effect->uvMax = uvMax;
	uint32_t state = seed;
	auto next = [&state]() {
		state = state * 1664525u + 1013904223u;
		return float(state >> 8) / float(1 << 24);
	};
	for (int i = 0; i < 60; ++i)
	{
		STestQuad quad;
		const float angle = next() * 6.2831853f, radius = next() * spread, height = next() * spread * 1.5f;
		quad.centre = centre + CVec3(std::cos(angle) * radius, std::sin(angle) * radius, height);
		quad.halfSize = 1.0f + next() * 1.5f;
		const uint32_t red = 255, green = 90 + uint32_t(next() * 150), blue = uint32_t(next() * 80), alpha = 150 + uint32_t(next() * 100);
		quad.colour = (alpha << 24) | (red << 16) | (green << 8) | blue;
		effect->quads.push_back(quad);
	}
	return effect;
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
	CObj<CParticles> clouds[2];
	CObj<CPolyline> ribbon;
};

void BuildScene(SScene *scene, NGfx::CTexture *disc)
{
	scene->view = new CGameView;
	CGameView *view = scene->view;
	view->SetAmbient(CVec3(0.25f, 0.25f, 0.3f), CVec3(0.8f, 0.75f, 0.7f), CVec3(0.4f, 0.3f, -0.85f));
	SFBTransform placement;
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x)
		{
			MakeFBTransformPos(&placement, CVec3(5.0f + x * 10.0f, 5.0f + y * 10.0f, -0.25f));
			view->CreateShape(CShapeGeometry::BOX, CVec3(5, 5, 0.25f), placement, (x + y) % 2 ? 0xFF707880u : 0xFF606870u);
		}
	MakeFBTransformPos(&placement, CVec3(30, 30, 2));
	view->CreateShape(CShapeGeometry::BOX, CVec3(2, 2, 2), placement, 0xFF3050C0u);
	MakeFBTransformPos(&placement, CVec3(48, 52, 3));
	view->CreateShape(CShapeGeometry::BOX, CVec3(3, 3, 3), placement, 0xFF30A050u);

	// The disc's place in the page, in texture coordinates with 11 fractional bits.
	NGfx::SStandaloneInfo info;
	NGfx::GetStandaloneTexture(disc, &info);
	auto uv = [&](int x, int y) { return SQuadUV{int16_t(x * 2048 / info.holderWidth), int16_t(y * 2048 / info.holderHeight)}; };
	const SQuadUV uvMin = uv(info.x0, info.y0), uvMax = uv(info.x1, info.y1);
	CGScene *gscene = view->GetScene();
	const CVec3 centres[2] = {CVec3(52, 62, 2), CVec3(31, 27, 1)};
	for (int i = 0; i < 2; ++i)
	{
		// The effect places its quads in world space, so the set's transform is the identity.
		CObj<CTestEffect> effect = MakeCloud(centres[i], i == 0 ? 5.0f : 3.0f, 11u + i, uvMin, uvMax);
		const SFBTransform none;
		scene->clouds[i] = gscene->CreateParticles(new CTestEffectNode(effect), new CCFBTransform(none), BoundAround(centres[i], 12), 0xFFFF, 0);
	}
	// A zigzag ribbon: two vertices per corner, two triangles per segment,
	// facing up to the camera (the view culls faces turned away).
	CObj<CRibbonGeometry> ribbon = new CRibbonGeometry;
	std::vector<int16_t> indices;
	for (int i = 0; i <= 6; ++i)
	{
		const CVec3 p(12.0f + i * 9.0f, 20.0f + (i % 2) * 12.0f, 0.6f);
		ribbon->points.push_back(p + CVec3(0, -0.6f, 0));
		ribbon->points.push_back(p + CVec3(0, 0.6f, 0));
		if (i > 0)
		{
			const int16_t v = int16_t(2 * i);
			for (int16_t index : {int16_t(v - 2), v, int16_t(v - 1), v, int16_t(v + 1), int16_t(v - 1)})
				indices.push_back(index);
		}
	}
	scene->ribbon = gscene->CreatePolyline(ribbon, indices, CVec4(1.0f, 0.85f, 0.1f, 1.0f), 1);
}

SDrawRequest Request()
{
	SDrawRequest request;
	CVec3 dir(0.45f, 0.8f, -0.45f);
	Normalize(&dir);
	MakeMatrixLookDir(&request.camera, CVec3(5, -12, 38), dir);
	request.fovDegrees = 60;
	request.nearZ = 1;
	request.farZ = 400;
	request.screen = CVec2(WIDTH, HEIGHT);
	request.clearColour = 0xFF203040u;
	return request;
}

std::vector<uint32_t> DrawFrame(CGameView *view)
{
	view->Draw(Request());
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}
} // namespace

TEST(ParticlesPictureOverGl, ParticlesAndAPolylineDrawTheReferencePicture)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	ASSERT_TRUE(NGfx::HasVertexShader(26));
	ASSERT_NE(NGfx::GetCreatedPixelShaderVersion(27), 0u);

	CObj<NGfx::CTexture> disc = MakeDiscTexture();
	ASSERT_TRUE(IsValid(disc));
	SScene scene;
	BuildScene(&scene, disc);
	const std::vector<uint32_t> first = DrawFrame(scene.view);
	ASSERT_EQ(first.size(), size_t(WIDTH * HEIGHT));
	EXPECT_EQ(scene.view->GetScene()->GetParticleQuads(), 120);
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;

	// Saved and loaded: the same picture.
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &scene.view);
		saver->AddObj(2, &scene.clouds[0]);
		saver->AddObj(3, &scene.clouds[1]);
		saver->AddObj(4, &scene.ribbon);
	}
	stream.Seek(0);
	SScene loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded.view);
		saver->AddObj(2, &loaded.clouds[0]);
		saver->AddObj(3, &loaded.clouds[1]);
		saver->AddObj(4, &loaded.ribbon);
	}
	ASSERT_TRUE(loaded.view);
	EXPECT_EQ(loaded.view->GetScene()->GetTransparent().GetParticleCount(), 2);
	EXPECT_EQ(loaded.view->GetScene()->GetTransparent().GetPolylineCount(), 1);
	const std::vector<uint32_t> again = DrawFrame(loaded.view);
	EXPECT_EQ(NGfxTest::CountDiffering(first, again), 0);

	EXPECT_TRUE(NGfxTest::MatchesReference(first, {REFERENCE, "particles_picture_actual.png", "PARTICLES_PICTURE_WRITE", WIDTH, HEIGHT}));

	// Released by their creator, the particle sets and the ribbon leave the frame.
	loaded = SScene();
	scene.clouds[0] = scene.clouds[1] = nullptr;
	scene.ribbon = nullptr;
	const std::vector<uint32_t> bare = DrawFrame(scene.view);
	EXPECT_EQ(scene.view->GetScene()->GetParticleQuads(), 0);
	EXPECT_GT(NGfxTest::CountDiffering(first, bare), 500);

	scene = SScene();
	disc = nullptr;
	NGfxTest::CloseHeadlessGlDevice();
}

// Without pixel shaders the particles go through the fixed-function geometry
// (colours lit and premultiplied on the processor, a quarter of full light,
// brought back by the program's x 4) and the frame through the
// fixed-function pass.
TEST(ParticlesPictureOverGl, TheFixedFunctionPathDrawsTheSameParticles)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::NO_PIXEL_SHADERS);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	ASSERT_TRUE(NGfx::IsFixedFunctionOnly());
	CObj<NGfx::CTexture> disc = MakeDiscTexture();
	ASSERT_TRUE(IsValid(disc));
	SScene scene;
	BuildScene(&scene, disc);
	const std::vector<uint32_t> frame = DrawFrame(scene.view);
	EXPECT_EQ(scene.view->GetScene()->GetParticleQuads(), 120);
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		ADD_FAILURE() << line;
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {FIXED_REFERENCE, "particles_picture_fixed_function_actual.png", "PARTICLES_PICTURE_WRITE", WIDTH, HEIGHT}));
	scene = SScene();
	disc = nullptr;
	NGfxTest::CloseHeadlessGlDevice();
}
