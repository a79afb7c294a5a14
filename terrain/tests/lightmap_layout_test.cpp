// The lightmap texel layout: triangles paired into quads along their long
// edges, quad sizes from leg lengths, the shelf packer, the layout mesh with
// its lightmap coordinates inside the page, and a description unpacked back.
#include <gtest/gtest.h>

#include "console/console_buffer.h"
#include "gfx/mesh_data.h"
#include "terrain/lightmap_layout.h"

using namespace NLightmap;

namespace
{
SMeshVertex Vertex(float x, float y, float u = 0, float v = 0)
{
	SMeshVertex vertex;
	vertex.position = CVec3(x, y, 0);
	vertex.normal = CVec3(0, 0, 1);
	vertex.u = u;
	vertex.v = v;
	return vertex;
}

// A w x h rectangle split along its diagonal from (0, 0) to (w, h), at an offset.
void AddRectangle(CMeshData *mesh, float x, float y, float w, float h)
{
	const uint16_t base = uint16_t(mesh->vertices.size());
	mesh->vertices.push_back(Vertex(x, y));
	mesh->vertices.push_back(Vertex(x + w, y));
	mesh->vertices.push_back(Vertex(x + w, y + h));
	mesh->vertices.push_back(Vertex(x, y + h));
	mesh->triangles.push_back(STriangle(base, base + 1, base + 2));
	mesh->triangles.push_back(STriangle(base, base + 2, base + 3));
}

void DrainConsole()
{
	while (GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
	{
	}
}
} // namespace

TEST(LightmapLayout, TwoHalvesOfARectangleMakeOneQuadAndALoneTriangleIsCompleted)
{
	CMeshData mesh;
	AddRectangle(&mesh, 0, 0, 4, 2);
	SLayout layout;
	LayoutLightmapQuads(&layout, mesh, 2.0f, 64);
	ASSERT_EQ(layout.quads.size(), 1u);
	const SQuadRecord &quad = layout.quads[0];
	// The first triangle's right angle is vertex 1, its long leg goes to 0, the short one to 2.
	EXPECT_EQ(quad.firstCorner, 1);
	EXPECT_EQ(quad.longEnd, 0);
	EXPECT_EQ(quad.shortEnd, 2);
	EXPECT_EQ(quad.secondCorner, 3);
	EXPECT_NE(quad.secondCode, 0);
	EXPECT_EQ(layout.rects[0].width, 8);
	EXPECT_EQ(layout.rects[0].height, 4);
	EXPECT_EQ(layout.pageWidth, 8);
	EXPECT_EQ(layout.pageHeight, 4);

	// One triangle alone: the fourth vertex completes the parallelogram, texture coordinates too.
	CMeshData lone;
	lone.vertices.push_back(Vertex(0, 0, 0, 0));
	lone.vertices.push_back(Vertex(3, 0, 1, 0));
	lone.vertices.push_back(Vertex(0, 3, 0, 1));
	lone.triangles.push_back(STriangle(0, 1, 2));
	CMeshData out;
	int32_t width = 0, height = 0;
	ASSERT_TRUE(BuildLightmapLayoutMesh(&out, &width, &height, lone, 1.0f, 64, 0, 0));
	ASSERT_EQ(out.vertices.size(), 4u);
	ASSERT_EQ(out.triangles.size(), 1u);
	EXPECT_EQ(out.vertices[3].position, CVec3(3, 3, 0));
	EXPECT_EQ(out.vertices[3].u, 1.0f);
	EXPECT_EQ(out.vertices[3].v, 1.0f);
	EXPECT_EQ(out.vertices[3].normal, CVec3(0, 0, 1));
	CMeshData full;
	nstl::vector<SQuadPlace> places;
	ASSERT_TRUE(BuildLightmapLayoutMeshFull(&full, &width, &height, lone, 1.0f, 64, 0, 0, &places));
	EXPECT_EQ(full.triangles.size(), 2u);
	ASSERT_EQ(places.size(), 1u);
	EXPECT_FALSE(places[0].paired);
}

TEST(LightmapLayout, TexelSizesFollowTheStepsAndALongThinTriangleIsClampedToTheLimit)
{
	struct SCase
	{
		float w, h, density;
		int32_t limit;
		int16_t width, height;
	};
	const SCase cases[] = {
		{5, 1, 1, 64, 6, 2},     // 5 texels rise to 6; 1 to the smallest, 2
		{9, 2.6f, 1, 64, 12, 3}, // 9 -> 12, 3 stays
		{200, 1, 1, 16, 16, 2},  // clamped to the limit
		{40, 30, 1, 16, 16, 16}, // the clamped width is not above the height: square
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
		CMeshData mesh;
		AddRectangle(&mesh, 0, 0, c.w, c.h);
		SLayout layout;
		LayoutLightmapQuads(&layout, mesh, c.density, c.limit);
		ASSERT_FALSE(layout.rects.empty());
		EXPECT_EQ(layout.rects[0].width, c.width);
		EXPECT_EQ(layout.rects[0].height, c.height);
		EXPECT_LE(layout.rects[0].height, layout.rects[0].width);
	}
}

TEST(LightmapLayout, ShelvesTakeLowerRectanglesBesideAndSubShelvesBelowHalfTheHeight)
{
	// 8 x 8 and 6 x 6 texels: the 6 joins the shelf of the 8 and takes its height.
	CMeshData mesh;
	AddRectangle(&mesh, 0, 0, 8, 8);
	AddRectangle(&mesh, 20, 0, 6, 6);
	SLayout layout;
	LayoutLightmapQuads(&layout, mesh, 1.0f, 64);
	ASSERT_EQ(layout.rects.size(), 2u);
	EXPECT_EQ(layout.pageWidth, 16);
	EXPECT_EQ(layout.pageHeight, 8);
	EXPECT_EQ(layout.rects[1].x, 8);
	EXPECT_EQ(layout.rects[1].y, 0);
	EXPECT_EQ(layout.rects[1].height, 8);

	// 12 x 8, 6 x 6 and 4 x 4 on a page 16 wide: the 6 does not fit beside
	// the 12, the 4 (at most half the shelf) opens a sub-shelf of 4 there, and
	// the 6 opens a shelf of its own above.
	CMeshData three;
	AddRectangle(&three, 0, 0, 12, 8);
	AddRectangle(&three, 20, 0, 6, 6);
	AddRectangle(&three, 40, 0, 4, 4);
	LayoutLightmapQuads(&layout, three, 1.0f, 64);
	ASSERT_EQ(layout.rects.size(), 3u);
	EXPECT_EQ(layout.pageWidth, 16);
	EXPECT_EQ(layout.pageHeight, 14);
	EXPECT_EQ(layout.rects[2].x, 12);
	EXPECT_EQ(layout.rects[2].y, 0);
	EXPECT_EQ(layout.rects[2].height, 4);
	EXPECT_EQ(layout.rects[1].x, 0);
	EXPECT_EQ(layout.rects[1].y, 8);
}

TEST(LightmapLayout, ShelvesHigherThanThePageIsWideDoubleTheWidth)
{
	// Sixteen 4 x 2 quads: area 128, first width 16, four shelves of 2 stack to 8.
	CMeshData mesh;
	for (int i = 0; i < 16; ++i)
		AddRectangle(&mesh, float(10 * i), 0, 4, 2);
	SLayout layout;
	LayoutLightmapQuads(&layout, mesh, 1.0f, 64);
	EXPECT_GE(layout.pageWidth, layout.pageHeight);
	// Thin tall quads: one each a shelf, so the width doubles until the stack fits.
	CMeshData tall;
	for (int i = 0; i < 12; ++i)
		AddRectangle(&tall, float(10 * i), 0, 32, 32);
	LayoutLightmapQuads(&layout, tall, 1.0f, 64);
	EXPECT_GE(layout.pageWidth, layout.pageHeight);
	EXPECT_EQ(layout.pageWidth, 128);
	// Every rectangle lies inside the page and none overlap.
	for (size_t i = 0; i < layout.rects.size(); ++i)
	{
		const SLayoutRect &a = layout.rects[i];
		EXPECT_LE(a.x + a.width, layout.pageWidth);
		EXPECT_LE(a.y + a.height, layout.pageHeight);
		for (size_t j = i + 1; j < layout.rects.size(); ++j)
		{
			const SLayoutRect &b = layout.rects[j];
			EXPECT_TRUE(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y);
		}
	}
}

TEST(LightmapLayout, AMeshTooWideForThePageLowersItsDensityOrIsSkippedNeverOverrunningThePage)
{
	CMeshData mesh;
	for (int i = 0; i < 12; ++i)
		AddRectangle(&mesh, float(10 * i), 0, 32, 32);
	CMeshData out;
	int32_t width = 0, height = 0;
	DrainConsole();
	// At density 1 the page would be 128 texels wide; the limit is 64.
	ASSERT_TRUE(BuildLightmapLayoutMesh(&out, &width, &height, mesh, 1.0f, 64, 0, 0));
	EXPECT_LE(width, 64);
	EXPECT_LE(height, 64);
	const float low = EncodeLightmapCoord(0), high = EncodeLightmapCoord(1);
	for (const CVec2 &c : out.secondTexCoords)
	{
		EXPECT_GE(c.x, low);
		EXPECT_LE(c.x, high);
		EXPECT_GE(c.y, low);
		EXPECT_LE(c.y, high);
	}
	// Placed at the far corner of the page, nothing fits: skipped with a line on the console.
	EXPECT_FALSE(BuildLightmapLayoutMesh(&out, &width, &height, mesh, 1.0f, 64, 62, 62));
	EXPECT_TRUE(out.vertices.empty());
	const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL);
	ASSERT_NE(line, nullptr);
	EXPECT_NE(std::string(line).find("lightmap layout skipped"), std::string::npos);
	DrainConsole();
}

TEST(LightmapLayout, CoordinatesAreInsetByTheMarginAndTheLayoutRepeats)
{
	CMeshData mesh;
	AddRectangle(&mesh, 0, 0, 4, 2);
	CMeshData out, again;
	int32_t width = 0, height = 0;
	ASSERT_TRUE(BuildLightmapLayoutMesh(&out, &width, &height, mesh, 2.0f, 64, 8, 16));
	ASSERT_EQ(out.secondTexCoords.size(), 4u);
	const float s = 1.0f / 64;
	EXPECT_EQ(out.secondTexCoords[0], CVec2(EncodeLightmapCoord(s * 8 + s * 0.5f), EncodeLightmapCoord(s * 16 + s * 0.5f)));
	EXPECT_EQ(out.secondTexCoords[3], CVec2(EncodeLightmapCoord(s * 16 - s * 0.5f), EncodeLightmapCoord(s * 20 - s * 0.5f)));
	EXPECT_EQ(EncodeLightmapCoord(0.5f), 0.0f);
	EXPECT_EQ(EncodeLightmapCoord(1.0f), 32767.0f / 2048.0f);
	ASSERT_TRUE(BuildLightmapLayoutMesh(&again, &width, &height, mesh, 2.0f, 64, 8, 16));
	EXPECT_EQ(again.secondTexCoords[2], out.secondTexCoords[2]);
	EXPECT_EQ(again.triangles[1], out.triangles[1]);
}

TEST(LightmapLayout, ADescriptionUnpacksToItsPositionsNormalsAndCoordinates)
{
	CMeshData mesh;
	AddRectangle(&mesh, 1, 2, 4, 2);
	mesh.vertices[2].u = 0.5f;
	mesh.vertices[2].v = -1.25f;
	NGScene::CObjectInfo info;
	ASSERT_TRUE(mesh.Build(&info, false));
	CMeshData unpacked;
	UnpackObjectInfo(&unpacked, info);
	ASSERT_EQ(unpacked.vertices.size(), info.packedVertices.size());
	ASSERT_EQ(unpacked.triangles.size(), 2u);
	for (size_t t = 0; t < 2; ++t)
		for (int corner = 0; corner < 3; ++corner)
		{
			const SMeshVertex &a = unpacked.vertices[unpacked.triangles[t][corner]];
			const SMeshVertex &b = mesh.vertices[mesh.triangles[t][corner]];
			EXPECT_EQ(a.position, b.position);
			EXPECT_EQ(a.normal, b.normal);
			EXPECT_EQ(a.u, b.u);
			EXPECT_EQ(a.v, b.v);
		}
}
