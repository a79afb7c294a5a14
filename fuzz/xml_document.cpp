// Feeds the bytes as XML text to NLXML::CXMLDocument::Parse in its
// [position, end) form, from a buffer of exactly the input's size. Whatever
// was read (a failed parse keeps the nodes before the failure) is walked:
// names, texts, attributes looked up by name, children found by name; then
// the document is printed with the XML printer and the printed text is
// parsed and walked again, as a file the program wrote and reads back.
// Seeds: the demo record sources (the small ones, and the start of a large
// one) and documents from the XML tests: declarations, comments, opaque
// markup, entities and character references, quoting styles.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fileio/mem_file.h"
#include "fileio/xml_document.h"
#include "fileio/xml_printer.h"

namespace
{
using namespace NLXML;

// Lookups cost a pass over the siblings each: a few per node are enough.
constexpr int LOOKUPS_PER_NODE = 8;

void Check(bool condition)
{
	if (!condition)
		abort();
}

void Walk(CXMLMultiNode *node, int depth)
{
	Check(depth <= 1100);
	const int count = node->GetChildCount();
	for (int i = 0; i < count; ++i)
	{
		CXMLNode *child = node->GetChild(i);
		Check(child != nullptr && child->GetType() != NODE_TEXT && child->GetType() != NODE_DOCUMENT);
		(void)child->GetValueHash();
		// A value holding a zero byte (from "&#x00;") cannot be named as C text.
		if (i < LOOKUPS_PER_NODE && strlen(child->GetValue().c_str()) == child->GetValue().size())
		{
			CXMLNode *found = node->FindChild(child->GetValue().c_str());
			Check(found != nullptr && found->GetValue() == child->GetValue());
			if (child->GetType() == NODE_ELEMENT)
			{
				CXMLElement *element = node->FindChildElement(child->GetValue().c_str());
				Check(element != nullptr && element->GetName() == child->GetValue());
			}
		}
		if (child->GetType() != NODE_ELEMENT)
			continue;
		CXMLElement *element = static_cast<CXMLElement *>(child);
		(void)element->GetText().size();
		int attributes = 0;
		for (const CXMLAttribute &attribute : element->GetAttributes())
		{
			if (attributes++ >= LOOKUPS_PER_NODE)
				break;
			CXMLAttribute *looked = element->GetAttribute(attribute.name.c_str());
			Check(looked != nullptr && looked->value == attribute.value);
			(void)looked->GetNameHash();
		}
		Walk(element, depth + 1);
	}
	(void)node->FindChild("no such child");
}

nstl::string Print(const CXMLDocument &doc)
{
	CObj<CMemFile> file = CreateMemFile();
	{
		CXMLPrinter printer(file);
		doc.Print(printer, nstl::string());
		Check(printer.Finish());
	}
	return nstl::string(reinterpret_cast<const char *>(file->GetBuffer()), static_cast<size_t>(file->GetSize()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// An exact-size copy: a read at the end is a read past the buffer.
	std::vector<char> text(data, data + size);
	const char *begin = text.data();
	const char *end = begin + size;

	CXMLDocument doc;
	const char *stop = doc.Parse(begin, end);
	if (stop == nullptr)
		Check(!doc.GetParseError().empty());
	else
		Check(stop >= begin && stop <= end && doc.GetParseError().empty());
	Walk(&doc, 0);
	if (CXMLElement *root = doc.GetRootElement())
	{
		// The editing calls the savers use, on a parsed element.
		root->SetAttribute("fuzzAdded", "1");
		root->SetAttribute("fuzzAdded", "2");
		Check(root->GetAttribute("fuzzAdded")->value == "2");
		root->RemoveAttribute("fuzzAdded");
		Check(root->GetAttribute("fuzzAdded") == nullptr);
	}

	const nstl::string printed = Print(doc);
	std::vector<char> again(printed.c_str(), printed.c_str() + printed.size());
	CXMLDocument reread;
	reread.Parse(again.data(), again.data() + again.size());
	Walk(&reread, 0);
	return 0;
}
