/*
 * Parses XML text into a tree of nodes and prints such a tree back. A parse function takes a
 * position and an end pointer and returns the position after what it consumed, or null on failure;
 * the first reason is kept per thread until the document turns it into a message. Identify picks
 * the node class from the first characters, the new node parses itself, and elements repeat this
 * for their children. A parent owns its children and deletes them. Child lookups compare cached
 * hashes before text and start from a cursor left by the previous hit.
 */
#include "fileio/xml_document.h"

#include "misc/string_utils.h"

#include <cstdio>
#include <cstring>

#include "fileio/xml_printer.h"

namespace NLXML
{
namespace
{
// The first reason a parse failed, kept until the document reports it. A
// document and its parse belong to one thread.
struct SParseFailure
{
	// Null means that no failure has been recorded yet, which is what Fail tests.
	const char *reason = nullptr;
	const char *at = nullptr;
};
thread_local SParseFailure lastFailure;

// Elements nest by recursion; damaged or hostile text must not exhaust the stack.
constexpr int MAX_ELEMENT_DEPTH = 1024;
// Elements being parsed on this thread right now; with 1024 of them open, the next nested one is
// refused.
thread_local int elementDepth = 0;

// Counts one CXMLElement::Parse call for as long as it runs, so that each of its many returns
// lowers the depth again.
struct SDepthGuard
{
	SDepthGuard() { ++elementDepth; }
	~SDepthGuard() { --elementDepth; }
};

// Returns null so that callers can fail in one statement. Outer functions report too while a
// failure travels up, and keeping the first reason preserves the innermost one: a cut-off
// character reference inside a quoted value is not overwritten by the missing closing quote.
const char *Fail(const char *reason, const char *at)
{
	if (lastFailure.reason == nullptr)
	{
		lastFailure.reason = reason;
		lastFailure.at = at;
	}
	return nullptr;
}

// A zero byte ends the text as well as the end pointer does.
bool AtEnd(const char *pos, const char *end) { return pos >= end || *pos == 0; }

// Needs pos <= end, since a negative difference would become a huge size_t and let memcmp read
// past the text.
bool StartsWith(const char *pos, const char *end, const char *word, size_t length)
{
	return size_t(end - pos) >= length && std::memcmp(pos, word, length) == 0;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameStart(char c) { return IsAsciiLetter(c) || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == ':'; }


// Blanks before a fragment are skipped by the parser, yet a fragment can still decode to blanks
// alone, for example when it consists of the reference &#x20;.
bool HasNonBlank(const nstl::string &text)
{
	for (char c : text)
		if (!IsBlank(c))
			return true;
	return false;
}
} // namespace

// Multiplies by 5 and adds each byte, wrapping at 32 bits: "ab" gives 97 * 5 + 98 = 583, and an
// empty text gives 0. The cast to signed char makes bytes from 128 up count as negative on every
// platform, whatever the sign of plain char.
uint32_t HashName(const char *text, size_t length)
{
	uint32_t h = 0;
	for (size_t i = 0; i < length; ++i)
		h = h * 5 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
	return h;
}

////////////////////////////////////////////////////////////////////////////////
// Reading functions

bool IsBlank(char c)
{
	return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

const char *SkipSpaces(const char *pos, const char *end)
{
	while (pos < end && IsBlank(*pos))
		++pos;
	return pos;
}

// Leaves the name empty and returns null when the first character cannot start a name. No reason
// is recorded here; the callers add one that fits their place.
const char *ReadName(nstl::string *name, const char *pos, const char *end)
{
	name->clear();
	if (AtEnd(pos, end) || !IsNameStart(*pos))
		return nullptr;
	const char *start = pos;
	while (pos < end && IsNameChar(*pos))
		++pos;
	name->assign(start, size_t(pos - start));
	return pos;
}

// Expects pos just after the '&'. A reference it does not know yields a literal '&' and leaves pos
// unmoved, so the characters behind it are then read as ordinary text and "&foo;" stays "&foo;".
// Null comes back only for a character reference that is cut off.
const char *DecodeEntity(nstl::string *out, const char *pos, const char *end)
{
	const size_t left = size_t(end - pos);
	if (left >= 4 && pos[0] == '#' && pos[1] == 'x' && pos[2] != 0 && pos[3] != 0)
	{
		// The byte after the two digits (normally ';') is skipped unexamined,
		// so it has to be there.
		if (left < 5 || pos[4] == 0)
			return Fail("character reference cut off by the end of the text", pos - 1);
		const int high = NStr::HexDigitValue(pos[2]);
		const int low = NStr::HexDigitValue(pos[3]);
		if (high >= 0 && low >= 0)
		{
			// For "&#x41;" this appends 4 * 16 + 1 = 65, the letter 'A', and the return steps over
			// the five characters "#x41;".
			out->push_back(static_cast<char>(high * 16 + low));
			return pos + 5;
		}
		out->push_back('&');
		return pos;
	}
	// The names include their semicolon, so "&lt" without one is not matched and keeps its '&'.
	static const struct
	{
		const char *name;
		char value;
	} named[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
	for (const auto &entity : named)
	{
		const size_t length = std::strlen(entity.name);
		if (StartsWith(pos, end, entity.name, length))
		{
			out->push_back(entity.value);
			return pos + length;
		}
	}
	out->push_back('&');
	return pos;
}

// Returns the position after endMark, which is not stored. The mark is compared with the raw text
// before any decoding, so a quote written as &quot; does not end a quoted value. Reaching the end
// without the mark gives null, and the caller supplies the reason.
const char *ReadText(nstl::string *text, const char *pos, const char *end, const char *endMark)
{
	text->clear();
	const size_t markLength = std::strlen(endMark);
	while (!AtEnd(pos, end))
	{
		if (StartsWith(pos, end, endMark, markLength))
			return pos + markLength;
		if (*pos == '&')
		{
			pos = DecodeEntity(text, pos + 1, end);
			if (pos == nullptr)
				return nullptr;
			continue;
		}
		text->push_back(*pos++);
	}
	return nullptr;
}

bool IsDeclarationStart(const char *pos, const char *end)
{
	return end - pos > 6 && StartsWith(pos, end, "<?xml", 5);
}

bool IsCommentStart(const char *pos, const char *end)
{
	// At least seven bytes must be left, the length of the shortest complete comment, "<!---->". A
	// shorter rest goes to CXMLUnknown through Identify.
	return end - pos > 6 && StartsWith(pos, end, "<!--", 4);
}

// A prefix test that ignores the case of ASCII letters; it fails when the text ends before the
// word does.
bool MatchNoCase(const char *pos, const char *end, const char *word)
{
	for (; *word != 0; ++word, ++pos)
	{
		if (AtEnd(pos, end))
			return false;
		char c = *pos;
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
		char w = *word;
		if (w >= 'A' && w <= 'Z')
			w = static_cast<char>(w - 'A' + 'a');
		if (c != w)
			return false;
	}
	return true;
}

////////////////////////////////////////////////////////////////////////////////
// Attribute

const char *CXMLAttribute::Parse(const char *pos, const char *end)
{
	// ReadName replaces the name below, so a hash cached for the earlier one must go.
	nameHash = 0;
	pos = SkipSpaces(pos, end);
	const char *next = ReadName(&name, pos, end);
	if (next == nullptr)
		return Fail("attribute name expected", pos);
	if (AtEnd(next, end))
		return Fail("start tag cut off by the end of the text", pos);
	pos = SkipSpaces(next, end);
	if (AtEnd(pos, end) || *pos != '=')
		return Fail("'=' expected after an attribute name", pos);
	pos = SkipSpaces(pos + 1, end);
	if (AtEnd(pos, end))
		return Fail("attribute value cut off by the end of the text", pos);
	if (*pos == '\'' || *pos == '"')
	{
		// The opening quote becomes the end mark, so the other kind of quote may stand inside the
		// value.
		const char mark[2] = {*pos, 0};
		next = ReadText(&value, pos + 1, end, mark);
		if (next == nullptr)
			return Fail("attribute value without its closing quote", pos);
		return next;
	}
	// Unquoted: entities are not decoded here.
	const char *start = pos;
	// In b=c/> the value is c; the slash is left for the element, which reads it as the end of an
	// empty tag.
	while (!AtEnd(pos, end) && !IsBlank(*pos) && *pos != '/' && *pos != '>')
		++pos;
	value.assign(start, size_t(pos - start));
	return pos;
}

uint32_t CXMLAttribute::GetNameHash()
{
	// Zero stands for "not computed". A name whose hash really is 0, such as an empty one, is
	// simply hashed again on each call.
	if (nameHash == 0)
		nameHash = HashName(name);
	return nameHash;
}

////////////////////////////////////////////////////////////////////////////////
// Node and multi-node

void CXMLNode::SetValue(const nstl::string &newValue)
{
	value = newValue;
	// FindChild passes over nodes by this cached hash, so a stale one would hide the node under
	// its new value.
	valueHash = 0;
}

uint32_t CXMLNode::GetValueHash()
{
	if (valueHash == 0)
		valueHash = HashName(value);
	return valueHash;
}

// Because children are deleted here, a node given to AddChild must come from new and have no other
// owner.
CXMLMultiNode::~CXMLMultiNode()
{
	for (CXMLNode *child : children)
		delete child;
}

void CXMLMultiNode::Print(CXMLPrinter &printer, const nstl::string &indent) const
{
	for (const CXMLNode *child : children)
		child->Print(printer, indent);
}

// Starts just after the previous hit and wraps round once, so repeated calls with one name step
// through the children that share it. With children a, b, a, the first call for "a" returns index
// 0 and leaves cursor 1, the second returns index 2 and leaves 3, and the third begins at 0 again
// because 3 is not below the count.
CXMLNode *CXMLMultiNode::FindChild(const char *name)
{
	const size_t count = children.size();
	const size_t nameLength = std::strlen(name);
	const uint32_t hash = HashName(name, nameLength);
	const size_t start = cursor < count ? cursor : 0;
	for (size_t k = 0; k < count; ++k)
	{
		const size_t i = (start + k) % count;
		CXMLNode *child = children[i];
		if (child->GetValueHash() != hash)
			continue;
		const nstl::string &childValue = child->GetValue();
		// Different names can share a hash, so the bytes decide: "af" and "ba" both give 587.
		if (childValue.size() == nameLength && std::memcmp(childValue.c_str(), name, nameLength) == 0)
		{
			cursor = i + 1;
			return child;
		}
	}
	cursor = 0;
	return nullptr;
}

// Each hit moves the cursor on, so as many tries as there are children reach every child with this
// name, and the loop ends even when none of them is an element.
CXMLElement *CXMLMultiNode::FindChildElement(const char *name)
{
	// A comment or opaque node may carry the same text; step over those.
	for (size_t tries = children.size(); tries > 0; --tries)
	{
		CXMLNode *child = FindChild(name);
		if (child == nullptr)
			return nullptr;
		if (child->GetType() == NODE_ELEMENT)
			return static_cast<CXMLElement *>(child);
	}
	cursor = 0;
	return nullptr;
}

void CXMLMultiNode::AddChild(CXMLNode *node)
{
	children.push_back(node);
	ResetCursor();
}

// The caller owns the new node, which still has to be parsed. Null is returned only when the text
// does not begin with '<'; markup that fits no other class, such as a DOCTYPE, becomes a
// CXMLUnknown.
CXMLNode *CXMLMultiNode::Identify(const char *pos, const char *end)
{
	if (AtEnd(pos, end) || *pos != '<')
		return nullptr;
	if (IsDeclarationStart(pos, end))
		return new CXMLDeclaration;
	if (pos + 1 < end && IsNameStart(pos[1]))
		return new CXMLElement;
	if (IsCommentStart(pos, end))
		return new CXMLComment;
	return new CXMLUnknown;
}

////////////////////////////////////////////////////////////////////////////////
// Document

const char *CXMLDocument::Parse(const char *text)
{
	if (text == nullptr)
		return Parse(nullptr, nullptr);
	return Parse(text, text + std::strlen(text));
}

const char *CXMLDocument::Parse(const char *pos, const char *end)
{
	parseError.clear();
	lastFailure = SParseFailure();
	if (pos == nullptr || AtEnd(pos, end))
	{
		parseError = "XML text is empty";
		return nullptr;
	}
	const char *start = pos;
	ResetCursor();
	pos = SkipSpaces(pos, end);
	while (!AtEnd(pos, end))
	{
		CXMLNode *node = Identify(pos, end);
		// Plain text outside the elements ends the parse without an error, and the returned
		// position points at it.
		if (node == nullptr)
			break;
		const char *next = node->Parse(pos, end);
		if (next == nullptr)
		{
			// A node that failed is not kept; the ones before it are.
			delete node;
			const char *reason = lastFailure.reason ? lastFailure.reason : "malformed markup";
			const char *at = lastFailure.at ? lastFailure.at : pos;
			char message[160];
			// The offset counts from 0 at the start of the text, leading blanks included.
			std::snprintf(message, sizeof(message), "XML parse error at byte %ld: %s", long(at - start), reason);
			parseError = message;
			return nullptr;
		}
		AddChild(node);
		pos = SkipSpaces(next, end);
	}
	return pos;
}

void CXMLDocument::Print(CXMLPrinter &printer, const nstl::string &) const
{
	// The caller's indent is ignored: top-level nodes start at the left margin.
	const nstl::string noIndent;
	for (const CXMLNode *child : children)
	{
		child->Print(printer, noIndent);
		printer.Append("\r\n");
		// Nothing after the root element is written.
		if (child->GetType() == NODE_ELEMENT)
			break;
	}
}

CXMLElement *CXMLDocument::GetRootElement() const
{
	for (CXMLNode *child : children)
		if (child->GetType() == NODE_ELEMENT)
			return static_cast<CXMLElement *>(child);
	return nullptr;
}

////////////////////////////////////////////////////////////////////////////////
// Declaration, comment, opaque markup, text

const char *CXMLDeclaration::Parse(const char *pos, const char *end)
{
	pos = SkipSpaces(pos, end);
	if (!StartsWith(pos, end, "<?xml", 5))
		return Fail("'<?xml' expected", pos);
	const char *start = pos;
	version.clear();
	encoding.clear();
	standalone.clear();
	pos += 5;
	// Each pass ends at '>', reads one known field as an attribute, or steps over one unknown
	// word. For "?>" one pass steps over the '?' and the next returns the position behind the '>'.
	for (;;)
	{
		if (AtEnd(pos, end))
			return Fail("declaration cut off by the end of the text", start);
		if (*pos == '>')
			return pos + 1;
		pos = SkipSpaces(pos, end);
		nstl::string *field = nullptr;
		if (MatchNoCase(pos, end, "version"))
			field = &version;
		else if (MatchNoCase(pos, end, "encoding"))
			field = &encoding;
		else if (MatchNoCase(pos, end, "standalone"))
			field = &standalone;
		if (field != nullptr)
		{
			CXMLAttribute attribute;
			pos = attribute.Parse(pos, end);
			if (pos == nullptr)
				return nullptr;
			*field = attribute.value;
		}
		else
		{
			// Other pseudo-attributes and the '?' of "?>" are stepped over.
			while (!AtEnd(pos, end) && !IsBlank(*pos) && *pos != '>')
				++pos;
		}
	}
}

void CXMLDeclaration::Print(CXMLPrinter &printer, const nstl::string &) const
{
	printer.Append("<?xml ");
	// The fields are written in this order, whatever their order was in the parsed text.
	const struct
	{
		const char *name;
		const nstl::string *field;
	} fields[] = {{"version", &version}, {"encoding", &encoding}, {"standalone", &standalone}};
	for (const auto &f : fields)
	{
		if (f.field->empty())
			continue;
		printer.Append(f.name);
		printer.Append("=\"");
		printer.AppendEscaped(*f.field);
		printer.Append("\" ");
	}
	printer.Append("?>");
}

const char *CXMLComment::Parse(const char *pos, const char *end)
{
	pos = SkipSpaces(pos, end);
	if (!IsCommentStart(pos, end))
		return Fail("'<!--' expected", pos);
	// The value is filled directly below and not through SetValue, so the cached hash has to be
	// dropped separately.
	ForgetValueHash();
	const char *next = ReadText(&value, pos + 4, end, "-->");
	if (next == nullptr)
		return Fail("comment without its closing '-->'", pos);
	return next;
}

void CXMLComment::Print(CXMLPrinter &printer, const nstl::string &) const
{
	printer.Append("<!--");
	printer.AppendEscaped(value);
	printer.Append("-->");
}

const char *CXMLUnknown::Parse(const char *pos, const char *end)
{
	pos = SkipSpaces(pos, end);
	if (AtEnd(pos, end) || *pos != '<')
		return Fail("'<' expected", pos);
	const char *start = pos + 1;
	const char *close = start;
	while (!AtEnd(close, end) && *close != '>')
		++close;
	if (AtEnd(close, end))
		return Fail("markup without its closing '>'", pos);
	ForgetValueHash();
	// Stored raw, with entities undecoded; Print therefore has to use Append, as escaping would
	// alter the markup.
	value.assign(start, size_t(close - start));
	return close + 1;
}

void CXMLUnknown::Print(CXMLPrinter &printer, const nstl::string &) const
{
	printer.Append("<");
	printer.Append(value);
	printer.Append(">");
}

const char *CXMLText::Parse(const char *pos, const char *end)
{
	ForgetValueHash();
	const char *next = ReadText(&value, pos, end, "<");
	if (next == nullptr)
		return Fail("element content cut off by the end of the text", pos);
	// ReadText has stepped over the '<'. Going back one leaves it for ParseContent, which needs it
	// to tell an end tag from a child.
	return next - 1;
}

void CXMLText::Print(CXMLPrinter &printer, const nstl::string &) const
{
	printer.AppendEscaped(value);
}

////////////////////////////////////////////////////////////////////////////////
// Element

CXMLElement::CXMLElement(const nstl::string &name) : CXMLMultiNode(NODE_ELEMENT), attributeIndex(10)
{
	value = name;
}

CXMLAttribute *CXMLElement::GetAttribute(const char *name)
{
	auto found = attributeIndex.find(nstl::string(name));
	if (found == attributeIndex.end())
		return nullptr;
	return &*found->second;
}

void CXMLElement::SetAttribute(const nstl::string &name, const nstl::string &attrValue)
{
	auto found = attributeIndex.find(name);
	if (found != attributeIndex.end())
	{
		// A repeated name keeps its place in the order.
		found->second->value = attrValue;
		return;
	}
	attributes.push_back(CXMLAttribute(name, attrValue));
	// The index holds an iterator to the entry just appended. List and index must change together,
	// or a lookup would miss an attribute or reach an erased one.
	attributeIndex.insert(name, --attributes.end());
}

void CXMLElement::RemoveAttribute(const char *name)
{
	const nstl::string key(name);
	auto found = attributeIndex.find(key);
	if (found == attributeIndex.end())
		return;
	// The list entry goes first, because found is needed to reach it and is no longer valid once
	// the key is erased.
	attributes.erase(found->second);
	attributeIndex.erase(key);
}

// Reads the name, then attributes until "/>" or '>'. After '>' ParseContent takes over and calls
// Parse again for nested elements, so the recursion is as deep as the markup.
const char *CXMLElement::Parse(const char *pos, const char *end)
{
	SDepthGuard depth;
	if (elementDepth > MAX_ELEMENT_DEPTH)
		return Fail("elements nested too deeply", pos);
	ResetCursor();
	pos = SkipSpaces(pos, end);
	if (AtEnd(pos, end) || *pos != '<')
		return Fail("'<' expected", pos);
	const char *start = pos;
	pos = SkipSpaces(pos + 1, end);
	nstl::string name;
	const char *next = ReadName(&name, pos, end);
	if (next == nullptr)
		return Fail("element name expected", pos);
	if (AtEnd(next, end))
		return Fail("start tag cut off by the end of the text", start);
	SetValue(name);
	pos = next;

	nstl::string endTag("</");
	endTag += name;
	endTag += ">";
	for (;;)
	{
		pos = SkipSpaces(pos, end);
		if (AtEnd(pos, end))
			return Fail("start tag cut off by the end of the text", start);
		if (*pos == '/')
		{
			if (pos + 1 < end && pos[1] == '>')
				return pos + 2;
			return Fail("'/' inside a start tag not followed by '>'", pos);
		}
		if (*pos == '>')
		{
			const char *stop = ParseContent(pos + 1, end, start);
			if (stop == nullptr)
				return nullptr;
			// Children have consumed their own end tags, so the "</" at stop has to belong to this
			// element.
			if (StartsWith(stop, end, endTag.c_str(), endTag.size()))
				return stop + endTag.size();
			return Fail("end tag does not match the start tag", stop);
		}
		CXMLAttribute attribute;
		next = attribute.Parse(pos, end);
		if (next == nullptr)
			return nullptr;
		if (AtEnd(next, end))
			return Fail("start tag cut off by the end of the text", start);
		// Of a name repeated within one tag a single attribute remains, holding the last value.
		SetAttribute(attribute.name, attribute.value);
		pos = next;
	}
}

// Gathers children and text, and returns the position of the "</" without consuming it. The start
// argument serves only the error, so that an unclosed element is reported at its opening '<'.
const char *CXMLElement::ParseContent(const char *pos, const char *end, const char *start)
{
	pos = SkipSpaces(pos, end);
	while (!AtEnd(pos, end))
	{
		if (*pos == '<')
		{
			if (pos + 1 < end && pos[1] == '/')
				return pos;
			// Cannot be null here: the text has not ended and stands on '<', which is all that
			// Identify asks for.
			CXMLNode *node = Identify(pos, end);
			const char *next = node->Parse(pos, end);
			if (next == nullptr)
			{
				// The failed child was never added, so nobody else would delete it; children added
				// earlier stay with this element.
				delete node;
				return nullptr;
			}
			AddChild(node);
			pos = next;
		}
		else
		{
			// Blanks in front were skipped already, but those behind stay: " one " is stored as
			// "one ".
			CXMLText fragment;
			const char *next = fragment.Parse(pos, end);
			if (next == nullptr)
				return nullptr;
			// Only a fragment with something besides blanks replaces the text.
			if (HasNonBlank(fragment.GetValue()))
				text = fragment.GetValue();
			pos = next;
		}
		pos = SkipSpaces(pos, end);
	}
	return Fail("element without its end tag", start);
}

// The caller has already written the indent in front of the opening tag, so only the inner lines
// and the closing tag are indented here. Without children the element stays on one line, because
// added line breaks would become part of its text when read again.
void CXMLElement::Print(CXMLPrinter &printer, const nstl::string &indent) const
{
	printer.Append("<");
	printer.Append(value);
	for (const CXMLAttribute &attribute : attributes)
	{
		printer.Append(" ");
		printer.AppendEscaped(attribute.name);
		// Escaping writes quotes as entities; single quotes are kept for
		// values holding one, as the files have always had it.
		if (std::strchr(attribute.value.c_str(), '"') == nullptr)
		{
			printer.Append("=\"");
			printer.AppendEscaped(attribute.value);
			printer.Append("\"");
		}
		else
		{
			printer.Append("='");
			printer.AppendEscaped(attribute.value);
			printer.Append("'");
		}
	}
	if (children.empty())
	{
		if (text.empty())
		{
			printer.Append(" />");
			return;
		}
		printer.Append(">");
		printer.AppendEscaped(text);
		printer.Append("</");
		printer.Append(value);
		printer.Append(">");
		return;
	}
	nstl::string inner(indent);
	inner += "\t";
	printer.Append(">\r\n");
	if (!text.empty())
	{
		// An element keeps a single text, so it is written ahead of the children wherever it stood
		// in the source.
		printer.Append(inner);
		printer.AppendEscaped(text);
		printer.Append("\r\n");
	}
	for (const CXMLNode *child : children)
	{
		printer.Append(inner);
		child->Print(printer, inner);
		printer.Append("\r\n");
	}
	printer.Append(indent);
	printer.Append("</");
	printer.Append(value);
	printer.Append(">");
}
} // namespace NLXML
