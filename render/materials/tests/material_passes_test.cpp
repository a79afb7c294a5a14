// The passes each material class adds for a part and the device set-up of
// each pass on the recording device: ids, order keys, state bytes, program
// pairs, constants and pass data, on the cases that matter (opacity, blend
// modes, lightmaps, overlay, unlit passes, missing textures).
#include <cmath>
#include <vector>

#include "gfx/tests/draw_test_support.h"
#include "misc/class_registry.h"
#include "render/materials/generic_material.h"
#include "render/materials/ground_materials.h"
#include "render/materials/material_factory.h"
#include "render/materials/material_setup.h"
#include "render/materials/water_materials.h"
#include "scene/scene_registration.h"
#include "scene/textures/color_texture.h"
#include "scene/view/generated_textures.h"
#include "scene/view/light_passes.h"

// Builds materials, lets them add batches for one made-up part, and compares each batch's id,
// order and state with tables; other tests then set a batch up on the recording device and read
// back the programs and constants. The fixture carries the shared state: the light words, shadow
// transform, bucket and render context. The usual path is Collect, then SetUpBatch, then Pixel or
// Vertex, since constants reach the device only during set-up. Time comes from a tick counter that
// the tests write, which keeps animated values exact.
LINK_REGISTRATION_UNIT(RenderMaterials)

namespace
{
using namespace NGScene;

// The part of a batch that the tables compare. Equality lets whole vectors be checked in one
// expectation, which covers the number and sequence of passes too, and the stream operator makes a
// mismatch readable, with the state in hex.
struct SPass
{
	int id, order, state;
	friend bool operator==(const SPass &a, const SPass &b) { return a.id == b.id && a.order == b.order && a.state == b.state; }
};
std::ostream &operator<<(std::ostream &out, const SPass &p) { return out << "(" << p.id << ", " << p.order << ", 0x" << std::hex << p.state << std::dec << ")"; }

// Read by the materials through TestTicks. SetUp does not reset it, so a test whose result depends
// on time must assign it first.
uint32_t ticks = 0;
uint32_t TestTicks() { return ticks; }

// The scene's normalisation cube as an environment node.
class CTestCube : public CPtrFuncBase<NGfx::CCubeTexture>
{
	OBJECT_BASIC_METHODS(CTestCube);

public:
	void Recalc() override { pValue = GetNormalisationCube(); }
};

// Returns a new node that nobody holds yet; the caller hands it to a params slot, a material or a
// CObj.
CPtrFuncBase<NGfx::CTexture> *Texture(float grey) { return new CColorTexture(CVec4(grey, grey, grey, 1)); }

// Generic parameters: blend bits, optional textures, layer.
struct SGenericCase
{
	const char *name;
	uint8_t blend;
	bool specular, detail, lightmap;
	float opacity;
	bool lit, overlay;
	std::vector<SPass> passes;
};

class MaterialPassesTest : public NGfxTest::CDrawTest
{
protected:
	void SetUp() override
	{
		CDrawTest::SetUp();
		InitSceneEngine();
		ASSERT_TRUE(StartDrawing());
		// The tick source is set through a free function and outlasts the fixture, so the previous
		// one is kept here and put back in TearDown. Otherwise later tests in the same program
		// would go on reading this counter.
		previousTicks = SetMaterialTickSource(&TestTicks);
		// The values differ so that a test can recognise where each word ends up. Words 4 to 6
		// come back negated in pixel constant 4 or 1, words 7 to 9 in pixel constant 5, and words
		// 16 to 18 in vertex constant 35.
		light.words[4] = 0.1f;
		light.words[5] = 0.2f;
		light.words[6] = 0.3f;
		light.words[7] = 0.9f;
		light.words[8] = 0.8f;
		light.words[9] = 0.7f;
		light.words[16] = 0;
		light.words[17] = 0.6f;
		light.words[18] = 0.8f;
		light.words[24] = 0.25f;
		ResetShadowTransform(transform);
	}
	void TearDown() override
	{
		SetMaterialTickSource(previousTicks);
		CDrawTest::TearDown();
	}

	// The batches a material adds for one part.
	std::vector<SEffectBatch> Collect(IMaterial *material, bool lit, float opacity = 1.0f, CObjectBase *lightmap = nullptr, bool overlay = false)
	{
		// The bucket is a member, so it is still there when a batch is set up after this call
		// returns, unlike the request and lighting below. The next Collect overwrites its opacity
		// and lightmap.
		bucket = SRenderBucket();
		bucket.parameter = opacity;
		bucket.object = lightmap;
		std::vector<SEffectBatch> batches;
		SRenderPass request;
		request.batches = &batches;
		request.bucket = &bucket;
		SPassLighting lighting;
		// A part counts as lit when it has a shadow map and transform. Unlit leaves both at their
		// defaults, and the materials then choose other passes or none.
		if (lit)
		{
			lighting.shadowMap = GetNoShadowTexture();
			lighting.shadowTransform = transform;
		}
		lighting.fog = overlay;
		lighting.sceneConstants = fog.f;
		material->AddBatches(request, lighting);
		return batches;
	}
	static std::vector<SPass> Passes(const std::vector<SEffectBatch> &batches)
	{
		std::vector<SPass> passes;
		for (const SEffectBatch &b : batches)
			passes.push_back(SPass{b.kind, b.priority, b.state});
		return passes;
	}
	// Valid only for batches whose second parameter is pass data. Tracks and lit clouds store a
	// texture there, unlit clouds an SOffsetRecord and the shadow caster pass a float, so those
	// tests read the parameter themselves. The reference goes to what the batch points at, not
	// into the batch, so it does not depend on the vector returned by Collect.
	static const SPassData &Data(const SEffectBatch &batch) { return *static_cast<const SPassData *>(batch.parameters[1]); }

	// Sets the batch up as the scene does; the (pixel, vertex) programs chosen.
	std::pair<int, int> SetUpBatch(const SEffectBatch &batch)
	{
		// Starting from an empty context keeps a program chosen for an earlier batch from being
		// taken for this one's. A pass that sets no pixel program reports 0.
		context = NGfx::SRenderContext();
		SetupEffect(batch, context, light);
		return {context.program ? context.program->number : 0, context.vertexProgram};
	}
	static std::vector<float> Pixel(uint32_t reg)
	{
		const float *v = Device()->GetPixelShaderConstant(reg);
		return std::vector<float>(v, v + 4);
	}
	static std::vector<float> Vertex(uint32_t reg)
	{
		const float *v = Device()->GetVertexShaderConstant(reg);
		return std::vector<float>(v, v + 4);
	}

	// Slot 0 is the diffuse texture, 3 the specular and 4 the detail one. The blend bits go in
	// unshifted, so kind 0, the generic class, is what gets made.
	CObj<IMaterial> Generic(uint8_t blend, bool specular = false, bool detail = false, uint32_t layer = 0)
	{
		SMaterialParams params;
		params.flags = blend;
		params.textures[0] = Texture(0.5f);
		if (specular)
			params.textures[3] = Texture(1);
		if (detail)
			params.textures[4] = Texture(0.25f);
		params.valueC = layer;
		params.alphaScale = 4.0f;
		return CObj<IMaterial>(params.CreateMaterial());
	}

	SLightSetup light;
	float transform[16];
	SFogParameters fog;
	SRenderBucket bucket;
	NGfx::SRenderContext context;
	TTickSource previousTicks = nullptr;
};

TEST_F(MaterialPassesTest, GenericPassesFollowBlendOpacityLightmapAndOverlay)
{
	// Specular wins over the other textures: with a lightmap it gives 100 even when detail is
	// present, without one 101. After it come lightmap with detail (104), detail (103), lightmap
	// (102) and plain (105). An opaque part that fades gets an extra pass at order 99 just before
	// its blended one at 100, while an alpha-tested one does not. Sorted materials add nothing
	// here because their drawing goes through SetupSortedPass, and opacity 0 adds nothing at all.
	const SGenericCase CASES[] = {
		{"opaque", 0x00, false, false, false, 1, true, false, {{105, 10, 0x00}}},
		{"opaque with overlay", 0x00, false, false, false, 1, true, true, {{105, 10, 0x00}, {12, 120, 0xA8}}},
		{"detail", 0x00, false, true, false, 1, true, false, {{103, 10, 0x00}}},
		{"specular", 0x00, true, false, false, 1, true, false, {{101, 10, 0x00}}},
		{"lightmap", 0x00, false, false, true, 1, true, false, {{102, 10, 0x00}}},
		{"lightmap and detail", 0x00, false, true, true, 1, true, false, {{104, 10, 0x00}}},
		{"lightmap and specular", 0x00, true, true, true, 1, true, false, {{100, 10, 0x00}}},
		{"blend 1, layer 3", 0x10, false, false, false, 1, true, false, {{105, 34, 0xD0}}},
		{"blend 3, layer 3, fading", 0x20, false, false, false, 0.5f, true, false, {{105, 104, 0xC0}}},
		{"sorted", 0x30, false, false, false, 1, true, false, {}},
		{"opaque fading", 0x00, false, false, false, 0.5f, true, false, {{5, 99, 0x20}, {105, 100, 0xC8}}},
		{"opaque fading with overlay", 0x00, false, false, false, 0.5f, true, true, {{5, 99, 0x20}, {105, 100, 0xC8}, {12, 120, 0xA8}}},
		{"alpha-tested fading", 0x40, false, false, false, 0.5f, true, false, {{105, 100, 0xC0}}},
		{"invisible", 0x00, false, false, false, 0, true, false, {}},
		{"unlit opaque", 0x00, false, false, false, 1, false, false, {{2, 10, 0x00}}},
		{"unlit opaque fading", 0x00, false, false, false, 0.5f, false, false, {{1, 99, 0x20}, {2, 100, 0xC8}}},
		{"unlit blend 1, layer 3", 0x10, false, false, false, 1, false, false, {{2, 34, 0xD0}}},
		{"unlit sorted", 0x30, false, false, false, 1, false, false, {}},
	};
	for (const SGenericCase &c : CASES)
	{
		// Layer 3 shows how the layer moves the order: blend 1 lands at 31 + 3 = 34, and fading
		// blend 3 at 104. The remaining rows use layer 0.
		const bool layered = c.blend == 0x10 || c.blend == 0x20;
		CObj<IMaterial> material = Generic(c.blend, c.specular, c.detail, layered ? 3 : 0);
		CObj<CObjectBase> lightmap = c.lightmap ? static_cast<CObjectBase *>(Texture(0.75f)) : nullptr;
		EXPECT_EQ(Passes(Collect(material, c.lit, c.opacity, lightmap, c.overlay)), c.passes) << c.name;
	}
}

TEST_F(MaterialPassesTest, GenericReflectionPassOnlyAtFullOpacity)
{
	SMaterialParams params;
	params.skyAdapter = new CSkyAdapter;
	params.skyAdapter->SetSource(new CTestCube);
	SetReflection(&params, 0.5f, 0.25f);
	// The reflection is a separate batch added last, so back() finds it both after the opaque pass
	// and for the sorted material, where it follows no base pass.
	for (uint8_t blend : {uint8_t(0x00), uint8_t(0x30)})
	{
		params.flags = blend;
		CObj<IMaterial> material(params.CreateMaterial());
		std::vector<SEffectBatch> batches = Collect(material, true);
		ASSERT_FALSE(batches.empty());
		EXPECT_EQ(Passes({batches.back()}), (std::vector<SPass>{{107, 51, 0xA8}})) << int(blend);
		EXPECT_EQ(SetUpBatch(batches.back()), std::make_pair(28, 27));
		EXPECT_EQ(Vertex(34), (std::vector<float>{0, 0, 0.5f, 0.25f}));
		EXPECT_EQ(Vertex(30), (std::vector<float>{0.25f, 0.75f, 0, 0}));
		// At half opacity the reflection is gone: the opaque material is left with its two fading
		// passes, the sorted one with none.
		EXPECT_EQ(Passes(Collect(material, true, 0.5f)).size(), blend == 0 ? 2u : 0u);
	}
}

TEST_F(MaterialPassesTest, GenericSetUpsChooseProgramsAndKeepTheShadowBias)
{
	// Pass 105 appears twice because the texture in slot 1 changes its programs but not its id:
	// {5, 16} with it, {2, 15} without.
	const struct
	{
		bool specular, detail, lightmap, second;
		int id;
		std::pair<int, int> programs;
	} CASES[] = {
		{true, false, true, false, 100, {12, 24}},
		{true, false, false, false, 101, {11, 23}},
		{false, false, true, false, 102, {6, 16}},
		{false, true, false, false, 103, {4, 17}},
		{false, true, true, false, 104, {7, 18}},
		{false, false, false, true, 105, {5, 16}},
		{false, false, false, false, 105, {2, 15}},
	};
	for (const auto &c : CASES)
	{
		SMaterialParams params;
		params.textures[0] = Texture(0.5f);
		if (c.specular)
			params.textures[3] = Texture(1);
		if (c.detail)
			params.textures[4] = Texture(0.25f);
		if (c.second)
			params.textures[1] = Texture(0.25f);
		params.specularPower = 24;
		params.alphaScale = 4.0f;
		CObj<IMaterial> material(params.CreateMaterial());
		CObj<CObjectBase> lightmap = c.lightmap ? static_cast<CObjectBase *>(Texture(0.75f)) : nullptr;
		// Full opacity and no overlay keep this to a single batch, which the size check below
		// relies on.
		std::vector<SEffectBatch> batches = Collect(material, true, 1, lightmap);
		ASSERT_EQ(batches.size(), 1u);
		ASSERT_EQ(batches[0].kind, c.id);
		EXPECT_EQ(SetUpBatch(batches[0]), c.programs) << c.id;
		// Every lit pass tests its shadow with the same bias; the specular
		// passes keep their negated ambient beside it.
		const float bias = Pixel(4)[3];
		// 0.484375 is 31/64, which a float holds exactly, so plain equality works.
		EXPECT_EQ(bias, 0.484375f) << c.id;
		if (c.specular)
		{
			EXPECT_EQ(Pixel(4), (std::vector<float>{-0.1f, -0.2f, -0.3f, 0.484375f}));
			EXPECT_EQ(Pixel(1), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
			EXPECT_EQ(Pixel(5), (std::vector<float>{0.9f, 0.8f, 0.7f, 0}));
		}
		// Without specular the negated ambient sits in constant 1 instead of beside the shadow
		// bias in constant 4.
		if (c.lightmap && !c.specular)
		{
			EXPECT_EQ(Pixel(1), (std::vector<float>{-0.1f, -0.2f, -0.3f, 0}));
			EXPECT_EQ(Vertex(31), (std::vector<float>{1.0f / 65536, 0.5f, 0, 0}));
		}
		// The detail scale is the alphaScale of 4 set above divided by 2048.
		if (c.detail)
		{
			EXPECT_EQ(Vertex(32), (std::vector<float>{4.0f / 2048, 0, 0, 0}));
		}
		EXPECT_EQ(Vertex(30), (std::vector<float>{0.25f, 0.75f, 0, 0}));
		EXPECT_EQ(Vertex(35), (std::vector<float>{0, 0.6f, 0.8f, 0}));
		EXPECT_EQ(Vertex(29), (std::vector<float>{1, 1, 1, 1}));
		EXPECT_EQ(Data(batches[0]).lightmapTexture != nullptr, c.lightmap);
	}
}

TEST_F(MaterialPassesTest, SpecularWeightsBlendTheThreeExponents)
{
	// The exponents are 8, 16 and 32, blended linearly between neighbours so that the weights add
	// up to 1. Power 12 gives (12 - 8) / 8 = 0.5 of the second, and 24 gives (24 - 16) / 16 = 0.5
	// of the third. Powers below 8 or above 32 take the nearest end whole.
	const struct
	{
		float power;
		CVec3 weights;
	} CASES[] = {{4, {1, 0, 0}}, {8, {1, 0, 0}}, {12, {0.5f, 0.5f, 0}}, {16, {0, 1, 0}}, {24, {0, 0.5f, 0.5f}}, {32, {0, 0, 1}}, {64, {0, 0, 1}}};
	for (const auto &c : CASES)
	{
		const CVec3 w = GetSpecularWeights(c.power);
		EXPECT_EQ(w.x, c.weights.x) << c.power;
		EXPECT_EQ(w.y, c.weights.y) << c.power;
		EXPECT_EQ(w.z, c.weights.z) << c.power;
	}
}

// The cut-off is 120 scaled by the opacity, so 0.5 gives 60. At 0.004 the product is 0.48, which
// would become 0 as an integer; it is held at 1 instead.
TEST_F(MaterialPassesTest, FadingAlphaTestedMaterialNeverCutsAtZero)
{
	CObj<IMaterial> material = Generic(0x40);
	EXPECT_EQ(Data(Collect(material, true, 1.0f)[0]).alphaRef, 120);
	EXPECT_EQ(Data(Collect(material, true, 0.5f)[0]).alphaRef, 60);
	EXPECT_EQ(Data(Collect(material, true, 0.004f)[0]).alphaRef, 1);
	// Alpha-tested materials cast their texture's shape; others add no caster pass.
	bucket.parameter = 0.75f;
	SRenderPass request;
	std::vector<SEffectBatch> batches;
	request.batches = &batches;
	request.bucket = &bucket;
	SHMatrix matrix = SHMatrix::Identity();
	material->AddShadowBatches(request, &matrix);
	ASSERT_EQ(Passes(batches), (std::vector<SPass>{{7, 0, 0}}));
	// The caster pass carries a pointer to the opacity, not pass data, so Data must not be used on
	// it.
	EXPECT_EQ(*static_cast<const float *>(batches[0].parameters[1]), 0.75f);
	EXPECT_EQ(request.flag, 1);
	// The request still points at this vector, so it is emptied to show what the next material
	// adds by itself.
	batches.clear();
	Generic(0)->AddShadowBatches(request, nullptr);
	EXPECT_TRUE(batches.empty());
}

TEST_F(MaterialPassesTest, DecalVariantIsOneCloneOfBlendOne)
{
	// The variant is a second object with mode 2 and state 0x08, made on the first call and
	// returned again by the next, so callers may compare pointers. Opaque generic materials and
	// other classes have no variant and give null.
	CObj<IMaterial> blended = Generic(0x10);
	IMaterial *variant = GetMaterialDecalVariant(blended);
	ASSERT_NE(variant, nullptr);
	EXPECT_NE(variant, blended.GetPtr());
	EXPECT_EQ(GetMaterialDecalVariant(blended), variant);
	auto *generic = dynamic_cast<CGenericMaterial *>(variant);
	EXPECT_EQ(generic->GetBlendMode(), 2);
	EXPECT_EQ(generic->GetPassStateBits(), 0x08);
	EXPECT_EQ(GetMaterialDecalVariant(Generic(0x00)), nullptr);
	CObj<IMaterial> second = Generic(0x20);
	auto *mode3 = dynamic_cast<CGenericMaterial *>(second.GetPtr());
	// The factory's blend bits do not lead to mode 2, so it is set by hand. A material already in
	// that mode is its own variant.
	mode3->SetBlend(2, 0, false);
	EXPECT_EQ(GetMaterialDecalVariant(second), second.GetPtr());
	CObj<IMaterial> water = new CWaterMaterial(nullptr, nullptr, 0);
	EXPECT_EQ(GetMaterialDecalVariant(water), nullptr);
}

TEST_F(MaterialPassesTest, SpecialMaterialsAddTheirPasses)
{
	CObj<CCTime> clock = new CCTime(6000);
	// Ids from 100 up are reused between classes: 100 is water here, but also surf, tracks,
	// terrain and clouds, so an id means something only together with its material. Apart from
	// terrain, the order is 31 plus the layer, for example 33 for layer 2; terrain at layer 2
	// comes much earlier, at 13. Water and surf get the overlay as an extra pass, whereas terrain
	// swaps 100 for 102. Surf and one-texture water add nothing when unlit.
	const struct
	{
		const char *name;
		CObj<IMaterial> material;
		bool lit, overlay;
		std::vector<SPass> passes;
	} CASES[] = {
		{"water", new CWaterMaterial(Texture(0.5f), Texture(0.5f), 2), true, false, {{100, 33, 0xB0}}},
		{"water, overlay", new CWaterMaterial(Texture(0.5f), Texture(0.5f), 2), true, true, {{100, 33, 0xB0}, {12, 120, 0xA8}}},
		{"water, one texture", new CWaterMaterial(Texture(0.5f), nullptr, 2), true, false, {{101, 33, 0xB0}}},
		{"water, one texture, unlit", new CWaterMaterial(Texture(0.5f), nullptr, 2), false, false, {}},
		{"water, unlit", new CWaterMaterial(Texture(0.5f), Texture(0.5f), 2), false, false, {{3, 33, 0x00}}},
		{"animated water", new CAnimWaterMaterial(Texture(0.5f), Texture(0.5f), 1, clock, 0), true, false, {{100, 32, 0xB0}}},
		{"animated water, unlit", new CAnimWaterMaterial(Texture(0.5f), Texture(0.5f), 1, clock, 0), false, false, {{2, 32, 0xB0}}},
		{"surf", new CSurfMaterial(Texture(0.5f), Texture(0.5f), 1, clock), true, true, {{100, 32, 0xB0}, {12, 120, 0xA8}}},
		{"surf, unlit", new CSurfMaterial(Texture(0.5f), Texture(0.5f), 1, clock), false, false, {}},
		{"tracks", new CTracksMaterial(Texture(0.5f), 4), true, false, {{100, 35, 0x70}}},
		{"tracks, unlit", new CTracksMaterial(Texture(0.5f), 4), false, false, {{100, 35, 0x70}}},
		{"terrain", new CTerrainMaterial(Texture(0.5f), nullptr, 2), true, false, {{100, 13, 0xA0}}},
		{"terrain, overlay inside its pass", new CTerrainMaterial(Texture(0.5f), nullptr, 2), true, true, {{102, 13, 0xA0}}},
		{"terrain, unlit", new CTerrainMaterial(Texture(0.5f), nullptr, 2), false, false, {{101, 13, 0x00}}},
		{"clouds", new CCloudsR7Material(Texture(0.5f), 5, 0.5f), true, false, {{100, 36, 0xD0}}},
		{"clouds, unlit", new CCloudsR7Material(Texture(0.5f), 5, 0.5f), false, false, {{4, 36, 0xD0}}},
	};
	for (const auto &c : CASES)
		EXPECT_EQ(Passes(Collect(c.material, c.lit, 1, nullptr, c.overlay)), c.passes) << c.name;
}

TEST_F(MaterialPassesTest, SpecialSetUpsChooseProgramsAndConstants)
{
	CObj<CCTime> clock = new CCTime(6000);
	const struct
	{
		const char *name;
		CObj<IMaterial> material;
		bool overlay;
		std::pair<int, int> programs;
	} CASES[] = {
		{"water", new CWaterMaterial(Texture(0.5f), Texture(0.5f), 0), false, {29, VP_WATER}},
		{"water, one texture", new CWaterMaterial(Texture(0.5f), nullptr, 0), false, {2, 15}},
		{"animated water", new CAnimWaterMaterial(Texture(0.5f), Texture(0.5f), 0, clock, 0), false, {2, VP_ANIMATED_WATER}},
		{"surf", new CSurfMaterial(Texture(0.5f), Texture(0.5f), 0, clock), false, {2, 35}},
		{"tracks", new CTracksMaterial(Texture(0.5f), 0), false, {18, VP_VERTEX_COLOUR}},
		{"terrain", new CTerrainMaterial(Texture(0.5f), nullptr, 0), false, {8, 19}},
		{"terrain, second texture", new CTerrainMaterial(Texture(0.5f), Texture(0.5f), 0), false, {10, 21}},
		{"terrain, overlay", new CTerrainMaterial(Texture(0.5f), nullptr, 0), true, {9, 20}},
		{"clouds", new CCloudsR7Material(Texture(0.5f), 0, 0.5f), false, {14, 33}},
	};
	for (const auto &c : CASES)
	{
		// Setting up the first batch is enough, since terrain, the one row with an overlay, draws
		// it inside that same pass.
		std::vector<SEffectBatch> batches = Collect(c.material, true, 1, nullptr, c.overlay);
		ASSERT_FALSE(batches.empty()) << c.name;
		EXPECT_EQ(SetUpBatch(batches[0]), c.programs) << c.name;
	}
}

TEST_F(MaterialPassesTest, AnimatedSetUpsFollowTheTickCountAndTheClock)
{
	CObj<CCTime> clock = new CCTime(6000);
	CObj<IMaterial> water = new CAnimWaterMaterial(Texture(0.5f), Texture(0.5f), 0, clock, 0);
	// Collected once, before the ticks change: the loop below sees different cells from the same
	// batch because the offset is worked out during set-up.
	const SEffectBatch batch = Collect(water, true)[0];
	const struct
	{
		uint32_t ticks;
		float u, v;
	} CELLS[] = {{1200, 0, 0}, {75, 0.25f, 0}, {300, 0, 0.25f}, {1125, 0.75f, 0.75f}};
	// The texture is a 4 x 4 sheet whose cell changes each 75 ticks. At 1125 the cell is 15,
	// column 3 and row 3, giving 0.75 for both; 300 is cell 4, the start of the second row; 1200
	// is cell 16, which wraps to 0.
	for (const auto &c : CELLS)
	{
		ticks = c.ticks;
		SetUpBatch(batch);
		EXPECT_EQ(Vertex(31), (std::vector<float>{c.u, c.v, 0, 0})) << c.ticks;
	}
	// This motion follows the clock given to the constructor, not the tick count: 6000 * 0.00025 =
	// 1.5.
	const float T = 6000.0f * 0.00025f;
	EXPECT_EQ(Vertex(33), (std::vector<float>{T, T, T, T}));
	EXPECT_EQ(Vertex(37), (std::vector<float>{4, -1, 0, 0}));
	EXPECT_EQ(Pixel(4), (std::vector<float>{0, 0, 0, 0.484375f}));
	EXPECT_EQ(Pixel(3), (std::vector<float>{0, 0, 0, 0.5f}));
	// Made by the factory: no clock, so standing still at 0.2.
	SMaterialParams params;
	params.flags = MATERIAL_ANIMATED_WATER;
	params.textures[0] = Texture(0.5f);
	CObj<IMaterial> made(params.CreateMaterial());
	SetUpBatch(Collect(made, true)[0]);
	EXPECT_EQ(Vertex(37)[2], 0.2f);
	EXPECT_EQ(Vertex(33), (std::vector<float>{0, 0, 0, 0}));

	CObj<IMaterial> surf = new CSurfMaterial(Texture(0.5f), Texture(0.5f), 0, clock);
	SetUpBatch(Collect(surf, true)[0]);
	// Computed with the same float factor as the expected constant needs, since the vectors are
	// compared exactly; the result is about 1.
	const float t = 6000 * 0.000166666667f;
	EXPECT_EQ(Vertex(32), (std::vector<float>{t, t, t, 0.5f}));
	EXPECT_EQ(Vertex(33), (std::vector<float>{2, 1, 0.5f, 1.5f}));

	// The clouds' scroll goes to the register their program reads.
	ticks = 1000;
	// The scroll is ticks * speed / 1024, keeping the fraction: 1000 * 0.5 / 1024 = 0.48828125.
	// The third component is the per-tick step, 0.5 / 1024.
	CObj<IMaterial> clouds = new CCloudsR7Material(Texture(0.5f), 0, 0.5f);
	SetUpBatch(Collect(clouds, true)[0]);
	EXPECT_EQ(Vertex(SCROLL_REGISTER), (std::vector<float>{0, 0.48828125f, 0.00048828125f, 0}));
	// 2048 ticks later the sum is 1.48828125, which wraps to the same offset as before.
	ticks = 3048;
	EXPECT_FLOAT_EQ(dynamic_cast<CCloudsR7Material *>(clouds.GetPtr())->GetScrollOffset(), 0.48828125f);
	// No set-up happens here, so the unlit pass must already have its offset when the batch is
	// added.
	const std::vector<SEffectBatch> unlit = Collect(clouds, false);
	EXPECT_FLOAT_EQ(static_cast<const SOffsetRecord *>(unlit[0].parameters[1])->offset[1], 0.48828125f);

	CObj<IMaterial> terrain = new CTerrainMaterial(Texture(0.5f), nullptr, 0);
	SetUpBatch(Collect(terrain, true)[0]);
	EXPECT_EQ(Pixel(3), (std::vector<float>{0, 0, 0, -0.375f}));
	EXPECT_EQ(Pixel(4), (std::vector<float>{0, 0, 0, 0.484375f}));
	// The lit pass cuts at 1 and the unlit one at 140, so the two must not share a reference
	// value.
	EXPECT_EQ(Data(Collect(terrain, true)[0]).alphaRef, 1);
	EXPECT_EQ(Data(Collect(terrain, false)[0]).alphaRef, 140);
}

TEST_F(MaterialPassesTest, MissingTexturesGetTheirClassSubstitute)
{
	// The substitute depends on the class: tracks, terrain and clouds fall back to transparent
	// black, generic to white, and water passes the null on while still adding its lit pass.
	CObj<IMaterial> tracks = new CTracksMaterial(nullptr, 0);
	EXPECT_EQ(Collect(tracks, true)[0].parameters[1], GetTransparentBlackTexture());
	CObj<IMaterial> terrain = new CTerrainMaterial(nullptr, nullptr, 0);
	EXPECT_EQ(Data(Collect(terrain, true)[0]).texture0, GetTransparentBlackTexture());
	CObj<IMaterial> clouds = new CCloudsR7Material(nullptr, 0, 1);
	EXPECT_EQ(Collect(clouds, true)[0].parameters[1], GetTransparentBlackTexture());
	CObj<IMaterial> water = new CWaterMaterial(nullptr, nullptr, 0);
	EXPECT_EQ(Data(Collect(water, true)[0]).texture0, nullptr);
	SMaterialParams params;
	params.color = CVec4(0.2f, 0.4f, 0.6f, 1);
	CObj<IMaterial> generic(params.CreateMaterial());
	const SPassData &data = Data(Collect(generic, true)[0]);
	EXPECT_EQ(data.texture0, GetWhiteTexture());
	// Without a diffuse node the factory keeps white as the colour.
	EXPECT_EQ(data.colour.y, 1.0f);
}
} // namespace

namespace
{
TEST_F(MaterialPassesTest, SortedPassReflectsWhenItCanAndIsPlainOtherwise)
{
	SMaterialParams params;
	// Sorted materials put no base pass in the batch list, so this test calls SetupSortedPass
	// directly with a draw context made from the lighting.
	params.flags = 0x30;
	params.textures[0] = Texture(0.5f);
	params.skyAdapter = new CSkyAdapter;
	params.skyAdapter->SetSource(new CTestCube);
	SetReflection(&params, 0.5f, 0);
	CObj<IMaterial> reflecting(params.CreateMaterial());
	// Zeroing the reflection after the first material is made yields a plain twin from the same
	// params. The sky adapter is still set, but a material without reflection does not keep it.
	SetReflection(&params, 0, 0);
	CObj<IMaterial> plain(params.CreateMaterial());
	SPassLighting lighting;
	lighting.shadowMap = GetNoShadowTexture();
	lighting.shadowTransform = transform;
	const SMaterialDrawContext lit = MakeDrawContext(lighting);
	// Default lighting has no shadow map, which makes this the unlit context.
	const SMaterialDrawContext unlit = MakeDrawContext(SPassLighting());
	const float opacity = 0.5f;
	const struct
	{
		IMaterial *material;
		const SMaterialDrawContext *context;
		std::pair<int, int> programs;
	} CASES[] = {{reflecting, &lit, {3, 28}}, {plain, &lit, {2, 15}}, {plain, &unlit, {19, FIXED_FUNCTION_TEXTURED}}};
	for (const auto &c : CASES)
	{
		// The context is cleared for each case so that the programs read below belong to this
		// set-up.
		context = NGfx::SRenderContext();
		dynamic_cast<CMaterialBase *>(c.material)->SetupSortedPass(context, &opacity, light, *c.context);
		EXPECT_EQ(std::make_pair(context.program->number, context.vertexProgram), c.programs);
	}
	// The colour is scaled by the opacity: the lit plain pass's colour constant.
	EXPECT_EQ(Vertex(29), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
}
} // namespace
