// The data storage over archives made by Python's zipfile and by the zip
// tool: lookups in any case and with either separator, precedence by time,
// damaged archives and members, the ".gdb" hook and writing under the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/win_file.h"
#include "fileio/zip_directory.h"
#include "platform/debug_output.h"

namespace
{
// The distribution's interpreter starts fastest; any python3 on the path will do.
const std::string PYTHON = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
const std::string FIXTURE = PYTHON + " " + ENGINE_SOURCE_DIR + "/fileio/tests/pak_fixture.py";

std::string Quote(const std::string &s) { return "'" + s + "'"; }

void RunShell(const std::string &command)
{
	ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void WriteFile(const std::string &path, const std::string &bytes)
{
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a stream whole and drops it.
std::string ReadAll(IDataStream *raw)
{
	CPtr<IDataStream> stream = raw;
	std::string bytes;
	char buffer[4096];
	for (int got; (got = stream->Read(buffer, sizeof(buffer))) > 0;)
		bytes.append(buffer, got);
	return bytes;
}

std::string OpenText(const char *name, int mode = 1)
{
	IDataStream *stream = NFile::OpenRead(name, mode);
	return stream ? ReadAll(stream) : std::string("<null>");
}

int g_databaseCalls = 0;
std::vector<std::string> g_databaseNames;
void CountDatabase(const char *name)
{
	++g_databaseCalls;
	g_databaseNames.push_back(name);
}

class CNameList : public NDataStorage::IMountListener
{
	OBJECT_NOCOPY_METHODS(CNameList);

public:
	std::set<std::string> *names = nullptr;
	void OnEntryMounted(const char *name) override { names->insert(name); }
};

class DataStorageTest : public ::testing::Test
{
protected:
	std::string tmp;
	std::string data;
	std::vector<std::string> debugLines;
	NPlatform::TDebugSink previousSink;
	// The database's own loader: these tests mount without it (one installs
	// a counter) and put it back for the tests that run next.
	NDataStorage::TDatabaseLoader previousLoader = nullptr;

	void SetUp() override
	{
		previousLoader = NDataStorage::SetDatabaseLoader(nullptr);
		char pattern[] = "/tmp/pak_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		tmp = pattern;
		data = tmp + "/Data";
		std::filesystem::create_directories(data);
		previousSink = NPlatform::SetDebugSink([this](const char *text) { debugLines.push_back(text); });
		g_databaseCalls = 0;
		g_databaseNames.clear();
	}
	void TearDown() override
	{
		NDataStorage::Shutdown();
		NDataStorage::SetDatabaseLoader(previousLoader);
		NPlatform::SetDebugSink(previousSink);
		std::filesystem::remove_all(tmp);
	}

	// Fixture commands are queued and run by one interpreter before the storage mounts.
	std::string fixtureCommands;
	void Fixture(const std::string &command) { fixtureCommands += (fixtureCommands.empty() ? " " : " -- ") + command; }
	void RunFixture()
	{
		if (!fixtureCommands.empty())
			RunShell(FIXTURE + fixtureCommands);
		fixtureCommands.clear();
	}
	// An archive from the fixture script's JSON description.
	void MakePak(const std::string &path, const std::string &json) { Fixture("make " + Quote(path) + " " + Quote(json)); }
	void Touch(const std::string &path, const char *date) { Fixture("touch " + Quote(path) + " " + date); }
	bool Mount()
	{
		RunFixture();
		return NDataStorage::Mount(data.c_str());
	}
	bool DebugSaid(const std::string &text) const
	{
		return std::any_of(debugLines.begin(), debugLines.end(), [&](const std::string &line) { return line.find(text) != std::string::npos; });
	}
};

const char *MIXED_PAK = R"({"members": [
	{"name": "Textures/", "folder": true},
	{"name": "Textures/Stone.dds", "text": "stone texels", "method": "stored"},
	{"name": "Text/Hello.TXT", "text": "hello hello hello hello hello", "method": "deflated"},
	{"name": "Noise.bin", "random": 5000, "method": "deflated"},
	{"name": "Empty.txt", "text": ""}]})";

TEST_F(DataStorageTest, MembersAndLooseFilesOpenInAnyCaseWithEitherSeparator)
{
	MakePak(data + "/Base.pak", MIXED_PAK);
	WriteFile(data + "/Loose/Note.TXT", "loose note");
	WriteFile(data + "/Zero.txt", "");
	std::set<std::string> names;
	CNameList *listener = new CNameList;
	listener->names = &names;
	NDataStorage::AddMountListener(listener);
	ASSERT_TRUE(Mount());
	NDataStorage::RemoveMountListener(listener);

	// Folders and empty files are not entries; the archive itself is a loose file.
	EXPECT_EQ(names, (std::set<std::string>{"textures\\stone.dds", "text\\hello.txt", "noise.bin", "loose\\note.txt", "base.pak"}));
	const struct
	{
		const char *name;
		const char *expected;
	} cases[] = {
		{"textures\\stone.dds", "stone texels"},
		{"TEXTURES/Stone.DDS", "stone texels"},
		{"text/hello.txt", "hello hello hello hello hello"},
		{"Text\\HELLO.txt", "hello hello hello hello hello"},
		{"LOOSE/note.txt", "loose note"},
		{"zero.txt", ""},          // not registered: found on disk
		{"empty.txt", "<null>"},   // an empty member is not registered and is not on disk
		{"missing.txt", "<null>"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(OpenText(c.name), c.expected) << c.name;
	EXPECT_EQ(OpenText("noise.bin").size(), 5000u);
	EXPECT_TRUE(NFile::DoesFileExist("Textures/STONE.dds", 1));
	EXPECT_FALSE(NFile::DoesFileExist("empty.txt", 1));

	// Member statistics come from the directory: size and the DOS date-time 2004-03-15 12:30:10.
	SFileStats stats;
	ASSERT_TRUE(NFile::GetFileStats(&stats, "text\\hello.txt"));
	const uint32_t dosTime = (24u << 25 | 3u << 21 | 15u << 16) | (12u << 11 | 30u << 5 | 5u);
	EXPECT_EQ(stats.nSize, 29u);
	EXPECT_EQ(stats.mtime, dosTime);
	IDataStream *member = NFile::OpenRead("textures\\stone.dds", 1);
	ASSERT_NE(member, nullptr);
	CPtr<IDataStream> held = member;
	ASSERT_TRUE(member->GetStats(&stats));
	EXPECT_EQ(stats.mtime, dosTime);
	EXPECT_EQ(stats.nMode, 1u);

	// A stored member stays readable after the storage is closed.
	NDataStorage::Shutdown();
	member->Seek(0, SEEK_FROM_START);
	char buffer[32] = {};
	EXPECT_EQ(member->Read(buffer, sizeof(buffer)), 12);
	EXPECT_STREQ(buffer, "stone texels");
}

TEST_F(DataStorageTest, ArchivesOfTheZipToolIncludingFoldersAndDataDescriptors)
{
	const std::string src = tmp + "/src";
	WriteFile(src + "/Models/Hero.mdl", std::string(3000, 'h'));
	WriteFile(src + "/Models/Stored.dds", "stored by the zip tool");
	WriteFile(src + "/readme.txt", "zip tool readme readme readme");
	RunShell("cd " + Quote(src) + " && zip -q -r -X -n .dds " + Quote(data + "/tool.pak") + " Models readme.txt");
	// Sizes and CRC after the data (a data descriptor): the local header's sizes are zero.
	WriteFile(src + "/Described.txt", "described described described");
	RunShell("cd " + Quote(src) + " && zip -q -X -fd " + Quote(data + "/described.pak") + " Described.txt");
	ASSERT_TRUE(Mount());
	EXPECT_EQ(OpenText("models\\hero.mdl"), std::string(3000, 'h'));
	EXPECT_EQ(OpenText("models/stored.dds"), "stored by the zip tool");
	EXPECT_EQ(OpenText("README.TXT"), "zip tool readme readme readme");
	EXPECT_EQ(OpenText("described.txt"), "described described described");
	EXPECT_FALSE(NFile::DoesFileExist("models", 1)); // the folder entry is skipped
	EXPECT_TRUE(debugLines.empty());
}

TEST_F(DataStorageTest, TheNewestFileOfANameWinsAndTheFirstRegisteredOnEqualTimes)
{
	const char *older = "2004, 1, 1, 10, 0, 0";
	const char *newer = "2004, 6, 1, 10, 0, 0";
	auto pak = [&](const std::string &file, const char *name, const char *text, const char *date) {
		MakePak(data + "/" + file, std::string(R"({"members": [{"name": ")") + name + R"(", "text": ")" + text + R"(", "date": [)" + date + "]}]}");
	};
	pak("a.pak", "Textures/Stone.dds", "from a (older)", older);
	pak("b.pak", "textures/stone.dds", "from b (newer)", newer);
	pak("a.pak2", "x", "x", older); // not an archive name: only a loose file
	pak("c.pak", "Same.txt", "from c", older);
	pak("d.pak", "same.txt", "from d", older);
	pak("e.pak", "Loose.txt", "member", older);
	pak("f.pak", "Tie.txt", "member", older);
	RunFixture(); // the loose files below are written after the archives
	WriteFile(data + "/loose.txt", "newer loose file");
	Touch(data + "/loose.txt", "2004 1 1 10 0 2");
	WriteFile(data + "/Tie.txt", "loose file of the same time");
	Touch(data + "/Tie.txt", "2004 1 1 10 0 0");
	ASSERT_TRUE(Mount());

	EXPECT_EQ(OpenText("textures\\stone.dds"), "from b (newer)");
	EXPECT_EQ(OpenText("loose.txt"), "newer loose file");
	EXPECT_EQ(OpenText("tie.txt"), "member");
	// Equal times: the archive enumerated first keeps the name.
	std::string firstOfCD;
	for (const NDataStorage::SArchiveInfo &archive : NDataStorage::GetArchives())
	{
		const std::string name = archive.name.c_str();
		if (firstOfCD.empty() && (name.ends_with("c.pak") || name.ends_with("d.pak")))
			firstOfCD = name.ends_with("c.pak") ? "from c" : "from d";
	}
	EXPECT_EQ(OpenText("same.txt"), firstOfCD);
	EXPECT_EQ(NDataStorage::GetArchives().size(), 6u);

	IDataStream *a = NFile::OpenRead("loose.txt", 1);
	IDataStream *b = NFile::OpenRead("tie.txt", 1);
	CPtr<IDataStream> ha = a, hb = b;
	EXPECT_EQ(NDataStorage::CompareFileTimes(a, b), 1);
	EXPECT_EQ(NDataStorage::CompareFileTimes(b, a), -1);
	EXPECT_EQ(NDataStorage::CompareFileTimes(a, nullptr), 0);
}

TEST_F(DataStorageTest, DamagedArchivesContributeNothingAndDamagedMembersAreRefused)
{
	MakePak(data + "/good.pak", MIXED_PAK);
	MakePak(data + "/comment.pak", R"({"comment": "a comment after the end record", "members": [{"name": "commented.txt", "text": "c"}]})");
	MakePak(data + "/cut.pak", MIXED_PAK);
	RunFixture();
	std::filesystem::resize_file(data + "/cut.pak", std::filesystem::file_size(data + "/cut.pak") - 30);
	MakePak(data + "/flipped.pak", R"({"members": [{"name": "Flip/Deflated.txt", "random": 3000, "method": "deflated"},
		{"name": "Flip/Stored.txt", "random": 300, "method": "stored"}]})");
	Fixture("flip " + Quote(data + "/flipped.pak") + " Flip/Deflated.txt");
	Fixture("flip " + Quote(data + "/flipped.pak") + " Flip/Stored.txt");
	MakePak(data + "/long.pak", R"({"members": [{"name": "Long.txt", "text": "runs past the end", "method": "stored"}]})");
	Fixture("oversize " + Quote(data + "/long.pak") + " Long.txt");
	ASSERT_TRUE(Mount());

	int readable = 0;
	for (const NDataStorage::SArchiveInfo &archive : NDataStorage::GetArchives())
		readable += archive.readable ? 1 : 0;
	EXPECT_EQ(readable, 3); // good, flipped and long
	EXPECT_FALSE(NFile::DoesFileExist("commented.txt", 1));
	EXPECT_TRUE(DebugSaid("comment.pak is not recognised"));
	EXPECT_TRUE(DebugSaid("cut.pak is not recognised"));
	EXPECT_EQ(OpenText("textures\\stone.dds"), "stone texels");

	const struct
	{
		const char *name;
		const char *reason;
	} refused[] = {
		{"flip\\deflated.txt", "pak: damaged member Flip\\Deflated.txt in "},
		{"flip\\stored.txt", "pak: damaged member Flip\\Stored.txt in "},
		{"long.txt", "data runs past the end of the archive"},
	};
	for (const auto &c : refused)
	{
		debugLines.clear();
		EXPECT_EQ(NFile::OpenRead(c.name, 1), nullptr) << c.name;
		EXPECT_TRUE(DebugSaid(c.reason)) << c.name;
	}
	// A refused stored member stays refused on the next open.
	EXPECT_EQ(NFile::OpenRead("flip\\stored.txt", 1), nullptr);
}

// Directory damage that must be caught before anything is read out of bounds.
TEST_F(DataStorageTest, DirectoryReadStaysInsideTheBytesRead)
{
	const std::string path = tmp + "/one.pak";
	MakePak(path, R"({"members": [{"name": "a.txt", "text": "aaaa"}, {"name": "b.txt", "text": "bbbb"}]})");
	RunFixture();
	const std::string good = ReadFile(path);
	const size_t end = good.size() - 22;
	const size_t dir = good.find("PK\x01\x02");
	auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
		std::string copy = good;
		size_t i = at;
		for (uint8_t b : bytes)
			copy[i++] = char(b);
		return copy;
	};
	const struct
	{
		const char *what;
		std::string bytes;
		bool ok;
	} cases[] = {
		{"intact", good, true},
		{"member count above what the directory holds", patched(end + 8, {0xff, 0x00}), false},
		{"directory size larger than the file", patched(end + 12, {0xff, 0xff, 0xff, 0x00}), false},
		{"directory offset past the end record", patched(end + 16, {0xff, 0xff, 0x00, 0x00}), false},
		{"name running past the directory", patched(dir + 28 + 0, {0xff, 0xff}), false},
		{"comment running past the directory", patched(dir + 32, {0xff, 0x7f}), false},
		{"bad record signature", patched(dir, {'X'}), false},
		{"shorter than an end record", good.substr(0, 10), false},
	};
	for (const auto &c : cases)
	{
		WriteFile(path, c.bytes);
		CPtr<IDataStream> file = CreateWinFile(path.c_str(), true);
		ASSERT_TRUE(file);
		NDataStorage::CZipDirectory directory;
		EXPECT_EQ(directory.Read(file), c.ok) << c.what;
		EXPECT_EQ(directory.GetCount(), c.ok ? 2 : 0) << c.what;
	}
	// A local header offset past the archive is a damaged member.
	WriteFile(path, patched(dir + 42, {0xff, 0xff, 0xff, 0x00}));
	CPtr<IDataStream> file = CreateWinFile(path.c_str(), true);
	NDataStorage::CZipDirectory directory;
	ASSERT_TRUE(directory.Read(file));
	EXPECT_EQ(directory.OpenMember(file, 0), nullptr);
	EXPECT_TRUE(DebugSaid("local header lies past the end of the archive"));
	EXPECT_EQ(directory.OpenMember(file, 5), nullptr);
	EXPECT_EQ(ReadAll(directory.OpenMember(file, 1)), "bbbb");

	// A deflated member claiming a gigabyte from a few bytes is refused before
	// anything is reserved for it (the local header and the directory agree).
	std::string huge = patched(22, {0x00, 0x00, 0x00, 0x3f});
	huge.replace(dir + 24, 4, std::string("\x00\x00\x00\x3f", 4));
	WriteFile(path, huge);
	CPtr<IDataStream> hugeFile = CreateWinFile(path.c_str(), true);
	NDataStorage::CZipDirectory hugeDirectory;
	ASSERT_TRUE(hugeDirectory.Read(hugeFile));
	EXPECT_EQ(hugeDirectory.GetSize(0), 0x3f000000u);
	EXPECT_EQ(hugeDirectory.OpenMember(hugeFile, 0), nullptr);
	EXPECT_TRUE(DebugSaid("uncompressed size is more than the deflate data can hold"));
	EXPECT_EQ(ReadAll(hugeDirectory.OpenMember(hugeFile, 1)), "bbbb");
}

TEST_F(DataStorageTest, DatabaseFilesAreHandedToTheLoaderOncePerMember)
{
	const char *db = R"({"members": [{"name": "DB/Units.gdb", "text": "records"}, {"name": "notes.txt", "text": "n"}]})";
	MakePak(data + "/one.pak", db);
	MakePak(data + "/two.pak", db);
	NDataStorage::SetDatabaseLoader(CountDatabase);
	ASSERT_TRUE(Mount());
	// Once per archive member; the loose ".pak" files are no databases.
	EXPECT_EQ(g_databaseCalls, 2);
	EXPECT_EQ(g_databaseNames, (std::vector<std::string>{"db\\units.gdb", "db\\units.gdb"}));

	g_databaseCalls = 0;
	for (const char *name : {"a.gdb", "x\\y.gdb", ".gdb", "gdb", "a.gdbx", "a.GDB"})
		NDataStorage::LoadIfDatabase(name);
	EXPECT_EQ(g_databaseCalls, 2);
}

TEST_F(DataStorageTest, WritingUnderTheRootAndOpeningByPath)
{
	MakePak(data + "/base.pak", MIXED_PAK);
	WriteFile(tmp + "/outside.txt", "outside the data folder");
	ASSERT_TRUE(Mount());

	{
		CPtr<IDataStream> out = NFile::OpenWrite("saves\\a.sav", 1);
		ASSERT_TRUE(out);
		EXPECT_EQ(out->Write("saved", 5), 5);
	}
	EXPECT_TRUE(std::filesystem::is_directory(data + "/saves"));
	EXPECT_EQ(ReadFile(data + "/saves/a.sav"), "saved");
	EXPECT_EQ(OpenText("Saves/A.sav"), "saved"); // not in the table: found on disk
	{
		CPtr<IDataStream> both = NFile::OpenReadWrite("saves\\a.sav", 1);
		ASSERT_TRUE(both);
		both->Seek(0, SEEK_FROM_END);
		EXPECT_EQ(both->Write("!", 1), 1);
	}
	EXPECT_EQ(ReadFile(data + "/saves/a.sav"), "saved!");

	// Mode 0: a path inside the data folder is looked up in the storage, one elsewhere opened directly.
	EXPECT_EQ(OpenText((data + "/Textures/Stone.dds").c_str(), 0), "stone texels");
	EXPECT_EQ(OpenText((tmp + "/DATA/text\\hello.txt").c_str(), 0), "hello hello hello hello hello");
	EXPECT_EQ(OpenText((tmp + "/outside.txt").c_str(), 0), "outside the data folder");
	EXPECT_TRUE(NFile::DoesFileExist((tmp + "/outside.txt").c_str(), 0));

	// The override folder is consulted before the root for names the table lacks.
	WriteFile(tmp + "/Override/saves/a.sav", "override");
	NFile::SetOverrideFolder((tmp + "/Override").c_str());
	EXPECT_EQ(OpenText("saves\\a.sav"), "override");
	EXPECT_EQ(std::string(NFile::ResolvePath("saves\\a.sav")), tmp + "/Override\\saves\\a.sav");
	NFile::SetOverrideFolder("");
	EXPECT_EQ(std::string(NFile::ResolvePath("saves\\a.sav")), data + "\\saves\\a.sav");
}

TEST_F(DataStorageTest, AnEmptyOrUnmountedStorageOpensNothing)
{
	EXPECT_EQ(NFile::OpenRead("anything.txt", 1), nullptr);
	EXPECT_FALSE(NFile::DoesFileExist("anything.txt", 1));
	EXPECT_FALSE(Mount());
	EXPECT_TRUE(debugLines.empty());
}
} // namespace
