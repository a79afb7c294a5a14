// The world synchronisation source: indices, stamps, what a view reads, and
// the source saved and loaded.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/state/sync_source.h"

namespace NSyncTest
{
class CThing : public NVisit::IVisObj
{
	OBJECT_NOCOPY_METHODS(CThing);

public:
	int nId = 0;
	CThing() = default;
	explicit CThing(int id) : nId(id) {}
	void Visit(NVisit::IAIVisitor *) override {}
	void Visit(NVisit::IRenderVisitor *) override {}
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(1, &nId);
		return 0;
	}
};
} // namespace NSyncTest
REGISTER_CLASS(0x7E57A001, NSyncTest::CThing)

using NSyncTest::CThing;
using NWorld::CWorldSyncSrc;

namespace
{
// What a view reports in one frame: (index, object id or 0 for none).
struct SView
{
	int32_t lastStamp = -1;
	std::vector<std::pair<int, int>> Read(CWorldSyncSrc &source)
	{
		std::vector<std::pair<int, int>> seen;
		source.ReadChanges(&lastStamp, [&](int32_t index, NVisit::IVisObj *object) {
			seen.emplace_back(index, object ? static_cast<CThing *>(object)->nId : 0);
		});
		return seen;
	}
};
using TSeen = std::vector<std::pair<int, int>>;
} // namespace

TEST(WorldSyncSource, NewSourceReportsNothingAndStartsTheViewAtOne)
{
	CObj<CWorldSyncSrc> source = new CWorldSyncSrc;
	SView view;
	EXPECT_EQ(source->GetCounter(), 1);
	EXPECT_TRUE(view.Read(*source).empty());
	EXPECT_EQ(view.lastStamp, 1);
}

TEST(WorldSyncSource, ViewSeesEachChangedIndexOnceNewestFirst)
{
	CObj<CWorldSyncSrc> source = new CWorldSyncSrc;
	CObj<CThing> a = new CThing(10), b = new CThing(20), c = new CThing(30);
	SView view;
	EXPECT_EQ(source->Add(a), 1);
	EXPECT_EQ(source->Add(b), 2);
	EXPECT_EQ(source->Add(c), 3);
	EXPECT_EQ(view.Read(*source), (TSeen{{3, 30}, {2, 20}, {1, 10}}));
	// Changed twice between frames: reported once.
	source->Touch(1);
	source->Touch(2);
	source->Touch(1);
	EXPECT_EQ(view.Read(*source), (TSeen{{1, 10}, {2, 20}}));
	EXPECT_TRUE(view.Read(*source).empty());
}

TEST(WorldSyncSource, TouchingTheHeadOnlyRenewsItsStamp)
{
	CObj<CWorldSyncSrc> source = new CWorldSyncSrc;
	CObj<CThing> a = new CThing(1), b = new CThing(2);
	source->Add(a);
	source->Add(b);
	const auto before = source->GetEntries();
	source->Touch(2);
	const auto &after = source->GetEntries();
	EXPECT_EQ(after[0].nNext, 2);
	EXPECT_EQ(after[2].nNext, before[2].nNext);
	EXPECT_EQ(after[2].nStamp, before[2].nStamp + 1);
	EXPECT_EQ(source->GetCounter(), 4);
}

TEST(WorldSyncSource, RemovedIndexIsReportedWithoutObjectThenReused)
{
	CObj<CWorldSyncSrc> source = new CWorldSyncSrc;
	CObj<CThing> a = new CThing(1), b = new CThing(2), c = new CThing(3), d = new CThing(4);
	SView view;
	source->Add(a);
	source->Add(b);
	source->Add(c);
	view.Read(*source);
	source->Remove(3);
	EXPECT_EQ(view.Read(*source), (TSeen{{3, 0}}));
	// Removed and re-added before the view reads: seen once, with the new object.
	source->Remove(2);
	EXPECT_EQ(source->Add(d), 2);
	EXPECT_EQ(view.Read(*source), (TSeen{{2, 4}}));
	// Re-registering gives back the same index; the stamp advances by two.
	const int32_t counter = source->GetCounter();
	source->Remove(1);
	EXPECT_EQ(source->Add(a), 1);
	EXPECT_EQ(source->GetCounter(), counter + 2);
	EXPECT_EQ(view.Read(*source), (TSeen{{1, 1}}));
	// Index 3 is still free and is the next one handed out.
	EXPECT_EQ(source->Add(c), 3);
}

TEST(WorldSyncSource, SavedAndLoadedSourceKeepsIndicesStampsAndObjects)
{
	CObj<CWorldSyncSrc> source = new CWorldSyncSrc;
	CObj<CThing> a = new CThing(7), b = new CThing(8);
	source->Add(a);
	source->Add(b);
	source->Remove(1);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &source);
	}
	stream.Seek(0);
	CObj<CWorldSyncSrc> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->GetCounter(), source->GetCounter());
	EXPECT_EQ(loaded->GetFreeIndices().size(), 1u);
	SView view;
	EXPECT_EQ(view.Read(*loaded), (TSeen{{1, 0}, {2, 8}}));
	EXPECT_EQ(loaded->Add(b), 1);
}

TEST(WorldSyncSource, DamagedLinksLoadAsAnEmptySource)
{
	CObj<CWorldSyncSrc> source = new CWorldSyncSrc;
	CObj<CThing> a = new CThing(1);
	source->Add(a);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &source);
	}
	// Point the head's next link far outside the table: find the 4-byte value 1
	// stored as chunk 3 of the first entry and corrupt every such link.
	nstl::vector<uint8_t> bytes(stream.GetSize());
	stream.Seek(0);
	stream.Read(bytes.data(), int(bytes.size()));
	bool corrupted = false;
	for (size_t i = 0; i + 6 <= bytes.size(); ++i)
		if (bytes[i] == 3 && bytes[i + 1] == 8 && bytes[i + 2] == 1 && bytes[i + 3] == 0 && bytes[i + 4] == 0 && bytes[i + 5] == 0)
		{
			bytes[i + 5] = 0x40;
			corrupted = true;
		}
	ASSERT_TRUE(corrupted);
	CMemoryStream damaged;
	damaged.Write(bytes.data(), int(bytes.size()));
	damaged.Seek(0);
	CObj<CWorldSyncSrc> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&damaged, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	ASSERT_TRUE(IsValid(loaded));
	EXPECT_EQ(loaded->GetEntries().size(), 1u);
	SView view;
	EXPECT_TRUE(view.Read(*loaded).empty());
}
