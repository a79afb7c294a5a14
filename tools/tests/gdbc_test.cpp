// The record compiler: sources compiled and dumped back give the same text
// and the same bytes, the file layout matches the database format written out
// by hand, and errors name the file and line. Runs the built gdbc for the
// command line and calls the compiler's library directly for the field kinds
// a test record class declares.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/record_source.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "fileio/text_records.h"
#include "misc/class_registry.h"

LINK_REGISTRATION_UNIT(TextRecords)

namespace
{
struct SStats
{
	int32_t nAttack = 0;
	int16_t nDefense = 0;
	int Serialize(IBinSaver &saver)
	{
		saver.Add(1, &nAttack);
		saver.Add(2, &nDefense);
		return 0;
	}
};

// One field of every kind a source can hold.
struct STestCreature : public NDb::CResource
{
	DB_RECORD_METHODS(STestCreature, 0x7E570010);

public:
	int32_t nHealth = 0;
	uint8_t nLevel = 0;
	float fSpeed = 0;
	double fWeight = 0;
	bool bFlying = false;
	int64_t nCost = 0;
	nstl::string szModel;
	nstl::wstring wszTitle;
	NDb::CRecordRef<NDb::SText> pDescription;
	SStats stats;
	nstl::vector<int32_t> growth;
	nstl::vector<NDb::CRecordRef<STestCreature>> upgrades;

	int Serialize(IBinSaver &saver) override
	{
		saver.Add(2, &nHealth);
		saver.Add(3, &nLevel);
		saver.Add(4, &fSpeed);
		saver.Add(5, &fWeight);
		saver.Add(6, &bFlying);
		saver.Add(7, &nCost);
		saver.AddString(8, &szModel);
		saver.AddWString(9, &wszTitle);
		saver.AddRecordRef(10, &pDescription);
		saver.Add(11, &stats);
		saver.Add(12, &growth);
		saver.Add(13, &upgrades);
		return 0;
	}
};
REGISTER_CLASS(STestCreature::typeID, STestCreature)

using NDb::EFieldKind;
constexpr NDb::SFieldInfo STATS_FIELDS[] = {{1, "Attack", EFieldKind::Int}, {2, "Defense", EFieldKind::Int}};
constexpr NDb::SFieldInfo GROWTH_ITEM[] = {{1, "Item", EFieldKind::Int}};
constexpr NDb::SFieldInfo UPGRADE_ITEM[] = {{1, "Item", EFieldKind::RecordRef, {}, &NDb::IsRecordOf<STestCreature>}};
constexpr NDb::SFieldInfo CREATURE_FIELDS[] = {
	{2, "Health", EFieldKind::Int},
	{3, "Level", EFieldKind::UInt},
	{4, "Speed", EFieldKind::Float},
	{5, "Weight", EFieldKind::Float},
	{6, "Flying", EFieldKind::Bool},
	{7, "Cost", EFieldKind::Int},
	{8, "Model", EFieldKind::String},
	{9, "Title", EFieldKind::WString},
	{10, "Description", EFieldKind::RecordRef, {}, &NDb::IsRecordOf<NDb::SText>},
	{11, "Stats", EFieldKind::Struct, STATS_FIELDS},
	{12, "Growth", EFieldKind::RawVector, GROWTH_ITEM},
	{13, "Upgrades", EFieldKind::Vector, UPGRADE_ITEM},
};
REGISTER_RECORD_SOURCE(STestCreature, "STestCreature", CREATURE_FIELDS)

const std::string GDBC = std::string(ENGINE_BINARY_DIR) + "/bin/gdbc";

// Lines as the dump writes them: CR LF after each.
std::string Lines(const std::vector<std::string> &lines)
{
	std::string text;
	for (const std::string &line : lines)
		text += line + "\r\n";
	return text;
}

// The canonical form: exactly what a dump of the compiled source writes.
const std::string CREATURES = Lines({
	"<?xml version=\"1.0\" encoding=\"utf-8\" ?>",
	"<Base>",
	"\t<STestCreature ID=\"1\">",
	"\t\t<Health>-30</Health>",
	"\t\t<Level>200</Level>",
	"\t\t<Speed>1.25</Speed>",
	"\t\t<Weight>0.10000000000000001</Weight>",
	"\t\t<Flying>true</Flying>",
	"\t\t<Cost>-9000000000</Cost>",
	"\t\t<Model>Units\\Scout.xml</Model>",
	"\t\t<Title>Scout &lt;ü&gt; &amp; co</Title>",
	"\t\t<Description>SText:1</Description>",
	"\t\t<Stats>",
	"\t\t\t<Attack>4</Attack>",
	"\t\t\t<Defense>-2</Defense>",
	"\t\t</Stats>",
	"\t\t<Growth>",
	"\t\t\t<Item>1</Item>",
	"\t\t\t<Item>-2</Item>",
	"\t\t</Growth>",
	"\t\t<Upgrades>",
	"\t\t\t<Item>STestCreature:-2</Item>",
	"\t\t\t<Item />",
	"\t\t</Upgrades>",
	"\t</STestCreature>",
	"\t<STestCreature ID=\"-2\">",
	"\t\t<Health>0</Health>",
	"\t\t<Level>0</Level>",
	"\t\t<Speed>0</Speed>",
	"\t\t<Weight>0</Weight>",
	"\t\t<Flying>false</Flying>",
	"\t\t<Cost>0</Cost>",
	"\t\t<Model />",
	"\t\t<Title />",
	"\t\t<Description />",
	"\t\t<Stats>",
	"\t\t\t<Attack>0</Attack>",
	"\t\t\t<Defense>0</Defense>",
	"\t\t</Stats>",
	"\t\t<Growth />",
	"\t\t<Upgrades />",
	"\t</STestCreature>",
	"\t<SText ID=\"1\">",
	"\t\t<Text>A scout.</Text>",
	"\t</SText>",
	"</Base>",
});

std::string ToString(const nstl::string &text) { return std::string(text.c_str(), text.size()); }
std::string ToString(const nstl::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

bool Compile(const std::vector<std::pair<std::string, std::string>> &files, std::string *image, std::string *errors)
{
	nstl::vector<NDb::SRecordSourceText> sources;
	for (const auto &file : files)
	{
		NDb::SRecordSourceText source;
		source.name = file.first.c_str();
		source.text.assign(file.second.data(), file.second.size());
		sources.push_back(source);
	}
	nstl::vector<uint8_t> bytes;
	nstl::string messages;
	const bool ok = NDb::CompileRecordSources(sources, &bytes, &messages);
	*image = ToString(bytes);
	*errors = ToString(messages);
	return ok;
}

bool Dump(const std::string &image, std::string *source, std::string *errors)
{
	nstl::string text;
	nstl::string messages;
	const bool ok = NDb::DumpDatabaseImage(reinterpret_cast<const uint8_t *>(image.data()), static_cast<int>(image.size()),
		"in.gdb", &text, &messages);
	*source = ToString(text);
	*errors = ToString(messages);
	return ok;
}

// A database file that passes the layout check: version 4, the compression
// mark and a compressed body of bodyBytes whose unpacked size claims `claim`
// bytes. Large bodies are what once let a claim through to the reservation.
std::string DatabaseClaimingUnpackedSize(uint32_t claim, size_t bodyBytes)
{
	auto chunk = [](uint8_t id, const std::string &payload) {
		std::string out(1, char(id));
		const uint32_t value = uint32_t(payload.size()) * 2 + 1;
		for (int i = 0; i < 4; ++i)
			out += char(value >> (8 * i));
		return out + payload;
	};
	std::string body(bodyBytes, '\0');
	for (int i = 0; i < 4; ++i)
		body[i] = char(claim >> (8 * i));
	return chunk(4, std::string("\x04\0\0\0", 4)) + chunk(1, body) + chunk(3, std::string("A3\0", 3));
}

// Runs under an address-space limit of 2 GB where the build allows one (the
// sanitizers reserve terabytes of shadow memory up front).
std::string UnderTwoGigabytes(const std::string &command)
{
#ifdef ENGINE_SANITIZE
	return command;
#else
	return "ulimit -v 2097152 && " + command;
#endif
}

class GdbcTest : public ::testing::Test
{
protected:
	std::string tmp;

	void SetUp() override
	{
		NDb::ClearCache();
		char pattern[] = "/tmp/gdbc_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		tmp = pattern;
	}
	void TearDown() override
	{
		std::filesystem::remove_all(tmp);
		NDb::ClearCache();
	}
	std::string Path(const std::string &name) const { return tmp + "/" + name; }
	void WriteFile(const std::string &name, const std::string &bytes) const
	{
		std::ofstream(Path(name), std::ios::binary) << bytes;
	}
	std::string ReadFile(const std::string &path) const
	{
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	// Runs gdbc with args (in folder, when given); returns its exit status and
	// keeps its error output.
	int Run(const std::string &args, std::string *errors, const std::string &folder = "") const
	{
		const std::string errFile = Path("stderr.txt");
		const std::string change = folder.empty() ? "" : "cd '" + folder + "' && ";
		const int status = std::system((change + GDBC + " " + args + " 2> '" + errFile + "'").c_str());
		*errors = ReadFile(errFile);
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
};

TEST_F(GdbcTest, EveryFieldKindSurvivesCompileDumpAndRecompile)
{
	std::string image;
	std::string errors;
	ASSERT_TRUE(Compile({{"creatures.xml", CREATURES}}, &image, &errors)) << errors;
	std::string dumped;
	ASSERT_TRUE(Dump(image, &dumped, &errors)) << errors;
	EXPECT_EQ(dumped, CREATURES);
	std::string again;
	ASSERT_TRUE(Compile({{"dumped.xml", dumped}}, &again, &errors)) << errors;
	EXPECT_EQ(again, image);
}

// Bytes a parser drops or changes in element text (leading blanks, carriage
// returns, control bytes, "&#x", text of blanks only) still round-trip.
TEST_F(GdbcTest, AwkwardTextsRoundTripFromDatabaseToSourceAndBack)
{
	const std::u16string texts[] = {u"  leading\r\nand &#x41; \x01 trailing  ", u"   ", u"\U0001F600 \u00e9", u""};
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.StartChunk(1, 1);
		int32_t count = 5;
		saver.DataChunk(2, &count, 4, 1);
		for (int i = 0; i < count; ++i)
		{
			uint32_t classId = i < 4 ? NDb::SText::typeID : NDb::SScript::typeID;
			int32_t number = i + 1;
			saver.StartChunk(1, i + 1);
			saver.DataChunk(1, &classId, 4, 1);
			saver.DataChunk(2, &number, 4, 1);
			saver.StartChunk(3, 1);
			saver.StartChunk(2, 1);
			if (i < 4)
			{
				nstl::wstring text(texts[i].data(), texts[i].size());
				saver.WString(text);
			}
			else
			{
				nstl::string script("\n\tlocal x = 1 -- \"<&>\"\r\n", 24);
				saver.String(script);
			}
			saver.FinishChunk();
			saver.FinishChunk();
			saver.FinishChunk();
		}
		saver.FinishChunk();
	}
	const std::string image(stream.GetBuffer(), static_cast<size_t>(stream.GetSize()));
	std::string source;
	std::string errors;
	ASSERT_TRUE(Dump(image, &source, &errors)) << errors;
	std::string again;
	ASSERT_TRUE(Compile({{"texts.xml", source}}, &again, &errors)) << errors << source;
	EXPECT_EQ(again, image) << source;
}

// The format written out by hand: version chunk, body with the record list
// (count, one entry: class id, record number, the text in chunk 3 / chunk 2),
// then the empty object table, object data and external objects.
TEST_F(GdbcTest, CompiledFileHasTheDatabaseLayout)
{
	const std::string source = Lines({"<Base>", "\t<SText ID=\"7\">", "\t\t<Text>Hi</Text>", "\t</SText>", "</Base>"});
	const unsigned char expected[] = {
		0x04, 0x08, 0x04, 0x00, 0x00, 0x00,             // version 4
		0x01, 0x3C,                                     // body, 30 bytes
		0x01, 0x38,                                     // record list, 28 bytes
		0x02, 0x08, 0x01, 0x00, 0x00, 0x00,             // one entry
		0x01, 0x28,                                     // entry 1, 20 bytes
		0x01, 0x08, 0x00, 0xCC, 0x07, 0x10,             // class id 0x1007CC00
		0x02, 0x08, 0x07, 0x00, 0x00, 0x00,             // record number 7
		0x03, 0x0C, 0x02, 0x08, 'H', 0x00, 'i', 0x00,   // fields: the text
		0x00, 0x00, 0x02, 0x00, 0x05, 0x00,             // empty object sections
	};
	std::string image;
	std::string errors;
	ASSERT_TRUE(Compile({{"hi.xml", source}}, &image, &errors)) << errors;
	EXPECT_EQ(image, std::string(reinterpret_cast<const char *>(expected), sizeof(expected)));
}

// The game loads a file whose entry is of a class it does not know, passing
// over that entry; the dump judges it the same way instead of refusing it.
TEST_F(GdbcTest, EntriesOfUnknownClassesArePassedOverAsTheGameDoes)
{
	const unsigned char withUnknown[] = {
		0x04, 0x08, 0x04, 0x00, 0x00, 0x00,             // version 4
		0x01, 0x5C,                                     // body, 46 bytes
		0x01, 0x58,                                     // record list, 44 bytes
		0x02, 0x08, 0x02, 0x00, 0x00, 0x00,             // two entries
		0x01, 0x1C,                                     // entry 1, 14 bytes
		0x01, 0x08, 0xFF, 0xFF, 0x57, 0x7E,             // class id 0x7E57FFFF, registered nowhere
		0x02, 0x08, 0x05, 0x00, 0x00, 0x00,             // record number 5
		0x03, 0x00,                                     // no fields
		0x01, 0x28,                                     // entry 2, 20 bytes
		0x01, 0x08, 0x00, 0xCC, 0x07, 0x10,             // class id 0x1007CC00 (SText)
		0x02, 0x08, 0x07, 0x00, 0x00, 0x00,             // record number 7
		0x03, 0x0C, 0x02, 0x08, 'H', 0x00, 'i', 0x00,   // fields: the text
		0x00, 0x00, 0x02, 0x00, 0x05, 0x00,             // empty object sections
	};
	const std::string image(reinterpret_cast<const char *>(withUnknown), sizeof(withUnknown));
	nstl::string reason;
	ASSERT_TRUE(NDb::CheckDatabaseImage(withUnknown, int(sizeof(withUnknown)), &reason)) << reason.c_str();
	std::string source;
	std::string errors;
	ASSERT_TRUE(Dump(image, &source, &errors)) << errors;
	EXPECT_EQ(source, Lines({"<?xml version=\"1.0\" encoding=\"utf-8\" ?>", "<Base>", "\t<SText ID=\"7\">",
		"\t\t<Text>Hi</Text>", "\t</SText>", "</Base>"}));
}

TEST_F(GdbcTest, SourceErrorsCarryFileAndLine)
{
	const std::string good = Lines({"<Base>", "\t<SText ID=\"1\">", "\t\t<Text>x</Text>", "\t</SText>", "</Base>"});
	const struct
	{
		const char *what;
		std::string text;
		const char *expected;
	} cases[] = {
		{"unknown class", Lines({"<Base>", "", "\t<SNoSuchRecord ID=\"1\" />", "</Base>"}), "b.xml:3: unknown class 'SNoSuchRecord'"},
		{"duplicate record", Lines({"<Base>", "\t<SScript ID=\"1\" />", "\t<SText ID=\"1\" />", "</Base>"}),
			"b.xml:3: duplicate record SText:1 (first at a.xml:2)"},
		{"missing number", Lines({"<Base>", "\t<SText />", "</Base>"}), "b.xml:2: record SText needs a record number"},
		{"unknown field", Lines({"<Base>", "\t<SText ID=\"2\">", "\t\t<Txt>x</Txt>", "\t</SText>", "</Base>"}),
			"b.xml:3: unknown field 'Txt' in SText"},
		{"field twice", Lines({"<Base>", "\t<SText ID=\"2\">", "\t\t<Text>x</Text>", "\t\t<Text>y</Text>", "\t</SText>", "</Base>"}),
			"b.xml:4: unknown field 'Text' in SText (or given twice)"},
		{"bad integer", Lines({"<Base>", "\t<STestCreature ID=\"2\">", "\t\t<!-- <Health> -->", "\t\t<Health>3x</Health>", "\t</STestCreature>", "</Base>"}),
			"b.xml:4: bad value '3x' for field Health: expected an integer of 4 bytes"},
		{"out of range", Lines({"<Base>", "\t<STestCreature ID=\"2\"><Level>256</Level></STestCreature>", "</Base>"}),
			"b.xml:2: bad value '256' for field Level"},
		{"unknown reference class", Lines({"<Base>", "\t<STestCreature ID=\"2\">", "\t\t<Description>SNope:3</Description>", "\t</STestCreature>", "</Base>"}),
			"b.xml:3: unknown class 'SNope' in reference 'SNope:3'"},
		{"reference of the wrong class", Lines({"<Base>", "\t<STestCreature ID=\"2\">", "\t\t<Upgrades>", "\t\t\t<Item>SText:1</Item>", "\t\t</Upgrades>", "\t</STestCreature>", "</Base>"}),
			"b.xml:4: field Item cannot refer to 'SText:1'"},
		{"malformed XML", Lines({"<Base>", "\t<SText ID=\"2\">", "\t\t<Text>x</Text>", "</Base>"}), "b.xml:4: XML parse error"},
		{"wrong root", Lines({"<Records>", "</Records>"}), "b.xml:1: the root element must be <Base>"},
		{"invalid UTF-8", Lines({"<Base>", "\t<SText ID=\"2\">", "\t\t<Text>\xff</Text>", "\t</SText>", "</Base>"}),
			"b.xml:3: field Text is not valid UTF-8 text"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.what);
		std::string image;
		std::string errors;
		EXPECT_FALSE(Compile({{"a.xml", good}, {"b.xml", c.text}}, &image, &errors));
		EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
		EXPECT_TRUE(image.empty());
	}
}

TEST_F(GdbcTest, CommandLineCompilesDumpsAndReportsErrors)
{
	const std::string texts = ReadFile(std::string(ENGINE_SOURCE_DIR) + "/data/records/texts.xml");
	const std::string scripts = ReadFile(std::string(ENGINE_SOURCE_DIR) + "/data/records/scripts.xml");
	ASSERT_FALSE(texts.empty());
	WriteFile("texts.xml", texts);
	WriteFile("scripts.xml", scripts);
	std::string errors;
	ASSERT_EQ(Run("compile " + Path("texts.xml") + " " + Path("scripts.xml") + " -o " + Path("demo.gdb"), &errors), 0) << errors;
	ASSERT_EQ(Run("compile " + Path("texts.xml") + " -o " + Path("texts.gdb"), &errors), 0) << errors;
	ASSERT_EQ(Run("dump " + Path("texts.gdb") + " -o " + Path("dumped.xml"), &errors), 0) << errors;
	EXPECT_EQ(ReadFile(Path("dumped.xml")), texts);
	ASSERT_EQ(Run("dump " + Path("demo.gdb") + " -o " + Path("demo.xml"), &errors), 0) << errors;
	ASSERT_EQ(Run("compile " + Path("demo.xml") + " -o " + Path("again.gdb"), &errors), 0) << errors;
	EXPECT_EQ(ReadFile(Path("again.gdb")), ReadFile(Path("demo.gdb")));

	// A failing compile reports and leaves the old output as it was.
	const std::string demo = ReadFile(Path("demo.gdb"));
	WriteFile("bad.xml", Lines({"<Base>", "\t<SText ID=\"1\">", "\t\t<Txt />", "\t</SText>", "</Base>"}));
	EXPECT_EQ(Run("compile " + Path("bad.xml") + " -o " + Path("demo.gdb"), &errors), 1);
	EXPECT_NE(errors.find(Path("bad.xml") + ":3: unknown field 'Txt'"), std::string::npos) << errors;
	EXPECT_EQ(ReadFile(Path("demo.gdb")), demo);

	// A damaged database is refused with its name.
	WriteFile("broken.gdb", ReadFile(Path("texts.gdb")).substr(0, 40));
	EXPECT_EQ(Run("dump " + Path("broken.gdb") + " -o " + Path("broken.xml"), &errors), 1);
	EXPECT_NE(errors.find(Path("broken.gdb") + ": damaged database file"), std::string::npos) << errors;

	EXPECT_EQ(Run("compile " + Path("texts.xml"), &errors), 2);
	EXPECT_NE(errors.find("usage: gdbc"), std::string::npos);
}
// Whatever -o names belongs to the user until a run succeeds: failures touch
// nothing, and an output that is an input is refused before it is read.
TEST_F(GdbcTest, FailuresLeaveTheUsersFilesAlone)
{
	const std::string bad = Lines({"<Base>", "\t<SText ID=\"1\">", "\t\t<Txt />", "\t</SText>", "</Base>"});
	const std::string good = ReadFile(std::string(ENGINE_SOURCE_DIR) + "/data/records/texts.xml");
	WriteFile("bad.xml", bad);
	WriteFile("good.xml", good);
	WriteFile("notes.txt", "the user's notes");
	WriteFile("garbage.gdb", "not a database");
	std::filesystem::create_directory(Path("folder.xml"));
	std::filesystem::create_symlink(Path("good.xml"), Path("alias.xml"));
	struct SCase
	{
		const char *args;
		const char *message;
	};
	const SCase cases[] = {
		{"compile bad.xml -o notes.txt", "bad.xml:3: unknown field 'Txt'"},
		{"dump garbage.gdb -o notes.txt", "damaged database file"},
		{"compile bad.xml -o bad.xml", "bad.xml: the output is one of the inputs"},
		{"compile good.xml -o good.xml", "good.xml: the output is one of the inputs"},
		{"compile good.xml -o alias.xml", "alias.xml: the output is one of the inputs"},
		{"dump garbage.gdb -o garbage.gdb", "garbage.gdb: the output is one of the inputs"},
		{"compile folder.xml -o notes.txt", "folder.xml: is a folder, not a file"},
		{"dump folder.xml -o notes.txt", "folder.xml: is a folder, not a file"},
		{"compile missing.xml -o notes.txt", "missing.xml: cannot read the file"},
		{"compile good.xml -o folder.xml", "folder.xml: cannot write the file"},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.args);
		std::string errors;
		EXPECT_EQ(Run(c.args, &errors, tmp), 1);
		EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
		EXPECT_EQ(ReadFile(Path("bad.xml")), bad);
		EXPECT_EQ(ReadFile(Path("good.xml")), good);
		EXPECT_EQ(ReadFile(Path("notes.txt")), "the user's notes");
		EXPECT_EQ(ReadFile(Path("garbage.gdb")), "not a database");
		EXPECT_TRUE(std::filesystem::is_symlink(Path("alias.xml")));
		EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp), std::filesystem::directory_iterator()), 7); // and stderr.txt
	}
}

// Crafted databases whose compressed body claims 2^30 or 2^31 - 1 bytes are
// refused with their name and reason, within 2 GB of memory, and no output is
// written for them.
TEST_F(GdbcTest, DatabasesClaimingHugeUnpackedSizesAreRefusedWithAMessage)
{
	struct SCase
	{
		const char *name;
		uint32_t claim;
		size_t bodyBytes;
	} cases[] = {
		{"claims_1g.gdb", 1u << 30, 1u << 20},
		{"claims_2g.gdb", 0x7fffffffu, 23u << 20},
		{"claims_2g_small.gdb", 0x7fffffffu, 64},
	};
	for (const SCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		WriteFile(c.name, DatabaseClaimingUnpackedSize(c.claim, c.bodyBytes));
		const std::string errFile = Path("stderr.txt");
		const int status = std::system(UnderTwoGigabytes("'" + GDBC + "' dump '" + Path(c.name) + "' -o '" + Path("out.xml") +
			"' 2> '" + errFile + "'").c_str());
		ASSERT_TRUE(WIFEXITED(status)) << "gdbc ended by a signal";
		EXPECT_EQ(WEXITSTATUS(status), 1);
		const std::string errors = ReadFile(errFile);
		EXPECT_NE(errors.find(Path(c.name) + ": damaged database file (compressed body does not decode)"), std::string::npos)
			<< errors;
		EXPECT_FALSE(std::filesystem::exists(Path("out.xml")));
	}
}
} // namespace
