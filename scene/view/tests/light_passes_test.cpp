// The opaque passes' batch drawing: the state byte's tables, the batch order
// and shared set-ups, the effect kinds' constants on a recording device, the
// index set under gfx_low_ram, the fog table's and the normalisation cube's
// texels, and the light pass with gfx_noshadows.
#include <cmath>

#include "gfx/quality_presets.h"
#include "gfx/tests/draw_test_support.h"
#include "scene/scene_registration.h"
#include "scene/view/game_view.h"
#include "scene/view/generated_textures.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/light_passes.h"
#include "scene/view/scene_parts.h"

namespace
{
using namespace NGScene;

struct SStateCase
{
	uint8_t state;
	int32_t blend, depth;
	bool stencilSet;
	int32_t stencilMode, stencilRef, stencilMask;
};

TEST(SceneEffectStates, StateBitsGiveTheContextModes)
{
	const SStateCase CASES[] = {
		{0x00, 0, 1, true, 0, 0, -1},
		{0x20 | 0x08 | 1, 6, 2, true, 6, 0x80, 0x80},
		{0x40 | 0x10 | 2, 1, 4, true, 1, 0, -1},
		{0x60 | 0x18 | 3, 2, 0, false, 0, 0, 0},
		{0x80 | 4, 7, 1, true, 9, 0x80, -1},
		{0xA0 | 0x18 | 0, 4, 0, true, 0, 0, -1}, // 0xB8: alpha blend, depth off
		{0xC0 | 5, 8, 1, true, 6, 0, 0x80},
		{0xE0 | 6, 9, 1, true, 9, 0x40, 0x40},
		{26, 0, 0, true, 1, 0, -1}, // the overdraw pass's state
		{7, 0, 1, true, 5, 0x40, 0x40},
	};
	for (const SStateCase &c : CASES)
	{
		SCOPED_TRACE(int(c.state));
		EXPECT_EQ(GetBatchBlendMode(c.state), c.blend);
		EXPECT_EQ(GetBatchDepthMode(c.state), c.depth);
		int32_t mode = 0, reference = 0, mask = 0;
		ASSERT_EQ(GetBatchStencil(c.state, &mode, &reference, &mask), c.stencilSet);
		if (c.stencilSet)
		{
			EXPECT_EQ(mode, c.stencilMode);
			EXPECT_EQ(reference, c.stencilRef);
			EXPECT_EQ(mask, c.stencilMask);
		}
	}
}

TEST(SceneEffectStates, BatchesSortByTheirKeysAndShareEqualSetUps)
{
	std::vector<SRenderItem> itemsA, itemsB;
	int p[3];
	SEffectBatch base;
	base.kind = 3;
	base.priority = 10;
	base.parameters[0] = &p[0];
	SEffectBatch otherItems = base;
	base.items = &itemsA;
	otherItems.items = &itemsB;
	EXPECT_TRUE(IsSameSetup(base, otherItems));
	SEffectBatch otherP3 = base;
	otherP3.parameters[2] = &p[2];
	EXPECT_FALSE(IsSameSetup(base, otherP3));

	SEffectBatch first = base, second = base, third = base, fourth = base;
	first.priority = 5;   // lower priority first, whatever its kind
	first.kind = 16;
	third.kind = 4;       // a later kind
	fourth.state = 0xB8;  // the same kind with a larger state
	third.priority = fourth.priority = 10;
	const std::vector<SEffectBatch> batches = {third, fourth, second, first};
	const auto order = SortBatches(batches);
	EXPECT_EQ(order[0], &batches[3]);
	EXPECT_EQ(order[1], &batches[2]);
	EXPECT_EQ(order[2], &batches[1]);
	EXPECT_EQ(order[3], &batches[0]);
	// Equal batches keep their order.
	const std::vector<SEffectBatch> equal = {base, base, base};
	const auto kept = SortBatches(equal);
	for (size_t i = 0; i < equal.size(); ++i)
		EXPECT_EQ(kept[i], &equal[i]);
}

// Batches that differ only in a texture or their items are drawn in the
// order the frame first met those, not by address: overlapping blended
// batches then draw alike whatever the allocator hands out.
TEST(SceneEffectStates, BatchesOfEqualStatesKeepTheOrderTheFrameMetTheirTexturesIn)
{
	int textures[3];
	std::vector<SRenderItem> items[3];
	struct SCase
	{
		const char *name;
		int order[4]; // texture of each batch in the order they were made
		int drawn[4]; // batch indices in drawing order
	} const CASES[] = {
		{"descending addresses", {2, 1, 0, 2}, {0, 3, 1, 2}},
		{"mixed", {1, 2, 1, 0}, {0, 2, 1, 3}},
		{"ascending", {0, 1, 2, 0}, {0, 3, 1, 2}},
	};
	for (const SCase &c : CASES)
	{
		SCOPED_TRACE(c.name);
		std::vector<SEffectBatch> batches(4);
		for (int i = 0; i < 4; ++i)
		{
			batches[i].kind = 3;
			batches[i].priority = 10;
			batches[i].parameters[0] = &textures[c.order[i]];
			batches[i].items = &items[2 - c.order[i]];
		}
		const auto order = SortBatches(batches);
		for (int i = 0; i < 4; ++i)
			EXPECT_EQ(order[i], &batches[c.drawn[i]]) << i;
	}
	// Equal set-ups with item lists met in descending address order keep it.
	std::vector<SEffectBatch> sameTexture(3);
	for (int i = 0; i < 3; ++i)
		sameTexture[i].items = &items[2 - i];
	const auto kept = SortBatches(sameTexture);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(kept[i], &sameTexture[i]);
}

// Texel fields of a packed ARGB word.
int A(uint32_t t) { return t >> 24; }
int R(uint32_t t) { return (t >> 16) & 255; }
int G(uint32_t t) { return (t >> 8) & 255; }
int B(uint32_t t) { return t & 255; }

SFogParameters MakeFog()
{
	SFogParameters fog;
	const float values[16] = {50, 1, 0.5f, 0.25f, 10, 0.002f, 0.2f, 0.4f, 0.8f, 6, 0, 0, 0, 0, 100, 2};
	std::copy(values, values + 16, fog.f);
	return fog;
}

TEST(SceneFogTable, DistanceAndHeightFogFollowTheRecord)
{
	const SFogParameters fog = MakeFog();
	const std::vector<uint32_t> table = BuildFogTable(fog);
	ASSERT_EQ(table.size(), 256u * 256u);
	for (int x = 0; x < 256; ++x)
		EXPECT_EQ(A(table[x]), 0) << x; // distance 0: nothing
	// A row within 100 (F14) has only the height fog: colour = height colour x alpha.
	const int row = 40; // distance 78.125
	for (int x : {0, 20, 61, 200})
	{
		const uint32_t t = table[row * 256 + x];
		const double a = A(t) / 255.0;
		EXPECT_NEAR(R(t), 0.2 * a * 255, 1.0);
		EXPECT_NEAR(G(t), 0.4 * a * 255, 1.0);
		EXPECT_NEAR(B(t), 0.8 * a * 255, 1.0);
	}
	// Low points seen from the eye height through dense fog are foggier than points at the eye height.
	EXPECT_GT(A(table[row * 256 + 0]), A(table[row * 256 + 200]) + 40);
	EXPECT_GT(A(table[row * 256 + 200]), 0);

	// Without height fog, the row at F14 + F0 (= 150: row 76.8, so use a record whose F0 lands on a row) has b = 0.5.
	SFogParameters plain = fog;
	plain.f[5] = 0;
	plain.f[0] = 1.953125f * 76 - 100; // row 76 is F14 + F0
	const std::vector<uint32_t> distance = BuildFogTable(plain);
	for (int x : {0, 128, 255})
	{
		const uint32_t t = distance[76 * 256 + x];
		EXPECT_EQ(A(t), 128);
		EXPECT_EQ(R(t), 128);
		EXPECT_EQ(G(t), 64);
		EXPECT_EQ(B(t), 32);
		EXPECT_EQ(A(distance[51 * 256 + x]), 0); // 99.6: before the start
	}
}

TEST(SceneFogTable, OnlyTheComparedFloatsRebuildTheTable)
{
	const SFogParameters fog = MakeFog();
	SFogParameters near = fog;
	near.f[9] += 0.09f;
	EXPECT_TRUE(IsSameFogTable(fog, near));
	near.f[9] = fog.f[9] + 0.11f;
	EXPECT_FALSE(IsSameFogTable(fog, near));
	for (int i = 10; i < 14; ++i)
	{
		SFogParameters unused = fog;
		unused.f[i] = 1234;
		EXPECT_TRUE(IsSameFogTable(fog, unused)) << i;
	}
	for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15})
	{
		SFogParameters changed = fog;
		changed.f[i] += 0.001f;
		EXPECT_FALSE(IsSameFogTable(fog, changed)) << i;
	}
}

TEST(SceneNormalisationCube, TexelsHoldTheirUnitDirections)
{
	uint32_t state = NORMALISATION_DITHER_START;
	const std::vector<uint32_t> face0 = BuildNormalisationFace(0, &state);
	const double third = 1.0 / std::sqrt(3.0);
	EXPECT_EQ(A(face0[0]), static_cast<int>(std::lround(255 * std::pow(third, 8))));
	for (int channel : {R(face0[0]), G(face0[0]), B(face0[0])})
		EXPECT_NEAR(channel, (third + 1) * 127, 1.0);
	uint32_t again = NORMALISATION_DITHER_START;
	EXPECT_EQ(BuildNormalisationFace(0, &again), face0); // the dither is a fixed sequence
	EXPECT_EQ(again, state);
	// Every texel of every face decodes to a unit vector that points out of its face.
	const int axis[6] = {0, 1, 2, 0, 1, 2};
	const int sign[6] = {1, 1, 1, -1, -1, -1};
	for (int face = 0; face < 6; ++face)
	{
		const std::vector<uint32_t> texels = face == 0 ? face0 : BuildNormalisationFace(face, &state);
		for (size_t i = 0; i < texels.size(); i += 37)
		{
			const double d[3] = {R(texels[i]) / 127.0 - 1, G(texels[i]) / 127.0 - 1, B(texels[i]) / 127.0 - 1};
			EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0, 0.02);
			EXPECT_GT(d[axis[face]] * sign[face], 0.55);
			if (d[2] <= 0)
			{
				EXPECT_EQ(A(texels[i]), 0);
			}
		}
	}
}

// A vertex source that never has a geometry: drawing stops after the lists were refreshed.
class CNoGeometry : public CPtrFuncBase<NGfx::CGeometry>
{
	OBJECT_NOCOPY_METHODS(CNoGeometry);

public:
	int recalcs = 0;
	void Recalc() override { ++recalcs; }
};
class CRanges : public CFuncBase<std::vector<NGfx::STriListRange>>
{
	OBJECT_NOCOPY_METHODS(CRanges);
};

class CFailingEffect : public ICustomEffect
{
public:
	bool SetupEffect(NGfx::SRenderContext &, const SLightSetup &, int32_t, const void *, const void *) override { return false; }
};

class CCountingMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CCountingMaterial);

public:
	int calls = 0;
	NGfx::CTexture *shadowMap = nullptr;
	const float *shadowTransform = nullptr;
	CVec4 colour{0, 1, 0, 1};
	void AddBatches(SRenderPass &request, const SPassLighting &lighting) override
	{
		++calls;
		shadowMap = lighting.shadowMap;
		shadowTransform = lighting.shadowTransform;
		request.AddBatch(1, 10, 0, 0, &colour, nullptr, nullptr);
	}
};

class SceneLightPassTest : public NGfxTest::CDrawTest
{
protected:
	void SetUp() override
	{
		CDrawTest::SetUp();
		InitSceneEngine();
		ASSERT_TRUE(StartDrawing());
	}
	void TearDown() override
	{
		NGlobal::SetVar("gfx_low_ram", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		NGlobal::SetVar("gfx_noshadows", NGlobal::CValue(0), NGlobal::STORE_KEEP);
		CDrawTest::TearDown();
	}
	static std::vector<float> PixelConstant(uint32_t reg)
	{
		const float *v = Device()->GetPixelShaderConstant(reg);
		return std::vector<float>(v, v + 4);
	}
	static std::vector<float> VertexConstant(uint32_t reg)
	{
		const float *v = Device()->GetVertexShaderConstant(reg);
		return std::vector<float>(v, v + 4);
	}
};

TEST_F(SceneLightPassTest, KindsSetTheirConstantsAndIndexSets)
{
	NGfx::SRenderContext context;
	SLightSetup light;
	const CVec4 colour(0.25f, 0.5f, 0.75f, 1);
	SEffectBatch batch;
	batch.kind = 1;
	batch.parameters[0] = &colour;
	EXPECT_EQ(SetupEffect(batch, context, light), 0);
	EXPECT_EQ(context.program->number, 13);
	EXPECT_EQ(context.vertexProgram, 1);
	EXPECT_EQ(PixelConstant(0), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));

	// Stencil bits 3 keep the stencil of the batch before.
	batch.state = 1;
	SetupEffect(batch, context, light);
	batch.state = 3;
	SetupEffect(batch, context, light);
	EXPECT_EQ(context.stencilMode, 6);
	EXPECT_EQ(context.stencilRef, 0x80);

	light.words[20] = 4;
	batch = SEffectBatch();
	batch.kind = 15;
	EXPECT_EQ(SetupEffect(batch, context, light), 0);
	EXPECT_EQ(VertexConstant(16), (std::vector<float>{0.25f, 0, 0, 0}));
	EXPECT_EQ(context.program->number, 33);

	batch.kind = 11;
	EXPECT_EQ(SetupEffect(batch, context, light), 1);
	EXPECT_EQ(VertexConstant(16), (std::vector<float>{1.0f / 65536, 0.5f, 0, 0}));

	// Kind 4's two words set stage 0 up: clamping, then wrapping.
	for (const int32_t wrap : {0, 1})
	{
		const int32_t words[2] = {wrap, NGfx::FILTER_POINT};
		batch = SEffectBatch();
		batch.kind = 4;
		batch.parameters[1] = words;
		EXPECT_EQ(SetupEffect(batch, context, light), 1);
		EXPECT_EQ(context.vertexProgram, 4);
		uint32_t address = 0;
		ASSERT_EQ(Device()->GetSamplerState(0, NGfxDevice::SAMP_ADDRESSU, &address), 0);
		EXPECT_EQ(address, wrap ? uint32_t(NGfxDevice::TADDRESS_WRAP) : uint32_t(NGfxDevice::TADDRESS_CLAMP));
	}

	// An unlisted kind sets only the state; a custom effect that fails shows red.
	batch.kind = 50;
	EXPECT_EQ(SetupEffect(batch, context, light), 1);
	CFailingEffect failing;
	batch.kind = 200;
	batch.parameters[0] = static_cast<ICustomEffect *>(&failing);
	EXPECT_EQ(SetupEffect(batch, context, light), 1);
	EXPECT_EQ(context.program->number, 13);
	EXPECT_EQ(context.vertexProgram, 3);
	EXPECT_EQ(PixelConstant(0), (std::vector<float>{1, 0, 0, 1}));

	SetLightVertexConstants(context, light);
	EXPECT_EQ(VertexConstant(21), (std::vector<float>{4, 1, 1, 1}));
}

TEST_F(SceneLightPassTest, LowRamDrawsIndexSetOneAndSharedSetUpsAreSentOnce)
{
	SRenderLists lists;
	SGeometryTriple triple;
	CObj<CNoGeometry> vertices = new CNoGeometry;
	triple.nodes[0] = vertices.GetPtr();
	triple.nodes[1] = new CRanges;
	triple.nodes[2] = new CRanges;
	SBound bound;
	const int32_t group = lists.AddGroup(nullptr, &triple, bound);
	std::vector<SRenderItem> items = {{group, 0, 1u}};
	std::vector<SRenderItem> moreItems = {{group, 0, 2u}};
	const CVec4 colour(1, 1, 1, 1);
	std::vector<SEffectBatch> batches(3);
	for (SEffectBatch &b : batches)
	{
		b.kind = 1; // answers index set 0
		b.parameters[0] = &colour;
		b.items = &items;
	}
	batches[1].items = &moreItems;
	batches[2].parameters[2] = &colour; // a set-up of its own
	NGfx::SRenderContext context;
	DrawRenderLists(SFBTransform(), context, batches, lists, SLightSetup(), nullptr);
	EXPECT_EQ(GetLastSetupCount(), 2);
	EXPECT_EQ(triple.versions[1], 1);
	EXPECT_EQ(triple.versions[2], 0);
	EXPECT_GE(vertices->recalcs, 1); // the missing geometry was asked for again

	NGlobal::SetVar("gfx_low_ram", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	DrawRenderLists(SFBTransform(), context, batches, lists, SLightSetup(), nullptr);
	EXPECT_EQ(triple.versions[2], 1);

	// A group whose state is 1 is never drawn.
	triple.versions[2] = 0;
	lists.groupStates.assign(1, 1);
	DrawRenderLists(SFBTransform(), context, batches, lists, SLightSetup(), nullptr);
	EXPECT_EQ(triple.versions[2], 0);
}

TEST_F(SceneLightPassTest, NoShadowsDrawsWithTheBlackMapAndTheStartTransform)
{
	SRenderLists lists;
	SGeometryTriple triple;
	SBound bound;
	const int32_t group = lists.AddGroup(nullptr, &triple, bound);
	const uint32_t visible[8] = {1, 0, 0, 0, 0, 0, 0, 0};
	CObj<CCountingMaterial> material = new CCountingMaterial;
	lists.AddBucketItems(group, visible, material, 1.0f, 0, nullptr);
	lists.SetParticleMaterial(material);
	CObj<CDirectionalLight> sun = new CDirectionalLight;
	sun->Set(CVec3(0.1f, 0.2f, 0.3f), CVec3(0.7f, 0.6f, 0.5f), CVec3(0, 0, 0), CVec3(0, 0, 0), CVec3(0, 0, -1));

	NGlobal::SetVar("gfx_noshadows", NGlobal::CValue(1), NGlobal::STORE_KEEP);
	ASSERT_TRUE(NGfx::IsNoShadows());
	SLightPassInput input;
	input.lists = &lists;
	input.sun = sun;
	input.shadeBlend = 0.5f;
	NGfx::SRenderContext context;
	const SLightPassResult result = DrawLightPass(context, input);
	EXPECT_TRUE(result.shadowsOff);
	EXPECT_EQ(result.shadowMap, GetNoShadowTexture());
	EXPECT_EQ(material->calls, 1); // bucket 0 (the particles) is not a material bucket of this pass
	EXPECT_EQ(material->shadowMap, GetNoShadowTexture());
	const float start[16] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(result.shadowTransform[i], start[i]);
	EXPECT_EQ(result.shadowBatches, 0);
	EXPECT_EQ(VertexConstant(14), (std::vector<float>{0.7f, 0.6f, 0.5f, 0}));
	EXPECT_EQ(VertexConstant(15), (std::vector<float>{0, 0, 1, 0}));
	EXPECT_EQ(GetCurrentShadowMap(), nullptr);

	// The overdraw pass counts bucket 0 too.
	EXPECT_EQ(DrawOverdrawPass(context, SFBTransform(), lists), 2);
	EXPECT_EQ(DrawFixedFunctionPass(context, SFBTransform(), lists, 0), 1);
	EXPECT_EQ(DrawFixedFunctionPass(context, SFBTransform(), lists, 2), 0);
}

// What the covered rectangles leave of a 320 x 240 target, as one rectangle:
// only rectangles that span the rest from one of its sides cut it.
TEST(SceneUncoveredBound, RectanglesAcrossTheRestCutItsSides)
{
	struct SCase
	{
		const char *name;
		std::vector<CTRect<float>> covered;
		CTRect<int32_t> bound;
	};
	const SCase CASES[] = {
		{"nothing covered", {}, {0, 0, 320, 240}},
		{"a panel along the right edge", {{240, 0, 320, 240}}, {0, 0, 240, 240}},
		{"a bar along the top, beyond the target", {{-10, -10, 400, 30}}, {0, 30, 320, 240}},
		{"a box in the middle", {{100, 80, 180, 150}}, {0, 0, 320, 240}},
		{"a panel short of the bottom", {{240, 0, 320, 238}}, {0, 0, 320, 240}},
		{"a left bar that spans the rest once the bottom bar cut it", {{0, 0, 80, 180}, {0, 180, 320, 240}}, {80, 0, 320, 180}},
		{"part pixels stay", {{240.5f, 0, 320, 240}, {0, 0, 320, 10.25f}}, {0, 10, 241, 240}},
		{"everything", {{0, 0, 200, 240}, {150, 0, 320, 240}}, {0, 0, 0, 0}},
	};
	for (const SCase &c : CASES)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(GetUncoveredBound(320, 240, c.covered), c.bound);
	}
}

// The groups a scissor rectangle would cut whole are marked to be left out
// of the pass: an orthographic camera showing x and y from -100 to 100, the
// shown part the screen less its right quarter (clip x 0.5 on), within a
// margin of 0.008; a box reaching behind a perspective camera's eye is kept.
TEST(SceneGroupsLeftOut, BoxesWhollyBeyondTheShownPartAreMarked)
{
	struct SCase
	{
		const char *name;
		SBound bound;
		bool perspective;
		bool leftOut;
	};
	const auto box = [](float x, float half) {
		SBound b;
		b.centre = CVec3(x, 0, 10);
		b.halfSize = CVec3(half, half, half);
		b.radius = half * 1.75f;
		return b;
	};
	const auto sphere = [](float x, float radius) {
		SBound b;
		b.centre = CVec3(x, 0, 10);
		b.radius = radius;
		return b;
	};
	const SCase CASES[] = {
		{"inside", box(-50, 10), false, false},
		{"across the edge", box(55, 10), false, false},
		{"under the cut quarter", box(90, 5), false, true},
		{"beyond the screen's side", box(150, 5), false, true},
		{"beyond the edge by less than the margin", box(51, 0.5f), false, false},
		{"beyond the edge by more than the margin", box(52, 0.5f), false, true},
		{"a sphere alone under the cut quarter", sphere(90, 5), false, true},
		{"a sphere alone reaching over the edge", sphere(90, 50), false, false},
		{"around a perspective eye", box(90, 20), true, false},
	};
	for (const SCase &c : CASES)
	{
		SCOPED_TRACE(c.name);
		SRenderLists lists;
		// A group before it keeps the state it had.
		lists.AddGroup(nullptr, nullptr, box(-50, 1));
		lists.AddGroup(nullptr, nullptr, c.bound);
		lists.groupStates = {2};
		SHMatrix camera = SHMatrix::Identity();
		camera.m[0][0] = camera.m[1][1] = 0.01f;
		if (c.perspective)
		{
			// w is the depth in front of the eye.
			camera.m[3][2] = 0.1f;
			camera.m[3][3] = 0;
		}
		EXPECT_EQ(LeaveOutGroupsBeyond(lists, camera, CTRect<float>(-1, 1, 0.5f, -1)), c.leftOut ? 1 : 0);
		ASSERT_EQ(lists.groupStates.empty() ? 0u : lists.groupStates[0], 2u);
		EXPECT_EQ(lists.groupStates.size() > 1 && lists.groupStates[1] == 1, c.leftOut);
	}
}

TEST(SceneShadowBatchMatrix, ScaleAndOffsetBecomeClipSpace)
{
	const float t[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0.25f, 0.5f, 0.75f, 0.125f};
	const SHMatrix m = MakeShadowBatchMatrix(t, 512);
	EXPECT_EQ(m.m[0][3], 4);
	EXPECT_EQ(m.m[2][0], 9);
	EXPECT_FLOAT_EQ(m.m[3][0], 0.5f);
	EXPECT_FLOAT_EQ(m.m[3][1], -1.0f);
	EXPECT_FLOAT_EQ(m.m[3][2], 1.5f - (1 + 1 / 512.0f));
	EXPECT_FLOAT_EQ(m.m[3][3], (1 + 1 / 512.0f) - 0.25f);
}
} // namespace

namespace
{
// Boxes of 12 triangles, one combined part each, at the given x.
std::vector<CObj<CMeshCombiner>> CombinedBoxes(const std::vector<float> &xs)
{
	std::vector<CObj<CMeshCombiner>> combined;
	for (float x : xs)
	{
		SFBTransform placement;
		MakeFBTransformPos(&placement, CVec3(x, 0, 0));
		CObj<CMeshCombiner> c = new CMeshCombiner;
		c->AddPart(new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(placement), 0xFFFFFFFFu));
		AdvanceFrameRing();
		c->Update(nullptr);
		combined.push_back(c);
	}
	return combined;
}

// A clip volume that sees every part near the origin.
CTransformStack Everything()
{
	CTransformStack everything;
	everything.SetOrthographic(200, 200, -100, 100);
	everything.BuildClipPlanes();
	return everything;
}
} // namespace

TEST_F(SceneLightPassTest, OcclusionDrawsEachGroupInsideOneQueryOfItsOwn)
{
	const auto combined = CombinedBoxes({30, 10, 20});
	SRenderLists lists;
	CTransformStack everything = Everything();
	CObj<CCountingMaterial> material = new CCountingMaterial;
	for (const auto &c : combined)
		EXPECT_EQ(c->AddToRenderLists(lists, everything, SSelectionMask(), material), 1);
	ASSERT_EQ(lists.GetGroupCount(), 3);
	std::vector<SEffectBatch> batches;
	AddMaterialBatches(&batches, lists, SPassLighting());
	ASSERT_EQ(batches.size(), 1u);
	// The depth row of the camera: depth = x, so the group at x 10 is drawn first.
	SFBTransform camera;
	camera.forward.m[3][0] = 1;
	NGfx::SRenderContext context;
	TOcclusionResults results;
	DrawRenderLists(camera, context, batches, lists, SLightSetup(), &results);
	// Every group counted its own box: 12 triangles of 3 vertices each.
	EXPECT_EQ(results, (TOcclusionResults{36, 36, 36}));
	EXPECT_EQ(Device()->GetLiveQueryCount(), 3);

	// A group whose state is 1 is neither drawn nor given a result.
	lists.groupStates.assign(3, 0);
	lists.groupStates[1] = 1;
	DrawRenderLists(camera, context, batches, lists, SLightSetup(), &results);
	EXPECT_EQ(results, (TOcclusionResults{36, -1, 36}));
	EXPECT_EQ(Device()->GetLiveQueryCount(), 3); // queries are kept from frame to frame
	GetOcclusionEntries().clear();
}

namespace
{
class CLightmapTakingMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CLightmapTakingMaterial);

public:
	bool takes = true;
	bool UsesLightmap() const override { return takes; }
};

// A lightmap texture node: a 4 x 4 texture made on first use.
class CLightmapNode : public CPtrFuncBase<NGfx::CTexture>
{
	OBJECT_NOCOPY_METHODS(CLightmapNode);

public:
	void Recalc() override { pValue = NGfx::MakeTexture(4, 4, 1, NGfx::TFK_A8R8G8B8, NGfx::TEXTURE_MANAGED, 1); }
};
} // namespace

// The lightmap pass draws, through the lightmap texture with the second set
// of texture coordinates, only the parts whose material takes lightmaps and
// that carry one: one batch per such bucket, nothing for the others.
TEST_F(SceneLightPassTest, TheLightmapPassDrawsOnlyPartsWithALightmapThroughIt)
{
	CObj<CLightmapTakingMaterial> taking = new CLightmapTakingMaterial, refusing = new CLightmapTakingMaterial;
	refusing->takes = false;
	CObj<CLightmapNode> lightmaps[2] = {new CLightmapNode, new CLightmapNode};
	CObj<CMeshCombiner> combined = new CMeshCombiner;
	const struct
	{
		IMaterial *material;
		CLightmapNode *lightmap;
	} parts[] = {{taking, lightmaps[0]}, {taking, nullptr}, {refusing, lightmaps[1]}, {taking, lightmaps[1]}, {taking, lightmaps[0]}};
	for (int i = 0; i < 5; ++i)
	{
		SFBTransform placement;
		MakeFBTransformPos(&placement, CVec3(float(i) * 3, 0, 0));
		CStaticPart *part = new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(placement), 0xFFFFFFFFu);
		part->SetMaterial(parts[i].material);
		part->SetLightmapTexture(parts[i].lightmap);
		combined->AddPart(part);
	}
	AdvanceFrameRing();
	combined->Update(nullptr);
	SRenderLists lists;
	CTransformStack everything = Everything();
	EXPECT_EQ(combined->AddToRenderLists(lists, everything, SSelectionMask(), nullptr), 5);
	// Buckets by material and lightmap: 0 the particles, then four.
	EXPECT_EQ(lists.GetBucketCount(), 5);
	NGfx::SRenderContext context;
	Device()->ClearDraws();
	EXPECT_EQ(DrawLightmapPass(context, SFBTransform(), lists), 2);
	// The first and the last box share their bucket, the fourth box has one of its own.
	const std::vector<NGfxDevice::SRecordedDraw> &draws = Device()->GetDraws();
	ASSERT_FALSE(draws.empty());
	uint32_t triangles = 0;
	for (const NGfxDevice::SRecordedDraw &draw : draws)
	{
		EXPECT_EQ(draw.pixelShader, 14u);
		EXPECT_EQ(draw.vertexShader, 22u);
		triangles += draw.primitiveCount;
	}
	EXPECT_EQ(triangles, 36u);
	EXPECT_EQ(VertexConstant(16), (std::vector<float>{1.0f / 65536.0f, 0.5f, 0, 0}));
	const void *bound = Device()->GetBoundTexture(0);
	EXPECT_TRUE(bound == Recorded(lightmaps[0]->GetValue()) || bound == Recorded(lightmaps[1]->GetValue()));
}

namespace
{
bool SameProjection(const SShadowProjection &a, const SShadowProjection &b)
{
	return a.rowU.x == b.rowU.x && a.rowU.y == b.rowU.y && a.rowU.z == b.rowU.z && a.rowU.w == b.rowU.w && a.rowV.x == b.rowV.x &&
		a.rowV.y == b.rowV.y && a.rowV.z == b.rowV.z && a.rowV.w == b.rowV.w && a.scaleU == b.scaleU && a.scaleV == b.scaleV &&
		a.offsetU == b.offsetU && a.offsetV == b.offsetV;
}

// A camera high over the ground looking down at 45 degrees.
CTransformStack SlantedView()
{
	CTransformStack view;
	view.SetPerspectiveForScreen(CVec2(320, 240), 60, 1, 200, CVec2(0, 0));
	SHMatrix camera;
	CVec3 direction(0, 0.7f, -0.7f);
	Normalize(&direction);
	MakeMatrixLookDir(&camera, CVec3(0, -30, 30), direction);
	view.SetCamera(camera);
	view.BuildClipPlanes();
	return view;
}
} // namespace

// The receivers' height follows the sun's shadow extent: small drops of the
// lists' top keep the projection, a drop below 70 % of it shrinks it, and a
// rise grows it to whole units.
TEST(SceneShadowFit, TheReceiverHeightKeepsItsExtentWithHysteresis)
{
	CObj<CGScene> scene = new CGScene;
	scene->SetSun(CVec3(0.2f, 0.2f, 0.2f), CVec3(0.8f, 0.8f, 0.8f), CVec3(0.1f, 0.1f, 0.1f), CVec3(0.3f, 0.1f, -1));
	const CTransformStack view = SlantedView();
	SRenderLists lists;
	lists.boundMin = CVec3(-20, -20, 0);
	SLightPassInput input;
	input.view = &view;
	input.lists = &lists;
	input.sun = scene->GetSun();
	input.shadowDirection = CVec3(0.3f, 0.1f, -1);
	input.shadowRange = 20;
	// What the fit gives for a fixed receiver height.
	const auto fitAt = [&](float top, float receiverHeight) {
		lists.boundMax = CVec3(20, 20, top);
		SBound bound;
		bound.centre = (lists.boundMin + lists.boundMax) * 0.5f;
		bound.halfSize = (lists.boundMax - lists.boundMin) * 0.5f;
		bound.radius = Length(bound.halfSize);
		SShadowProjection projection;
		CTransformStack shadowCamera;
		FitShadowProjection(&projection, &shadowCamera, 10.0f, view, input.shadowDirection, input.shadowRange, bound, receiverHeight);
		return projection;
	};
	const auto fitSun = [&](float top) {
		lists.boundMax = CVec3(20, 20, top);
		SShadowProjection projection;
		CTransformStack shadowCamera;
		FitSunShadow(input, &projection, &shadowCamera);
		return projection;
	};
	struct SCase
	{
		float top;
		float extent; // the receivers' height the sun keeps
	};
	// From 0: 12.2 grows to 13; 10 and 9.2 keep 13; 8.9 (below 9.1) shrinks to it; 9.5 grows to 10.
	for (const SCase &c : {SCase{12.2f, 13}, SCase{10, 13}, SCase{9.2f, 13}, SCase{8.9f, 8.9f}, SCase{9.5f, 10}})
	{
		SCOPED_TRACE(c.top);
		const SShadowProjection fitted = fitSun(c.top);
		EXPECT_TRUE(SameProjection(fitted, fitAt(c.top, c.extent)));
		if (c.extent != c.top)
		{
			EXPECT_FALSE(SameProjection(fitted, fitAt(c.top, c.top)));
		}
	}
}

// What the shown part of a view reads of the shadow map: every place of a
// point in that part of the view within the drawn box, and the lit
// particles' places wherever they are. A part of the view reads less than
// the whole of it; a view that shows nothing reads nothing.
TEST(SceneShadowFit, TheTexelsReadAreThoseOfTheShownPartOfTheView)
{
	const CTransformStack view = SlantedView();
	SRenderLists lists;
	SBound ground;
	ground.centre = CVec3(0, 0, 2);
	ground.halfSize = CVec3(20, 20, 2);
	ground.radius = Length(ground.halfSize);
	lists.AddDrawnBound(ground);
	const CVec3 lo = ground.centre - ground.halfSize, hi = ground.centre + ground.halfSize;
	SShadowProjection projection;
	CTransformStack shadowCamera;
	FitShadowProjection(&projection, &shadowCamera, 10.0f, view, CVec3(0.3f, 0.1f, -1), 20, ground, 4);
	constexpr int32_t N = 512;
	const auto area = [](const CTRect<int32_t> &r) { return (r.right - r.left) * (r.bottom - r.top); };
	const auto inside = [](const CTRect<int32_t> &r, const CVec3 &p, const SShadowProjection &projection) {
		const CVec2 m = projection.Map(p);
		const float x = m.x * N - 0.5f, y = m.y * N - 0.5f;
		return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
	};
	struct SCase
	{
		const char *name;
		CTRect<float> shown;
	};
	const SCase cases[] = {
		{"the whole view", CTRect<float>(-1, 1, 1, -1)},
		{"beside a panel on the right", CTRect<float>(-1, 1, 0.5f, -1)},
		{"a box in the middle", CTRect<float>(-0.3f, 0.2f, 0.3f, -0.4f)},
	};
	const CTRect<int32_t> all = GetShadowTexelsRead(lists, view, cases[0].shown, projection, N);
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		const CTRect<int32_t> read = GetShadowTexelsRead(lists, view, c.shown, projection, N);
		if (&c != &cases[0])
		{
			EXPECT_LT(area(read), area(all) * 9 / 10);
		}
		// Points through the shown part at every depth, those within the box.
		int tested = 0, missed = 0;
		for (int i = 0; i <= 20; ++i)
			for (int j = 0; j <= 20; ++j)
				for (int k = 0; k <= 200; ++k)
				{
					const float x = c.shown.left + (c.shown.right - c.shown.left) * float(i) / 20;
					const float y = c.shown.bottom + (c.shown.top - c.shown.bottom) * float(j) / 20;
					const CVec4 h = view.GetBackward().TransformVec4(CVec4(x, y, float(k) / 200, 1));
					const CVec3 p = h.GetXYZ() * (1.0f / h.w);
					if (p.x < lo.x || p.y < lo.y || p.z < lo.z || p.x > hi.x || p.y > hi.y || p.z > hi.z)
						continue;
					++tested;
					missed += inside(read, p, projection) ? 0 : 1;
				}
		EXPECT_GT(tested, 100);
		EXPECT_EQ(missed, 0);
	}
	EXPECT_EQ(area(GetShadowTexelsRead(lists, view, CTRect<float>(1, 1, 1, -1), projection, N)), 0);

	// A record of lit particles beside the shown part is read where it stands.
	const CVec3 beside(18, 18, 1);
	EXPECT_FALSE(inside(GetShadowTexelsRead(lists, view, cases[2].shown, projection, N), beside, projection));
	SBound particles;
	particles.centre = beside;
	particles.halfSize = CVec3(0.5f, 0.5f, 0.5f);
	particles.radius = Length(particles.halfSize);
	lists.AddLitParticles(nullptr, nullptr, 0, particles);
	EXPECT_TRUE(inside(GetShadowTexelsRead(lists, view, cases[2].shown, projection, N), beside, projection));
	EXPECT_TRUE(inside(GetShadowTexelsRead(lists, view, CTRect<float>(1, 1, 1, -1), projection, N), beside, projection));
}

namespace
{
// A box whose triangles from castFrom on another part casts.
class CPartlyCastBox : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CPartlyCastBox);

public:
	size_t castFrom = 0;
	void Recalc() override
	{
		CObj<CShapeGeometry> box = new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1));
		box->Refresh();
		pValue = static_cast<CObjectInfo *>(box->GetValue()->Clone());
		pValue->castElsewhere.resize(pValue->triangles.size(), 0);
		for (size_t t = castFrom; t < pValue->triangles.size(); ++t)
			pValue->castElsewhere[t] = 1;
	}
};

// Draws every bucket through kind 3 (textured), which draws index set 1.
class CTexturedMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CTexturedMaterial);

public:
	void AddBatches(SRenderPass &request, const SPassLighting &) override { request.AddBatch(3, 10, 0, 0, nullptr, nullptr, nullptr); }
};
} // namespace

// Triangles that another part casts are drawn by the material passes but
// left out of the shadow casters' draw; a combined part whose parts cast
// all they draw casts all of them. Under gfx_low_ram every pass draws the
// one list of the drawn triangles.
TEST_F(SceneLightPassTest, TheCastersLeaveOutTrianglesCastElsewhere)
{
	struct SCase
	{
		size_t castFrom;
		bool lowRam;
		uint32_t cast;
	};
	// Each case: the partly cast box beside a plain box, 12 triangles each.
	for (const SCase &c : {SCase{12, false, 24}, SCase{4, false, 16}, SCase{0, false, 12}, SCase{4, true, 24}})
	{
		SCOPED_TRACE(c.castFrom);
		NGlobal::SetVar("gfx_low_ram", NGlobal::CValue(c.lowRam ? 1 : 0), NGlobal::STORE_KEEP);
		CObj<CPartlyCastBox> partly = new CPartlyCastBox;
		partly->castFrom = c.castFrom;
		CObj<CMeshCombiner> combined = new CMeshCombiner;
		SFBTransform placement;
		combined->AddPart(new CStaticPart(partly, new CCFBTransform(placement), 0xFFFFFFFFu));
		MakeFBTransformPos(&placement, CVec3(3, 0, 0));
		combined->AddPart(new CStaticPart(new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1)), new CCFBTransform(placement), 0xFFFFFFFFu));
		AdvanceFrameRing();
		combined->Update(nullptr);
		SRenderLists lists;
		CTransformStack everything = Everything();
		CObj<CTexturedMaterial> material = new CTexturedMaterial;
		ASSERT_EQ(combined->AddToRenderLists(lists, everything, SSelectionMask(), material), 2);
		const auto drawn = [&](const std::vector<SEffectBatch> &batches, uint32_t pixelProgram) {
			NGfx::SRenderContext context;
			Device()->ClearDraws();
			DrawRenderLists(SFBTransform(), context, batches, lists, SLightSetup(), nullptr);
			uint32_t triangles = 0;
			for (const NGfxDevice::SRecordedDraw &draw : Device()->GetDraws())
				triangles += draw.pixelShader == pixelProgram ? draw.primitiveCount : 0;
			return triangles;
		};
		static SHMatrix matrix = SHMatrix::Identity();
		std::vector<SEffectBatch> casters, materials;
		AddBucketBatches(&casters, lists, true, 0.01f, &matrix, 9, &matrix, nullptr, nullptr, 0);
		EXPECT_EQ(drawn(casters, 24), c.cast);
		AddMaterialBatches(&materials, lists, SPassLighting());
		EXPECT_EQ(drawn(materials, 14), 24u);
	}
}
