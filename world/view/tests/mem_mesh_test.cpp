// The in-memory mesh in a save: its chunk layout (counted raw vectors of
// 12-byte points and normals and 6-byte triangles, then the flag), a mesh
// read back from the chunked serializer, and a save missing one chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fileio/bin_saver.h"
#include "fileio/chunkless_serializer.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/view/mem_mesh.h"

namespace
{
using NWorld::CMemMesh;
using NWorld::SMeshTriangle;

CObj<CMemMesh> OneTriangle()
{
	CObj<CMemMesh> mesh = new CMemMesh;
	mesh->BuildFlatMesh({CVec3(0, 0, 0), CVec3(2, 0, 0.5f), CVec3(0, 2, 1)}, {SMeshTriangle{0, 1, 2}});
	mesh->SetNormals({CVec3(0, 0, 1), CVec3(0, 0, 1), CVec3(0, 1, 0)});
	return mesh;
}

// The fields in order without chunk marks: the bytes each chunk holds.
std::string FieldBytes(CMemMesh *mesh)
{
	CMemoryStream stream;
	{
		CObj<CChunklessSerializer> saver = new CChunklessSerializer(nullptr, &stream, CHUNKLESS_WRITE);
		mesh->Serialize(*saver);
	}
	return std::string(stream.GetBuffer(), size_t(stream.GetSize()));
}

TEST(MemMesh, OneTriangleWritesItsPointsNormalsAndIndices)
{
	CObj<CMemMesh> mesh = OneTriangle();
	const std::string bytes = FieldBytes(mesh);
	ASSERT_EQ(bytes.size(), 4u + 36 + 4 + 36 + 4 + 6 + 1);
	int32_t count = 0;
	std::memcpy(&count, bytes.data(), 4);
	EXPECT_EQ(count, 3);
	float y = 0;
	std::memcpy(&y, bytes.data() + 4 + 12 + 8, 4);
	EXPECT_EQ(y, 0.5f);
	const unsigned char indices[] = {1, 0, 0, 0, 0, 0, 1, 0, 2, 0};
	EXPECT_EQ(std::memcmp(bytes.data() + 4 + 36 + 4 + 36, indices, sizeof(indices)), 0);
	EXPECT_EQ(bytes.back(), 0);

	CObj<CMemMesh> empty = new CMemMesh;
	EXPECT_EQ(FieldBytes(empty), std::string(13, '\0')) << "three zero counts and the flag";
}

TEST(MemMesh, AMeshComesBackThroughASaveAndAMissingChunkLeavesItsField)
{
	EXPECT_TRUE(NClassRegistry::IsClassRegistered(CMemMesh::CLASS_ID));
	CMemoryStream stream;
	CObj<CMemMesh> written = OneTriangle();
	{
		// The saver writes when it goes, while the mesh is still alive.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &written);
	}
	stream.Seek(0);
	CObj<CMemMesh> loaded;
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetPoints().size(), 3u);
	EXPECT_EQ(loaded->GetNormals()[2], CVec3(0, 1, 0));
	EXPECT_EQ(loaded->GetTriangles().size(), 1u);
	EXPECT_EQ(loaded->GetTriangles()[0], (SMeshTriangle{0, 1, 2}));

	// A save written without the normals: they stay as they were.
	CMemoryStream partial;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&partial, SAVER_WRITE);
		if (saver->StartChunk(1, 1))
		{
			nstl::vector<CVec3> points = {CVec3(1, 1, 1)};
			saver->AddRawVector(2, &points);
			nstl::vector<uint16_t> none;
			saver->AddRawVector(4, &none);
			uint8_t flag = 0;
			saver->Add(5, &flag);
			saver->FinishChunk();
		}
	}
	partial.Seek(0);
	CObj<CMemMesh> mesh = OneTriangle();
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&partial, SAVER_READ);
		loader->AddStruct(1, mesh.GetPtr());
	}
	EXPECT_EQ(mesh->GetPoints().size(), 1u);
	EXPECT_EQ(mesh->GetNormals().size(), 3u) << "chunk 3 absent";
	EXPECT_TRUE(mesh->GetTriangles().empty());
}
} // namespace
