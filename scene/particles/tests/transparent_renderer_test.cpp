// The transparent renderer on a recording device: the order it draws in
// (depth, ties, the overlay key, groups and their materials, the merged
// path and its fall-back to drawing by records), how particle systems fill
// geometries, the light cursors, the fixed-function colours and the point
// lighting from the shade maps.
#include <cmath>
#include <cstring>
#include <random>

#include "gfx/tests/draw_test_support.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/particles/particle_set.h"
#include "scene/particles/scene_effects.h"
#include "scene/particles/tests/particle_test_effects.h"
#include "scene/particles/transparent_renderer.h"

using namespace NGScene;
using namespace NGScene::NTest;

namespace
{
// A camera at the origin looking along +y: depth keys are -y.
CTransformStack MakeCamera()
{
	// The projection and the placement are both set before BuildClipPlanes, so the planes are
	// built for this camera and not for a half-filled stack.
	CTransformStack stack;
	stack.SetPerspectiveForScreen(CVec2(320, 240), 60, 1, 1000, CVec2(0, 0));
	SHMatrix placement;
	MakeMatrixLookDir(&placement, CVec3(0, 0, 0), CVec3(0, 1, 0));
	stack.SetCamera(placement);
	stack.BuildClipPlanes();
	return stack;
}

// The effect goes into a node and the node into a set with an identity transform, so a quad's
// centre is already its world position. The bound covers a radius of 1 around the first quad
// alone, however far the others reach; an empty list puts it at the origin.
CObj<CParticles> MakeSet(const std::vector<STestQuad> &quads)
{
	CObj<CTestEffect> effect = new CTestEffect;
	effect->quads = quads;
	SBound bound;
	bound.centre = quads.empty() ? CVec3(0, 0, 0) : quads[0].centre;
	bound.radius = 1;
	bound.halfSize = CVec3(1, 1, 1);
	return new CParticles(new CTestEffectNode(effect), new CCFBTransform(SFBTransform()), bound, 0xFFFF, 0);
}

SBound BoundAt(const CVec3 &centre)
{
	SBound bound;
	bound.centre = centre;
	bound.radius = 1;
	bound.halfSize = CVec3(1, 1, 1);
	return bound;
}

// A material that counts its lighting set-ups.
class CCountingMaterial : public IMaterial, public ITransparentMaterial
{
	OBJECT_NOCOPY_METHODS(CCountingMaterial);

public:
	// Goes up by one on every SetupLighting call, whatever the arguments, so a test that uses the
	// material for more than one renderer must zero it in between.
	int setups = 0;
	bool IsSorted() const override { return true; }
	void SetupLighting(NGfx::SRenderContext &, float, int32_t, CObjectBase *, const void *, const SPerVertexLightState *) override { ++setups; }
};

// A part holder without geometry: its groups take their place in the order but draw nothing.
class CEmptyHolder : public ITransparentHolder
{
	OBJECT_NOCOPY_METHODS(CEmptyHolder);

public:
	// The null geometry and the refused range leave nothing to submit, yet the group still counts
	// as a record and shows up in the draw steps. Tests use that to read the order and to pad the
	// record count.
	NGfx::CGeometry *GetTransparentGeometry() override { return nullptr; }
	const std::vector<CVec3> &GetTransparentPositions() override { return positions; }
	bool GetTransparentRange(int32_t, STransparentRange *) override { return false; }

private:
	std::vector<CVec3> positions;
};

class TransparentRendererTest : public NGfxTest::CDrawTest
{
protected:
	void SetUp() override
	{
		CDrawTest::SetUp();
		ASSERT_TRUE(StartDrawing());
		// Must be filled before a test calls MakeRenderer, which hands this camera to the
		// renderer.
		camera = MakeCamera();
		context.SetTransform(SFBTransform());
	}

	// A light texture of 2 x 1 texels: unlit quads sample texel 0 and lit ones texel 1, so no
	// blocks are handed out per quad.
	CObj<CTransparentRenderer> MakeRenderer() { return new CTransparentRenderer(camera, 2, 1, true, 0xFF404040u, 0xFF101010u, nullptr); }

	// Points at the fixture's own context, so a test can read the blend, stencil and program state
	// there after Draw.
	STranspDrawParams Params()
	{
		STranspDrawParams params;
		params.context = &context;
		return params;
	}

	// The records drawn, in order (flushes of gathered quads included).
	static std::vector<int32_t> DrawnRecords(const CTransparentRenderer &renderer)
	{
		// Records are numbered in the order they were added, so this list shows how drawing
		// rearranged the additions.
		std::vector<int32_t> drawn;
		for (const STranspDrawStep &step : renderer.GetDrawSteps())
			drawn.push_back(step.record);
		return drawn;
	}

	CTransformStack camera;
	NGfx::SRenderContext context;
};
} // namespace

TEST_F(TransparentRendererTest, RecordsDrawBackToFrontOnBothPaths)
{
	// Three systems added near, far, middle; drawn far, middle, near.
	for (bool merged : {true, false})
	{
		SCOPED_TRACE(merged);
		CObj<CTransparentRenderer> renderer = MakeRenderer();
		// Without a key of its own a quad takes its depth, here -y: records 0, 1 and 2 get -10,
		// -50 and -30. The lowest key is the farthest and draws first, which gives 1, 2, 0.
		CObj<CParticles> sets[3] = {MakeSet({{CVec3(0, 10, 0)}}), MakeSet({{CVec3(0, 50, 0)}}), MakeSet({{CVec3(0, 30, 0)}})};
		for (const CObj<CParticles> &set : sets)
			renderer->AddParticles(set, false, set->GetLocalBound(), nullptr);
		if (!merged)
		{
			// Enough records to leave the merged path.
			CObj<CEmptyHolder> holder = new CEmptyHolder;
			// The key -1e6 sorts these groups ahead of the particles, and they carry no quads, so
			// the filter on step.quads below drops them and the same expected order serves both
			// paths.
			for (int i = 0; i < 16384; ++i)
				renderer->AddGroup(holder, nullptr, 1, 0, nullptr, i, -1e6f);
		}
		renderer->Draw(Params());
		EXPECT_EQ(renderer->DrewMerged(), merged);
		std::vector<int32_t> particles;
		for (const STranspDrawStep &step : renderer->GetDrawSteps())
			if (step.quads > 0)
				particles.push_back(step.record);
		EXPECT_EQ(particles, (std::vector<int32_t>{1, 2, 0}));
		EXPECT_FALSE(Device()->GetDraws().empty());
		// The device outlives the renderer of this round; draws left on it would let the next
		// round's check for a non-empty list pass by themselves.
		Device()->ClearDraws();
	}
}

struct SOrderCase
{
	const char *name;
	std::vector<STestQuad> quads;
	// The quads' 1-based indices in drawing order.
	std::vector<uint32_t> order;
};

// Each case is one system, so the order comes from sorting quads and not records. Where keys are
// given, all three quads stand at the same place and only the key can decide.
TEST_F(TransparentRendererTest, QuadsOfOneSystemFollowTheirKeys)
{
	// The first case has keys -5, -20 and -9, drawn as -20, -9, -5, so quads 2, 3, 1. In the tied
	// cases quad 3 has the lowest key and leads; the equal pair then follows as 1, 2 for positive
	// keys but as 2, 1 for negative ones.
	const SOrderCase CASES[] = {
		{"far to near", {{CVec3(0, 5, 0)}, {CVec3(0, 20, 0)}, {CVec3(1, 9, 0)}}, {2, 3, 1}},
		{"positive ties keep their order", {{CVec3(0, 5, 0), 1, ~0u, 2.0f}, {CVec3(0, 5, 0), 1, ~0u, 2.0f}, {CVec3(0, 5, 0), 1, ~0u, 1.0f}}, {3, 1, 2}},
		{"negative ties come reversed", {{CVec3(0, 5, 0), 1, ~0u, -2.0f}, {CVec3(0, 5, 0), 1, ~0u, -2.0f}, {CVec3(0, 5, 0), 1, ~0u, -3.0f}}, {3, 2, 1}},
		{"1e10 last, 1e9 ordinary", {{CVec3(0, 5, 0), 1, ~0u, 1e10f}, {CVec3(0, 5, 0), 1, ~0u, 1e9f}, {CVec3(0, 5, 0), 1, ~0u, -7.0f}}, {3, 2, 1}},
	};
	for (const SOrderCase &c : CASES)
	{
		SCOPED_TRACE(c.name);
		CObj<CTransparentRenderer> renderer = MakeRenderer();
		CObj<CParticles> set = MakeSet(c.quads);
		renderer->AddParticles(set, false, set->GetLocalBound(), nullptr);
		// Every quad has a sort entry of its own as soon as the system is added, before Draw.
		ASSERT_EQ(renderer->GetEntryCount(), int(c.quads.size()));
		renderer->Draw(Params());
		ASSERT_FALSE(Device()->GetDraws().empty());
		// The quads of one system may be spread over several steps, so their orders are joined
		// before comparing.
		std::vector<uint32_t> drawn;
		for (const STranspDrawStep &step : renderer->GetDrawSteps())
			drawn.insert(drawn.end(), step.quadOrder.begin(), step.quadOrder.end());
		EXPECT_EQ(drawn, c.order);
		Device()->ClearDraws();
	}
}

TEST_F(TransparentRendererTest, TheOverlayTailDrawsLastWithoutDepthTest)
{
	CObj<CTransparentRenderer> renderer = MakeRenderer();
	CObj<CParticles> overlay = MakeSet({{CVec3(0, 5, 0), 1, ~0u, 1e10f}});
	CObj<CParticles> far = MakeSet({{CVec3(0, 80, 0)}});
	// By its depth this quad would have the key -1e6 and draw first. The given 1e9 moves it behind
	// the one at -80, which shows that a given key replaces the depth.
	CObj<CParticles> nearer = MakeSet({{CVec3(0, 1e6f, 0), 1, ~0u, 1e9f}});
	renderer->AddParticles(overlay, false, overlay->GetLocalBound(), nullptr);
	renderer->AddParticles(far, false, far->GetLocalBound(), nullptr);
	renderer->AddParticles(nearer, false, nearer->GetLocalBound(), nullptr);
	renderer->Draw(Params());
	ASSERT_TRUE(renderer->DrewMerged());
	const std::vector<STranspDrawStep> &steps = renderer->GetDrawSteps();
	// Stops the test before the indexing below if steps were joined or lost.
	ASSERT_EQ(steps.size(), 3u);
	EXPECT_EQ(steps[0].record, 1);
	EXPECT_EQ(steps[1].record, 2);
	EXPECT_EQ(steps[2].record, 0);
	// A key of 1e9 is still ordinary and keeps the depth test; only the 1e10 record belongs to the
	// overlay tail, which is drawn with depth off.
	EXPECT_EQ(steps[1].depthMode, NGfx::DEPTH_TEST);
	EXPECT_EQ(steps[2].depthMode, NGfx::DEPTH_OFF);
}

TEST_F(TransparentRendererTest, GroupsSortWithParticlesAndSetUpEachMaterialRunOnce)
{
	CObj<CCountingMaterial> glass = new CCountingMaterial, leaves = new CCountingMaterial;
	CObj<CEmptyHolder> holder = new CEmptyHolder;
	for (bool merged : {true, false})
	{
		SCOPED_TRACE(merged);
		// Both materials serve both rounds, so the counts of the merged round must not leak into
		// the next.
		glass->setups = leaves->setups = 0;
		CObj<CTransparentRenderer> renderer = MakeRenderer();
		// Keys: glass -40 and -30 (adjacent), a particle at -20, leaves -10,
		// glass again -5; equal depth between a group and a particle.
		renderer->AddGroup(holder, glass, 1, 0, nullptr, 0, -40); // record 0
		renderer->AddGroup(holder, leaves, 1, 0, nullptr, 1, -10); // record 1
		CObj<CParticles> set = MakeSet({{CVec3(0, 20, 0)}});
		renderer->AddParticles(set, false, set->GetLocalBound(), nullptr); // record 2
		// Added after the particle but farther away: its key -30 places it right behind record 0,
		// and the two form one run of the same material.
		renderer->AddGroup(holder, glass, 1, 0, nullptr, 2, -30); // record 3
		renderer->AddGroup(holder, glass, 1, 0, nullptr, 3, -5); // record 4
		if (!merged)
			for (int i = 0; i < 16384; ++i)
				renderer->AddGroup(holder, nullptr, 1, 0, nullptr, i, -1e6f);
		renderer->Draw(Params());
		ASSERT_EQ(renderer->DrewMerged(), merged);
		std::vector<int32_t> drawn = DrawnRecords(*renderer);
		// The fillers at -1e6 take the first 16384 steps; cutting them off leaves the five records
		// under test.
		if (!merged)
			drawn.erase(drawn.begin(), drawn.begin() + 16384);
		// The keys in rising order are -40, -30, -20, -10 and -5, which belong to records 0, 3, 2,
		// 1 and 4.
		EXPECT_EQ(drawn, (std::vector<int32_t>{0, 3, 2, 1, 4}));
		// Merged: glass once for its two neighbours, leaves once, glass again.
		// By records every group sets its material up.
		EXPECT_EQ(glass->setups, merged ? 2 : 3);
		EXPECT_EQ(leaves->setups, 1);
	}
}

TEST_F(TransparentRendererTest, MergedKeysNeedFewerThan16384Records)
{
	CObj<CEmptyHolder> holder = new CEmptyHolder;
	// One below the limit, the limit itself and well above it: the path changes between the first
	// two, while the order must stay correct on both.
	for (int records : {16383, 16384, 20000})
	{
		SCOPED_TRACE(records);
		CObj<CTransparentRenderer> renderer = MakeRenderer();
		// The last record is the farthest: it must come first whatever its number.
		for (int i = 0; i < records; ++i)
			renderer->AddGroup(holder, nullptr, 1, 0, nullptr, i, i + 1 == records ? -1e5f : float(i));
		EXPECT_EQ(renderer->CanDrawMerged(), records < 16384);
		renderer->Draw(Params());
		const std::vector<STranspDrawStep> &steps = renderer->GetDrawSteps();
		ASSERT_EQ(int(steps.size()), records);
		// With 16383 records, number 16382 has the key -1e5 and leads. The others have their own
		// number as key, so 0 comes second and 16381 last.
		EXPECT_EQ(steps.front().record, records - 1);
		EXPECT_EQ(steps[1].record, 0);
		EXPECT_EQ(steps.back().record, records - 2);
	}
}

TEST_F(TransparentRendererTest, ALargeSystemFillsGeometriesOf1024Quads)
{
	// The centres form a grid of 50 columns and 60 rows, at y from 10 to 69, so each row of 50
	// quads shares one depth key.
	std::vector<STestQuad> quads(3000);
	for (int i = 0; i < 3000; ++i)
		quads[i].centre = CVec3(float(i % 50), 10.0f + float(i / 50), 0);
	CObj<CTransparentRenderer> renderer = MakeRenderer();
	CObj<CParticles> set = MakeSet(quads);
	renderer->AddParticles(set, false, set->GetLocalBound(), nullptr);
	// One system gives one record per geometry it fills: 3000 = 1024 + 1024 + 952.
	ASSERT_EQ(renderer->GetRecordCount(), 3);
	const int expected[3] = {1024, 1024, 952};
	for (int i = 0; i < 3; ++i)
	{
		const STransparentRecord &record = renderer->GetRecord(i);
		ASSERT_TRUE(record.geometry);
		// Each piece opens a geometry of its own, so it starts at vertex 0.
		EXPECT_EQ(record.param, 0) << i;
		EXPECT_EQ(record.geometry->GetQuadCount(), expected[i]) << i;
		if (i > 0)
		{
			EXPECT_NE(record.geometry, renderer->GetRecord(i - 1).geometry);
		}
	}
	EXPECT_EQ(renderer->GetTotalQuads(), 3000);
	renderer->Draw(Params());
	// Summed over the steps, because sorting by depth may divide a record's quads among several;
	// the total shows that none is lost or drawn twice.
	int drawn = 0;
	for (const STranspDrawStep &step : renderer->GetDrawSteps())
		drawn += step.quads;
	EXPECT_EQ(drawn, 3000);
}

TEST_F(TransparentRendererTest, The257thSystemStartsANewGeometry)
{
	CObj<CTransparentRenderer> renderer = MakeRenderer();
	// Holds a reference to each set until the checks are done.
	std::vector<CObj<CParticles>> sets;
	for (int i = 0; i < 257; ++i)
	{
		sets.push_back(MakeSet({{CVec3(0, 10.0f + float(i), 0)}}));
		renderer->AddParticles(sets.back(), false, sets.back()->GetLocalBound(), nullptr);
	}
	ASSERT_EQ(renderer->GetRecordCount(), 257);
	// 256 systems of one quad fill only a quarter of the 1024 quads a geometry takes, so it is the
	// number of systems that ends it here, not the space.
	EXPECT_EQ(renderer->GetRecord(255).geometry, renderer->GetRecord(0).geometry);
	EXPECT_NE(renderer->GetRecord(256).geometry, renderer->GetRecord(0).geometry);
	EXPECT_EQ(renderer->GetRecord(256).param, 0);
	// param is the record's first vertex: 255 quads of 4 vertices lie before it, so 1020. In the
	// new geometry the count begins again at 0.
	EXPECT_EQ(renderer->GetRecord(255).param, 4 * 255);
}

TEST_F(TransparentRendererTest, AnEmptySystemAddsNoRecordAndNoRecordsDrawNothing)
{
	CObj<CTransparentRenderer> renderer = MakeRenderer();
	CObj<CParticles> empty = MakeSet({});
	// The bound lies in front of the camera, so the missing record is due to the missing quads and
	// not to the place.
	renderer->AddParticles(empty, false, BoundAt(CVec3(0, 5, 0)), nullptr);
	EXPECT_EQ(renderer->GetRecordCount(), 0);
	// Remembered before Draw to show that drawing without records leaves the blend mode of the
	// context as it was.
	const int32_t blend = context.blendMode;
	renderer->Draw(Params());
	EXPECT_TRUE(Device()->GetDraws().empty());
	EXPECT_EQ(context.blendMode, blend);
}

TEST_F(TransparentRendererTest, ThePassModesSetBlendDepthAndStencil)
{
	// Both modes run on the same context with no reset between them, so the stencil round has to
	// replace the blend mode and the programs set by the normal round.
	for (int32_t mode : {TRANSP_PASS_NORMAL, TRANSP_PASS_STENCIL})
	{
		SCOPED_TRACE(mode);
		CObj<CTransparentRenderer> renderer = MakeRenderer();
		CObj<CParticles> set = MakeSet({{CVec3(0, 10, 0)}});
		renderer->AddParticles(set, false, set->GetLocalBound(), nullptr);
		STranspDrawParams params = Params();
		params.passMode = mode;
		renderer->Draw(params);
		if (mode == TRANSP_PASS_STENCIL)
		{
			EXPECT_EQ(context.blendMode, NGfx::BLEND_KEEP);
			EXPECT_EQ(context.stencilMode, 1);
			EXPECT_EQ(context.program->number, NGfx::PROGRAM_PURE_GEOMETRY);
			EXPECT_EQ(context.vertexProgram, NGfx::VERTEX_PROGRAM_POSITION_ONLY);
		}
		else
		{
			EXPECT_EQ(context.blendMode, NGfx::BLEND_PREMULTIPLIED);
			EXPECT_EQ(context.stencilMode, 0);
			EXPECT_EQ(context.program->number, NGfx::PROGRAM_TRANSPARENT_PARTICLES);
			EXPECT_EQ(context.vertexProgram, NGfx::VERTEX_PROGRAM_PARTICLES);
		}
	}
}

namespace
{
// The light-texture corner (x, y) of vertex 3 of a quad of a shader geometry.
std::pair<int16_t, int16_t> LightCorner(const CBaseParticlesGeometry &geometry, int quad)
{
	// The bytes are read as SGeomVecFull, so the geometry must be in the shader format. Quads have
	// 4 vertices each: vertex 3 of quad 2 is the 12th, at index 11. The copy avoids reading a
	// vertex in place through a byte pointer.
	NGfx::SGeomVecFull vertex;
	std::memcpy(&vertex, geometry.GetVertexBytes() + (quad * 4 + 3) * sizeof(vertex), sizeof(vertex));
	return {vertex.tex2[0], vertex.tex2[1]};
}

// Maps the signed 16-bit range onto 0 to just under 1 and then onto texels. For a size of 512 a
// texel is 128 units: -32768 gives 0 and -32256 gives 4.
int Texel(int16_t s, int size) { return int(std::floor((s / 65536.0 + 0.5) * size)); }
} // namespace

TEST_F(TransparentRendererTest, LitQuadsTakeBlocksOfTheLightTextureAndUnlitOnesShareBlockZero)
{
	std::vector<STestQuad> quads(3);
	for (int i = 0; i < 3; ++i)
		quads[i].centre = CVec3(float(i), 10, 0);
	// The light pass: 512 x 512 in blocks of 4 x 4 texels.
	CObj<CTransparentRenderer> renderer = new CTransparentRenderer(camera, 512, 512, false, 0xFF404040u, 0xFF101010u, nullptr);
	// Both sets have the same quads, so only the lit flag passed to AddParticles can make their
	// light coordinates differ.
	CObj<CParticles> unlit = MakeSet(quads), lit = MakeSet(quads);
	renderer->AddParticles(unlit, false, unlit->GetLocalBound(), nullptr);
	renderer->AddParticles(lit, true, lit->GetLocalBound(), nullptr);
	EXPECT_EQ(renderer->GetLitQuads(), 3);
	EXPECT_EQ(renderer->GetTotalQuads(), 6);
	// Both systems share this geometry in the order they were added: quads 0 to 2 are the unlit
	// ones, 3 to 5 the lit ones.
	const CBaseParticlesGeometry &geometry = *renderer->GetRecord(0).geometry;
	for (int q = 0; q < 3; ++q)
	{
		EXPECT_EQ(Texel(LightCorner(geometry, q).first, 512), 0) << q;
		EXPECT_EQ(Texel(LightCorner(geometry, q).second, 512), 0) << q;
		// Lit quads: blocks 1, 2, 3 of row 0.
		EXPECT_EQ(Texel(LightCorner(geometry, 3 + q).first, 512), 4 * (q + 1)) << q;
		// A row has room for 512 / 4 = 128 blocks, so the three lit quads stay in row 0.
		EXPECT_EQ(Texel(LightCorner(geometry, 3 + q).second, 512), 0) << q;
	}
	// The running cursor carries on across systems: the next lit block is 4.
	EXPECT_EQ(Texel(renderer->GetLitCursor().x, 512), 16);

	// The fake texture: every lit quad samples texel 1, every unlit quad texel 0.
	CObj<CTransparentRenderer> fake = MakeRenderer();
	fake->AddParticles(unlit, false, unlit->GetLocalBound(), nullptr);
	fake->AddParticles(lit, true, lit->GetLocalBound(), nullptr);
	const CBaseParticlesGeometry &fakeGeometry = *fake->GetRecord(0).geometry;
	for (int q = 0; q < 3; ++q)
	{
		// With a size of 2, negative coordinates fall in texel 0 and the rest in texel 1.
		EXPECT_EQ(Texel(LightCorner(fakeGeometry, q).first, 2), 0) << q;
		EXPECT_EQ(Texel(LightCorner(fakeGeometry, 3 + q).first, 2), 1) << q;
	}
}
