/*
 * Maps nested chunks and named values onto a tree of XML elements. A reading saver parses its text
 * in the constructor; a writing saver grows the tree and prints it in the destructor. Both work at
 * one current element, while a stack keeps the elements to return to, so starts and finishes must
 * pair up. Numbers are written as child elements and read from them, with attributes as a
 * fallback. Alias tables sit in one shared list that integer reads and four-byte data chunks
 * consult.
 */
#include "fileio/xml_saver.h"

#include <cstdio>
#include <cstring>

#include "fileio/xml_printer.h"
#include "misc/nstl/vector.h"
#include "misc/string_utils.h"
#include "platform/debug_output.h"

using NLXML::CXMLElement;

namespace
{
// The run-time conversions the data files were always read with: "%i" takes
// decimal, 0x-hexadecimal and 0-octal numbers.
bool ScanInt(const char *text, int32_t *value)
{
	// Scanning stops at the first character that does not fit: "0x1F" gives 31, "010" gives 8 and
	// "12abc" gives 12. On failure the caller's value is untouched.
	int scanned = 0;
	if (std::sscanf(text, "%i", &scanned) != 1)
		return false;
	*value = scanned;
	return true;
}

bool ScanFloat(const char *text, float *value)
{
	return std::sscanf(text, "%f", value) == 1;
}

bool IsHexText(const nstl::string &text)
{
	for (char c : text)
		if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
			return false;
	return true;
}

nstl::list<CXmlAliasHelper *> &XmlAliasTables()
{
	// Built on first use, so a table registered while other statics are still being constructed
	// finds a ready list. The list holds bare pointers and keeps no table alive.
	static nstl::list<CXmlAliasHelper *> tables;
	return tables;
}
} // namespace

////////////////////////////////////////////////////////////////////////////////
// Creation and destruction

CXMLChunkSaver::CXMLChunkSaver(IDataStream *target, bool useAliases) : stream(target), aliases(useAliases)
{
	NLXML::CXMLDeclaration *declaration = new NLXML::CXMLDeclaration;
	declaration->version = "1.0";
	document.AddChild(declaration);
	current = new CXMLElement("Base");
	document.AddChild(current);
}

CXMLChunkSaver::CXMLChunkSaver(const char *text, int length, bool useAliases) : reading(true), aliases(useAliases)
{
	if (document.Parse(text, text + length) == nullptr)
	{
		// What was read before the damage stays usable.
		nstl::string message(document.GetParseError());
		message += "\n";
		NPlatform::OutputDebugText(message.c_str());
	}
	// With neither root, current stays null: starts and value reads then fail and CountChunks
	// gives 0.
	current = document.FindChildElement("Base");
	if (current == nullptr)
		current = document.FindChildElement("base");
}

CXMLChunkSaver::~CXMLChunkSaver()
{
	if (reading || !stream)
		return;
	NLXML::CXMLPrinter printer(stream);
	document.Print(printer, nstl::string());
	// Called here because the printer's destructor would drop the result.
	if (!printer.Finish())
		NPlatform::OutputDebugText("XML saver: the stream did not take the whole document\n");
	stream.Reset();
}

CXMLChunkSaver *CreateXmlSaver(IDataStream *stream, int mode, bool aliases)
{
	if (mode == XML_SAVER_READ)
	{
		if (stream == nullptr || stream->GetSize() <= 0)
			return nullptr;
		const int size = stream->GetSize();
		nstl::vector<char> text(size_t(size) + 1, 0);
		int got = stream->Read(text.data(), size);
		if (got < 0)
			got = 0;
		// A failed read arrives as empty text, which Parse refuses; the caller still gets a saver,
		// but one whose reads fail.
		return new CXMLChunkSaver(text.data(), got, aliases);
	}
	if (mode == XML_SAVER_WRITE && stream == nullptr)
		return nullptr;
	return new CXMLChunkSaver(stream, aliases);
}

////////////////////////////////////////////////////////////////////////////////
// Chunks

void CXMLChunkSaver::Enter(CXMLElement *element)
{
	stack.push_back(current);
	current = element;
}

bool CXMLChunkSaver::StartChunk(const char *name, int index)
{
	if (reading)
	{
		if (current == nullptr)
			return false;
		if (index < 1)
		{
			if (name == nullptr)
			{
				// The same element is pushed, so the matching FinishChunk has an entry to pop.
				Enter(current);
				return true;
			}
			CXMLElement *child = current->FindChildElement(name);
			if (child == nullptr)
				return false;
			Enter(child);
			return true;
		}
		// Indexes are 1-based and count every child node: with three children, 1 to 3 are in
		// range, and one that lands on a comment fails without touching the stack.
		if (index > current->GetChildCount())
			return false;
		NLXML::CXMLNode *child = current->GetChild(index - 1);
		if (child->GetType() != NLXML::NODE_ELEMENT)
			return false;
		Enter(static_cast<CXMLElement *>(child));
		return true;
	}
	CXMLElement *parent = current;
	// Writing pushes before it is known whether a child is made, and always answers true. A
	// nameless chunk therefore keeps writing into the parent, and FinishChunk pops it like any
	// other.
	stack.push_back(parent);
	CXMLElement *child = nullptr;
	if (index >= 1)
		child = new CXMLElement("Item"); // order alone carries the index
	else if (name != nullptr)
		child = new CXMLElement(name);
	if (child != nullptr && parent != nullptr)
	{
		parent->AddChild(child);
		current = child;
	}
	else
		delete child;
	return true;
}

void CXMLChunkSaver::FinishChunk()
{
	if (stack.empty())
	{
		// Finishing more chunks than were started leaves the root as well, and later DataInt,
		// DataFloat and String calls fail.
		current = nullptr;
		return;
	}
	current = stack.back();
	stack.pop_back();
}

int CXMLChunkSaver::CountChunks()
{
	return current ? current->GetChildCount() : 0;
}

////////////////////////////////////////////////////////////////////////////////
// Values

bool CXMLChunkSaver::ReadChildText(const char *name, nstl::string *text)
{
	// Each call moves the search on, so repeated reads of one name take its elements in turn.
	// Callers check current first.
	CXMLElement *child = current->FindChildElement(name);
	if (child == nullptr)
		return false;
	*text = child->GetText();
	return true;
}

bool CXMLChunkSaver::WriteChildText(const char *name, const char *text)
{
	if (current == nullptr || name == nullptr)
		return false;
	CXMLElement *child = new CXMLElement(name);
	child->SetText(text);
	current->AddChild(child);
	return true;
}

const char *CXMLChunkSaver::FindFallbackText(const char *name)
{
	if (std::strcmp(name, "Item") == 0 || std::strcmp(name, "item") == 0)
	{
		CXMLElement *item = current->FindChildElement("item");
		if (item == nullptr)
			return nullptr;
		NLXML::CXMLAttribute *data = item->GetAttribute("data");
		// The pointer leads into the attribute's own string, so it holds only while that attribute
		// is unchanged. An empty value counts as missing.
		return data != nullptr && !data->value.empty() ? data->value.c_str() : nullptr;
	}
	NLXML::CXMLAttribute *attribute = current->GetAttribute(name);
	return attribute != nullptr && !attribute->value.empty() ? attribute->value.c_str() : nullptr;
}

bool CXMLChunkSaver::DataInt(const char *name, int32_t *value, int)
{
	if (name == nullptr)
		return false;
	if (!reading)
	{
		char text[16];
		std::snprintf(text, sizeof(text), "%d", int(*value));
		return WriteChildText(name, text);
	}
	if (current == nullptr)
		return false;
	nstl::string text;
	if (ReadChildText(name, &text))
	{
		int32_t scanned = 0;
		const bool ok = ScanInt(text.c_str(), &scanned);
		// Numbers win over aliases: "3RD_RANK" reads as 3 and never reaches the tables. An unknown
		// alias leaves the value as it was, but with aliases off unreadable text sets it to 0;
		// both answer false.
		if (!ok && aliases)
			return FindXmlAlias(text.c_str(), value);
		*value = scanned;
		return ok;
	}
	const char *fallback = FindFallbackText(name);
	return fallback != nullptr && ScanInt(fallback, value);
}

bool CXMLChunkSaver::DataFloat(const char *name, float *value, int)
{
	if (name == nullptr)
		return false;
	if (!reading)
	{
		char text[32];
		std::snprintf(text, sizeof(text), "%g", double(*value));
		return WriteChildText(name, text);
	}
	if (current == nullptr)
		return false;
	nstl::string text;
	if (ReadChildText(name, &text))
	{
		float scanned = 0.0f;
		const bool ok = ScanFloat(text.c_str(), &scanned);
		*value = ok ? scanned : 0.0f;
		return ok;
	}
	const char *fallback = FindFallbackText(name);
	return fallback != nullptr && ScanFloat(fallback, value);
}

bool CXMLChunkSaver::DataChunk(const char *name, void *data, int size, int index)
{
	if (size < 0 || !StartChunk(name, index))
		return false;
	bool ok = true;
	if (reading)
	{
		const nstl::string &text = current->GetText();
		int32_t alias = 0;
		// Aliases are tried before hexadecimal, so a registered name made of hex digits wins here.
		// Otherwise the text may be shorter than the buffer but not longer: for size 8, 16 digits
		// fit, while 15 or 18 are refused.
		if (size == 4 && FindXmlAlias(text.c_str(), &alias))
			std::memcpy(data, &alias, 4);
		else if (text.size() % 2 != 0 || text.size() > size_t(size) * 2 || !IsHexText(text))
		{
			// Damaged text is refused whole; the buffer keeps what it held.
			NPlatform::OutputDebugText("XML saver: data chunk is not hexadecimal text of whole bytes\n");
			// No early return, since FinishChunk below must still run.
			ok = false;
		}
		else
			NStr::HexToBytes(text.c_str(), data);
	}
	else if (current != nullptr)
	{
		// Two digits a byte plus a closing zero: 3 bytes take 7 characters, of which 6 become the
		// text.
		nstl::vector<char> hex(size_t(size) * 2 + 1, 0);
		NStr::BytesToHex(data, size_t(size), hex.data());
		current->SetText(nstl::string(hex.data(), size_t(size) * 2));
	}
	FinishChunk();
	return ok;
}

bool CXMLChunkSaver::WString(nstl::wstring *text)
{
	if (current == nullptr)
		return false;
	if (reading)
		NStr::FromUtf8(*text, current->GetText());
	else
	{
		nstl::string utf8;
		NStr::ToUtf8(utf8, *text);
		current->SetText(utf8);
	}
	return true;
}

bool CXMLChunkSaver::String(nstl::string *text)
{
	if (current == nullptr)
		return false;
	if (reading)
		*text = current->GetText();
	else
		current->SetText(*text);
	return true;
}

////////////////////////////////////////////////////////////////////////////////
// Alias tables

CXmlAliasHelper::~CXmlAliasHelper()
{
	// Keeps the shared list from holding a pointer to a dead table.
	Unregister();
}

void CXmlAliasHelper::Register()
{
	if (registered)
		return;
	XmlAliasTables().push_back(this);
	registered = true;
}

void CXmlAliasHelper::Unregister()
{
	nstl::list<CXmlAliasHelper *> &tables = XmlAliasTables();
	for (auto it = tables.begin(); it != tables.end();)
	{
		if (*it == this)
			it = tables.erase(it);
		else
			++it;
	}
	registered = false;
}

bool CXmlAliasHelper::Find(const char *text, int32_t *value) const
{
	auto found = aliases.find(nstl::string(text));
	if (found == aliases.end())
		return false;
	*value = found->second;
	return true;
}

CXmlAliasHelper *CreateXmlAliasHelper(const SXmlAlias *table)
{
	CXmlAliasHelper *helper = new CXmlAliasHelper;
	for (; table != nullptr && table->text != nullptr; ++table)
		helper->Add(table->text, table->value);
	return helper;
}

bool FindXmlAlias(const char *text, int32_t *value)
{
	// Find writes the value only on a hit, so a miss in all tables leaves it alone.
	for (const CXmlAliasHelper *table : XmlAliasTables())
		if (table->Find(text, value))
			return true;
	return false;
}
