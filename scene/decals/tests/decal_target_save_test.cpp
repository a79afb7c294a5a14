// A decal target's save: the description (with its angle) in chunk 2, the
// keys in 3, the parts in 4 and the captured positions in 5; a save of the
// first layout (description in chunk 1) still loads.
#include <gtest/gtest.h>

#include <cstring>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "scene/decals/decals_manager.h"

using namespace NGScene;

namespace NDecalTargetSaveTest
{
namespace
{
SDecalDesc Described()
{
	SDecalDesc desc;
	desc.position = CVec3(1, 2, 3);
	desc.direction = CVec3(0, 0, -1);
	desc.size = 2.5f;
	desc.angle = 0.75f;
	return desc;
}

bool SameDesc(const SDecalDesc &a, const SDecalDesc &b) { return std::memcmp(&a, &b, sizeof(SDecalDesc)) == 0; }

// The target's fields inside chunk 1 of a stream, written by write.
template <class TWrite> void WriteInChunk(CMemoryStream *stream, TWrite &&write)
{
	CObj<IBinSaver> saver = CreateStructureSaver(stream, SAVER_WRITE);
	ASSERT_TRUE(saver->StartChunk(1, 1));
	write(*saver);
	saver->FinishChunk();
}

CObj<CDecalTarget> ReadTarget(CMemoryStream *stream)
{
	stream->Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(stream, SAVER_READ);
	CObj<CDecalTarget> target = new CDecalTarget;
	if (saver->StartChunk(1, 1))
	{
		target->Serialize(*saver);
		saver->FinishChunk();
	}
	return target;
}
} // namespace

TEST(DecalTargetSave, TheDescriptionLiesInChunkTwoWithItsAngle)
{
	CObj<CDecalTarget> target = new CDecalTarget(Described());
	target->GetKeys().push_back(SDecalKey{nullptr, 4});
	target->Capture(SDecalPartKey{nullptr, 4, nullptr}) = {CVec3(1, 1, 1), CVec3(2, 2, 2)};
	CMemoryStream stream;
	WriteInChunk(&stream, [&](IBinSaver &saver) { target->Serialize(saver); });
	// Read back by hand: chunk 2 holds the 32 bytes, chunk 1 is not written.
	stream.Seek(0);
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		ASSERT_TRUE(saver->StartChunk(1, 1));
		EXPECT_EQ(saver->CountChunks(1), 0);
		SDecalDesc raw;
		saver->DataChunk(2, &raw, sizeof(SDecalDesc), 1);
		EXPECT_TRUE(SameDesc(raw, Described()));
		saver->FinishChunk();
	}
	CObj<CDecalTarget> loaded = ReadTarget(&stream);
	EXPECT_TRUE(SameDesc(loaded->GetDesc(), Described()));
	EXPECT_EQ(loaded->GetDesc().angle, 0.75f);
	ASSERT_EQ(loaded->GetKeys().size(), 1u);
	EXPECT_EQ(loaded->GetKeys()[0].index, 4);
	const std::vector<CVec3> *captured = loaded->FindCaptured(SDecalPartKey{nullptr, 4, nullptr});
	ASSERT_NE(captured, nullptr);
	ASSERT_EQ(captured->size(), 2u);
	EXPECT_EQ((*captured)[1], CVec3(2, 2, 2));
}

TEST(DecalTargetSave, ASaveOfTheFirstLayoutStillLoads)
{
	// Description in 1, parts in 2, the key count in 3 and the keys in 4,
	// the captured count in 5 and the entries in 6.
	CMemoryStream stream;
	WriteInChunk(&stream, [](IBinSaver &saver) {
		SDecalDesc desc = Described();
		desc.angle = 0; // the word was an unused integer 0
		saver.DataChunk(1, &desc, sizeof(SDecalDesc), 1);
		nstl::vector<CPtr<CObjectBase>> parts;
		saver.AddPtrVector(2, &parts);
		int32_t count = 2;
		saver.DataChunk(3, &count, 4, 1);
		for (int32_t i = 0; i < count; ++i)
		{
			saver.StartChunk(4, i + 1);
			CPtr<CObjectBase> owner;
			int32_t index = 7 + i;
			saver.AddPtr(2, &owner);
			saver.DataChunk(3, &index, 4, 1);
			saver.FinishChunk();
		}
		count = 1;
		saver.DataChunk(5, &count, 4, 1);
		saver.StartChunk(6, 1);
		CPtr<CObjectBase> owner, geometry;
		int32_t index = 7;
		nstl::vector<CVec3> positions = {CVec3(5, 6, 7)};
		saver.AddPtr(2, &owner);
		saver.DataChunk(3, &index, 4, 1);
		saver.AddPtr(4, &geometry);
		saver.AddRawVector(5, &positions);
		saver.FinishChunk();
	});
	CObj<CDecalTarget> loaded = ReadTarget(&stream);
	SDecalDesc expected = Described();
	expected.angle = 0;
	EXPECT_TRUE(SameDesc(loaded->GetDesc(), expected));
	ASSERT_EQ(loaded->GetKeys().size(), 2u);
	EXPECT_EQ(loaded->GetKeys()[1].index, 8);
	const std::vector<CVec3> *captured = loaded->FindCaptured(SDecalPartKey{nullptr, 7, nullptr});
	ASSERT_NE(captured, nullptr);
	ASSERT_EQ(captured->size(), 1u);
	EXPECT_EQ((*captured)[0], CVec3(5, 6, 7));
}
} // namespace NDecalTargetSaveTest
