// Lightmap baking: the preview bake of a tiny arena (a floor, two boxes, a
// point light and the sky's 150 directions) on the graphics device (llvmpipe
// through headless EGL, one rendering thread), timed per lightmap texel,
// against the honest outside reference in the same run: a plain CPU
// irradiance loop over the same texels (their world positions and normals
// from the same layout) that asks Embree (one thread) whether each of the
// 150 sky directions and the point light is blocked, and sums the same
// light. Every round bakes a fresh arena (made untimed): a scene baked once
// has no parts left to lay out. The summary prints both medians per texel,
// ours over the CPU loop's, and the target: no slower than the CPU loop.
#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/median_summary.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "lightmaps/lightmap_bake.h"
#include "lightmaps/lightmap_geometry.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "scene/view/render_wrapper.h"

using namespace NGScene;

namespace
{
// One table of these feeds both contenders: MakeArenaView turns each into a scene part and
// AddBoxTriangles into Embree triangles, so both sides trace the same shapes. half holds half
// extents, and id becomes the part's id.
struct SBox
{
	CVec3 centre, half;
	int32_t id;
};
// The first box is the floor: centre z -0.5 with half height 0.5 puts its top at z = 0. The other
// two stand on it, reaching z = 2 and z = 4.
const SBox BOXES[3] = {
	{CVec3(0, 0, -0.5f), CVec3(10, 10, 0.5f), 1},
	{CVec3(-3, 0, 1), CVec3(1, 1, 1), 2},
	{CVec3(4, 3, 2), CVec3(1, 1, 2), 3},
};

struct SSample
{
	CVec3 position, normal;
};

// State both benchmarks share, made once by Setup and released at the end of main. The Embree
// handles are raw, so deleting the struct does not release them.
struct SArena
{
	CObj<CGameView> view;
	CObj<CCTime> owner;
	CObj<CPointLight> light;
	SLMFocus focus;
	int64_t texels = 0;
	std::vector<SSample> samples;
	SLMLightSet lights;
	RTCDevice device = nullptr;
	RTCScene scene = nullptr;
};
// Null until Setup has opened the device, which is how Setup and main tell whether there is
// anything to reuse or release.
SArena *arena = nullptr;
NGfxDevice::TGfxPtr<NGfxDevice::IGfxSystem> glSystem;

// The texel centres a laid-out mesh covers, in world space.
void AddSamples(const CObjectInfo &laid, const SHMatrix &placement, std::vector<SSample> *samples)
{
	for (const STriangle &t : laid.triangles)
	{
		const uint16_t index[3] = {t.i1, t.i2, t.i3};
		CVec3 p[3];
		float u[3], v[3];
		for (int k = 0; k < 3; ++k)
		{
			// Positions are reached through positionMap, while the lightmap coordinates and
			// normals sit in the packed vertex itself.
			p[k] = placement.TransformPoint(laid.positions[laid.positionMap[index[k]]]).GetXYZ();
			// Undoes the packing of a texel coordinate into a signed 16-bit number in steps of
			// 1/64: -32768 gives 0 and -32704 gives 1.
			u[k] = (float(laid.packedVertices[index[k]].u2) + 32768.0f) / 64.0f;
			v[k] = (float(laid.packedVertices[index[k]].v2) + 32768.0f) / 64.0f;
		}
		CVec3 normal = placement.RotateVector(laid.packedVertices[t.i1].normal);
		Normalize(&normal);
		// Twice the signed area in texel space. The sign cancels in the divisions below, so either
		// winding works; a triangle with practically no area is skipped before it can divide by
		// zero.
		const float area = (u[1] - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (v[1] - v[0]);
		if (std::fabs(area) < 1e-9f)
			continue;
		const int x0 = int(std::floor(std::min({u[0], u[1], u[2]}))), x1 = int(std::ceil(std::max({u[0], u[1], u[2]})));
		const int y0 = int(std::floor(std::min({v[0], v[1], v[2]}))), y1 = int(std::ceil(std::max({v[0], v[1], v[2]})));
		for (int y = y0; y <= y1; ++y)
			for (int x = x0; x <= x1; ++x)
			{
				const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
				// Barycentric weights of the texel centre. For corners (0,0), (4,0), (0,4) the
				// area is 16, and texel (1,0) with centre (1.5, 0.5) gets b1 = 0.375, b2 = 0.125
				// and b0 = 0.5.
				const float b1 = ((cx - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (cy - v[0])) / area;
				const float b2 = ((u[1] - u[0]) * (cy - v[0]) - (cx - u[0]) * (v[1] - v[0])) / area;
				const float b0 = 1 - b1 - b2;
				// Rejects the texels of the bounding rectangle outside the triangle. A weight of
				// zero passes, so a centre exactly on an edge shared by two triangles yields a
				// sample from each.
				if (b0 < 0 || b1 < 0 || b2 < 0)
					continue;
				samples->push_back(SSample{p[0] * b0 + p[1] * b1 + p[2] * b2, normal});
			}
	}
}

void AddBoxTriangles(const SBox &box, std::vector<float> *vertices, std::vector<unsigned> *indices)
{
	// Three floats make a vertex and each box adds eight, so the third box's indices start at 16.
	const unsigned base = unsigned(vertices->size() / 3);
	// The bits of i pick the side on each axis: i = 5 is +x, -y, +z.
	for (int i = 0; i < 8; ++i)
	{
		vertices->push_back(box.centre.x + ((i & 1) ? box.half.x : -box.half.x));
		vertices->push_back(box.centre.y + ((i & 2) ? box.half.y : -box.half.y));
		vertices->push_back(box.centre.z + ((i & 4) ? box.half.z : -box.half.z));
	}
	// Corners go round each face's perimeter, so the fan 0-1-2, 0-2-3 covers it with two
	// triangles.
	const unsigned faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
	for (const auto &f : faces)
		for (unsigned k : {f[0], f[1], f[2], f[0], f[2], f[3]})
			indices->push_back(base + k);
}

// A fresh arena scene, before any bake.
CObj<CGameView> MakeArenaView(CCTime *owner)
{
	CObj<CGameView> view = new CGameView;
	CGScene *scene = view->GetScene();
	scene->SetSun(CVec3(0.5f, 0.5f, 0.5f), CVec3(0.7f, 0.7f, 0.6f), CVec3(0.2f, 0.2f, 0.2f), CVec3(0, 0, -1));
	// Writes through the global, so arena must exist before this function is called. Each new
	// scene replaces the light kept from the one before.
	arena->light = scene->AddPointLight(CVec3(0, 0, 4), 20, CVec3(0.8f, 0.8f, 0.8f));
	CObj<CShapeMaterial> material = new CShapeMaterial;
	for (const SBox &box : BOXES)
	{
		SFBTransform placement;
		MakeFBTransformPos(&placement, box.centre);
		SPartInfo info;
		info.flags = uint32_t(CStaticPart::SHAPE_PASS_BITS) << 16;
		info.owner = owner;
		info.id = box.id;
		scene->CreateSimplePart(new CShapeGeometry(CShapeGeometry::BOX, box.half), material, placement, info);
	}
	return view;
}

// The lightmap texels the holder's images hold.
int64_t ImageTexels(const CLightmapsHolder *holder)
{
	int64_t texels = 0;
	for (const CArray2D<uint32_t> &image : holder->images)
		texels += int64_t(image.GetSizeX()) * image.GetSizeY();
	return texels;
}

// Safe to call from either benchmark, in any order or alone: a second call returns at once. On
// failure arena stays null, so a later call tries again.
bool Setup()
{
	if (arena)
		return true;
	// The bake's device on one thread, as the CPU loop runs.
	setenv("LP_NUM_THREADS", "1", 1);
	if (NGfxTest::OpenHeadlessGlDevice(&glSystem, "320x240", NGfxTest::EShaders::PROGRAMMABLE) != NGfxTest::EDeviceOpen::OPENED)
		return false;
	arena = new SArena;
	arena->owner = new CCTime;
	arena->view = MakeArenaView(arena->owner);
	arena->focus.centre = CVec3(0, 0, 0);
	CGScene *scene = arena->view->GetScene();
	std::vector<float> vertices;
	std::vector<unsigned> indices;
	for (const SBox &box : BOXES)
		AddBoxTriangles(box, &vertices, &indices);
	// The texels the bake makes: the same layout, pages and densities.
	std::vector<CObj<CStaticPart>> parts;
	CRenderWrapper render(scene);
	CollectLightmapParts(render, arena->owner, 0, &parts);
	std::vector<SLMPage> pages;
	for (const CObj<CStaticPart> &part : parts)
		LayoutLightmapPart(&pages, arena->focus, part);
	for (const SLMPage &page : pages)
		for (const SLMPageEntry &entry : page.entries)
		{
			// Counts the entry's whole rectangle, including texels no triangle covers, whereas
			// samples holds only covered centres. The two totals can differ, so each benchmark
			// computes its rate from its own.
			arena->texels += int64_t(entry.size[0]) * entry.size[1];
			CObj<CLMGeometryGen> laid = new CLMGeometryGen(entry.part->GetGeometryNode(), true, entry.offset[0], entry.offset[1], entry.density);
			AddSamples(*laid->GetValue(), entry.part->GetTransform()->GetValue().forward, &arena->samples);
		}
	scene->GetLightState()->Refresh();
	int32_t counter = 0;
	FillLightmapLightSet(&arena->lights, &counter, scene->GetLightState()->GetValue(), LM_QUALITY_PREVIEW, nullptr, CVec3(0, 0, 0), 20);
	arena->device = rtcNewDevice("threads=1");
	arena->scene = rtcNewScene(arena->device);
	RTCGeometry geometry = rtcNewGeometry(arena->device, RTC_GEOMETRY_TYPE_TRIANGLE);
	// The buffer belongs to the Embree geometry, so the local vectors may go once they are copied.
	std::copy(vertices.begin(), vertices.end(),
		static_cast<float *>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertices.size() / 3)));
	std::copy(indices.begin(), indices.end(),
		static_cast<unsigned *>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), indices.size() / 3)));
	rtcCommitGeometry(geometry);
	rtcAttachGeometry(arena->scene, geometry);
	// The scene holds its own reference after the attach, so this drops only the local one.
	rtcReleaseGeometry(geometry);
	rtcCommitScene(arena->scene);
	// A first bake makes the device's programs and targets: not timed.
	GenerateLightmaps(scene, arena->owner, 0, arena->focus, LM_QUALITY_PREVIEW);
	std::printf("tiny arena: %lld lightmap texels, %zu texel centres for the CPU loop\n", static_cast<long long>(arena->texels), arena->samples.size());
	return true;
}

bool Blocked(const CVec3 &origin, const CVec3 &direction, float length)
{
	RTCIntersectContext context;
	rtcInitIntersectContext(&context);
	RTCRay ray{};
	ray.org_x = origin.x;
	ray.org_y = origin.y;
	ray.org_z = origin.z;
	ray.dir_x = direction.x;
	ray.dir_y = direction.y;
	ray.dir_z = direction.z;
	ray.tnear = 0;
	// Measured in multiples of the direction's length, which need not be 1.
	ray.tfar = length;
	ray.mask = 0xFFFFFFFF;
	rtcOccluded1(arena->scene, &context, &ray);
	// Embree sets tfar to minus infinity on a hit and leaves it alone otherwise, so a positive
	// length makes the sign the answer.
	return ray.tfar < 0;
}

float Irradiance(const SSample &sample)
{
	const SLMLightSet &lights = arena->lights;
	// Lifts the origin off the surface, so that a ray starting at tnear 0 does not hit the face it
	// leaves.
	const CVec3 origin = sample.position + sample.normal * 0.002f;
	// With 150 directions each weighs 2/150, about 0.0133. Directions spread evenly over the
	// hemisphere around the normal have a mean cosine of 1/2, so they would sum to about 1.
	const float weight = 2.0f / float(lights.skyDirections.size());
	float sum = 0;
	for (const CVec3 &d : lights.skyDirections)
	{
		// The directions point the way the light travels, hence the minus here and in the ray.
		// Those from behind the surface cost no ray.
		const float facing = -Dot(sample.normal, d);
		if (facing > 0 && !Blocked(origin, -d, 1000))
			sum += facing * weight * lights.skyColour.x;
	}
	for (const SLMPointLight &light : lights.pointLights)
	{
		CVec3 v = (sample.position - light.position) * (1.0f / light.radius);
		// Must be taken before Normalize, while v is still the offset in units of the radius. At
		// 10 units from a light of radius 20, q is 0.25 and the falloff 0.75; beyond the radius it
		// clamps to 1 and the light adds nothing.
		const float q = std::min(1.0f, Length2(v));
		Normalize(&v);
		const float a = std::max(0.0f, -Dot(v, sample.normal));
		// The direction is the full offset to the light, so 0.999 stops the ray just short of it.
		if (a > 0 && !Blocked(origin, light.position - origin, 0.999f))
			sum += a * std::max(0.0f, 1 - q) * light.colour.x;
	}
	return sum;
}

void BM_PreviewBakeOnDevice(benchmark::State &state)
{
	if (!Setup())
	{
		state.SkipWithError("no EGL context");
		return;
	}
	int64_t baked = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		CObj<CGameView> fresh = MakeArenaView(arena->owner);
		state.ResumeTiming();
		CObj<CLightmapsHolder> holder = GenerateLightmaps(fresh->GetScene(), arena->owner, 0, arena->focus, LM_QUALITY_PREVIEW);
		state.PauseTiming();
		baked = IsValid(holder) ? ImageTexels(holder) : 0;
		// Both objects are released while the clock is stopped, so tearing them down is not
		// counted as baking.
		holder = nullptr;
		fresh = nullptr;
		state.ResumeTiming();
	}
	// Guards the rate below: a missing holder counts as 0 texels, and a bake that did less work
	// than the rate assumes is reported as an error. Only the last round's count is checked.
	if (baked < arena->texels)
		state.SkipWithError("the bake laid out fewer texels than the arena has");
	state.counters["texels/s"] = benchmark::Counter(double(arena->texels) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_IrradianceLoopOnCpuEmbree(benchmark::State &state)
{
	if (!Setup())
	{
		state.SkipWithError("no EGL context");
		return;
	}
	for (auto _ : state)
	{
		float total = 0;
		for (const SSample &sample : arena->samples)
			total += Irradiance(sample);
		benchmark::DoNotOptimize(total);
	}
	state.counters["texels/s"] = benchmark::Counter(double(arena->samples.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Real time matters here because llvmpipe rasterises on its own thread, whose work the main
// thread's CPU time would miss.
BENCHMARK(BM_PreviewBakeOnDevice)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_IrradianceLoopOnCpuEmbree)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	const NBenchSummary::SResult *device = reporter.Find("BM_PreviewBakeOnDevice");
	const NBenchSummary::SResult *cpu = reporter.Find("BM_IrradianceLoopOnCpuEmbree");
	// Either result is null when a filter left its benchmark out, and the rates are divisors
	// below, so the comparison needs both present and positive.
	if (device && cpu && device->Counter("texels/s") > 0 && cpu->Counter("texels/s") > 0)
	{
		// Turns a rate into a cost: 2,000,000 texels per second is 500 ns per texel.
		const double deviceNs = 1e9 / device->Counter("texels/s");
		const double cpuNs = 1e9 / cpu->Counter("texels/s");
		const double ratio = deviceNs / cpuNs;
		std::printf("preview bake of a fresh arena: ours (device, one thread) %.1f ns per lightmap texel, CPU irradiance loop with Embree "
					"(one thread) %.1f ns per texel; ours / CPU loop = %.2f (target at most 1.0: %s)\n",
			deviceNs, cpuNs, ratio, ratio <= 1.0 ? "met" : "MISSED");
	}
	if (arena)
	{
		// Order matters: the Embree scene goes before its device, and the arena with its scene
		// objects before the graphics device closes.
		rtcReleaseScene(arena->scene);
		rtcReleaseDevice(arena->device);
		delete arena;
		arena = nullptr;
		NGfxTest::CloseHeadlessGlDevice();
	}
	benchmark::Shutdown();
	return 0;
}
