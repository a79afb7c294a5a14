// The exporter's AI geometry files: parts and the default lists, weighted
// points and their centre, skin entries turned into weights, files that do
// not hold together refused, and the in-memory road.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/ai_geometry_file.h"
#include "ai/ai_geometry_loaders.h"
#include "ai/mem_object_info.h"
#include "fileio/data_stream.h"

namespace
{
using namespace NAI;

// Runs the file through WriteExporterFile into memory, so the tests read what the writer produces.
// The bytes are copied out because the stream is destroyed when this function returns.
nstl::vector<uint8_t> Bytes(SExporterFile &file)
{
	CMemoryStream stream;
	WriteExporterFile(file, &stream);
	const uint8_t *data = reinterpret_cast<const uint8_t *>(stream.GetBuffer());
	return nstl::vector<uint8_t>(data, data + stream.GetSize());
}

// A right triangle with its corner at (x, 0, 0) and legs of length 1. The offset keeps parts apart
// along x, which makes their joint bound easy to work out.
SExporterPart Triangle(float x)
{
	SExporterPart part;
	part.vertices = {CVec3(x, 0, 0), CVec3(x + 1, 0, 0), CVec3(x, 1, 0)};
	part.triangles = {STriangle(0, 1, 2)};
	return part;
}

TEST(AIGeometryFile, APartMapReplacesTheDefaultListsAndWithoutOneTheyArePartZero)
{
	SExporterFile written;
	written.vertices = {CVec3(5, 5, 5), CVec3(6, 5, 5), CVec3(5, 6, 5)};
	written.triangles = {STriangle(0, 1, 2)};
	written.parts[3] = Triangle(0);
	written.parts[3].value = 42;
	written.parts[3].records.push_back(SPartRecord{{1, 2, 3, 4}});
	written.parts[8] = Triangle(10);
	const nstl::vector<uint8_t> bytes = Bytes(written);
	SExporterFile read;
	nstl::string error;
	ASSERT_TRUE(ReadExporterFile(bytes.data(), bytes.size(), &read, &error)) << error.c_str();
	CObj<CGeometryInfo> geometry = new CGeometryInfo;
	BuildGeometryFromFile(read, geometry);
	ASSERT_EQ(geometry->parts.size(), 2u);
	// Asserted rather than expected, because the next lines dereference the part.
	ASSERT_NE(geometry->FindPart(3), nullptr);
	EXPECT_EQ(geometry->FindPart(3)->value, 42);
	EXPECT_EQ(geometry->FindPart(3)->records[0].words[3], 4u);
	EXPECT_EQ(geometry->FindPart(0), nullptr) << "the default lists are ignored";
	// Part 3 spans x from 0 to 1 and part 8 from 10 to 11, so the joint box runs from 0 to 11 and
	// both its centre and its half size are 5.5.
	EXPECT_FLOAT_EQ(geometry->bound.centre.x, 5.5f);
	EXPECT_FLOAT_EQ(geometry->bound.halfSize.x, 5.5f);

	SExporterFile plain;
	plain.vertices = written.vertices;
	plain.triangles = written.triangles;
	const nstl::vector<uint8_t> plainBytes = Bytes(plain);
	// The same object that held parts 3 and 8 is read into again, so the count of one part below
	// also shows that earlier contents do not linger.
	ASSERT_TRUE(ReadExporterFile(plainBytes.data(), plainBytes.size(), &read, &error));
	CObj<CGeometryInfo> single = new CGeometryInfo;
	BuildGeometryFromFile(read, single);
	ASSERT_EQ(single->parts.size(), 1u);
	EXPECT_NE(single->FindPart(0), nullptr);
	EXPECT_EQ(single->weightedCentre, CVec3(0, 0, 0)) << "no weighted points: the centre is the origin";
}

TEST(AIGeometryFile, WeightsOfZeroOrBelowCountAsOne)
{
	// The last number of each point is its weight; the 0 before it fills the unused field.
	nstl::vector<SWeightedPoint> points = {{CVec3(0, 0, 0), 0, 0}, {CVec3(4, 0, 0), 0, -2}, {CVec3(0, 8, 0), 0, 3}};
	const CVec3 centre = ComputeWeightedCentre(&points);
	EXPECT_EQ(points[0].weight, 1.0f);
	EXPECT_EQ(points[1].weight, 1.0f);
	EXPECT_EQ(points[2].weight, 3.0f);
	// With the weights corrected to 1, 1 and 3 the total is 5. The x sum is 4 * 1 and the y sum is
	// 8 * 3, hence 4/5 and 24/5.
	EXPECT_FLOAT_EQ(centre.x, 4.0f / 5);
	EXPECT_FLOAT_EQ(centre.y, 24.0f / 5);
}

TEST(AIGeometryFile, SkinEntriesKeepFourInfluencesPerVertex)
{
	// Vertex 0 gets five entries, with weights 0.1 to 0.5 on bones 0 to 4, which is one more than
	// a record can hold. Vertex 1 gets a single entry on bone 9.
	nstl::vector<SSkinEntry> entries;
	for (int i = 0; i < 5; ++i)
		entries.push_back(SSkinEntry{0.1f * float(i + 1), 0, uint8_t(i), {0, 0, 0}});
	entries.push_back(SSkinEntry{1.0f, 1, 9, {0, 0, 0}});
	nstl::vector<SSkinWeights> weights;
	ConvertSkinEntries(entries, 2, &weights);
	ASSERT_EQ(weights.size(), 2u);
	// The first four entries are kept in their order; the fifth is dropped although its weight of
	// 0.5 is the largest.
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_FLOAT_EQ(weights[0].weights[i], 0.1f * float(i + 1));
		EXPECT_EQ(weights[0].bones[i], i);
	}
	EXPECT_EQ(weights[1].weights[0], 1.0f);
	EXPECT_EQ(weights[1].bones[0], 9);
	// The slot after the last influence must be zero, because posing stops at the first zero
	// weight.
	EXPECT_EQ(weights[1].weights[1], 0.0f);
	// With a vertex count of 1 the entry for vertex 1 lies past the end. The output vector is
	// reused, so it also has to shrink from two records to one.
	ConvertSkinEntries(entries, 1, &weights);
	EXPECT_EQ(weights.size(), 1u) << "an entry past the last vertex ends the conversion";
}

TEST(AIGeometryFile, FilesThatDoNotHoldTogetherAreRefused)
{
	// Each case applies one kind of damage to a freshly built file. The first damages the default
	// lists while a part map is present, so those lists are checked even when the geometry would
	// not use them.
	const struct
	{
		const char *what;
		void (*damage)(SExporterFile *);
	} cases[] = {
		{"triangle beyond the default vertices", [](SExporterFile *f) { f->triangles = {STriangle(0, 1, 3)}; }},
		{"triangle beyond a part's vertices", [](SExporterFile *f) { f->parts[1].triangles.push_back(STriangle(0, 2, 5)); }},
		{"skin entry beyond the vertices", [](SExporterFile *f) { f->parts[1].skin = {SSkinEntry{1, 7, 0, {0, 0, 0}}}; }},
		{"skin entry out of order", [](SExporterFile *f) {
			 // The three vertex numbers all exist; what this case tests is the step back from 1 to
			 // 0.
			 f->parts[1].skin = {SSkinEntry{1, 0, 0, {}}, SSkinEntry{1, 1, 0, {}}, SSkinEntry{1, 0, 0, {}}};
		 }},
		{"skin entries skipping a vertex", [](SExporterFile *f) { f->parts[1].skin = {SSkinEntry{1, 0, 0, {}}, SSkinEntry{1, 2, 0, {}}}; }},
		{"negative skin vertex", [](SExporterFile *f) { f->parts[1].skin = {SSkinEntry{1, -1, 0, {}}}; }},
	};
	for (const auto &c : cases)
	{
		SExporterFile file;
		file.vertices = {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0)};
		file.triangles = {STriangle(0, 1, 2)};
		file.parts[1] = Triangle(0);
		c.damage(&file);
		const nstl::vector<uint8_t> bytes = Bytes(file);
		SExporterFile read;
		nstl::string error;
		EXPECT_FALSE(ReadExporterFile(bytes.data(), bytes.size(), &read, &error)) << c.what;
		EXPECT_FALSE(error.empty()) << c.what;
		// A refused read must hand back no partial contents that a caller could mistake for a
		// file.
		EXPECT_TRUE(read.parts.empty() && read.vertices.empty()) << c.what;
	}
	// Bytes that are no chunk stream, and a stream cut short.
	SExporterFile file;
	file.parts[1] = Triangle(0);
	nstl::vector<uint8_t> bytes = Bytes(file);
	bytes.resize(bytes.size() / 2);
	SExporterFile read;
	nstl::string error;
	// A cut stream is allowed to be accepted. What matters then is that the triangles which were
	// read still index inside their own part's vertices.
	if (ReadExporterFile(bytes.data(), bytes.size(), &read, &error))
	{
		for (const auto &entry : read.parts)
			for (const STriangle &t : entry.second.triangles)
			{
				EXPECT_TRUE(t.i1 < entry.second.vertices.size() && t.i2 < entry.second.vertices.size() && t.i3 < entry.second.vertices.size());
			}
	}
	const uint8_t junk[] = {0xFF, 0x10, 0x00, 0x7F, 0x01};
	// The outputs may still hold something from the read above, so just the answer is checked
	// here.
	EXPECT_FALSE(ReadExporterFile(junk, sizeof(junk), &read, &error));
	// Empty input is refused, not taken for a file without parts.
	EXPECT_FALSE(ReadExporterFile(nullptr, 0, &read, &error));
}

TEST(AIGeometryFile, SkinPointsFromAFile)
{
	SExporterFile file;
	file.parts[2] = Triangle(0);
	// Vertex 0 is split evenly between bones 1 and 2, vertex 1 follows bone 1 and vertex 2 follows
	// bone 0. The entries run in ascending vertex order without gaps, as the reader demands.
	file.parts[2].skin = {SSkinEntry{0.5f, 0, 1, {}}, SSkinEntry{0.5f, 0, 2, {}}, SSkinEntry{1, 1, 1, {}}, SSkinEntry{1, 2, 0, {}}};
	const nstl::vector<uint8_t> bytes = Bytes(file);
	SExporterFile read;
	nstl::string error;
	ASSERT_TRUE(ReadExporterFile(bytes.data(), bytes.size(), &read, &error)) << error.c_str();
	CObj<CFileSkinPoints> skin = new CFileSkinPoints;
	BuildSkinPointsFromFile(read, skin);
	ASSERT_EQ(skin->parts.size(), 1u);
	const SSkinPart &part = skin->parts[2];
	EXPECT_EQ(part.vertices.size(), 3u);
	EXPECT_EQ(part.model.faces.size(), 1u);
	// Four entries become three records, one per vertex; the second entry of vertex 0 lands in its
	// slot 1, which the next line checks.
	ASSERT_EQ(part.weights.size(), 3u);
	EXPECT_EQ(part.weights[0].bones[1], 2);
	EXPECT_EQ(part.weights[2].bones[0], 0);
}

TEST(AIGeometryFile, AnInMemoryMeshGivesPartMinusOneWithEachPositionOnce)
{
	CObj<NWorld::CMemObject> mesh = new NWorld::CMemObject;
	ASSERT_TRUE(mesh->BuildSphere(CVec3(0, 0, 3), 1, 1));
	// The flat copy repeats positions at different indices.
	CObj<NWorld::CMemObject> flat = new NWorld::CMemObject;
	nstl::vector<NWorld::SMeshTriangle> triangles = mesh->GetTriangles();
	ASSERT_TRUE(flat->BuildFlatMesh(mesh->GetPoints(), triangles));
	// Guards the premise: if the flat copy repeated nothing, the vertex count below would match
	// even without merging.
	ASSERT_GT(flat->GetPoints().size(), mesh->GetPoints().size());
	CObj<CMemGeometryInfo> node = new CMemGeometryInfo(flat);
	const CGeometryInfo *geometry = node->GetValue();
	ASSERT_NE(geometry, nullptr);
	const SGeometryPart *part = geometry->FindPart(-1);
	ASSERT_NE(part, nullptr);
	// Matching the count of the original sphere shows that the repeated positions were merged
	// again.
	EXPECT_EQ(part->vertices.size(), mesh->GetPoints().size());
	EXPECT_EQ(part->model.faces.size(), 16u);
	EXPECT_TRUE(IsModelClosed(part->model));
	EXPECT_NEAR(geometry->bound.centre.z, 3.0f, 1e-5f);
}
} // namespace

namespace
{
TEST(MemObjectInfo, ASphereBecomesADescriptionWithItsTrianglesAndANullMeshNone)
{
	EXPECT_EQ(NGScene::CreateObjectInfo(nullptr), nullptr);
	CObj<NWorld::CMemObject> sphere = new NWorld::CMemObject;
	ASSERT_TRUE(sphere->BuildSphere(CVec3(0, 0, 1), 2, 2));
	CObj<NGScene::CMemObjectInfo> node = NGScene::CreateObjectInfo(sphere);
	NGScene::CObjectInfo *info = node->GetValue();
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->triangles.size(), 64u);
	// A closed triangle mesh shaped like a sphere has F / 2 + 2 vertices, so 64 triangles go with
	// 34 positions and none is duplicated.
	EXPECT_EQ(info->positions.size(), 34u);
	const SBound bound = info->GetBound();
	EXPECT_NEAR(bound.centre.z, 1.0f, 1e-4f);
	EXPECT_NEAR(bound.halfSize.x, 2.0f, 1e-4f);
}
} // namespace

namespace
{
// The fuzz target's seeds are files the reader accepts: an exporter file with
// a skinned part, records and weighted points, and a plain tetrahedron.
TEST(AIGeometryFile, TheFuzzSeedsAreAcceptedFiles)
{
	const struct
	{
		const char *name;
		size_t parts;
	} seeds[] = {{"parts_with_skin", 1}, {"tetrahedron", 1}};
	for (const auto &seed : seeds)
	{
		// The directory macro must expand to a string literal, since it is joined to the next
		// literal at compile time.
		const std::string path = std::string(ENGINE_SOURCE_DIR "/fuzz/seeds/ai_geometry_file/") + seed.name;
		FILE *in = fopen(path.c_str(), "rb");
		ASSERT_NE(in, nullptr) << path;
		nstl::vector<uint8_t> bytes;
		// The character stays an int until it is stored, so a 0xFF byte is not mistaken for EOF.
		for (int c = fgetc(in); c != EOF; c = fgetc(in))
			bytes.push_back(uint8_t(c));
		fclose(in);
		SExporterFile file;
		nstl::string error;
		ASSERT_TRUE(ReadExporterFile(bytes.data(), bytes.size(), &file, &error)) << seed.name << ": " << error.c_str();
		CObj<CGeometryInfo> geometry = new CGeometryInfo;
		BuildGeometryFromFile(file, geometry);
		// The count is taken after building the geometry, so a seed must yield its part and not
		// merely be readable.
		EXPECT_EQ(geometry->parts.size(), seed.parts) << seed.name;
	}
}
} // namespace
