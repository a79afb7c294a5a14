// The resource database read from ".gdb" files of a mounted data folder: stubs
// for records referred to before (or without) their entry, typed references,
// old files without an entry count, iteration, clones and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/record_checks.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "fileio/text_records.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"

LINK_REGISTRATION_UNIT(TextRecords)

namespace
{
// A record with a plain value, a reference to its own class and a reference to another class. The
// chunk numbers in Serialize are repeated by hand in the writing helpers and entries below, so
// both sides have to change together.
struct STestUnit : public NDb::CResource
{
	DB_RECORD_METHODS(STestUnit, 0x7E570021);

public:
	// The default 7 marks a record whose health was never read, such as a stub or a clone after
	// DestroyContents.
	int32_t nHealth = 7;
	NDb::CRecordRef<STestUnit> pBuddy;
	NDb::CRecordRef<NDb::SText> pName;
	// Counts PostLoad calls and is not serialized, so it tells how often the pass reached this
	// object.
	int nPostLoads = 0;

	int Serialize(IBinSaver &saver) override
	{
		saver.Add(2, &nHealth);
		saver.AddRecordRef(3, &pBuddy);
		saver.AddRecordRef(4, &pName);
		return 0;
	}
	void PostLoad() override { ++nPostLoads; }
};
// Entries name their class by id only, so the database can create a unit only after this
// registration.
REGISTER_CLASS(STestUnit::typeID, STestUnit)

constexpr uint32_t UNIT = STestUnit::typeID;
constexpr uint32_t TEXT = NDb::SText::typeID;
constexpr uint32_t UNREGISTERED = 0x7E57FFFF;

// Writes what AddRecordRef reads: the class id in chunk 1 and the record number in chunk 2. Being
// untyped, it can also name a class that the receiving field does not accept.
void WriteRef(IBinSaver &saver, uint8_t id, uint32_t classId, int32_t record)
{
	saver.StartChunk(id, 1);
	saver.DataChunk(1, &classId, 4, 1);
	saver.DataChunk(2, &record, 4, 1);
	saver.FinishChunk();
}

void WriteHealth(IBinSaver &saver, int32_t health) { saver.DataChunk(2, &health, 4, 1); }

void WriteText(IBinSaver &saver, const std::u16string &text)
{
	nstl::wstring wide(text.data(), text.size());
	saver.StartChunk(2, 1);
	saver.WString(wide);
	saver.FinishChunk();
}

// One entry: class id, record number and what its Serialize part holds.
struct SEntry
{
	uint32_t classId;
	int32_t number;
	// An empty function is allowed and gives an entry whose fields chunk has nothing in it.
	std::function<void(IBinSaver &)> fields;
};

// A database file as the structure serializer writes it: with the true number
// of entries, the count given, or (withCount false) no count at all.
std::string MakeImage(const std::vector<SEntry> &entries, bool withCount = true, std::optional<int32_t> count = {})
{
	CMemoryStream stream;
	{
		// The saver's life ends with this block, before the buffer is copied, so the image is
		// taken from a finished file.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		// Chunk 1 is the record list. Inside it chunk 2 holds the count, and chunk 1 is repeated
		// once per entry with instance numbers starting at 1.
		saver.StartChunk(1, 1);
		if (withCount)
		{
			// A given count is written unchecked, which lets a caller state a number that
			// disagrees with the entries.
			int32_t stated = count ? *count : static_cast<int32_t>(entries.size());
			saver.DataChunk(2, &stated, 4, 1);
		}
		for (size_t i = 0; i < entries.size(); ++i)
		{
			uint32_t classId = entries[i].classId;
			int32_t number = entries[i].number;
			saver.StartChunk(1, static_cast<int>(i + 1));
			saver.DataChunk(1, &classId, 4, 1);
			saver.DataChunk(2, &number, 4, 1);
			saver.StartChunk(3, 1);
			if (entries[i].fields)
				entries[i].fields(saver);
			saver.FinishChunk();
			saver.FinishChunk();
		}
		saver.FinishChunk();
	}
	return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetSize()));
}

// The version chunk comes first: id, length byte, then the int32.
std::string WithVersion(std::string image, uint8_t version)
{
	// Offset 0 is the id, offset 1 the length and offset 2 the lowest byte of the little-endian
	// int32, so a small version needs just this byte.
	image[2] = static_cast<char>(version);
	return image;
}

// Null if the object is absent or of another class. Before PostLoadAll the lookup itself creates a
// stub for an unknown number, so checks that a record is absent use FindRecordSlot instead.
STestUnit *Unit(int32_t number) { return dynamic_cast<STestUnit *>(NDb::GetRecordObject(UNIT, number)); }

class ResourceDbTest : public ::testing::Test
{
protected:
	std::string tmp;
	std::string data;
	std::vector<std::string> debugLines;
	NPlatform::TDebugSink previousSink;

	void SetUp() override
	{
		// mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
		char pattern[] = "/tmp/resource_db_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		tmp = pattern;
		data = tmp + "/Data";
		std::filesystem::create_directories(data);
		// The record cache is global, so it is cleared here as well as in TearDown to keep tests
		// independent of each other.
		NDb::ClearCache();
		previousSink = NPlatform::SetDebugSink([this](const char *text) { debugLines.push_back(text); });
	}
	void TearDown() override
	{
		NDataStorage::Shutdown();
		NDb::ClearCache();
		// The sink refers to this fixture, so it has to be replaced before the fixture is
		// destroyed.
		NPlatform::SetDebugSink(previousSink);
		std::filesystem::remove_all(tmp);
	}
	void AddFile(const std::string &name, const std::string &bytes)
	{
		// The temporary stream closes at the end of the statement, so the file is complete before
		// Mount reads it.
		std::ofstream(data + "/" + name, std::ios::binary) << bytes;
	}
	// Mounting hands every ".gdb" to the database.
	void Mount() { ASSERT_TRUE(NDataStorage::Mount(data.c_str())); }
	// Counts slots, including those whose object is null.
	int CountRecords(uint32_t classId)
	{
		CObj<NDb::IDBIterator> it = NDb::CreateIterator(classId);
		int count = 0;
		for (; !it->IsEnd(); it->Next())
			++count;
		return count;
	}
};

TEST_F(ResourceDbTest, ForwardReferenceInSameFileResolvesToTheLaterEntry)
{
	// Entry 1 names record 2 before it is read, which creates a stub. The later entry must fill
	// that same object, since the reference already points to it.
	AddFile("units.gdb", MakeImage({
		{UNIT, 1, [](IBinSaver &s) { WriteHealth(s, 10); WriteRef(s, 3, UNIT, 2); }},
		{UNIT, 2, [](IBinSaver &s) { WriteHealth(s, 20); WriteRef(s, 3, UNIT, 1); }},
	}));
	Mount();
	STestUnit *first = Unit(1);
	STestUnit *second = Unit(2);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(first->pBuddy.GetPtr(), second);
	EXPECT_EQ(second->pBuddy.GetPtr(), first);
	EXPECT_EQ(second->nHealth, 20);
	EXPECT_EQ(second->GetRecordNumber(), 2);
	EXPECT_TRUE(NDb::FindRecordSlot(UNIT, 2)->bLoaded);
}

TEST_F(ResourceDbTest, ReferencesWorkAcrossFilesAndTypedReferenceFindsTexts)
{
	// The two records stand in different files. If a.gdb is read first, text 9 begins as a stub
	// that b.gdb fills.
	AddFile("a.gdb", MakeImage({{UNIT, 5, [](IBinSaver &s) { WriteRef(s, 4, TEXT, 9); }}}));
	AddFile("b.gdb", MakeImage({{TEXT, 9, [](IBinSaver &s) { WriteText(s, u"Archer"); }}}));
	Mount();
	ASSERT_NE(Unit(5), nullptr);
	ASSERT_NE(Unit(5)->pName.GetPtr(), nullptr);
	EXPECT_EQ(Unit(5)->pName.GetPtr(), NDb::GetRecordObject(TEXT, 9));
	EXPECT_EQ(Unit(5)->pName->wszText, nstl::wstring(u"Archer"));
}

TEST_F(ResourceDbTest, ReferenceToRecordNoFileHoldsIsAStubThatOutlivesThePostLoadPass)
{
	AddFile("units.gdb", MakeImage({{UNIT, 1, [](IBinSaver &s) { WriteRef(s, 3, UNIT, 42); }}}));
	Mount();
	STestUnit *stub = Unit(42);
	ASSERT_NE(stub, nullptr);
	EXPECT_EQ(Unit(1)->pBuddy.GetPtr(), stub);
	EXPECT_EQ(stub->nHealth, 7);
	EXPECT_EQ(stub->GetRecordNumber(), 42);
	// The slot exists, but bLoaded stays false because no entry defined it; this is what tells a
	// stub from a real record.
	EXPECT_FALSE(NDb::FindRecordSlot(UNIT, 42)->bLoaded);

	// The pass ends the phase in which lookups create records, and calls PostLoad once on each
	// object, stubs included.
	NDb::PostLoadAll();
	EXPECT_FALSE(NDb::IsCreatingRecords());
	EXPECT_EQ(Unit(42), stub);
	EXPECT_EQ(stub->nPostLoads, 1);
	EXPECT_EQ(Unit(1)->nPostLoads, 1);

	// After the pass a miss is null and leaves an empty slot that iteration meets.
	EXPECT_EQ(NDb::GetRecordObject(UNIT, 77), nullptr);
	CObj<NDb::IDBIterator> it = NDb::CreateIterator(UNIT);
	int empty = 0;
	for (; !it->IsEnd(); it->Next())
		empty += it->Get() == nullptr ? 1 : 0;
	EXPECT_EQ(empty, 1);
	// The three slots are the defined record 1, the stub 42 and the empty slot left by the lookup
	// of 77.
	EXPECT_EQ(CountRecords(UNIT), 3);
}

// The data's checks: a record named but never defined is listed as such;
// the look-ups after the pass that find no defined record (an absent one, a
// stub) are listed once each in their order, until the cache is cleared.
TEST_F(ResourceDbTest, UndefinedRecordsAndMissedLookUpsAreListed)
{
	// Unit 2 has no fields at all but still counts as defined, because its entry exists.
	AddFile("units.gdb", MakeImage({{UNIT, 1, [](IBinSaver &s) { WriteRef(s, 3, UNIT, 42); }}, {UNIT, 2, nullptr}}));
	Mount();
	const nstl::vector<NDb::SRecordKey> undefined = NDb::GetUndefinedRecords();
	ASSERT_EQ(undefined.size(), 1u);
	EXPECT_EQ(undefined[0].classId, UNIT);
	EXPECT_EQ(undefined[0].record, 42);
	NDb::PostLoadAll();
	EXPECT_TRUE(NDb::GetMissedLookups().empty()) << "the loading itself misses nothing";

	// Of these, 2 and 1 are defined, 77 is absent and asked for twice, 42 is a stub, and 0 is not
	// a valid number. That leaves 77 and 42, in the order of their first lookup.
	for (int32_t number : {2, 77, 42, 77, 1, 0})
		NDb::GetRecordObject(UNIT, number);
	std::vector<int32_t> missed;
	for (const NDb::SRecordKey &key : NDb::GetMissedLookups())
		missed.push_back(key.record);
	EXPECT_EQ(missed, (std::vector<int32_t>{77, 42}));
	NDb::ClearCache();
	EXPECT_TRUE(NDb::GetMissedLookups().empty());
	EXPECT_TRUE(NDb::GetUndefinedRecords().empty());
}

TEST_F(ResourceDbTest, ReferenceToRecordOfAnotherClassReadsAsNull)
{
	// The references are crossed: chunk 4, read into pName, names a unit, and chunk 3, read into
	// pBuddy, names a text. Both targets are defined, so only the class check can make them null.
	AddFile("units.gdb", MakeImage({
		{UNIT, 1, [](IBinSaver &s) { WriteRef(s, 4, UNIT, 2); WriteRef(s, 3, TEXT, 3); }},
		{UNIT, 2, nullptr},
		{TEXT, 3, [](IBinSaver &s) { WriteText(s, u"x"); }},
	}));
	Mount();
	ASSERT_NE(Unit(1), nullptr);
	EXPECT_EQ(Unit(1)->pName.GetPtr(), nullptr);
	EXPECT_EQ(Unit(1)->pBuddy.GetPtr(), nullptr);
}

TEST_F(ResourceDbTest, VersionOneFileWithoutCountIsReadByCountingEntries)
{
	// An old file needs both changes: the count left out and the version set to 1.
	AddFile("old.gdb", WithVersion(MakeImage({
		{UNIT, 1, [](IBinSaver &s) { WriteHealth(s, 11); }},
		{UNIT, 2, [](IBinSaver &s) { WriteHealth(s, 12); }},
		{UNIT, 3, [](IBinSaver &s) { WriteHealth(s, 13); }},
	}, false), 1));
	Mount();
	for (int32_t n = 1; n <= 3; ++n)
	{
		ASSERT_NE(Unit(n), nullptr);
		EXPECT_EQ(Unit(n)->nHealth, 10 + n);
	}
}

TEST_F(ResourceDbTest, EntryOfUnregisteredClassLeavesCacheUnchanged)
{
	AddFile("mixed.gdb", MakeImage({
		{UNREGISTERED, 1, [](IBinSaver &s) { WriteRef(s, 3, UNIT, 8); }},
		{UNIT, 2, [](IBinSaver &s) { WriteHealth(s, 3); }},
	}));
	Mount();
	EXPECT_EQ(NDb::FindRecordSlot(UNREGISTERED, 1), nullptr);
	// Reading the fields of the unregistered entry would have created a stub for unit 8. Its
	// absence shows that they were skipped.
	EXPECT_EQ(NDb::FindRecordSlot(UNIT, 8), nullptr);
	EXPECT_EQ(CountRecords(UNREGISTERED), 0);
	ASSERT_NE(Unit(2), nullptr);
	EXPECT_EQ(Unit(2)->nHealth, 3);
}

TEST_F(ResourceDbTest, IterationVisitsEveryRecordOfTheClassOnly)
{
	// Text 1 shares its number with unit 1, so records are told apart by class and number
	// together. A negative number such as -4 is valid too.
	AddFile("all.gdb", MakeImage({
		{UNIT, 1, nullptr},
		{TEXT, 1, nullptr},
		{UNIT, 12, nullptr},
		{UNIT, -4, nullptr},
	}));
	Mount();
	CObj<NDb::IDBIterator> it = NDb::CreateIterator(UNIT);
	std::vector<int32_t> seen;
	for (; !it->IsEnd(); it->Next())
		seen.push_back(it->Get()->GetRecordNumber());
	// Sorted because the check does not depend on the order in which the iterator visits records.
	std::sort(seen.begin(), seen.end());
	EXPECT_EQ(seen, (std::vector<int32_t>{-4, 1, 12}));
	// Going on past the end is allowed: Next returns false, Get returns null, and Begin starts
	// over.
	EXPECT_FALSE(it->Next());
	EXPECT_EQ(it->Get(), nullptr);
	it->Begin();
	EXPECT_FALSE(it->IsEnd());

	CObj<NDb::IDBIterator> none = NDb::CreateIterator(UNREGISTERED);
	EXPECT_TRUE(none->IsEnd());
	EXPECT_FALSE(none->Next());
	EXPECT_EQ(none->Get(), nullptr);
}

TEST_F(ResourceDbTest, CloneIsNumberedMinusOneAndNotInTheCache)
{
	AddFile("units.gdb", MakeImage({{UNIT, 3, [](IBinSaver &s) { WriteHealth(s, 30); WriteRef(s, 3, UNIT, 4); }}}));
	Mount();
	STestUnit *original = Unit(3);
	ASSERT_NE(original, nullptr);
	CObj<STestUnit> clone = dynamic_cast<STestUnit *>(original->Clone());
	ASSERT_TRUE(clone);
	EXPECT_EQ(clone->GetRecordNumber(), -1);
	EXPECT_EQ(clone->nHealth, 30);
	// The clone copies the reference, not the record behind it, so both units point to the one
	// stub 4.
	EXPECT_EQ(clone->pBuddy.GetPtr(), Unit(4));
	// A single owner means that only the local holder keeps the clone alive and the cache has no
	// share in it.
	EXPECT_EQ(clone->GetOwningWord() & CObjectBase::OWN_MASK, 1u);
	// The pass has to come before the lookup of -1, because until then a lookup may create a stub
	// instead of returning null.
	NDb::PostLoadAll();
	EXPECT_EQ(Unit(3), original);
	EXPECT_EQ(NDb::GetRecordObject(UNIT, -1), nullptr);

	clone->DestroyContents();
	// DestroyContents restores the default health but keeps the record number.
	EXPECT_EQ(clone->GetRecordNumber(), -1);
	EXPECT_EQ(clone->nHealth, 7);
}

TEST_F(ResourceDbTest, ZeroClassOrNumberBeforeThePassFindsNothingAndCreatesNothing)
{
	EXPECT_EQ(NDb::GetRecordObject(0, 5), nullptr);
	EXPECT_EQ(NDb::GetRecordObject(UNIT, 0), nullptr);
	// The slot checks follow the lookups on purpose: they would find anything those had created.
	EXPECT_EQ(NDb::FindRecordSlot(0, 5), nullptr);
	EXPECT_EQ(NDb::FindRecordSlot(UNIT, 0), nullptr);
	// A lookup before the pass creates the stub itself.
	ASSERT_NE(Unit(6), nullptr);
	EXPECT_EQ(Unit(6)->GetRecordNumber(), 6);
}

TEST_F(ResourceDbTest, ClearCacheReleasesRecordsAndStartsCreatingAgain)
{
	AddFile("units.gdb", MakeImage({{UNIT, 1, nullptr}}));
	Mount();
	// A CPtr does not keep the contents alive, but the object can still be asked whether they were
	// destroyed.
	CPtr<STestUnit> kept = Unit(1);
	NDb::PostLoadAll();
	NDb::ClearCache();
	EXPECT_TRUE(NDb::IsCreatingRecords());
	EXPECT_TRUE(kept->IsContentsDestroyed());
	// Unit(1) would create a new stub here, since the cache is creating records again.
	EXPECT_EQ(NDb::FindRecordSlot(UNIT, 1), nullptr);
}

// Damaged files are refused whole with a line naming them; the others load.
TEST_F(ResourceDbTest, DamagedFileIsRefusedWithMessageNamingIt)
{
	const std::string good = MakeImage({{UNIT, 1, [](IBinSaver &s) { WriteHealth(s, 5); }}});
	// The broken files use unit 2 and the good one unit 1, so a slot for unit 2 would mean that
	// part of a refused file got in.
	const std::string oneEntry = MakeImage({{UNIT, 2, [](IBinSaver &s) { WriteHealth(s, 6); }}});
	const struct
	{
		const char *what;
		std::string bytes;
	} cases[] = {
		{"cut off", oneEntry.substr(0, oneEntry.size() / 2)},
		{"trailing byte", oneEntry + "\x01"},
		{"not a database", "this is not a database file"},
		{"unknown version", WithVersion(oneEntry, 9)},
		{"count beyond the entries", MakeImage({{UNIT, 2, nullptr}}, true, 1000000000)},
		{"negative count", MakeImage({{UNIT, 2, nullptr}}, true, INT32_MIN)},
		{"fields overrun their chunk", MakeImage({{UNIT, 2, [](IBinSaver &s) {
			 nstl::string junk("\x05\x7f", 2); // a chunk header claiming 63 bytes
			 // The string goes straight into the fields chunk, so the reader takes its two bytes
			 // for a chunk header that promises more than is left.
			 s.String(junk);
		 }}})},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Each case starts from an unmounted storage, an empty cache and an empty folder. The old
		// debug lines go too, as a report from the case before would otherwise satisfy the check.
		NDataStorage::Shutdown();
		NDb::ClearCache();
		debugLines.clear();
		std::filesystem::remove_all(data);
		std::filesystem::create_directories(data);
		AddFile("good.gdb", good);
		AddFile("broken.gdb", c.bytes);
		Mount();
		ASSERT_NE(Unit(1), nullptr);
		EXPECT_EQ(Unit(1)->nHealth, 5);
		EXPECT_EQ(NDb::FindRecordSlot(UNIT, 2), nullptr);
		bool reported = false;
		for (const std::string &line : debugLines)
			reported = reported || (line.find("\"broken.gdb\"") != std::string::npos && line.find("damaged") != std::string::npos);
		EXPECT_TRUE(reported);
	}
}

TEST_F(ResourceDbTest, EmptyFileAndFileWithoutRecordListAddNothing)
{
	// This file has a record list with a count of 0, while nolist.gdb below has no list chunk at
	// all.
	AddFile("empty.gdb", MakeImage({}));
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
	}
	AddFile("nolist.gdb", std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetSize())));
	Mount();
	// Neither file counts as damaged, so nothing may be reported.
	EXPECT_TRUE(debugLines.empty());
	EXPECT_EQ(CountRecords(UNIT), 0);
}
} // namespace
