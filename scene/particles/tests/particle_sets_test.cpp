// Particle sets in the scene's oc-tree, polylines, the light cursors, the
// fixed-function particle colour, the point lighting from the shade maps,
// the fake particle light texture and the effect records.
#include <cmath>
#include <random>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "gfx/tests/draw_test_support.h"
#include "gfx/screen_textures.h"
#include "gfx/texture_lock.h"
#include "misc/class_registry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/particles/ambient_animator.h"
#include "scene/particles/particle_light_texture.h"
#include "scene/particles/particle_set.h"
#include "scene/particles/scene_effects.h"
#include "scene/particles/scene_transparent.h"
#include "scene/particles/screen_texture_display.h"
#include "scene/particles/tests/particle_test_effects.h"

LINK_REGISTRATION_UNIT(SceneNodes)

using namespace NGScene;
using namespace NGScene::NTest;

namespace
{
SBound UnitBound()
{
	SBound bound;
	bound.radius = 1;
	bound.halfSize = CVec3(1, 1, 1);
	return bound;
}

// A transform node whose version moves only when the test moves it.
class CMovableTransform : public CFuncBase<SFBTransform>
{
	OBJECT_NOCOPY_METHODS(CMovableTransform);

public:
	void MoveTo(const CVec3 &position)
	{
		MakeFBTransformPos(&value, position);
		IncrementVersion();
	}
};

CTestEffect *MakeEffect()
{
	CTestEffect *effect = new CTestEffect;
	effect->quads.push_back({CVec3(0, 0, 0)});
	return effect;
}
} // namespace

TEST(ParticleSets, ASetIsPlacedOnceWhileItsTransformStays)
{
	CObj<CVolumeNode> root = CreateRootCell();
	CObj<CMovableTransform> transform = new CMovableTransform;
	transform->MoveTo(CVec3(10, 10, 10));
	CObj<CParticles> set = new CParticles(new CTestEffectNode(MakeEffect()), transform, UnitBound(), 0xFFFF, 0);
	ASSERT_TRUE(set->Place(root));
	CVolumeNode *first = set->GetCell();
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->particles.size(), 1u);
	EXPECT_FLOAT_EQ(set->GetWorldBound().centre.x, 10.0f);
	for (int frame = 0; frame < 3; ++frame)
	{
		AdvanceFrameRing();
		ASSERT_TRUE(set->Place(root));
		EXPECT_EQ(set->GetCell(), first);
		EXPECT_EQ(first->particles.size(), 1u);
	}
	// Moved far: listed in the new cell only.
	transform->MoveTo(CVec3(300, 300, 10));
	AdvanceFrameRing();
	ASSERT_TRUE(set->Place(root));
	EXPECT_NE(set->GetCell(), first);
	EXPECT_EQ(first->particles.size(), 0u);
	EXPECT_EQ(set->GetCell()->particles.size(), 1u);
}

TEST(ParticleSets, FinishedOrMissingEffectsLeaveTheScene)
{
	CObj<CVolumeNode> root = CreateRootCell();
	CSceneTransparent scene;
	CObj<CTestEffect> running = MakeEffect(), finished = MakeEffect();
	finished->finished = 1;
	CObj<CParticles> sets[3] = {
		scene.CreateParticles(new CTestEffectNode(running), new CCFBTransform(SFBTransform()), UnitBound(), 0xFFFF, 0),
		scene.CreateParticles(new CTestEffectNode(finished), new CCFBTransform(SFBTransform()), UnitBound(), 0xFFFF, 0),
		// A node that yields no effect: skipped, not read through null.
		scene.CreateParticles(new CTestEffectNode(nullptr), new CCFBTransform(SFBTransform()), UnitBound(), 0xFFFF, 0),
	};
	EXPECT_EQ(scene.GetParticleCount(), 3);
	scene.Update(root);
	// The finished one left; the one without an effect stays and draws nothing.
	EXPECT_EQ(scene.GetParticleCount(), 2);
	CVolumeNode *cell = sets[0]->GetCell();
	ASSERT_EQ(cell->particles.size(), 2u);
	for (const CPtr<IParticles> &entry : cell->particles)
		EXPECT_NE(entry.GetPtr(), sets[1].GetPtr());
	CTransformStack camera;
	CObj<CTransparentRenderer> renderer = scene.MakeRenderer(camera, nullptr);
	scene.AddCellParticles(sets[0]->GetCell(), renderer, nullptr, camera, 0xFFFF, 0, 3, nullptr);
	EXPECT_EQ(renderer->GetRecordCount(), 1);
	EXPECT_EQ(renderer->GetTotalQuads(), 1);
	// Released by their creator: dropped at the next update.
	sets[0] = nullptr;
	sets[2] = nullptr;
	scene.Update(root);
	EXPECT_EQ(scene.GetParticleCount(), 0);
}

struct SSelectionCase
{
	uint16_t objectFlags;
	int32_t flags;
	uint16_t any, all;
	bool movingWalk, stillWalk;
	bool drawn;
};

TEST(ParticleSets, TheWalkSelectsSetsByObjectFlagsAndKind)
{
	const SSelectionCase CASES[] = {
		{0x0011, 0, 0x00FF, 0x0000, true, true, true},
		// Shares a bit with any but lacks a bit of all.
		{0x0011, 0, 0x00FF, 0x0100, true, true, false},
		{0x0111, 0, 0x00FF, 0x0100, true, true, true},
		{0x1000, 0, 0x00FF, 0x0000, true, true, false},
		// Moving sets need the moving walk, the others the still walk.
		{0x0001, CParticles::FLAG_MOVING, 0xFFFF, 0, false, true, false},
		{0x0001, CParticles::FLAG_MOVING, 0xFFFF, 0, true, false, true},
		{0x0001, CParticles::FLAG_LIT, 0xFFFF, 0, true, false, false},
		{0x0001, CParticles::FLAG_LIT, 0xFFFF, 0, false, true, true},
	};
	for (const SSelectionCase &c : CASES)
	{
		CObj<CParticles> set = new CParticles(new CTestEffectNode(MakeEffect()), new CCFBTransform(SFBTransform()), UnitBound(), c.objectFlags, c.flags);
		EXPECT_EQ(IsParticleSetDrawn(*set, c.any, c.all, c.movingWalk, c.stillWalk), c.drawn) << &c - CASES;
	}
}

TEST(ParticleSets, SetsAndPolylinesAreSavedAndLoaded)
{
	CObj<CVolumeNode> root = CreateRootCell();
	CObj<CMovableTransform> transform = new CMovableTransform;
	transform->MoveTo(CVec3(5, 6, 7));
	CObj<CParticles> set = new CParticles(new CTestEffectNode(MakeEffect()), transform, UnitBound(), 0x0123, CParticles::FLAG_MOVING);
	ASSERT_TRUE(set->Place(root));
	CObj<CPolyline> polyline = new CPolyline(nullptr, {0, 1, 2, 2, 1, 3, 4}, CVec4(1, 0.5f, 0.25f, 1), 0);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &set);
		saver->AddObj(2, &polyline);
		// The oc-tree owns the cells the set lies in, as the scene does.
		saver->AddObj(3, &root);
	}
	stream.Seek(0);
	CObj<CParticles> loadedSet;
	CObj<CPolyline> loadedPolyline;
	CObj<CVolumeNode> loadedRoot;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loadedSet);
		saver->AddObj(2, &loadedPolyline);
		saver->AddObj(3, &loadedRoot);
	}
	ASSERT_TRUE(loadedSet);
	EXPECT_EQ(loadedSet->GetObjectFlags(), 0x0123);
	EXPECT_EQ(loadedSet->GetFlags(), CParticles::FLAG_MOVING);
	EXPECT_FLOAT_EQ(loadedSet->GetWorldBound().centre.z, 7.0f);
	EXPECT_FLOAT_EQ(loadedSet->GetWorldBound().radius, set->GetWorldBound().radius);
	ASSERT_TRUE(loadedPolyline);
	EXPECT_EQ(loadedPolyline->GetIndices().size(), 12u);
	EXPECT_EQ(loadedPolyline->GetIndices()[6], 4);
	EXPECT_FLOAT_EQ(loadedPolyline->GetColor().y, 0.5f);
	EXPECT_EQ(loadedPolyline->GetDepthTest(), 0);
}

TEST(Polylines, IndicesArePaddedToWholeQuads)
{
	const std::pair<int, size_t> CASES[] = {{7, 12}, {12, 12}, {1, 6}, {0, 0}, {13, 18}};
	for (const auto &[given, stored] : CASES)
	{
		std::vector<int16_t> indices(given, 5);
		CObj<CPolyline> polyline = new CPolyline(nullptr, indices, CVec4(1, 1, 1, 1), 1);
		ASSERT_EQ(polyline->GetIndices().size(), stored) << given;
		for (size_t i = given; i < stored; ++i)
			EXPECT_EQ(polyline->GetIndices()[i], 0);
	}
}

TEST(ParticleLightCursors, LitBlocksAdvanceAndWrapToTheNextRow)
{
	// The light pass's 512 x 512 texture in blocks of 4 x 4.
	SParticleLightCursor lit, unlit;
	SetupLightCursors(4, 4, 512, 512, true, &lit, &unlit);
	EXPECT_EQ(unlit.stepX, 0);
	EXPECT_EQ(unlit.stepY, 0);
	// 128 units per texel: the first corner 4 units before the first texel centre.
	EXPECT_EQ(uint16_t(unlit.x), 64 + 32764);
	EXPECT_EQ(unlit.du, 128 * 3 + 8);
	EXPECT_EQ(int16_t(lit.x - unlit.x), 512);
	const int16_t row0 = lit.y;
	for (int block = 1; block < 127; ++block)
	{
		lit.Step();
		ASSERT_EQ(lit.y, row0) << block;
	}
	// After 127 blocks in row 0 x comes back to its start: row 1.
	lit.Step();
	EXPECT_EQ(lit.x, unlit.x);
	EXPECT_EQ(int16_t(lit.y - row0), 512);
	// The fake texture: texel 0 unlit, texel 1 lit, no stepping.
	SetupLightCursors(1, 1, 2, 1, false, &lit, &unlit);
	auto texel = [](int16_t s) { return int(std::floor((s / 65536.0 + 0.5) * 2)); };
	EXPECT_EQ(texel(unlit.x), 0);
	EXPECT_EQ(texel(int16_t(unlit.x + unlit.du)), 0);
	EXPECT_EQ(texel(lit.x), 1);
	EXPECT_EQ(texel(int16_t(lit.x + lit.du)), 1);
	lit.Step();
	EXPECT_EQ(texel(lit.x), 1);
}

TEST(ParticleColours, FixedFunctionColoursArePremultipliedAndLit)
{
	// The float form of the channel product c' x l' x m' / 2^37, with c' and
	// l' the channel and the light on 15 bits and m' the alpha on 16 bits
	// (32767 for the alpha channel): red, green and blue about c x l x alpha /
	// 65536, alpha about a x l / 256 (the light on a scale where 64 is one).
	// The packed multiplies truncate three times, so they may fall short of
	// it by up to two steps, never above.
	std::mt19937 random(17);
	for (int i = 0; i < 2000; ++i)
	{
		const uint32_t particle = random(), light = random();
		const uint32_t lit = LightParticleColour(particle, light);
		const uint32_t a = particle >> 24;
		for (int shift = 0; shift < 32; shift += 8)
		{
			const double c = ((particle >> shift) & 255) * 128.0 + 127.5, l = ((light >> shift) & 255) * 128.0 + 127.5;
			const double m = shift == 24 ? 32767.0 : (a >> 1) * 256.0 + 255.0;
			const double expected = std::min(255.0, c * l * m / 137438953472.0);
			const double got = (lit >> shift) & 255;
			EXPECT_LE(got, expected + 1e-9) << std::hex << particle << " " << light << " " << shift;
			EXPECT_GE(got, std::floor(expected) - 2.0) << std::hex << particle << " " << light << " " << shift;
		}
	}
	// Full light (64) on an opaque white particle: a quarter of white.
	EXPECT_EQ(LightParticleColour(0xFFFFFFFFu, 0xFF404040u), 0xFF404040u);
}

TEST(ParticleLighting, PointLightingBlendsTheTwoShadeMapsBilinearly)
{
	// Maps of side 17 wrap with period 16; the blend is 0.25 of the way to the current map.
	SPerVertexLightState state;
	std::mt19937 random(3);
	CArray2D<uint8_t> current(17, 17), previous(17, 17);
	for (int y = 0; y < 17; ++y)
		for (int x = 0; x < 17; ++x)
		{
			current[y][x] = uint8_t(random());
			previous[y][x] = uint8_t(random());
		}
	state.shadeMap = current;
	state.previousShadeMap = previous;
	state.shadeMapParam = 0.5f;
	state.shadeBlend = 0.25f;
	CTransformStack stack;
	CObj<CTransparentRenderer> renderer = new CTransparentRenderer(stack, 2, 1, true, 0, 0, &state);
	std::vector<CVec3> points;
	std::uniform_real_distribution<float> place(-40.0f, 40.0f);
	for (int i = 0; i < 500; ++i)
		points.emplace_back(place(random), place(random), 0.0f);
	std::vector<float> out;
	renderer->GetPointLighting(points, &out);
	ASSERT_EQ(out.size(), points.size());
	auto sample = [](const CArray2D<uint8_t> &map, float x, float y) {
		// Plain bilinear interpolation on the periodic grid.
		const double fx = x * 0.5, fy = y * 0.5;
		const double ix = std::floor(fx), iy = std::floor(fy);
		const int x0 = ((int(ix) % 16) + 16) % 16, y0 = ((int(iy) % 16) + 16) % 16;
		const double wx = fx - ix, wy = fy - iy;
		const double top = map[y0][x0] * (1 - wx) + map[y0][x0 + 1] * wx;
		const double bottom = map[y0 + 1][x0] * (1 - wx) + map[y0 + 1][x0 + 1] * wx;
		return top * (1 - wy) + bottom * wy;
	};
	for (size_t i = 0; i < points.size(); ++i)
	{
		const double expected = (sample(previous, points[i].x, points[i].y) * 0.75 + sample(current, points[i].x, points[i].y) * 0.25) / 255.0;
		EXPECT_NEAR(out[i], expected, 2.5 / 255.0) << points[i].x << " " << points[i].y;
	}
	// No shade map wider than one cell: no point lighting.
	SPerVertexLightState flat;
	CObj<CTransparentRenderer> unlit = new CTransparentRenderer(stack, 2, 1, true, 0, 0, &flat);
	unlit->GetPointLighting(points, &out);
	EXPECT_TRUE(out.empty());
}

class ParticleDeviceTest : public NGfxTest::CDrawTest
{
protected:
	void SetUp() override
	{
		CDrawTest::SetUp();
		ASSERT_TRUE(StartDrawing());
	}
};

TEST_F(ParticleDeviceTest, EffectRecordsChooseTheirProgramsAndStages)
{
	NGfx::SRenderContext context;
	context.Apply();
	NGfx::SEffPureGeometry().Apply(context);
	EXPECT_EQ(context.program->number, 24);
	EXPECT_EQ(context.vertexProgram, 3);
	NGfx::SEffTnLParticles().Apply(context);
	EXPECT_EQ(context.program->number, 26);
	EXPECT_EQ(context.vertexProgram, 1);
	// A null light texture leaves stage 1 without a texture.
	NGfx::SEffTransparentParticles(nullptr).Apply(context);
	EXPECT_EQ(context.program->number, 27);
	EXPECT_EQ(context.vertexProgram, 26);
	EXPECT_EQ(Device()->GetBoundTexture(1), nullptr);
	CObj<NGfx::CTexture> light = NGfx::MakeTexture(2, 1, 1, 6, NGfx::TEXTURE_MANAGED, 0);
	NGfx::SEffTransparentParticles(light).Apply(context);
	EXPECT_NE(Device()->GetBoundTexture(1), nullptr);
}

// A screen texture, found by its number, shown as it is, blended, or its
// alpha as grey (a program of its own); unknown modes draw as mode 0; a
// number without a texture draws nothing.
TEST_F(ParticleDeviceTest, ScreenTexturesShowInTheirModes)
{
	NGfx::CTexture *texture = NGfx::GetScreenTexture(0);
	ASSERT_TRUE(IsValid(texture));
	NGfxDevice::SSurfaceDesc depth;
	ASSERT_EQ(NGfx::GetBackBufferDepthSurface()->GetDesc(&depth), NGfxDevice::GFX_OK);
	EXPECT_EQ(texture->GetWidth(), int32_t(depth.width));
	EXPECT_EQ(texture->GetHeight(), int32_t(depth.height));
	EXPECT_NE(NGfx::GetScreenTexture(1), texture);
	const CTRect<float> rect(10, 20, 110, 70);
	uint32_t shaders[4] = {};
	for (int32_t mode = 0; mode < 4; ++mode)
	{
		const size_t before = Device()->GetDraws().size();
		ShowScreenTexture(rect, mode, 0);
		ASSERT_EQ(Device()->GetDraws().size(), before + 1) << mode;
		shaders[mode] = Device()->GetDraws().back().pixelShader;
	}
	EXPECT_EQ(shaders[1], shaders[0]);
	EXPECT_NE(shaders[2], shaders[0]);
	EXPECT_EQ(shaders[3], shaders[0]);
	const size_t before = Device()->GetDraws().size();
	ShowScreenTexture(rect, 0, NGfx::SCREEN_TEXTURE_COUNT);
	ShowScreenTexture(rect, 0, -1);
	EXPECT_EQ(Device()->GetDraws().size(), before);
}

TEST_F(ParticleDeviceTest, TheFakeLightTextureHoldsUnlitAndLitTexels)
{
	CObj<CCVec3> ambient = new CCVec3(CVec3(0.2f, 0.1f, 0.05f)), sun = new CCVec3(CVec3(0.3f, 0.2f, 0.1f));
	CObj<CFakeParticleLMTexture> texture = new CFakeParticleLMTexture(ambient, sun);
	AdvanceFrameRing();
	texture->Refresh();
	NGfx::CTexture *value = texture->GetValue();
	ASSERT_TRUE(IsValid(value));
	EXPECT_EQ(texture->GetUnlitColor(), NGfx::PackColor(CVec4(0.25f, 0.25f, 0.25f, 1)));
	EXPECT_EQ(texture->GetLitColor(), NGfx::PackColor(CVec4(0.5f, 0.3f, 0.15f, 1)));
	NGfx::CTextureLock lock(value, 0, 4);
	ASSERT_NE(lock.GetData(), nullptr);
	EXPECT_EQ(lock.GetRow<uint32_t>(0)[0], texture->GetUnlitColor());
	EXPECT_EQ(lock.GetRow<uint32_t>(0)[1], texture->GetLitColor());
	// A new sun: recalculated at the next frame.
	texture->SetSunNode(new CCVec3(CVec3(0, 0, 0)));
	AdvanceFrameRing();
	texture->Refresh();
	EXPECT_EQ(texture->GetLitColor(), NGfx::PackColor(CVec4(0.2f, 0.1f, 0.05f, 1)));
}

namespace
{
// An animated light whose value the test sets.
class CTestAnimLight : public CPtrFuncBase<CAnimLight>
{
	OBJECT_NOCOPY_METHODS(CTestAnimLight);

public:
	CTestAnimLight() { pValue = new CAnimLight; }
	CAnimLight *Light() { return pValue.GetPtr(); }
};

CVec3 AmbientOf(CAmbientAnimator *animator)
{
	AdvanceFrameRing();
	animator->Refresh();
	return animator->GetValue();
}
} // namespace

// The ambient follows an animated light while it has not finished (also
// outside its active interval, where the light keeps its last colour), and
// its base node otherwise.
TEST(AmbientAnimator, FollowsThePlayingLightElseTheBaseColour)
{
	CObj<CCVec3> base = new CCVec3(CVec3(0.2f, 0.3f, 0.4f));
	CObj<CTestAnimLight> light = new CTestAnimLight;
	light->Light()->color = CVec3(1, 0.5f, 0);
	CObj<CAmbientAnimator> animator = new CAmbientAnimator(base, nullptr);
	EXPECT_EQ(AmbientOf(animator), CVec3(0.2f, 0.3f, 0.4f));

	animator->SetLightAnimation(light);
	EXPECT_EQ(AmbientOf(animator), CVec3(1, 0.5f, 0));
	// A new light colour with a new version is followed.
	light->Light()->color = CVec3(0, 0, 1);
	light->IncrementVersion();
	EXPECT_EQ(AmbientOf(animator), CVec3(0, 0, 1));
	// Finished: back to the base colour.
	light->Light()->finished = 1;
	light->IncrementVersion();
	EXPECT_EQ(AmbientOf(animator), CVec3(0.2f, 0.3f, 0.4f));
	// The base node is followed while no light plays.
	base->SetValue(CVec3(0.1f, 0.1f, 0.1f));
	base->IncrementVersion();
	EXPECT_EQ(AmbientOf(animator), CVec3(0.1f, 0.1f, 0.1f));
}

TEST(AmbientAnimator, SavedWithBothNodes)
{
	CObj<CAmbientAnimator> animator = new CAmbientAnimator(new CCVec3(CVec3(0.5f, 0.25f, 0.125f)), nullptr);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &animator);
	}
	stream.Seek(0);
	CObj<CAmbientAnimator> loaded;
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	saver->AddObj(1, &loaded);
	ASSERT_TRUE(loaded);
	EXPECT_EQ(AmbientOf(loaded), CVec3(0.5f, 0.25f, 0.125f));
	EXPECT_EQ(loaded->GetLightAnimation(), nullptr);
}

// A new sun gives the scene a new ambient animator over its ambient node that
// keeps the light animation, and the fake light texture's lit texel the new
// ambient plus the new diffuse colour.
TEST_F(ParticleDeviceTest, ANewSunKeepsTheLightAnimationAndRelightsTheFakeTexture)
{
	CSceneTransparent transparent;
	CAmbientAnimator *first = transparent.GetAmbientAnimator();
	ASSERT_TRUE(first);
	EXPECT_EQ(AmbientOf(first), CVec3(0.25f, 0.25f, 0.25f));
	CObj<CTestAnimLight> light = new CTestAnimLight;
	light->Light()->finished = 1;
	transparent.SetLightAnimator(light);

	transparent.SetSunAndAmbient(new CCVec3(CVec3(0.5f, 0.25f, 0)), new CCVec3(CVec3(0.1f, 0.2f, 0.3f)));
	CAmbientAnimator *second = transparent.GetAmbientAnimator();
	ASSERT_NE(second, first);
	EXPECT_EQ(second->GetLightAnimation(), light.GetPtr());
	EXPECT_EQ(AmbientOf(second), CVec3(0.1f, 0.2f, 0.3f));
	CFakeParticleLMTexture *texture = transparent.GetLightTextureNode();
	texture->Refresh();
	texture->GetValue();
	EXPECT_EQ(texture->GetLitColor(), NGfx::PackColor(CVec4(0.6f, 0.45f, 0.3f, 1)));

	// While the light plays, the particles' lit texel takes its colour as the ambient.
	light->Light()->finished = 0;
	light->Light()->color = CVec3(0.5f, 0.5f, 0.5f);
	light->IncrementVersion();
	AdvanceFrameRing();
	texture->Refresh();
	texture->GetValue();
	EXPECT_EQ(texture->GetLitColor(), NGfx::PackColor(CVec4(1.0f, 0.75f, 0.5f, 1)));
	transparent.SetLightAnimator(nullptr);
	EXPECT_EQ(AmbientOf(transparent.GetAmbientAnimator()), CVec3(0.1f, 0.2f, 0.3f));
}
