// XML serializer and alias tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "fileio/mem_file.h"
#include "fileio/xml_saver.h"
#include "misc/nstl/vector.h"
#include "platform/debug_output.h"

namespace
{
std::string Contents(CMemFile *file)
{
	// The size is passed explicitly because the buffer is not relied on to end in a zero.
	return std::string(reinterpret_cast<const char *>(file->GetBuffer()), size_t(file->GetSize()));
}

CObj<CMemFile> FileWith(const std::string &text)
{
	CObj<CMemFile> file = new CMemFile;
	file->Write(text.data(), int(text.size()));
	// Writing leaves the position at the end, so the file is rewound for the reader to start at
	// the first byte.
	file->Seek(0, SEEK_FROM_START);
	return file;
}

CObj<CXMLChunkSaver> Reader(const std::string &text, bool aliases = false)
{
	// The local reference ends on return, so the saver must have taken the text in or hold the
	// file itself.
	CObj<CMemFile> file = FileWith(text);
	return CreateXmlSaver(file, XML_SAVER_READ, aliases);
}

// Collects the debugger output of a scope.
struct SCapturedDebugText
{
	std::string text;
	NPlatform::TDebugSink previous;
	SCapturedDebugText()
	{
		// The sink captures this object's address, so the object must stay where it is until the
		// destructor puts the previous sink back.
		previous = NPlatform::SetDebugSink([this](const char *t) { text += t; });
	}
	~SCapturedDebugText() { NPlatform::SetDebugSink(previous); }
};

const char MOVIES_FILE[] = "<?xml version=\"1.0\" ?>\r\n<Base>\r\n\t<Movies>\r\n\t\t<Item>intro</Item>\r\n"
						   "\t</Movies>\r\n</Base>\r\n";

// A record as a game-data file holds it.
struct SUnit
{
	int32_t kind = 0;
	int32_t hitPoints = 0;
	float speed = 0;
	nstl::wstring name;
	nstl::string model;
	uint8_t colour[4] = {};
	nstl::vector<int32_t> levels;

	void Serialize(IXmlSaver &saver)
	{
		// One function serves both directions: the saver fills the fields when reading and takes
		// their values when writing. FinishChunk is called only after a StartChunk that returned
		// true; a failed start opens nothing.
		saver.DataInt("kind", &kind);
		saver.DataInt("hitPoints", &hitPoints);
		saver.DataFloat("speed", &speed);
		if (saver.StartChunk("name", 0))
		{
			saver.WString(&name);
			saver.FinishChunk();
		}
		if (saver.StartChunk("model", 0))
		{
			saver.String(&model);
			saver.FinishChunk();
		}
		saver.DataChunk("colour", colour, 4, 0);
		if (saver.StartChunk("levels", 0))
		{
			// The vector needs its final size before the loop takes addresses of its elements.
			// When writing it already has that size.
			if (saver.IsReading())
				levels.resize(size_t(saver.CountChunks()));
			// Numbered chunks count from 1, so levels[0] goes to chunk 1, with its number in a
			// nested "value" chunk.
			for (size_t i = 0; i < levels.size(); ++i)
				if (saver.StartChunk(nullptr, int(i) + 1))
				{
					saver.DataInt("value", &levels[i]);
					saver.FinishChunk();
				}
			saver.FinishChunk();
		}
	}
};

// The null text ends the table. KIND_DRAGON appears twice on purpose, so that tests can see which
// pair is used: 9, not 7.
const SXmlAlias UNIT_KINDS[] = {{"KIND_PEASANT", 1}, {"KIND_DRAGON", 7}, {"KIND_DRAGON", 9}, {nullptr, 0}};
} // namespace

TEST(XmlSaver, WritesNamedAndNumberedChunksAsIndentedElements)
{
	CObj<CMemFile> file = new CMemFile;
	{
		// The inner scope ends the saver's life, and with it the document is printed to the file.
		CObj<CXMLChunkSaver> saver = CreateXmlSaver(file, XML_SAVER_WRITE, false);
		ASSERT_TRUE(saver);
		EXPECT_FALSE(saver->IsReading());
		ASSERT_TRUE(saver->StartChunk("Movies", 0));
		// A chunk with a number and no name is written as an Item element.
		ASSERT_TRUE(saver->StartChunk(nullptr, 1));
		nstl::string intro("intro");
		EXPECT_TRUE(saver->String(&intro));
		saver->FinishChunk();
		saver->FinishChunk();
		EXPECT_EQ(file->GetSize(), 0) << "written only when the saver goes";
	}
	EXPECT_EQ(Contents(file), MOVIES_FILE);
}

TEST(XmlSaver, ReadsNamedAndNumberedChunks)
{
	CObj<CXMLChunkSaver> saver = Reader(MOVIES_FILE);
	ASSERT_TRUE(saver);
	EXPECT_TRUE(saver->IsReading());
	ASSERT_TRUE(saver->StartChunk("Movies", 0));
	EXPECT_EQ(saver->CountChunks(), 1);
	// Movies holds one Item, so number 2 fails. The failed start leaves Movies current, and number
	// 1 can be opened next without a FinishChunk between them.
	EXPECT_FALSE(saver->StartChunk(nullptr, 2));
	ASSERT_TRUE(saver->StartChunk(nullptr, 1));
	nstl::string movie;
	EXPECT_TRUE(saver->String(&movie));
	EXPECT_STREQ(movie.c_str(), "intro");
	saver->FinishChunk();
	saver->FinishChunk();
	EXPECT_FALSE(saver->StartChunk("Sounds", 0));
}

TEST(XmlSaver, RepeatedStartOfOneNameStepsThroughTheChildren)
{
	// The lower-case root is accepted too, so the root name is matched without regard to case.
	CObj<CXMLChunkSaver> saver = Reader("<base><v>1</v><w>x</w><v>2</v></base>");
	ASSERT_TRUE(saver);
	nstl::string text;
	// The third start finds no further v after the second and wraps to the first; the w between
	// them is skipped.
	for (const char *expected : {"1", "2", "1"})
	{
		ASSERT_TRUE(saver->StartChunk("v", 0));
		saver->String(&text);
		saver->FinishChunk();
		EXPECT_STREQ(text.c_str(), expected);
	}
}

TEST(XmlSaver, ReadsIntegersFloatsAndTheirFallbacks)
{
	CObj<CXmlAliasHelper> kinds = CreateXmlAliasHelper(UNIT_KINDS);
	// A table takes part in lookups only once registered, and even then the saver created without
	// aliases does not use it.
	kinds->Register();
	const std::string text = "<Base level='3' empty=''><count>0x10</count><octal>010</octal><neg>-5</neg>"
							 "<bad>abc</bad><odd>KIND_DRAGON</odd><item data='42'/><f>2.5</f></Base>";
	CObj<CXMLChunkSaver> plain = Reader(text, false);
	CObj<CXMLChunkSaver> aliased = Reader(text, true);
	// Prefixes choose the base: 0x10 is 16 and 010 is octal 8. Names ignore case, as "Item" finds
	// the item element. When no child has the name, an attribute of the current element is tried.
	const struct
	{
		CXMLChunkSaver *saver;
		const char *name;
		bool ok;
		int32_t value;
	} cases[] = {
		{plain, "count", true, 16},
		{plain, "octal", true, 8},
		{plain, "neg", true, -5},
		{plain, "bad", false, 0},
		{aliased, "bad", false, -1},       // no table knows abc: untouched
		{aliased, "odd", true, 9},         // the later pair of one text wins
		{plain, "Item", true, 42},         // the data attribute of the child item
		{plain, "level", true, 3},         // an attribute of the current element
		{plain, "empty", false, -1},
		{plain, "missing", false, -1},
	};
	for (const auto &c : cases)
	{
		// Starting at -1 tells an untouched variable from one set to 0. Without aliases "abc"
		// writes 0 and still returns false, while a missing or empty value leaves -1.
		int32_t value = -1;
		EXPECT_EQ(c.saver->DataInt(c.name, &value), c.ok) << c.name;
		EXPECT_EQ(value, c.value) << c.name;
	}
	float f = -1;
	EXPECT_TRUE(plain->DataFloat("f", &f));
	EXPECT_EQ(f, 2.5f);
	// As with integers, unreadable text sets the result to 0 and returns false.
	EXPECT_FALSE(plain->DataFloat("bad", &f));
	EXPECT_EQ(f, 0.0f);
	EXPECT_TRUE(plain->DataFloat("level", &f));
	EXPECT_EQ(f, 3.0f);
}

TEST(XmlSaver, DataChunkIsLowerCaseHexAndDamagedHexIsRefused)
{
	CObj<CMemFile> file = new CMemFile;
	{
		CObj<CXMLChunkSaver> saver = CreateXmlSaver(file, XML_SAVER_WRITE, false);
		uint8_t bytes[4] = {1, 2, 3, 255};
		EXPECT_TRUE(saver->DataChunk("bytes", bytes, 4, 0));
	}
	EXPECT_NE(Contents(file).find("<bytes>010203ff</bytes>"), std::string::npos) << Contents(file);

	// Upper-case digits are accepted on reading although writing uses lower case.
	CObj<CXMLChunkSaver> saver = Reader("<Base><bytes>010203FF</bytes><odd>abc</odd><bad>zz</bad>"
										"<long>0102030405</long><short>0a</short></Base>");
	uint8_t back[4] = {};
	EXPECT_TRUE(saver->DataChunk("bytes", back, 4, 0));
	EXPECT_EQ(std::memcmp(back, "\x01\x02\x03\xff", 4), 0);

	SCapturedDebugText debug;
	// Three digits make no whole number of bytes, zz is not hexadecimal, and five bytes do not fit
	// the four-byte buffer. Each is refused before any byte of the buffer changes.
	for (const char *damaged : {"odd", "bad", "long"})
	{
		uint8_t untouched[4] = {9, 9, 9, 9};
		EXPECT_FALSE(saver->DataChunk(damaged, untouched, 4, 0)) << damaged;
		EXPECT_EQ(std::memcmp(untouched, "\x09\x09\x09\x09", 4), 0) << damaged;
	}
	EXPECT_NE(debug.text.find("hexadecimal"), std::string::npos);
	uint8_t partial[4] = {9, 9, 9, 9};
	// Data shorter than the buffer is accepted: one byte is stored at the front and the call
	// succeeds.
	EXPECT_TRUE(saver->DataChunk("short", partial, 4, 0));
	EXPECT_EQ(partial[0], 0x0a);
	EXPECT_FALSE(saver->DataChunk("absent", partial, 4, 0));
}

TEST(XmlSaver, StructureRoundTripAndAliasesInHandWrittenData)
{
	SUnit unit;
	unit.kind = 7;
	unit.hitPoints = -12;
	// 1.25 is exact in binary, so the comparison after the round trip can ask for equality.
	unit.speed = 1.25f;
	// U+1F409 lies above U+FFFF and takes two UTF-16 units, so this also tests that surrogate
	// pairs survive the trip through the file.
	unit.name = u"Dr\u00e4che \U0001F409 & <friends>";
	unit.model = "models\\dragon.mdl";
	const uint8_t colour[4] = {0x10, 0x20, 0xab, 0xff};
	std::memcpy(unit.colour, colour, 4);
	unit.levels.push_back(100);
	unit.levels.push_back(250);

	CObj<CMemFile> file = new CMemFile;
	{
		CObj<CXMLChunkSaver> saver = CreateXmlSaver(file, XML_SAVER_WRITE, true);
		unit.Serialize(*saver);
	}
	// The writer's scope has ended by now, so the text is in the file; the position goes back to
	// the start for the reader.
	file->Seek(0, SEEK_FROM_START);
	SUnit back;
	{
		CObj<CXMLChunkSaver> saver = CreateXmlSaver(file, XML_SAVER_READ, true);
		back.Serialize(*saver);
	}
	EXPECT_EQ(back.kind, 7);
	EXPECT_EQ(back.hitPoints, -12);
	EXPECT_EQ(back.speed, 1.25f);
	EXPECT_TRUE(back.name == unit.name);
	EXPECT_STREQ(back.model.c_str(), unit.model.c_str());
	EXPECT_EQ(std::memcmp(back.colour, colour, 4), 0);
	EXPECT_TRUE(back.levels == unit.levels);

	// A designer writes symbolic names where numbers go.
	CObj<CXmlAliasHelper> kinds = CreateXmlAliasHelper(UNIT_KINDS);
	kinds->Register();
	// Fields that this short file leaves out keep their defaults, because their chunks do not
	// start.
	CObj<CXMLChunkSaver> saver = Reader("<Base><kind>KIND_PEASANT</kind><colour>KIND_DRAGON</colour></Base>", true);
	SUnit aliased;
	aliased.Serialize(*saver);
	EXPECT_EQ(aliased.kind, 1);
	int32_t colourValue = 0;
	// The alias value fills the colour bytes as a raw 32-bit integer. Copying them back into an
	// integer gives 9 whatever the byte order.
	std::memcpy(&colourValue, aliased.colour, 4);
	EXPECT_EQ(colourValue, 9);
}

TEST(XmlSaver, WrittenFilePassesXmllint)
{
	if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
	SUnit unit;
	unit.name = u"\u00e9t\u00e9 \"quoted\" & 'apos' <tag>";
	unit.levels.push_back(1);
	CObj<CMemFile> file = new CMemFile;
	{
		CObj<CXMLChunkSaver> saver = CreateXmlSaver(file, XML_SAVER_WRITE, false);
		unit.Serialize(*saver);
	}
	char pattern[] = "/tmp/xml_saver_test_XXXXXX";
	const std::string dir = mkdtemp(pattern);
	const std::string path = dir + "/unit.xml";
	{
		std::ofstream out(path, std::ios::binary);
		out << Contents(file);
	}
	// EXPECT, not ASSERT, lets the test carry on after a failure and remove the directory.
	EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0) << Contents(file);
	std::filesystem::remove_all(dir);
}

TEST(XmlSaver, AliasTablesSearchInRegistrationOrder)
{
	const SXmlAlias first[] = {{"A", 1}, {"B", 2}, {nullptr, 0}};
	const SXmlAlias second[] = {{"B", 20}, {"C", 30}, {nullptr, 0}};
	CObj<CXmlAliasHelper> one = CreateXmlAliasHelper(first);
	CObj<CXmlAliasHelper> two = CreateXmlAliasHelper(second);
	int32_t value = 0;
	EXPECT_FALSE(FindXmlAlias("A", &value)) << "not active before registration";
	// The second table is registered first, so its B with 20 is found ahead of the other table's
	// 2.
	two->Register();
	one->Register();
	one->Register();
	EXPECT_TRUE(FindXmlAlias("B", &value));
	EXPECT_EQ(value, 20);
	// One Unregister is enough after two Register calls: repeated registration does not add up.
	one->Unregister();
	EXPECT_FALSE(FindXmlAlias("A", &value));
	one->Register();
	two.Reset(); // destruction leaves the list
	EXPECT_TRUE(FindXmlAlias("B", &value));
	// With the other table gone, B comes from the remaining one.
	EXPECT_EQ(value, 2);
	EXPECT_FALSE(FindXmlAlias("C", &value));
	// Destroying the contents also takes the table out of lookups while the helper object still
	// exists.
	one->DestroyContents();
	EXPECT_FALSE(FindXmlAlias("A", &value));
}

TEST(XmlSaver, CreationNeedsAStreamAndDamagedTextReadsAsNothing)
{
	CObj<CMemFile> empty = new CMemFile;
	EXPECT_EQ(CreateXmlSaver(nullptr, XML_SAVER_READ, false), nullptr);
	// An empty stream gives no reader, just as a null one does.
	EXPECT_EQ(CreateXmlSaver(empty, XML_SAVER_READ, false), nullptr);
	EXPECT_EQ(CreateXmlSaver(nullptr, XML_SAVER_WRITE, false), nullptr);
	// Mode 0 without a stream still yields a saver that accepts chunks.
	CObj<CXMLChunkSaver> discarding = CreateXmlSaver(nullptr, 0, false);
	ASSERT_TRUE(discarding);
	EXPECT_TRUE(discarding->StartChunk("x", 0));

	SCapturedDebugText debug;
	CObj<CXMLChunkSaver> saver = Reader("<Other><v>1</v></Other>");
	ASSERT_TRUE(saver);
	int32_t value = 5;
	nstl::string text;
	// The text is well-formed, but its root is not named Base, so the saver has no current element
	// and every read fails without touching its output.
	EXPECT_FALSE(saver->StartChunk("v", 0));
	EXPECT_FALSE(saver->DataInt("v", &value));
	EXPECT_FALSE(saver->String(&text));
	EXPECT_EQ(saver->CountChunks(), 0);
	EXPECT_EQ(value, 5);

	// Damage inside the root loses the root; damage after it does not.
	CObj<CXMLChunkSaver> cut = Reader("<Base><v>1</v><w attr='x></Base>");
	EXPECT_FALSE(cut->GetParseError().empty());
	EXPECT_FALSE(cut->DataInt("v", &value));
	EXPECT_NE(debug.text.find("closing quote"), std::string::npos) << debug.text;
	CObj<CXMLChunkSaver> tail = Reader("<?xml version='1.0'?><Base><v>1</v></Base><!-- cut");
	// The error is recorded although Base was complete, so a non-empty parse error does not mean
	// that nothing can be read.
	EXPECT_NE(tail->GetParseError().find("comment"), nstl::string::npos);
	EXPECT_TRUE(tail->DataInt("v", &value));
	EXPECT_EQ(value, 1);
}

TEST(XmlSaver, ResetPrintsTheDocumentAndLeavesAnEmptySaver)
{
	CObj<CMemFile> file = new CMemFile;
	CObj<CXMLChunkSaver> saver = CreateXmlSaver(file, XML_SAVER_WRITE, false);
	int32_t v = 3;
	saver->DataInt("v", &v);
	// Destroying the contents prints the document while the saver is still alive; afterwards it
	// has no element to write into, and DataInt fails.
	saver->DestroyContents();
	EXPECT_EQ(Contents(file), "<?xml version=\"1.0\" ?>\r\n<Base>\r\n\t<v>3</v>\r\n</Base>\r\n");
	EXPECT_EQ(saver->CountChunks(), 0);
	EXPECT_FALSE(saver->DataInt("v", &v));
}
