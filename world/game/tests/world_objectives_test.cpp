// The world's objectives: keys a map does not define read as reached, setting
// one marks the object changed, and the saved form of the list.
#include <gtest/gtest.h>

#include <cstring>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "world/game/world_objectives.h"
#include "world/state/version_tracker.h"

namespace
{
using namespace NWorld;

nstl::vector<int32_t> Keys(std::initializer_list<int32_t> keys)
{
	nstl::vector<int32_t> result;
	for (int32_t key : keys)
		result.push_back(key);
	return result;
}

TEST(WorldObjectives, AMissingKeyReadsReachedAndSettingItChangesNothing)
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorldObjectives> objectives = new CWorldObjectives(tracker);
	tracker->CommitVersion();
	EXPECT_TRUE(objectives->IsObjectiveDone(0));
	EXPECT_TRUE(objectives->IsObjectiveDone(-7));
	objectives->SetObjectiveDone(3);
	EXPECT_FALSE(tracker->IsChanged(objectives->GetObjectID()));
}

TEST(WorldObjectives, SettingTheFirstEntryOfAKeyMarksTheObjectivesChanged)
{
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CWorldObjectives> objectives = new CWorldObjectives(tracker);
	objectives->SetObjectives(Keys({5, 2, 5}));
	tracker->CommitVersion();
	EXPECT_FALSE(objectives->IsObjectiveDone(5));
	EXPECT_FALSE(objectives->IsObjectiveDone(2));
	objectives->SetObjectiveDone(5);
	EXPECT_TRUE(tracker->IsChanged(objectives->GetObjectID()));
	EXPECT_TRUE(objectives->IsObjectiveDone(5));
	nstl::vector<int32_t> keys;
	objectives->GetObjectiveKeys(&keys);
	EXPECT_TRUE(keys == Keys({5, 2, 5}));
	// Only the first of the two entries of key 5 is set: a new list shows it.
	tracker->CommitVersion();
	objectives->SetObjectiveDone(5); // already set: nothing marked
	EXPECT_FALSE(tracker->IsChanged(objectives->GetObjectID()));
}

// The saved forms are read without the tracker (it would be loaded without an owner).
TEST(WorldObjectives, ThreeEntriesAreSavedAs24BytesAfterTheirCount)
{
	CObj<CWorldObjectives> objectives = new CWorldObjectives(nullptr);
	objectives->SetObjectives(Keys({0x01020304, 1, -1}));
	objectives->SetObjectiveDone(1);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &objectives);
	}
	// The object's data, read back chunk by chunk.
	stream.Seek(0);
	CObj<CWorldObjectives> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_FALSE(loaded->IsObjectiveDone(0x01020304));
	EXPECT_TRUE(loaded->IsObjectiveDone(1));
	EXPECT_FALSE(loaded->IsObjectiveDone(-1));

	// The chunks inside the object, through a saver over its snapshot.
	CMemoryStream snapshot;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&snapshot, SAVER_WRITE);
		saver->AddStruct(1, objectives.GetPtr());
	}
	snapshot.Seek(0);
	CObj<IBinSaver> reader = CreateStructureSaver(&snapshot, SAVER_READ);
	ASSERT_TRUE(reader->StartChunk(1, 1));
	ASSERT_TRUE(reader->StartChunk(2, 1));
	int32_t count = 0;
	reader->DataChunk(1, &count, 4, 1);
	EXPECT_EQ(count, 3);
	uint8_t bytes[24] = {};
	reader->DataChunk(2, bytes, 24, 1);
	const uint8_t expected[24] = {4, 3, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
	EXPECT_EQ(std::memcmp(bytes, expected, 24), 0);
	reader->FinishChunk();
	reader->FinishChunk();
}

TEST(WorldObjectives, AnEmptyListWritesNoEntryChunk)
{
	CObj<CWorldObjectives> objectives = new CWorldObjectives(nullptr);
	CMemoryStream snapshot;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&snapshot, SAVER_WRITE);
		saver->AddStruct(1, objectives.GetPtr());
	}
	snapshot.Seek(0);
	CObj<IBinSaver> reader = CreateStructureSaver(&snapshot, SAVER_READ);
	ASSERT_TRUE(reader->StartChunk(1, 1));
	ASSERT_TRUE(reader->StartChunk(2, 1));
	EXPECT_EQ(reader->CountChunks(2), 0);
	EXPECT_EQ(reader->CountChunks(1), 1);
}
} // namespace
