// A tiny arena baked headless on EGL (llvmpipe): a floor, two boxes, a sun
// (whose direct light is not baked) and a point light, in preview quality
// and in final quality (1,500 sky directions and the surface lights the lit
// surfaces send on). Every floor texel is checked against a plain CPU loop
// over the very light set the bake used, with exact ray-box visibility; the
// side of a box that faces the light is brighter than its far side by the
// ratio the loop gives; the point light's shadow of the near box ends on the
// floor where the box's far top edge puts it; a floor whose material has a
// specular colour takes the light from behind in that colour per channel,
// as the loop adds it. Occluders are what the scene's
// walk finds for each pass's camera: a part that is not solid casts no
// shadow, a solid particle set does. The lightmaps are written to a file in a data folder of their
// own, read back byte for byte and applied: each part draws through its
// atlas texture with its lightmap coordinates, and the picture shows the
// shadow in the same place; the view's lightmap pass (render mode 1) draws
// the applied lightmaps alone, through the scene's geometry combiners,
// numerically from above and as a stored reference picture. Lights that
// give no light change nothing; without lights a bake is black; an arena
// object set's files are written inside the data folder only, each after
// one draw of the view; a preview bake draws its sky twelve directions a
// pass and brings only its parts' texels to gamma space. With LM_ARENA_ATLAS (LM_ARENA_FINAL_ATLAS) set the
// preview (final) atlas is written there as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "gfx/device_state.h"
#include "gfx/programs.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "lightmaps/lightmap_apply.h"
#include "lightmaps/lightmap_bake.h"
#include "lightmaps/lightmap_files.h"
#include "lightmaps/lightmap_geometry.h"
#include "lightmaps/lightmap_map_files.h"
#include "lightmaps/lightmap_texture.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "platform/gfxdevice/gl/tests/png_file.h"
#include "scene/particles/tests/particle_test_effects.h"
#include "scene/view/render_wrapper.h"
#include "scene/view/game_view.h"
#include "scene/view/geometry_combiners.h"

using namespace NGfxDevice;
using namespace NGScene;

namespace
{
struct SBox
{
	CVec3 centre, half;
	int32_t id;
};
const SBox BOXES[3] = {
	{CVec3(0, 0, -0.5f), CVec3(10, 10, 0.5f), 1},
	{CVec3(-3, 0, 1), CVec3(1, 1, 1), 2},
	{CVec3(4, 3, 2), CVec3(1, 1, 2), 3},
};
const CVec3 AMBIENT(0.5f, 0.5f, 0.5f);
const CVec3 LIGHT_POSITION(0, 0, 4);
constexpr float LIGHT_RADIUS = 20;
const CVec3 LIGHT_COLOUR(0.8f, 0.8f, 0.8f);

struct SArena
{
	CObj<CGameView> view;
	CObj<CCTime> owner;
	CObj<CStaticPart> parts[3];
	CObj<CPointLight> light;
};

// The shapes' material with a specular colour: the colour of light from behind.
class CBackLitShapeMaterial : public CShapeMaterial
{
	OBJECT_NOCOPY_METHODS(CBackLitShapeMaterial);

public:
	CBackLitShapeMaterial() = default;
	explicit CBackLitShapeMaterial(const CVec3 &colour)
		: colour(colour)
	{
	}
	CVec3 GetSpecularColor() const override { return colour; }

private:
	CVec3 colour;
};

void BuildArena(SArena *arena, const CVec3 &floorBackColour = CVec3(0, 0, 0))
{
	arena->view = new CGameView;
	arena->owner = new CCTime;
	CGScene *scene = arena->view->GetScene();
	CVec3 sunDirection(-0.3f, 0.2f, -1);
	Normalize(&sunDirection);
	scene->SetSun(AMBIENT, CVec3(0.7f, 0.7f, 0.6f), CVec3(0.2f, 0.2f, 0.2f), sunDirection);
	arena->light = scene->AddPointLight(LIGHT_POSITION, LIGHT_RADIUS, LIGHT_COLOUR);
	CObj<CShapeMaterial> material = new CShapeMaterial;
	for (int i = 0; i < 3; ++i)
	{
		SFBTransform placement;
		MakeFBTransformPos(&placement, BOXES[i].centre);
		SPartInfo info;
		info.flags = uint32_t(CStaticPart::SHAPE_PASS_BITS) << 16;
		info.owner = arena->owner.GetPtr();
		info.id = BOXES[i].id;
		CObj<IMaterial> own = i == 0 && Length2(floorBackColour) > 0 ? new CBackLitShapeMaterial(floorBackColour) : nullptr;
		arena->parts[i] = scene->CreateSimplePart(
			new CShapeGeometry(CShapeGeometry::BOX, BOXES[i].half), own ? own.GetPtr() : material.GetPtr(), placement, info);
	}
}

// --- The CPU reference: the same lights, exact visibility ---
bool HitsBox(const CVec3 &origin, const CVec3 &direction, float maxT)
{
	for (const SBox &box : BOXES)
	{
		float t0 = 0, t1 = maxT;
		const float o[3] = {origin.x, origin.y, origin.z};
		const float d[3] = {direction.x, direction.y, direction.z};
		const float lo[3] = {box.centre.x - box.half.x, box.centre.y - box.half.y, box.centre.z - box.half.z};
		const float hi[3] = {box.centre.x + box.half.x, box.centre.y + box.half.y, box.centre.z + box.half.z};
		bool hit = true;
		for (int a = 0; a < 3 && hit; ++a)
		{
			if (std::fabs(d[a]) < 1e-9f)
			{
				hit = o[a] > lo[a] && o[a] < hi[a];
				continue;
			}
			float near = (lo[a] - o[a]) / d[a], far = (hi[a] - o[a]) / d[a];
			if (near > far)
				std::swap(near, far);
			t0 = std::max(t0, near);
			t1 = std::min(t1, far);
			hit = t0 < t1;
		}
		if (hit)
			return true;
	}
	return false;
}

// A point light's facing term with the pass colour's share added.
float PointTerm(float a, const CVec3 &normal, float back) { return a + std::clamp(a * (normal.x + normal.y + normal.z), 0.0f, 1.0f) * back; }

// Linear light (red channel) at a surface point as the page passes sum it;
// back is the red of the material's colour of light from behind.
float ReferenceLight(const SLMLightSet &lights, const CVec3 &point, const CVec3 &normal, float back = 0)
{
	const CVec3 origin = point + normal * 0.002f;
	float sum = 0;
	const float weight = 2.0f / float(lights.skyDirections.size());
	for (const CVec3 &d : lights.skyDirections)
	{
		const float facing = -Dot(normal, d);
		// Sky light from behind reaches the back where nothing stands behind it.
		const float lit = facing > 0 ? facing : -facing * back;
		if (lit > 0 && !HitsBox(facing > 0 ? origin : point - normal * 0.002f, -d, 1000))
			sum += lit * weight * lights.skyColour.x;
	}
	for (const SLMPointLight &light : lights.pointLights)
	{
		const CVec3 v = (point - light.position) * (1.0f / light.radius);
		const float q = std::min(1.0f, Length2(v));
		CVec3 l = v;
		Normalize(&l);
		const float a = std::max(0.0f, -Dot(l, normal));
		const CVec3 toLight = light.position - origin;
		if (a > 0 && !HitsBox(origin, toLight, 0.999f))
			sum += PointTerm(a, normal, back) * std::max(0.0f, 1 - q) * light.colour.x;
	}
	// Surface lights as point lights that shine into their half-space only.
	for (const SLMSurfaceLight &light : lights.surfaceLights)
	{
		if (Dot(point - light.position, light.direction) <= -0.001f * light.radius)
			continue;
		const CVec3 v = (point - light.position) * (1.0f / light.radius);
		const float q = std::min(1.0f, Length2(v));
		if (q >= 1 || Length2(v) < 1e-12f)
			continue;
		CVec3 l = v;
		Normalize(&l);
		const float a = std::max(0.0f, -Dot(l, normal));
		if (a > 0 && !HitsBox(origin, light.position - origin, 0.999f))
			sum += PointTerm(a, normal, back) * (1 - q) * light.colour.x;
	}
	return sum;
}

float ToLinear(uint32_t texel) { return std::pow(float((texel >> 16) & 255) / 255.0f, 2.4f); }
int ToByte(float linear) { return int(std::lround(255.0f * std::pow(std::clamp(linear, 0.0f, 1.0f), 1.0f / 2.4f))); }

// Where a world point on a part lies in its atlas, through the part's
// applied (rendering) layout: the texel, or false when no triangle holds it.
bool FindTexel(const CObjectInfo &laid, const CVec3 &local, const CVec3 &normal, int *x, int *y)
{
	for (const STriangle &t : laid.triangles)
	{
		const CVec3 p[3] = {laid.positions[laid.positionMap[t.i1]], laid.positions[laid.positionMap[t.i2]], laid.positions[laid.positionMap[t.i3]]};
		const SPackedVertex *v[3] = {&laid.packedVertices[t.i1], &laid.packedVertices[t.i2], &laid.packedVertices[t.i3]};
		CVec3 n = Cross(p[1] - p[0], p[2] - p[0]);
		Normalize(&n);
		if (std::fabs(Dot(n, normal)) < 0.99f || std::fabs(Dot(local - p[0], n)) > 1e-3f)
			continue;
		// Barycentric coordinates in the triangle's plane.
		const CVec3 e1 = p[1] - p[0], e2 = p[2] - p[0], w = local - p[0];
		const float d11 = Dot(e1, e1), d12 = Dot(e1, e2), d22 = Dot(e2, e2), w1 = Dot(w, e1), w2 = Dot(w, e2);
		const float det = d11 * d22 - d12 * d12;
		const float b1 = (d22 * w1 - d12 * w2) / det, b2 = (d11 * w2 - d12 * w1) / det, b0 = 1 - b1 - b2;
		if (b0 < -1e-4f || b1 < -1e-4f || b2 < -1e-4f)
			continue;
		const float u = b0 * v[0]->u2 + b1 * v[1]->u2 + b2 * v[2]->u2;
		const float vv = b0 * v[0]->v2 + b1 * v[1]->v2 + b2 * v[2]->v2;
		*x = int(std::floor((u + 32768.0f) / 64.0f));
		*y = int(std::floor((vv + 32768.0f) / 64.0f));
		return true;
	}
	return false;
}

class ArenaBakeOverGl : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "320x240", NGfxTest::EShaders::PROGRAMMABLE);
		if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
			GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
		ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
		dataFolder = std::filesystem::temp_directory_path() / ("lm_arena_" + std::to_string(::getpid()));
		std::filesystem::create_directories(dataFolder);
		// A data folder mounts when it holds a file.
		{
			std::FILE *marker = std::fopen((dataFolder / "marker.txt").string().c_str(), "wb");
			ASSERT_TRUE(marker);
			std::fputs("lightmaps\n", marker);
			std::fclose(marker);
		}
		ASSERT_TRUE(NDataStorage::Mount((dataFolder.string() + "/").c_str()));
		started = true;
	}
	void TearDown() override
	{
		if (!started)
			return;
		NDataStorage::Shutdown();
		std::filesystem::remove_all(dataFolder);
		NGfxTest::CloseHeadlessGlDevice();
	}

	TGfxPtr<IGfxSystem> system;
	std::filesystem::path dataFolder;
	bool started = false;
};

// The applied atlas texel of a world point on a part.
struct SLookup
{
	const CLightmapsHolder *holder;
	const SArena *arena;
	CObj<CLMGeometryGen> laid[3];

	uint32_t At(int part, const CVec3 &world, const CVec3 &normal) const
	{
		const SLightmapInfo &info = holder->map.find(BOXES[part].id)->second;
		int x = 0, y = 0;
		if (!FindTexel(*laid[part]->GetValue(), world - BOXES[part].centre, normal, &x, &y))
			return 0xDEADBEEFu;
		return holder->images[size_t(info.atlas)][y][x];
	}
};
} // namespace

namespace
{
// How close a bake of one quality must come to the plain loop.
struct SBakeCase
{
	int32_t quality;
	size_t skyDirections;
	double meanError; // bytes over the open floor
	int closePercent; // texels within 4 bytes
	float ratioTolerance; // of the lit to shadowed side ratio
	float edgeTolerance; // world units
	CVec3 floorBackColour; // the floor material's colour of light from behind
};

// The tiny arena baked in the case's quality: every open floor texel
// against the loop over the very light set the bake used; the near box's
// side that faces the point light against its far side by the loop's
// ratio; the point light's shadow of the near box on the floor ending
// where the ray over the box's far top edge meets the floor. Red and green
// of the floor each against the loop with its channel of the floor's back
// colour.
void ExpectBakeMatchesTheGeometry(const SBakeCase &c)
{
	SArena arena;
	BuildArena(&arena, c.floorBackColour);
	for (int i = 0; i < 3; ++i)
		ASSERT_TRUE(arena.parts[i]);
	SLMFocus focus;
	focus.centre = CVec3(0, 0, 0);
	focus.radius = 40;
	CObj<CLightmapsHolder> holder = GenerateLightmaps(arena.view->GetScene(), arena.owner, 0, focus, c.quality);
	ASSERT_TRUE(holder);
	ASSERT_EQ(holder->map.size(), 3u);
	ASSERT_EQ(holder->images.size(), 1u);
	if (const char *path = std::getenv(c.quality == LM_QUALITY_FINAL ? "LM_ARENA_FINAL_ATLAS" : "LM_ARENA_ATLAS"))
	{
		std::vector<uint32_t> pixels;
		for (int y = 0; y < 1024; ++y)
			for (int x = 0; x < 1024; ++x)
				pixels.push_back(holder->images[0][y][x] | 0xFF000000u);
		NGfxTest::WritePng(path, pixels, 1024, 1024);
	}
	// The reference lights: the light set the bake made.
	SLMLightSet lights;
	CRenderWrapper render(arena.view->GetScene());
	MakeLightmapLightSet(render, c.quality, &lights);
	ASSERT_EQ(lights.skyDirections.size(), c.skyDirections);
	ASSERT_EQ(lights.pointLights.size(), 1u);
	EXPECT_NEAR(lights.pointLights[0].colour.x, std::pow(0.8f, 2.4f), 1e-4f);
	if (c.quality == LM_QUALITY_FINAL)
		EXPECT_FALSE(lights.surfaceLights.empty());
	else
		EXPECT_TRUE(lights.surfaceLights.empty());
	::testing::Test::RecordProperty("surface_lights", std::to_string(lights.surfaceLights.size()));

	SLookup lookup{holder, &arena, {}};
	for (int i = 0; i < 3; ++i)
	{
		const SLightmapInfo &info = holder->map.find(BOXES[i].id)->second;
		lookup.laid[i] = new CLMGeometryGen(arena.parts[i]->GetGeometryNode(), false, info.x, info.y, info.density);
		ASSERT_TRUE(lookup.laid[i]->GetValue());
		EXPECT_EQ(info.density, 10.0f);
	}
	const CVec3 up(0, 0, 1);
	// Every floor point on a grid, away from the boxes' feet.
	int compared = 0, close = 0;
	double totalError = 0;
	for (float y = -9.25f; y < 9.5f; y += 0.5f)
		for (float x = -9.25f; x < 9.5f; x += 0.5f)
		{
			bool nearBox = false;
			for (int b = 1; b < 3; ++b)
				nearBox = nearBox || (std::fabs(x - BOXES[b].centre.x) < BOXES[b].half.x + 0.3f && std::fabs(y - BOXES[b].centre.y) < BOXES[b].half.y + 0.3f);
			if (nearBox)
				continue;
			const CVec3 point(x, y, 0);
			const uint32_t texel = lookup.At(0, point, up);
			ASSERT_NE(texel, 0xDEADBEEFu) << x << " " << y;
			for (const auto &[shift, back] : {std::pair(16, c.floorBackColour.x), std::pair(8, c.floorBackColour.y)})
			{
				const int baked = int((texel >> shift) & 255);
				const int expected = ToByte(ReferenceLight(lights, point, up, back));
				const int error = std::abs(baked - expected);
				totalError += error;
				close += error <= 4 ? 1 : 0;
				++compared;
			}
		}
	ASSERT_GT(compared, 2000);
	::testing::Test::RecordProperty("floor_mean_error", std::to_string(totalError / compared));
	::testing::Test::RecordProperty("floor_close", std::to_string(close) + "/" + std::to_string(compared));
	EXPECT_LE(totalError / compared, c.meanError) << "mean error in bytes";
	EXPECT_GE(close, compared * c.closePercent / 100);

	// The near box's side towards the light against its far side.
	const CVec3 litPoint(-2, 0, 1), darkPoint(-4, 0, 1);
	const float lit = ToLinear(lookup.At(1, litPoint, CVec3(1, 0, 0)));
	const float dark = ToLinear(lookup.At(1, darkPoint, CVec3(-1, 0, 0)));
	const float expectedRatio = ReferenceLight(lights, litPoint, CVec3(1, 0, 0)) / ReferenceLight(lights, darkPoint, CVec3(-1, 0, 0));
	ASSERT_GT(dark, 0.0f);
	EXPECT_GT(expectedRatio, 2.0f);
	EXPECT_NEAR(lit / dark, expectedRatio, c.ratioTolerance * expectedRatio);
	::testing::Test::RecordProperty("side_ratio", std::to_string(lit / dark) + " expected " + std::to_string(expectedRatio));

	// The point light's shadow of the near box ends where the ray over its
	// far top edge (-4, 0, 2) meets the floor: x = -8.
	auto floorAt = [&](float x, float y) { return ToLinear(lookup.At(0, CVec3(x, y, 0), up)); };
	float shadowed = 0, open = 0;
	for (float x = -7; x <= -5; x += 0.1f)
		shadowed += floorAt(x, 0) / 21;
	for (float x = -9.8f; x <= -9; x += 0.1f)
		open += floorAt(x, 0) / 9;
	ASSERT_GT(open, shadowed * 1.5f);
	const float threshold = 0.5f * (shadowed + open);
	float edge = 0;
	for (float x = -5; x > -9.8f; x -= 0.02f)
		if (floorAt(x, 0) > threshold)
		{
			edge = x;
			break;
		}
	EXPECT_NEAR(edge, -8.0f, c.edgeTolerance);
	::testing::Test::RecordProperty("shadow_end", std::to_string(edge));
	// Sideways at x = -6 the shadow reaches y = +/-2 (the top face's corners
	// projected from the light).
	float side = 0;
	for (float y = 0; y < 4; y += 0.02f)
		if (floorAt(-6, y) > threshold)
		{
			side = y;
			break;
		}
	EXPECT_NEAR(side, 2.0f, c.edgeTolerance);
	::testing::Test::RecordProperty("shadow_side", std::to_string(side));
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		EXPECT_EQ(std::string(line), "1 lightmaps generated");
}
} // namespace

TEST_F(ArenaBakeOverGl, PreviewBakeMatchesTheLightAndShadowsOfTheGeometry)
{
	ExpectBakeMatchesTheGeometry({LM_QUALITY_PREVIEW, 150, 1.0, 98, 0.06f, 0.15f, CVec3(0, 0, 0)});
}

// A floor whose material has a specular colour: the light the point light
// sends from the floor's front is joined by the share the material's colour
// passes through, per channel.
TEST_F(ArenaBakeOverGl, PreviewBakeTakesTheFloorsColourOfLightFromBehind)
{
	ExpectBakeMatchesTheGeometry({LM_QUALITY_PREVIEW, 150, 1.0, 98, 0.06f, 0.15f, CVec3(0.6f, 0.25f, 0)});
}

// The final quality: 1,500 sky directions and the light the lit surfaces
// send on (surface lights traced through the arena), the same checks.
TEST_F(ArenaBakeOverGl, FinalBakeMatchesTheLightAndShadowsOfTheGeometry)
{
	ExpectBakeMatchesTheGeometry({LM_QUALITY_FINAL, 1500, 1.0, 98, 0.06f, 0.15f, CVec3(0.5f, 0.2f, 0)});
}

namespace
{
std::vector<char> FileBytes(const std::filesystem::path &path)
{
	std::vector<char> bytes;
	std::FILE *file = std::fopen(path.string().c_str(), "rb");
	if (!file)
		return bytes;
	char buffer[4096];
	size_t n = 0;
	while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
		bytes.insert(bytes.end(), buffer, buffer + n);
	std::fclose(file);
	return bytes;
}

std::vector<char> HolderBytes(CLightmapsHolder *holder)
{
	CMemoryStream stream;
	WriteLightmapsHolder(holder, &stream);
	return std::vector<char>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// The arena seen from above (x right, y up, 10 units to each edge), every
// part drawn through its lightmap texture with its lightmap coordinates.
std::vector<uint32_t> DrawAppliedArena(const SArena &arena)
{
	NGfx::SRenderContext context;
	SHMatrix view;
	view.m[0][0] = 0.1f;
	view.m[1][1] = 0.1f;
	view.m[2][2] = -0.01f;
	view.m[2][3] = 0.5f;
	view.m[3][3] = 1;
	SFBTransform pair;
	pair.forward = view;
	InvertMatrix(&pair.backward, view);
	context.SetTransform(pair);
	context.SetDepthMode(NGfx::DEPTH_NORMAL);
	context.SetCullMode(NGfx::CULLING_NONE);
	NGfx::ClearTarget(context, 0xFF0000FFu);
	context.SetProgram(14);
	context.SetProgramParam(22);
	for (const CObj<CStaticPart> &part : arena.parts)
	{
		CObjectInfo *laid = part->GetGeometryNode()->GetValue();
		SLMDrawMesh mesh;
		if (!laid || !MakeLMDrawMesh(*laid, part->GetTransform()->GetValue().forward, CVec3(0, 0, 0), &mesh))
			continue;
		context.Apply();
		// Lightmap coordinates from 16-bit page units to 0..1 of the atlas.
		const float scale[4] = {1.0f / 65536.0f, 0.5f, 0, 0};
		NGfx::SetVertexShaderConstantF(16, scale, 1);
		NGfx::SetTexture(0, part->GetLightmapTexture()->GetValue(), NGfx::FILTER_POINT);
		NGfx::STriListRange range;
		range.indices = mesh.indices.data();
		range.triCount = int32_t(mesh.indices.size() / 3);
		context.DrawTriListsMasked(mesh.vertices->GetValue(), &range, 1, 1);
		context.FlushGeometry();
	}
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}

uint32_t PixelAt(const std::vector<uint32_t> &frame, float x, float y)
{
	const int px = int((x / 10 + 1) * 0.5f * WIDTH);
	const int py = int((1 - y / 10) * 0.5f * HEIGHT);
	return frame[size_t(py * WIDTH + px)];
}
} // namespace

TEST_F(ArenaBakeOverGl, BakedFilesReadBackByteForByteAndApply)
{
	SArena arena;
	BuildArena(&arena);
	SLMFocus focus;
	focus.centre = CVec3(0, 0, 0);
	focus.radius = 40;
	CObj<CLightmapsHolder> baked = GenerateLightmaps(arena.view->GetScene(), arena.owner, 0, focus, LM_QUALITY_PREVIEW);
	ASSERT_TRUE(baked);
	const nstl::string name = MakeLightmapFileName(77);
	ASSERT_TRUE(SaveLightmapsFile(name, baked));
	const std::vector<char> written = FileBytes(dataFolder / "bin" / "lightmaps" / "77");
	ASSERT_FALSE(written.empty());
	EXPECT_EQ(written, HolderBytes(baked));
	CObj<CLightmapsHolder> loaded = LoadLightmapsFile(name);
	ASSERT_TRUE(loaded);
	EXPECT_EQ(HolderBytes(loaded), written);

	// Applied twice: each part's geometry is one lightmap node over its own.
	CGScene *scene = arena.view->GetScene();
	EXPECT_EQ(CreateLightmapTextures(scene, arena.owner, loaded), 3);
	EXPECT_EQ(CreateLightmapTextures(scene, arena.owner, loaded), 3);
	for (const CObj<CStaticPart> &part : arena.parts)
	{
		CLMGeometryGen *node = dynamic_cast<CLMGeometryGen *>(part->GetGeometryNode());
		ASSERT_TRUE(node);
		EXPECT_FALSE(node->IsBaking());
		EXPECT_TRUE(dynamic_cast<CShapeGeometry *>(node->GetSource()));
		const SLightmapInfo &info = loaded->map.find(part->GetInfo().id)->second;
		EXPECT_EQ(node->GetOffsetX(), info.x);
		EXPECT_EQ(node->GetOffsetY(), info.y);
		ASSERT_TRUE(dynamic_cast<CLightmapTexture *>(part->GetLightmapTexture()));
	}
	// Another owner's parts are left alone.
	CObj<CCTime> stranger = new CCTime;
	EXPECT_EQ(CreateLightmapTextures(scene, stranger, loaded), 0);

	// Drawn through the applied lightmaps, the floor shows what was baked:
	// the near box's shadow at x = -6 and the open floor beyond x = -8.
	SLookup lookup{loaded, &arena, {}};
	for (int i = 0; i < 3; ++i)
		lookup.laid[i] = dynamic_cast<CLMGeometryGen *>(arena.parts[i]->GetGeometryNode());
	const std::vector<uint32_t> frame = DrawAppliedArena(arena);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	const CVec3 up(0, 0, 1);
	for (const CVec3 &point : {CVec3(-6, 0.3f, 0), CVec3(-9.3f, 0.3f, 0), CVec3(6.3f, -2.3f, 0), CVec3(0.3f, -6.3f, 0)})
	{
		const int drawn = int((PixelAt(frame, point.x, point.y) >> 16) & 255);
		const int stored = int((lookup.At(0, point, up) >> 16) & 255);
		EXPECT_NEAR(drawn, stored, 3) << point.x << " " << point.y;
	}
	EXPECT_LT(ToLinear(PixelAt(frame, -6, 0.3f)), 0.7f * ToLinear(PixelAt(frame, -9.3f, 0.3f)));
}

namespace
{
// A preview bake of the arena and the lookup of its floor's atlas texels
// (the holder lives as long as the lookup reads it).
void BakeFloor(const SArena &arena, CObj<CLightmapsHolder> *holder, SLookup *lookup)
{
	*holder = GenerateLightmaps(arena.view->GetScene(), arena.owner, 0, SLMFocus(), LM_QUALITY_PREVIEW);
	ASSERT_TRUE(*holder);
	ASSERT_EQ((*holder)->map.size(), 3u);
	*lookup = SLookup{holder->GetPtr(), &arena, {}};
	const SLightmapInfo &info = (*holder)->map.find(BOXES[0].id)->second;
	lookup->laid[0] = new CLMGeometryGen(arena.parts[0]->GetGeometryNode(), false, info.x, info.y, info.density);
}
} // namespace

// The occluders of each pass are what the scene's walk puts into the render
// lists for its camera: a part that is not solid (no pass bit 0x8000) is
// baked but casts no shadow.
TEST_F(ArenaBakeOverGl, OnlySolidPartsCastShadowsInTheBake)
{
	SArena arena;
	BuildArena(&arena);
	arena.parts[1]->SetPassBits(uint16_t(CStaticPart::SHAPE_PASS_BITS & ~0x8000));
	CObj<CLightmapsHolder> holder;
	SLookup lookup{};
	ASSERT_NO_FATAL_FAILURE(BakeFloor(arena, &holder, &lookup));
	const CVec3 up(0, 0, 1);
	// Where the near box's shadow would lie the floor is lit as the loop
	// lights it without that box: nearer the light, brighter than beyond.
	const float behind = ToLinear(lookup.At(0, CVec3(-6, 0.3f, 0), up));
	const float beyond = ToLinear(lookup.At(0, CVec3(-9.3f, 0.3f, 0), up));
	EXPECT_GT(behind, beyond);
	// The tall box still shadows the floor behind it from the point light.
	const float shadowed = ToLinear(lookup.At(0, CVec3(6.5f, 4.9f, 0), up));
	const float open = ToLinear(lookup.At(0, CVec3(6.5f, -2.5f, 0), up));
	EXPECT_LT(shadowed, 0.7f * open);
}

// A solid particle set is an occluder as a solid part is: the scene's walk
// puts its quads into the lit particles' bucket 0 of each pass's lists, and
// the bake draws that bucket too. A square of particles hanging low over the
// open floor shadows the floor beneath it from the point light and the sky;
// the floor far from it keeps its light.
TEST_F(ArenaBakeOverGl, ASolidParticleSetShadowsTheFloorBeneathIt)
{
	const CVec3 under(5, -5, 0), far(-6.5f, 6.5f, 0);
	float lightUnder[2] = {0, 0}, lightFar[2] = {0, 0};
	for (int withParticles = 0; withParticles < 2; ++withParticles)
	{
		SArena arena;
		BuildArena(&arena);
		CObj<NTest::CTestEffect> effect = new NTest::CTestEffect;
		CObj<CParticles> set;
		if (withParticles)
		{
			NTest::STestQuad quad;
			quad.centre = CVec3(4.5f, -4.5f, 1);
			quad.halfSize = 1.5f;
			effect->quads.push_back(quad);
			SBound bound;
			bound.centre = quad.centre;
			bound.halfSize = CVec3(2, 2, 2);
			bound.radius = Length(bound.halfSize);
			// Every pass bit, the solid one (0x8000) among them.
			set = arena.view->GetScene()->CreateParticles(new NTest::CTestEffectNode(effect), new CCFBTransform(SFBTransform()), bound, 0xFFFF, 0);
			ASSERT_TRUE(set);
		}
		CObj<CLightmapsHolder> holder;
		SLookup lookup{};
		ASSERT_NO_FATAL_FAILURE(BakeFloor(arena, &holder, &lookup));
		const CVec3 up(0, 0, 1);
		lightUnder[withParticles] = ToLinear(lookup.At(0, under, up));
		lightFar[withParticles] = ToLinear(lookup.At(0, far, up));
	}
	ASSERT_GT(lightUnder[0], 0.0f);
	EXPECT_LT(lightUnder[1], 0.5f * lightUnder[0]);
	EXPECT_NEAR(lightFar[1], lightFar[0], 0.03f * lightFar[0]);
}

// What a preview bake asks of the device: its 150 sky directions are added
// twelve a pass (four groups of three under their own height maps), 13
// passes over the arena's 3 parts where one pass per three directions drew
// 50; only the texels of the page's parts are brought to gamma space for the
// read-back, not the whole 1024 x 1024 page.
TEST_F(ArenaBakeOverGl, APreviewBakeDrawsOnlyTheWorkItsPageNeeds)
{
	// The pixel program of the linear-to-gamma device effect.
	constexpr uint32_t LINEAR_TO_GAMMA_PROGRAM = 32;
	SArena arena;
	BuildArena(&arena);
	CGScene *scene = arena.view->GetScene();
	scene->UpdateParts();
	CRenderWrapper render(scene);
	SLMLightSet lights;
	MakeLightmapLightSet(render, LM_QUALITY_PREVIEW, &lights);
	ASSERT_EQ(lights.skyDirections.size(), 150u);
	std::vector<CObj<CStaticPart>> parts;
	CollectLightmapParts(render, arena.owner, 0, &parts);
	std::vector<SLMPage> pages;
	for (const CObj<CStaticPart> &part : parts)
		ASSERT_TRUE(LayoutLightmapPart(&pages, SLMFocus(), part));
	ASSERT_EQ(pages.size(), 1u);
	uint64_t texels = 0;
	for (const SLMPageEntry &entry : pages[0].entries)
		texels += uint64_t(entry.size[0]) * uint64_t(entry.size[1]);
	ASSERT_LT(texels, 1024u * 1024u / 2);
	SetGlDrawTiming(true);
	ResetGlDrawTimes();
	CObj<CLightmapsHolder> holder = GenerateLightmaps(scene, arena.owner, 0, SLMFocus(), LM_QUALITY_PREVIEW);
	const std::vector<SGlProgramTime> times = GetGlDrawTimes();
	SetGlDrawTiming(false);
	ASSERT_TRUE(holder);
	uint64_t skyDraws = 0;
	uint64_t gammaPixels = 0;
	for (const SGlProgramTime &row : times)
	{
		if (row.pixelProgram == uint32_t(NGfx::PROGRAM_LM_SKY))
			skyDraws += row.draws;
		if (row.pixelProgram == LINEAR_TO_GAMMA_PROGRAM)
			gammaPixels += row.pixels;
	}
	EXPECT_EQ(skyDraws, 13u * 3u);
	// Counted in whole 2 x 2 groups: a little more along the rectangles' edges.
	EXPECT_GE(gammaPixels, texels);
	EXPECT_LE(gammaPixels, texels + texels / 20);
}

TEST_F(ArenaBakeOverGl, ABakeWithoutLightsReadsBackBlack)
{
	SArena arena;
	BuildArena(&arena);
	// A quality that is neither preview nor final bakes with no light at all.
	CObj<CLightmapsHolder> holder = GenerateLightmaps(arena.view->GetScene(), arena.owner, 0, SLMFocus(), 7);
	ASSERT_TRUE(holder);
	ASSERT_EQ(holder->images.size(), 1u);
	uint32_t any = 0;
	for (int y = 0; y < 1024; ++y)
		for (int x = 0; x < 1024; ++x)
			any |= holder->images[0][y][x];
	EXPECT_EQ(any, 0u);
	// Only the owner's parts, and with an id filter only that id.
	EXPECT_EQ(GenerateLightmaps(arena.view->GetScene(), arena.owner, 2, SLMFocus(), 7)->map.size(), 1u);
	CObj<CCTime> stranger = new CCTime;
	CObj<CLightmapsHolder> none = GenerateLightmaps(arena.view->GetScene(), stranger, 0, SLMFocus(), 7);
	ASSERT_TRUE(none);
	EXPECT_EQ(none->map.size(), 0u);
	EXPECT_TRUE(none->images.empty());
}

TEST_F(ArenaBakeOverGl, PartsWhoseGeometryIsMarkedNoLMAreNotBaked)
{
	SArena arena;
	BuildArena(&arena);
	// As the mesh loader marks a model named "..._noLM".
	arena.parts[1]->GetGeometryNode()->GetValue()->lightmapped = false;
	std::vector<CObj<CStaticPart>> parts;
	CRenderWrapper render(arena.view->GetScene());
	CollectLightmapParts(render, arena.owner, 0, &parts);
	ASSERT_EQ(parts.size(), 2u);
	EXPECT_EQ(parts[0].GetPtr(), arena.parts[0].GetPtr());
	EXPECT_EQ(parts[1].GetPtr(), arena.parts[2].GetPtr());
	CObj<CLightmapsHolder> holder = GenerateLightmaps(arena.view->GetScene(), arena.owner, 0, SLMFocus(), 7);
	ASSERT_TRUE(holder);
	EXPECT_EQ(holder->map.size(), 2u);
	EXPECT_EQ(holder->map.count(BOXES[1].id), 0u);
	// Applying leaves the marked part with its own geometry and no lightmap.
	EXPECT_EQ(CreateLightmapTextures(arena.view->GetScene(), arena.owner, holder), 2);
	EXPECT_EQ(arena.parts[1]->GetLightmapTexture(), nullptr);
	EXPECT_TRUE(dynamic_cast<CShapeGeometry *>(arena.parts[1]->GetGeometryNode()));
}

TEST_F(ArenaBakeOverGl, LightsThatGiveNoLightLeaveTheBakeAsItWas)
{
	SArena arena;
	BuildArena(&arena);
	CGScene *scene = arena.view->GetScene();
	CObj<CLightmapsHolder> before = GenerateLightmaps(scene, arena.owner, 0, SLMFocus(), LM_QUALITY_PREVIEW);
	// A black light and one of radius 0.05 draw no pass and keep the order
	// of the two sums: the result is the same to the byte.
	CObj<CPointLight> black = scene->AddPointLight(CVec3(2, 2, 1), 10, CVec3(0, 0, 0));
	CObj<CPointLight> tiny = scene->AddPointLight(CVec3(-2, 2, 1), 0.05f, CVec3(1, 1, 1));
	CObj<CLightmapsHolder> after = GenerateLightmaps(scene, arena.owner, 0, SLMFocus(), LM_QUALITY_PREVIEW);
	ASSERT_TRUE(before && after);
	EXPECT_EQ(HolderBytes(after), HolderBytes(before));
}

namespace
{
// An arena object set of one changeable object ("gate", two first states,
// the first with one second state, the other with two) and one whose name
// would leave the lightmap folder.
class CFakeObjectSet : public ILightmapObjectSet
{
public:
	CObjectBase *owner = nullptr;
	int32_t counter = 5;
	std::vector<std::string> calls;

	int32_t GetRecordNumber() override { return 31; }
	CObjectBase *GetOwnerKey() override { return owner; }
	int32_t GetStateCounter() override { return counter; }
	void SetStateCounter(int32_t value) override { counter = value; }
	void GetObjectNames(nstl::vector<nstl::string> *names) override
	{
		names->push_back("gate");
		names->push_back("..\\..\\evil");
	}
	int32_t GetFirstStateCount(const nstl::string &) override { return 2; }
	int32_t GetSecondStateCount(const nstl::string &, int32_t first) override { return first + 1; }
	void SetObjectStates(const nstl::string &name, int32_t first, int32_t second) override
	{
		calls.push_back(std::string(name.c_str()) + " " + std::to_string(first) + " " + std::to_string(second));
		++counter;
	}
	int32_t GetObjectId(const nstl::string &) override { return 2; }
};
} // namespace

TEST_F(ArenaBakeOverGl, AnObjectSetBakesItsFilesInsideTheDataFolder)
{
	SArena arena;
	BuildArena(&arena);
	CFakeObjectSet set;
	set.owner = arena.owner;
	const int32_t frames = arena.view->GetScene()->GetFrameNumber();
	EXPECT_TRUE(CalcMapLightmaps(&set, arena.view, LM_QUALITY_PREVIEW));
	EXPECT_EQ(set.counter, 5);
	// One draw of the view before each of the three bakes, and the view's
	// display as it was.
	EXPECT_EQ(arena.view->GetScene()->GetFrameNumber(), frames + 3);
	EXPECT_EQ(arena.view->GetRenderMode(), RENDER_MODE_NORMAL);
	const std::vector<std::string> expectedCalls = {"gate 0 0", "..\\..\\evil 0 0", "gate 1 0", "gate 1 1"};
	EXPECT_EQ(set.calls, expectedCalls);
	const std::filesystem::path folder = dataFolder / "bin" / "lightmaps";
	for (const char *name : {"31", "31_gate_1_0", "31_gate_1_1"})
		EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
	// Only those three files were made, all in the lightmap folder.
	int files = 0;
	for (const auto &entry : std::filesystem::recursive_directory_iterator(dataFolder))
		files += entry.is_regular_file() ? 1 : 0;
	EXPECT_EQ(files, 4); // with the marker
	// The state files hold the gate's own part only (its id as the filter).
	CObj<CLightmapsHolder> gate = LoadLightmapsFile("bin\\lightmaps\\31_gate_1_1");
	ASSERT_TRUE(gate);
	EXPECT_EQ(gate->map.size(), 1u);
	EXPECT_EQ(gate->map.count(2), 1u);
	bool refused = false;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		refused = refused || std::string(line).find("evil") != std::string::npos;
	EXPECT_TRUE(refused);
}

namespace
{
const std::string PASS_REFERENCE = std::string(ENGINE_SOURCE_DIR) + "/lightmaps/tests/data/lightmap_pass_picture.png";

std::vector<uint32_t> DrawViewFrame(CGameView *view, const SDrawRequest &request)
{
	view->Draw(request);
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}
} // namespace

TEST_F(ArenaBakeOverGl, TheViewsLightmapPassDrawsTheAppliedLightmaps)
{
	SArena arena;
	BuildArena(&arena);
	CGScene *scene = arena.view->GetScene();
	SLMFocus focus;
	focus.centre = CVec3(0, 0, 0);
	focus.radius = 40;
	CObj<CLightmapsHolder> holder = GenerateLightmaps(scene, arena.owner, 0, focus, LM_QUALITY_PREVIEW);
	ASSERT_TRUE(holder);
	arena.view->SetRenderMode(RENDER_MODE_LIGHTMAPS);
	// Before the lightmaps are applied the pass has nothing to draw: the clear colour alone.
	SDrawRequest above;
	above.orthographic = true;
	above.plane = CVec2(20, 15);
	// Looking down from z = 100 towards z = -100: the tops face the view.
	above.nearZ = 100;
	above.farZ = -100;
	above.clearColour = 0xFF0000FFu;
	for (uint32_t pixel : DrawViewFrame(arena.view, above))
		ASSERT_EQ(pixel & 0xFFFFFFu, 0x0000FFu);

	ASSERT_EQ(RunViewLightmapPasses(arena.view, arena.owner, holder), 3);
	const std::vector<uint32_t> frame = DrawViewFrame(arena.view, above);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	// The lightmapped parts were drawn through their combined parts' geometry combiners.
	for (const CObj<CStaticPart> &part : arena.parts)
	{
		CMeshCombiner *combined = dynamic_cast<CMeshCombiner *>(part->GetCombinedPart());
		ASSERT_TRUE(combined);
		CCombinerSet *set = dynamic_cast<CCombinerSet *>(combined->GetLightmapCombiners());
		ASSERT_TRUE(set);
		const auto &listed = set->GetPerMaterialCombiner()->GetValue();
		EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const CPtr<CStaticPart> &p) { return p.GetPtr() == part.GetPtr(); }));
		EXPECT_EQ(combined->GetVertexCount(), 0);
	}
	// Seen from above, x right and y up, 10 units to the left and right edges
	// and 7.5 to the top and bottom: each floor pixel shows its stored texels.
	SLookup lookup{holder, &arena, {}};
	for (int i = 0; i < 3; ++i)
		lookup.laid[i] = dynamic_cast<CLMGeometryGen *>(arena.parts[i]->GetGeometryNode());
	auto pixelAt = [&](float x, float y) {
		const int px = int((x / 20 + 0.5f) * WIDTH);
		const int py = int((0.5f - y / 15) * HEIGHT);
		return frame[size_t(py * WIDTH + px)];
	};
	const CVec3 up(0, 0, 1);
	int compared = 0;
	for (float y = -7.1f; y < 7.2f; y += 1.0f)
		for (float x = -9.1f; x < 9.2f; x += 1.0f)
		{
			bool nearBox = false;
			for (int b = 1; b < 3; ++b)
				nearBox = nearBox || (std::fabs(x - BOXES[b].centre.x) < BOXES[b].half.x + 0.3f && std::fabs(y - BOXES[b].centre.y) < BOXES[b].half.y + 0.3f);
			if (nearBox)
				continue;
			// The texture is filtered: the drawn value lies within the stored
			// texels a texel around the point.
			const int drawn = int((pixelAt(x, y) >> 16) & 255);
			int lowest = 255, highest = 0;
			for (const CVec3 &d : {CVec3(0, 0, 0), CVec3(0.1f, 0, 0), CVec3(-0.1f, 0, 0), CVec3(0, 0.1f, 0), CVec3(0, -0.1f, 0)})
			{
				const int stored = int((lookup.At(0, CVec3(x, y, 0) + d, up) >> 16) & 255);
				lowest = std::min(lowest, stored);
				highest = std::max(highest, stored);
			}
			EXPECT_GE(drawn, lowest - 3) << x << " " << y;
			EXPECT_LE(drawn, highest + 3) << x << " " << y;
			++compared;
		}
	EXPECT_GT(compared, 200);
	// The point light's shadow of the near box against the open floor beyond it.
	EXPECT_LT(ToLinear(pixelAt(-6, 0.3f)), 0.7f * ToLinear(pixelAt(-9.3f, 0.3f)));
	// The tall box's top is lit from the sky alone and not by its own colour:
	// the lightmap pass shows grey light.
	const uint32_t top = pixelAt(4, 3);
	EXPECT_EQ((top >> 16) & 255, (top >> 8) & 255);
	EXPECT_EQ((top >> 8) & 255, top & 255);

	// The arena in perspective, lightmaps alone.
	SDrawRequest request;
	CVec3 direction(0.45f, 0.7f, -0.55f);
	Normalize(&direction);
	MakeMatrixLookDir(&request.camera, CVec3(-8, -13, 11), direction);
	request.fovDegrees = 70;
	request.nearZ = 0.5f;
	request.farZ = 100;
	request.clearColour = 0xFF203040u;
	const std::vector<uint32_t> picture = DrawViewFrame(arena.view, request);
	EXPECT_TRUE(NGfxTest::MatchesReference(picture, {PASS_REFERENCE, "lightmap_pass_picture_actual.png", "LIGHTMAP_PASS_PICTURE_WRITE", WIDTH, HEIGHT}));
}
