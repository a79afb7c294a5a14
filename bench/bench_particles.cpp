// Particles per second through the geometry path: 10,000 live particles of
// a particle file played by the standard effect (binary key search, track
// interpolation, fixed-point colours, table sine and cosine, depth jitter)
// into the scene's particle geometries of 1024 quads (shader layout:
// positions, texture and light-texture coordinates, colour). The reference
// is a plain loop over the same particles kept as structs of two keys per
// track: float interpolation, std::sin and std::cos, the same corners and
// the same 32-byte vertices written into one array, and a bounding sphere of
// every 1024 quads as ours keeps per geometry. The closing line prints both
// times and their ratio from the medians. No target is set: the plain loop
// is the floor of the work, not a rival that plays a particle file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/median_summary.h"
#include "effects/particles/particle_file_writer.h"
#include "effects/particles/standard_particle_effect.h"
#include "gfx/programs.h"
#include "scene/particles/particle_geometry.h"

using namespace NGScene;

namespace
{
constexpr int PARTICLES = 10000;
constexpr float AGE = 20.5f;

struct SPlainParticle
{
	CVec3 p0, p1;
	float t0, t1;
	float r0;
	CVec2 s0, s1;
	uint32_t c0, c1;
};

SParticleFileSource MakeSource(std::vector<SPlainParticle> *plain)
{
	std::mt19937 random(7);
	std::uniform_real_distribution<float> u(-1, 1);
	SParticleFileSource source;
	source.duration = 10;
	source.ticksPerSecond = 10;
	for (int i = 0; i < PARTICLES; ++i)
	{
		SPlainParticle q;
		q.t0 = 0;
		q.t1 = 40;
		q.p0 = CVec3(u(random) * 20, u(random) * 20, 0);
		q.p1 = q.p0 + CVec3(u(random), u(random), 3 + u(random));
		q.r0 = u(random) * 3;
		q.s0 = CVec2(0.5f, 0.5f);
		q.s1 = CVec2(1.5f, 1.0f);
		q.c0 = 0xFFFFE0C0u;
		q.c1 = 0x40FF8040u;
		plain->push_back(q);
		SParticleSource p;
		p.birth = 0;
		p.death = 40;
		p.positions = {{0, q.p0}, {40, q.p1}};
		p.rotations = {{0, q.r0}};
		p.sizes = {{0, q.s0}, {40, q.s1}};
		p.colours = {{0, q.c0}, {40, q.c1}};
		p.frames = {{0, 0}};
		source.particles.push_back(p);
	}
	return source;
}

SCameraFrame Camera()
{
	SCameraFrame frame;
	frame.right = CVec3(1, 0, 0);
	frame.up = CVec3(0, 0, 1);
	frame.forward = CVec3(0, 1, 0);
	frame.position = CVec3(0, -40, 5);
	frame.depthDirection = CVec3(0, -1, 0);
	return frame;
}

// The geometry path: quads into shader particle geometries of 1024 quads.
class CGeometryOutput : public IParticleOutput
{
public:
	SCameraFrame frame = Camera();
	std::vector<CObj<CShaderParticlesGeometry>> geometries;
	size_t used = 0;
	int32_t quads = 0;

	void Begin()
	{
		used = 0;
		quads = 0;
		Next();
	}
	const SCameraFrame *GetCameraFrame() override { return &frame; }
	void AddQuad(const CVec3 corners[4], uint32_t colour, const SQuadUV uv[4], float) override
	{
		CShaderParticlesGeometry *g = geometries[used - 1];
		if (g->GetQuadCount() >= PARTICLE_GEOMETRY_QUADS)
			g = Next();
		g->WriteQuad(corners, colour, uv);
		++quads;
	}
	void GetPointLighting(const std::vector<CVec3> &, std::vector<float> *) override {}

private:
	CShaderParticlesGeometry *Next()
	{
		if (used == geometries.size())
			geometries.push_back(new CShaderParticlesGeometry(frame, 0x80808080u));
		CShaderParticlesGeometry *g = geometries[used++];
		g->SetQuadCount(0);
		g->OpenForWriting(nullptr, 0, SBound(), SParticleLightCursor(), 0xFFFFFFFFu);
		return g;
	}
};

struct SFixture
{
	std::vector<SPlainParticle> plain;
	CObj<CParticleFile> file;
	CObj<CStandardParticleEffect> effect;
	CObj<CParticlesLoader> loader;
};

uint32_t PlainColour(uint32_t a, uint32_t b, float f)
{
	uint32_t out = 0;
	for (int s = 0; s < 32; s += 8)
	{
		const float x = float((a >> s) & 255) * (1 - f) + float((b >> s) & 255) * f;
		out |= uint32_t(std::min(255.0f, std::max(0.0f, x))) << s;
	}
	return out;
}

void BM_EffectThroughGeometry(benchmark::State &state)
{
	std::vector<SPlainParticle> plain;
	const std::vector<uint8_t> bytes = WriteParticleFile(MakeSource(&plain));
	CObj<CParticleFile> file = new CParticleFile;
	std::string error;
	if (!ReadParticleFile(bytes.data(), bytes.size(), file, &error))
	{
		state.SkipWithError(error.c_str());
		return;
	}
	// A loader holding the file, as the particle share would.
	class CHeldFile : public CParticlesLoader
	{
	public:
		explicit CHeldFile(CParticleFile *file) { pValue = file; }
	};
	CObj<CParticlesLoader> loader = new CHeldFile(file);
	CObj<CStandardParticleEffect> effect = new CStandardParticleEffect;
	effect->infoNode = loader;
	effect->textures.push_back(new CCInt(0));
	effect->emissions.push_back(SParticleEmission{AGE, true});
	CGeometryOutput output;
	for (auto _ : state)
	{
		output.Begin();
		effect->EmitQuads(&output);
		benchmark::DoNotOptimize(output.geometries.back()->GetVertexBytes());
	}
	if (output.quads != PARTICLES)
		state.SkipWithError("not every particle was written");
	state.SetItemsProcessed(state.iterations() * PARTICLES);
}

void BM_PlainLoop(benchmark::State &state)
{
	std::vector<SPlainParticle> plain;
	MakeSource(&plain);
	const SCameraFrame camera = Camera();
	std::vector<NGfx::SGeomVecFull> vertices(size_t(PARTICLES) * 4);
	std::vector<CVec4> bounds;
	for (auto _ : state)
	{
		NGfx::SGeomVecFull *v = vertices.data();
		bounds.clear();
		CVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
		int quads = 0;
		for (const SPlainParticle &q : plain)
		{
			const float f = (AGE - q.t0) / (q.t1 - q.t0);
			const CVec3 p = q.p0 * (1 - f) + q.p1 * f;
			const CVec2 size = q.s0 * (1 - f) + q.s1 * f;
			const uint32_t colour = PlainColour(q.c0, q.c1, f);
			const float s = std::sin(q.r0), c = std::cos(q.r0);
			const float sx = size.x * 0.5f, sy = size.y * 0.5f;
			const CVec2 x(sx * c, sx * s), y(-sy * s, sy * c);
			const CVec2 plane[4] = {-x - y, x - y, x + y, y - x};
			const int16_t uv[4][2] = {{0, 0}, {2048, 0}, {2048, 2048}, {0, 2048}};
			for (int n = 0; n < 4; ++n, ++v)
			{
				v->pos = p + camera.right * plane[n].x + camera.up * plane[n].y;
				v->normal = 0x80808080u;
				v->tex1[0] = uv[n][0];
				v->tex1[1] = uv[n][1];
				v->tex2[0] = 0;
				v->tex2[1] = 0;
				v->tangent0 = colour;
				v->tangent1 = 0;
				lo = CVec3(std::min(lo.x, v->pos.x), std::min(lo.y, v->pos.y), std::min(lo.z, v->pos.z));
				hi = CVec3(std::max(hi.x, v->pos.x), std::max(hi.y, v->pos.y), std::max(hi.z, v->pos.z));
			}
			// A bounding sphere per geometry of 1024 quads, as ours keeps.
			if (++quads % 1024 == 0 || quads == PARTICLES)
			{
				const CVec3 centre = (lo + hi) * 0.5f;
				bounds.push_back(CVec4(centre.x, centre.y, centre.z, Length(hi - centre)));
				lo = CVec3(1e30f, 1e30f, 1e30f);
				hi = CVec3(-1e30f, -1e30f, -1e30f);
			}
		}
		benchmark::DoNotOptimize(vertices.data());
		benchmark::DoNotOptimize(bounds.data());
	}
	state.SetItemsProcessed(state.iterations() * PARTICLES);
}

BENCHMARK(BM_EffectThroughGeometry)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond)->Repetitions(5);
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter summary;
	benchmark::RunSpecifiedBenchmarks(&summary);
	benchmark::Shutdown();
	const NBenchSummary::SResult *ours = summary.Find("BM_EffectThroughGeometry");
	const NBenchSummary::SResult *reference = summary.Find("BM_PlainLoop");
	if (ours && reference)
		NBenchSummary::PrintComparison(std::to_string(PARTICLES) + " live particles, effect through the geometry", ours->cpuMs, "plain loop with bounds",
			reference->cpuMs, "ms of processor time",
			NBenchSummary::NoTarget("the plain loop is the floor of the work, not a rival that plays a particle file"));
	return 0;
}
