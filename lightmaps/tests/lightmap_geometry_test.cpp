// The lightmap geometry node over a box: the baking and the rendering
// layouts place every quad in the same rectangle of the page at the node's
// offset, a new source version lays the mesh out again, and a saved node
// loads with its source, mode, offset and density and builds the same mesh.
#include <gtest/gtest.h>

#include <algorithm>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "lightmaps/lightmap_geometry.h"
#include "scene/view/scene_parts.h"

using namespace NGScene;

namespace
{
// The page texels (x0, y0, x1, y1) the lightmap coordinates cover.
struct SExtent
{
	float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

SExtent ExtentOf(const CObjectInfo &info)
{
	SExtent e;
	for (const SPackedVertex &v : info.packedVertices)
	{
		const float x = (float(v.u2) + 32768.0f) / 64.0f;
		const float y = (float(v.v2) + 32768.0f) / 64.0f;
		e.x0 = std::min(e.x0, x);
		e.y0 = std::min(e.y0, y);
		e.x1 = std::max(e.x1, x);
		e.y1 = std::max(e.y1, y);
	}
	return e;
}
} // namespace

TEST(LightmapGeometry, BakingAndRenderingLayoutsShareTheRegion)
{
	CObj<CShapeGeometry> box = new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 2, 0.5f));
	CObj<CLMGeometryGen> baking = new CLMGeometryGen(box, true, 100, 200, 10);
	CObj<CLMGeometryGen> rendering = new CLMGeometryGen(box, false, 100, 200, 10);
	CObjectInfo *baked = baking->GetValue();
	CObjectInfo *rendered = rendering->GetValue();
	ASSERT_TRUE(baked && rendered);
	// Twelve triangles of the box in both; baking draws each quad whole.
	EXPECT_EQ(rendered->triangles.size(), 12u);
	EXPECT_GE(baked->triangles.size(), rendered->triangles.size());
	const SExtent b = ExtentOf(*baked);
	const SExtent r = ExtentOf(*rendered);
	EXPECT_GE(b.x0, 100.0f);
	EXPECT_GE(b.y0, 200.0f);
	// Insets of 0.45 and 0.5 texel from the same rectangles.
	EXPECT_NEAR(r.x0 - b.x0, 0.05f, 0.02f);
	EXPECT_NEAR(b.x1 - r.x1, 0.05f, 0.02f);
	EXPECT_NEAR(r.y0 - b.y0, 0.05f, 0.02f);
	EXPECT_NEAR(b.y0, 200.45f, 0.02f);
	EXPECT_NEAR(b.x0, 100.45f, 0.02f);
	EXPECT_EQ(UnwrapLightmapGeometry(rendering), box.GetPtr());
	EXPECT_EQ(UnwrapLightmapGeometry(box), box.GetPtr());
}

TEST(LightmapGeometry, ANewSourceVersionLaysTheMeshOutAgain)
{
	CObj<CShapeGeometry> box = new CShapeGeometry(CShapeGeometry::BOX, CVec3(1, 1, 1));
	CObj<CLMGeometryGen> node = new CLMGeometryGen(box, false, 0, 0, 10);
	node->Refresh();
	CObj<CObjectInfo> first = node->GetValue();
	const int version = node->GetVersion();
	node->Refresh();
	EXPECT_EQ(node->GetVersion(), version);
	box->IncrementVersion();
	AdvanceFrameRing();
	node->Refresh();
	EXPECT_NE(node->GetVersion(), version);
	EXPECT_NE(node->GetValue(), first.GetPtr());
}

TEST(LightmapGeometry, SavedNodeLoadsAndBuildsTheSameMesh)
{
	CObj<CLMGeometryGen> node = new CLMGeometryGen(new CShapeGeometry(CShapeGeometry::BOX, CVec3(3, 1, 1)), true, 64, 32, 4.5f);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &node);
	}
	stream.Seek(0);
	CObj<CLMGeometryGen> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	EXPECT_TRUE(loaded->IsBaking());
	EXPECT_EQ(loaded->GetOffsetX(), 64);
	EXPECT_EQ(loaded->GetOffsetY(), 32);
	EXPECT_EQ(loaded->GetDensity(), 4.5f);
	ASSERT_TRUE(loaded->GetSource());
	const CObjectInfo *a = node->GetValue();
	const CObjectInfo *b = loaded->GetValue();
	ASSERT_TRUE(a && b);
	ASSERT_EQ(a->packedVertices.size(), b->packedVertices.size());
	for (size_t i = 0; i < a->packedVertices.size(); ++i)
	{
		EXPECT_EQ(a->packedVertices[i].u2, b->packedVertices[i].u2);
		EXPECT_EQ(a->packedVertices[i].v2, b->packedVertices[i].v2);
	}
	EXPECT_EQ(a->triangles.size(), b->triangles.size());
}
