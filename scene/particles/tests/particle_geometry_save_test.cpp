// Particle geometries and their triangle lists through a save: a loaded
// geometry holds the quads, records and boxes the saved one had written, of
// either vertex layout, and a damaged quad count loads as an empty geometry.
#include <gtest/gtest.h>

#include <cstring>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "gfx/linear_buffer.h"
#include "scene/particle_animators.h"
#include "scene/particles/particle_geometry.h"

using namespace NGScene;

namespace NParticleGeometrySaveTest
{
namespace
{
// Round trip through memory under chunk 1. The inner scope releases the writing saver before the
// stream is rewound for reading.
template <class T> CObj<T> SaveAndLoad(const CObj<T> &object)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		// AddObj also fills the pointer when loading, so it gets a local holder instead of the
		// const argument.
		CObj<T> saved = object;
		saver->AddObj(1, &saved);
	}
	stream.Seek(0);
	CObj<T> loaded;
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	saver->AddObj(1, &loaded);
	return loaded;
}

// Writes one record of two unit quads side by side in the xz plane: x runs 0 to 1 in the first and
// 1 to 2 in the second.
void WriteTwoQuads(CBaseParticlesGeometry *geometry)
{
	SParticleLightCursor cursor;
	cursor.du = 16;
	cursor.dv = 16;
	cursor.stepX = 16;
	cursor.wrapX = 64;
	SBound bound;
	geometry->OpenForWriting(nullptr, 0, bound, cursor, 0xFF808080);
	for (int q = 0; q < 2; ++q)
	{
		const CVec3 corners[4] = {CVec3(q, 0, 0), CVec3(q + 1.0f, 0, 0), CVec3(q + 1.0f, 0, 1), CVec3(q, 0, 1)};
		// Texture coordinates have 11 fractional bits, so 2048 is 1.0 and each quad spans the full
		// 0 to 1 range.
		const SQuadUV uv[4] = {{0, 2048}, {2048, 2048}, {2048, 0}, {0, 0}};
		geometry->WriteQuad(corners, 0x80FFFFFF, uv);
	}
	// Taken after the last quad and while the geometry is still open; the caller expects one bound
	// for the one record.
	geometry->TakeBoxSphere();
	geometry->CloseForWriting();
}

// Takes over the raw pointer in a CObj. The byte comparison covers 8 vertices, 2 quads of 4
// corners.
template <class T> void ExpectTheSameQuads(T *made)
{
	CObj<T> geometry = made;
	WriteTwoQuads(geometry);
	const CObj<T> loaded = SaveAndLoad(geometry);
	ASSERT_TRUE(loaded);
	ASSERT_EQ(loaded->GetQuadCount(), 2);
	EXPECT_EQ(std::memcmp(loaded->GetVertexBytes(), geometry->GetVertexBytes(), 8 * NGfx::LINEAR_BUFFER_STRIDE), 0);
	ASSERT_EQ(loaded->GetRecordCount(), 1);
	EXPECT_EQ(loaded->GetRecord(0).colour, 0xFF808080u);
	EXPECT_EQ(loaded->GetRecord(0).cursor.x, geometry->GetRecord(0).cursor.x);
	EXPECT_EQ(loaded->GetRecordBounds().size(), 1u);
	EXPECT_EQ(loaded->GetBox().min, geometry->GetBox().min);
	EXPECT_FALSE(loaded->IsOpen());

	// More quads claimed than a geometry holds: nothing of it is drawn.
	geometry->SetQuadCount(2000);
	// The false count is set only after the intact geometry has been compared. The load must still
	// give an object, just one with no quads and a null value.
	const CObj<T> damaged = SaveAndLoad(geometry);
	ASSERT_TRUE(damaged);
	EXPECT_EQ(damaged->GetQuadCount(), 0);
	EXPECT_EQ(damaged->GetValue(), nullptr);
}

TEST(ParticleGeometrySave, BothLayoutsLoadWithTheQuadsTheyHadWritten)
{
	SCameraFrame frame;
	frame.right = CVec3(1, 0, 0);
	{
		SCOPED_TRACE("fixed function");
		ExpectTheSameQuads(new CTnLParticlesGeometry(frame));
	}
	{
		SCOPED_TRACE("shaders");
		ExpectTheSameQuads(new CShaderParticlesGeometry(frame, 0x12345678));
	}
}

// The quad counts 5 and 7 come back in order, and the loaded list must report that it needs an
// update.
TEST(ParticleGeometrySave, ALoadedTriangleListMakesItsRangesAgain)
{
	CObj<CParticlesTriList> list = new CParticlesTriList;
	list->AddRecord(5);
	list->AddRecord(7);
	const CObj<CParticlesTriList> loaded = SaveAndLoad(list);
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetRecordQuads(), std::vector<int32_t>({5, 7}));
	EXPECT_TRUE(loaded->NeedUpdate());
}
} // namespace
} // namespace NParticleGeometrySaveTest
