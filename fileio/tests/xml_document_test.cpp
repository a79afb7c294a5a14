// XML document model: parsing, searching and writing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "fileio/mem_file.h"
#include "fileio/xml_document.h"
#include "fileio/xml_printer.h"

using namespace NLXML;

namespace
{
// Parses from a heap block of exactly the text's size, without a terminating
// zero, so that a read past the end shows up under the address sanitizer.
struct SParsed
{
	CXMLDocument doc;
	bool ok = false;
};

std::unique_ptr<SParsed> ParseExact(const std::string &text)
{
	// The test helper hands Parse an end pointer as well as a start, so the length comes from the
	// range and not from a terminating zero.
	auto parsed = std::make_unique<SParsed>();
	// Empty text still gets a one-byte block, and Parse then receives equal start and end
	// pointers.
	std::unique_ptr<char[]> block(new char[text.size() ? text.size() : 1]);
	std::memcpy(block.get(), text.data(), text.size());
	// The block is freed when this function returns, while the tests go on reading the document,
	// so the tree must not point into the source text.
	parsed->ok = parsed->doc.Parse(block.get(), block.get() + text.size()) != nullptr;
	return parsed;
}

std::string Printed(const CXMLNode &node)
{
	// Prints through the same printer and memory file for a single element or a whole document.
	// Finish has to run before the buffer is read, and the length comes from GetSize because the
	// buffer is not treated as zero-terminated.
	CObj<CMemFile> file = new CMemFile;
	CXMLPrinter printer(file);
	node.Print(printer, nstl::string());
	EXPECT_TRUE(printer.Finish());
	return std::string(reinterpret_cast<const char *>(file->GetBuffer()), size_t(file->GetSize()));
}

CXMLElement *Root(SParsed &parsed)
{
	// EXPECT is used because the ASSERT macros of gtest only compile in functions returning void;
	// a null root is reported here and still returned.
	CXMLElement *root = parsed.doc.GetRootElement();
	EXPECT_NE(root, nullptr);
	return root;
}

std::string Attr(CXMLElement *e, const char *name)
{
	// The marker keeps a missing attribute apart from one whose value is empty.
	CXMLAttribute *a = e->GetAttribute(name);
	return a ? std::string(a->value.c_str()) : std::string("<none>");
}

struct STempDir
{
	std::string path;
	STempDir()
	{
		// mkdtemp replaces the six X characters in place, so the pattern must be a writable array
		// and not a string literal.
		char pattern[] = "/tmp/xml_doc_test_XXXXXX";
		path = mkdtemp(pattern);
	}
	~STempDir() { std::filesystem::remove_all(path); }
};

std::string ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

bool HaveProgram(const char *name)
{
	// The shell's "command -v" exits with 0 when it finds the program, and the redirection keeps
	// its output out of the test log.
	return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}
} // namespace

TEST(XmlDocument, AttributesInAnyQuotingPrintInDoubleQuotes)
{
	// The unquoted value has to stop before the slash: z is "3", and "/>" still closes the
	// element.
	auto parsed = ParseExact("<a x='1' y=\"2\" z=3/>");
	ASSERT_TRUE(parsed->ok) << parsed->doc.GetParseError().c_str();
	CXMLElement *a = Root(*parsed);
	ASSERT_EQ(a->GetAttributes().size(), 3u);
	auto it = a->GetAttributes().begin();
	EXPECT_STREQ(it->name.c_str(), "x");
	EXPECT_STREQ((++it)->name.c_str(), "y");
	EXPECT_STREQ((++it)->name.c_str(), "z");
	EXPECT_EQ(Attr(a, "z"), "3");
	EXPECT_TRUE(a->GetText().empty());
	EXPECT_EQ(Printed(*a), "<a x=\"1\" y=\"2\" z=\"3\" />");
}

TEST(XmlDocument, RepeatedAttributeReplacesValueInPlace)
{
	auto parsed = ParseExact("<a x='1' y='2' x='3'/>");
	ASSERT_TRUE(parsed->ok);
	CXMLElement *a = Root(*parsed);
	// The second x overwrites the value where the first one stood, so x stays ahead of y.
	EXPECT_EQ(Printed(*a), "<a x=\"3\" y=\"2\" />");
	// After a removal, a newly set attribute goes to the end, which gives y, w.
	a->RemoveAttribute("x");
	a->SetAttribute("w", "4");
	EXPECT_EQ(Printed(*a), "<a y=\"2\" w=\"4\" />");
	EXPECT_EQ(a->GetAttribute("x"), nullptr);
}

TEST(XmlDocument, ElementKeepsLastNonBlankTextWithTrailingBlanks)
{
	auto parsed = ParseExact("<a>  hello  <b/>  world  </a>");
	ASSERT_TRUE(parsed->ok);
	CXMLElement *a = Root(*parsed);
	// Each run of non-blank text replaces the one before it. "  hello  " is stored first, then "
	// world  " takes its place with the leading blanks dropped and the two trailing ones kept.
	EXPECT_STREQ(a->GetText().c_str(), "world  ");
	// Character data is held by the element itself and adds no child, so only b is counted.
	ASSERT_EQ(a->GetChildCount(), 1);
	EXPECT_STREQ(a->GetChild(0)->GetValue().c_str(), "b");
}

TEST(XmlDocument, AttributeHoldingDoubleQuotePrintsInSingleQuotes)
{
	CXMLElement a("a");
	// The double quotes inside the value switch the delimiters to single quotes, and they are
	// still written as &quot; within them.
	a.SetAttribute("v", "say \"hi\" & <go>");
	EXPECT_EQ(Printed(a), "<a v='say &quot;hi&quot; &amp; &lt;go&gt;' />");
}

TEST(XmlDocument, EntitiesInText)
{
	// Hexadecimal references are decoded with digits of either case, so 0x41 gives 'A'. Decimal
	// references, unknown names, a lone ampersand and malformed hexadecimal digits stay in the
	// text as written and do not fail the parse.
	const struct
	{
		const char *source;
		const char *text;
	} cases[] = {
		{"&#x41;", "A"},
		{"&#x4a;&#x4A;", "JJ"},
		{"&#65;", "&#65;"},
		{"&foo;", "&foo;"},
		{"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
		{"a & b", "a & b"},
		{"&#xZZ;", "&#xZZ;"},
	};
	for (const auto &c : cases)
	{
		auto parsed = ParseExact(std::string("<a>") + c.source + "</a>");
		ASSERT_TRUE(parsed->ok) << c.source;
		EXPECT_STREQ(Root(*parsed)->GetText().c_str(), c.text) << c.source;
	}
}

TEST(XmlDocument, DamagedTextFailsWithMessageAndNeverReadsPastTheEnd)
{
	// Each source breaks at a different point of the grammar. The first shows that tag names are
	// compared with regard to case. The two unfinished references differ: "&#x4" is reported as
	// text that is cut off, "&#x41" as a bad character reference.
	const struct
	{
		const char *source;
		const char *reason;
	} cases[] = {
		{"<a></A>", "end tag does not match"},
		{"<a>text</a", "end tag does not match"},
		{"<a", "cut off"},
		{"<a x='1'", "cut off"},
		{"<a x='1", "closing quote"},
		{"<a x=\"1", "closing quote"},
		{"<a x=", "cut off"},
		{"<a x>", "'='"},
		{"<a / >", "'/'"},
		{"<a>text", "cut off"},
		{"<a><b>", "without its end tag"},
		{"<!-- never closed", "comment"},
		{"<a>&#x4", "cut off"},
		{"<a>&#x41", "character reference"},
		{"<!DOCTYPE x", "closing '>'"},
		{"<?xml version=\"1.0\"", "declaration"},
		{"", "empty"},
	};
	for (const auto &c : cases)
	{
		auto parsed = ParseExact(c.source);
		EXPECT_FALSE(parsed->ok) << c.source;
		const std::string error = parsed->doc.GetParseError().c_str();
		// Only a fragment of the message is compared, so its wording may change as long as the
		// fragment stays.
		EXPECT_NE(error.find(c.reason), std::string::npos) << c.source << " -> " << error;
	}
}

TEST(XmlDocument, NodesBeforeAFailureStay)
{
	auto parsed = ParseExact("<!-- kept --><a><b/></A>");
	EXPECT_FALSE(parsed->ok);
	// The comment was complete before the mismatch and stays; the root that was still open is not
	// added.
	EXPECT_EQ(parsed->doc.GetChildCount(), 1);
	// The offset counts from zero: the comment takes bytes 0 to 12, "<a>" 13 to 15 and "<b/>" 16
	// to 19, so the wrong end tag starts at byte 20.
	EXPECT_NE(parsed->doc.GetParseError().find("at byte 20"), nstl::string::npos) << parsed->doc.GetParseError().c_str();
}

TEST(XmlDocument, DeepNestingIsRefused)
{
	std::string deep;
	// With 100000 open tags the parser has to stop at a depth limit and report it, not go one
	// level deeper for every tag.
	for (int i = 0; i < 100000; ++i)
		deep += "<a>";
	auto parsed = ParseExact(deep);
	EXPECT_FALSE(parsed->ok);
	EXPECT_NE(parsed->doc.GetParseError().find("nested too deeply"), nstl::string::npos);
}

TEST(XmlDocument, PrologNodesBecomeChildrenAndOnlyNodesUpToTheRootPrint)
{
	auto parsed = ParseExact("<?xml version='1.0'?>\r\n<!-- note -->\r\n<!DOCTYPE Base>\r\n<![CDATA[x]]>\r\n"
							 "<Base/>\r\n<!-- after -->\r\n");
	ASSERT_TRUE(parsed->ok) << parsed->doc.GetParseError().c_str();
	// A DOCTYPE and a CDATA section at document level both become unknown nodes, and the comment
	// after the root is still stored as the sixth child.
	const ENodeType expected[] = {NODE_DECLARATION, NODE_COMMENT, NODE_UNKNOWN, NODE_UNKNOWN, NODE_ELEMENT, NODE_COMMENT};
	ASSERT_EQ(parsed->doc.GetChildCount(), 6);
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(parsed->doc.GetChild(i)->GetType(), expected[i]) << i;
	// The value of an unknown node leaves out the angle brackets but keeps the exclamation mark.
	EXPECT_STREQ(parsed->doc.GetChild(2)->GetValue().c_str(), "!DOCTYPE Base");
	// Every printed node ends with a line end, and output stops after the root, so the "after"
	// comment is missing although it is in the tree.
	EXPECT_EQ(Printed(parsed->doc),
		"<?xml version=\"1.0\" ?>\r\n<!-- note -->\r\n<!DOCTYPE Base>\r\n<![CDATA[x]]>\r\n<Base />\r\n");
}

TEST(XmlDocument, DeclarationFieldsAnyOrderOtherPseudoAttributesSkipped)
{
	// "Encoding" with a capital E still fills the encoding field, so these names are matched
	// without regard to case.
	auto parsed = ParseExact("<?xml  Encoding=\"UTF-8\" other='x' version='1.0' standalone=\"yes\" ?><r/>");
	ASSERT_TRUE(parsed->ok);
	ASSERT_EQ(parsed->doc.GetChild(0)->GetType(), NODE_DECLARATION);
	// The cast is valid only because the node type was asserted on the line before.
	auto *decl = static_cast<CXMLDeclaration *>(parsed->doc.GetChild(0));
	EXPECT_STREQ(decl->version.c_str(), "1.0");
	EXPECT_STREQ(decl->encoding.c_str(), "UTF-8");
	EXPECT_STREQ(decl->standalone.c_str(), "yes");
	// Output order is fixed as version, encoding, standalone, whatever the order in the source.
	EXPECT_EQ(Printed(*decl), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>");
}

TEST(XmlDocument, CrlfLineEnds)
{
	auto parsed = ParseExact("<a>\r\n\t<b k='v'>one</b>\r\n\t<c>line1\r\nline2</c>\r\n</a>\r\n");
	ASSERT_TRUE(parsed->ok);
	CXMLElement *a = Root(*parsed);
	// The blanks between the children are no text of a, so its text stays empty.
	EXPECT_TRUE(a->GetText().empty());
	ASSERT_EQ(a->GetChildCount(), 2);
	auto *b = static_cast<CXMLElement *>(a->GetChild(0));
	auto *c = static_cast<CXMLElement *>(a->GetChild(1));
	EXPECT_STREQ(b->GetText().c_str(), "one");
	EXPECT_EQ(Attr(b, "k"), "v");
	// Line ends inside character data are kept as CR LF and not reduced to a single line feed.
	EXPECT_STREQ(c->GetText().c_str(), "line1\r\nline2");
}

TEST(XmlDocument, FindChildStepsThroughSameNamedChildren)
{
	auto parsed = ParseExact("<a><Item n='1'/><x/><Item n='2'/></a>");
	ASSERT_TRUE(parsed->ok);
	CXMLElement *a = Root(*parsed);
	// FindChild remembers where it last stopped. The second call moves on to n='2', and the third
	// finds nothing further and starts again at n='1'.
	EXPECT_EQ(Attr(static_cast<CXMLElement *>(a->FindChild("Item")), "n"), "1");
	EXPECT_EQ(Attr(static_cast<CXMLElement *>(a->FindChild("Item")), "n"), "2");
	EXPECT_EQ(Attr(static_cast<CXMLElement *>(a->FindChild("Item")), "n"), "1");
	EXPECT_EQ(a->FindChild("none"), nullptr);
	// The last hit was n='1', so a plain next step would give '2'. Getting '1' shows that the
	// failed search for "none" reset the position.
	EXPECT_EQ(Attr(static_cast<CXMLElement *>(a->FindChild("Item")), "n"), "1");
}

TEST(XmlDocument, NestedPrintIndentsWithTabsAndReadsBack)
{
	CXMLDocument doc;
	auto *decl = new CXMLDeclaration;
	decl->version = "1.0";
	// Nodes made with new are handed to AddChild and not deleted here; their release is left to
	// the tree.
	doc.AddChild(decl);
	auto *root = new CXMLElement("Base");
	root->SetText("top");
	doc.AddChild(root);
	auto *inner = new CXMLElement("Inner");
	root->AddChild(inner);
	auto *leaf = new CXMLElement("Leaf");
	leaf->SetText("x<y");
	inner->AddChild(leaf);
	auto *comment = new CXMLComment;
	comment->SetValue(" c ");
	inner->AddChild(comment);
	const std::string text = Printed(doc);
	// An element with text alone stays on one line, as Leaf does. Once it has children, its text
	// moves to a line of its own, one tab deeper.
	EXPECT_EQ(text, "<?xml version=\"1.0\" ?>\r\n<Base>\r\n\ttop\r\n\t<Inner>\r\n\t\t<Leaf>x&lt;y</Leaf>\r\n"
					"\t\t<!-- c -->\r\n\t</Inner>\r\n</Base>\r\n");
	auto again = ParseExact(text);
	ASSERT_TRUE(again->ok);
	// Text beside children reads back with the line end and indentation
	// that followed it: trailing blanks of character data are kept.
	CXMLElement *base = Root(*again);
	EXPECT_STREQ(base->GetText().c_str(), "top\r\n\t");
	// Without this reset, the kept line end and tab would be printed too and the two texts would
	// differ.
	base->SetText("top");
	EXPECT_EQ(Printed(again->doc), text);
}

TEST(XmlDocument, LargeDocumentGoesThroughThePrinterWhole)
{
	CXMLElement root("Base");
	for (int i = 0; i < 500; ++i)
	{
		// Each item prints as 16 fixed characters plus its digits. For 500 items that is 8000 +
		// 1390 = 9390 bytes, enough to show output lost between many small writes.
		auto *item = new CXMLElement("Item");
		item->SetText(std::to_string(i).c_str());
		root.AddChild(item);
	}
	const std::string text = Printed(root);
	auto parsed = ParseExact(text);
	ASSERT_TRUE(parsed->ok);
	CXMLElement *back = Root(*parsed);
	ASSERT_EQ(back->GetChildCount(), 500);
	EXPECT_STREQ(static_cast<CXMLElement *>(back->GetChild(499))->GetText().c_str(), "499");
}

TEST(XmlDocument, WrittenDocumentPassesXmllint)
{
	if (!HaveProgram("xmllint"))
		GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
	CXMLDocument doc;
	auto *decl = new CXMLDeclaration;
	decl->version = "1.0";
	doc.AddChild(decl);
	auto *root = new CXMLElement("Base");
	// A value with both kinds of quote cannot be delimited by either without escaping, so this
	// covers the hardest case for the printer.
	root->SetAttribute("quote", "a \"b\" 'c'");
	root->SetAttribute("amp", "x & y < z > w");
	doc.AddChild(root);
	auto *comment = new CXMLComment;
	comment->SetValue(" written <here> ");
	root->AddChild(comment);
	auto *leaf = new CXMLElement("Name");
	// The bytes c3 a9 are UTF-8 for an accented e; UTF-8 is what XML assumes when the declaration
	// names no encoding.
	leaf->SetText("caf\xc3\xa9 & \"friends\" <3 &#x41;");
	root->AddChild(leaf);
	root->AddChild(new CXMLElement("Empty"));

	STempDir dir;
	const std::string path = dir.path + "/written.xml";
	{
		// The inner scope closes the stream, so the file is complete before xmllint opens it.
		// Binary mode keeps the line ends as printed.
		std::ofstream out(path, std::ios::binary);
		out << Printed(doc);
	}
	EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0) << ReadFile(path);
}

TEST(XmlDocument, ReadsDocumentsWrittenByPython)
{
	if (!HaveProgram("python3"))
		GTEST_SKIP() << "python3 is not installed";
	STempDir dir;
	const std::string script = dir.path + "/write.py";
	{
		std::ofstream out(script);
		out << "import sys, xml.etree.ElementTree as ET, xml.dom.minidom as M\n"
			   "d = sys.argv[1]\n"
			   "root = ET.Element('Base', {'name': 'q\"uote & <amp>', 'n': '7'})\n"
			   "ET.SubElement(root, 'Item').text = 'first < second & third'\n"
			   "ET.SubElement(root, 'Item').text = 'caf\\u00e9'\n"
			   "ET.SubElement(root, 'Empty')\n"
			   "ET.ElementTree(root).write(d + '/etree.xml', encoding='utf-8', xml_declaration=True)\n"
			   "doc = M.Document()\n"
			   "b = doc.createElement('Base'); doc.appendChild(b)\n"
			   "b.appendChild(doc.createComment(' made by minidom '))\n"
			   "m = doc.createElement('Movies'); b.appendChild(m)\n"
			   "for t in ['intro', 'outro']:\n"
			   "    i = doc.createElement('Item'); i.setAttribute('data', \"it's\"); m.appendChild(i)\n"
			   "    i.appendChild(doc.createTextNode(t))\n"
			   "with open(d + '/minidom.xml', 'wb') as f:\n"
			   "    f.write(doc.toprettyxml(indent='\\t', newl='\\r\\n', encoding='utf-8'))\n";
	}
	// The directory is passed as the script's first argument, and both output files are created
	// there.
	ASSERT_EQ(std::system(("python3 " + script + " " + dir.path).c_str()), 0);

	auto etree = ParseExact(ReadFile(dir.path + "/etree.xml"));
	ASSERT_TRUE(etree->ok) << etree->doc.GetParseError().c_str();
	ASSERT_EQ(etree->doc.GetChild(0)->GetType(), NODE_DECLARATION);
	// The encoding is kept in the spelling of the file, here in lower case.
	EXPECT_STREQ(static_cast<CXMLDeclaration *>(etree->doc.GetChild(0))->encoding.c_str(), "utf-8");
	CXMLElement *base = Root(*etree);
	EXPECT_STREQ(base->GetName().c_str(), "Base");
	EXPECT_EQ(Attr(base, "name"), "q\"uote & <amp>");
	EXPECT_EQ(Attr(base, "n"), "7");
	ASSERT_EQ(base->GetChildCount(), 3);
	EXPECT_STREQ(static_cast<CXMLElement *>(base->GetChild(0))->GetText().c_str(), "first < second & third");
	EXPECT_STREQ(static_cast<CXMLElement *>(base->GetChild(1))->GetText().c_str(), "caf\xc3\xa9");
	EXPECT_STREQ(base->GetChild(2)->GetValue().c_str(), "Empty");

	auto minidom = ParseExact(ReadFile(dir.path + "/minidom.xml"));
	ASSERT_TRUE(minidom->ok) << minidom->doc.GetParseError().c_str();
	base = Root(*minidom);
	// The pretty printer puts line ends and tabs between the nodes; these must not appear as
	// children, which leaves the comment and Movies.
	ASSERT_EQ(base->GetChildCount(), 2);
	EXPECT_EQ(base->GetChild(0)->GetType(), NODE_COMMENT);
	EXPECT_STREQ(base->GetChild(0)->GetValue().c_str(), " made by minidom ");
	CXMLElement *movies = base->FindChildElement("Movies");
	ASSERT_NE(movies, nullptr);
	ASSERT_EQ(movies->GetChildCount(), 2);
	auto *second = static_cast<CXMLElement *>(movies->GetChild(1));
	EXPECT_STREQ(second->GetText().c_str(), "outro");
	EXPECT_EQ(Attr(second, "data"), "it's");
}
