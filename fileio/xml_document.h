#pragma once
// A small XML document model: a tree of nodes parsed from text in memory and
// written back as tab-indented text. It reads the subset of XML the data files
// use (a declaration, elements with attributes and text, comments); anything
// else (processing instructions, DOCTYPE, CDATA) is kept as opaque markup.
//
// An element's character data is not a child: the element keeps one text,
// the last non-blank fragment of character data met in its content.
//
// Every reader takes the text as [position, end). Reading never looks at or
// past `end`, and a zero byte also ends the text. Parse answers the position
// after what it read, or null on failure; a document keeps a message telling
// what was wrong and where.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NLXML
{
class CXMLPrinter;

enum ENodeType : int32_t
{
	NODE_DOCUMENT = 0,
	NODE_DECLARATION = 1,
	NODE_COMMENT = 2,
	NODE_UNKNOWN = 3,
	NODE_ELEMENT = 4,
	NODE_TEXT = 5,
};

// The program's string hash, h = h * 5 + c over the bytes taken as signed.
uint32_t HashName(const char *text, size_t length);
inline uint32_t HashName(const nstl::string &text) { return HashName(text.c_str(), text.size()); }

class CXMLBase
{
public:
	CXMLBase() = default;
	CXMLBase(const CXMLBase &) = default;
	CXMLBase &operator=(const CXMLBase &) = default;
	virtual ~CXMLBase() = default;
};

class CXMLAttribute : public CXMLBase
{
public:
	nstl::string name;
	nstl::string value;

	CXMLAttribute() = default;
	CXMLAttribute(const nstl::string &attrName, const nstl::string &attrValue) : name(attrName), value(attrValue) {}

	// name = value, with the value in single or double quotes or unquoted.
	const char *Parse(const char *pos, const char *end);
	// Cached; 0 means not computed yet.
	uint32_t GetNameHash();

private:
	uint32_t nameHash = 0;
};

class CXMLNode : public CXMLBase
{
public:
	explicit CXMLNode(ENodeType nodeType) : type(nodeType) {}
	CXMLNode(const CXMLNode &) = delete;
	CXMLNode &operator=(const CXMLNode &) = delete;

	virtual const char *Parse(const char *pos, const char *end) = 0;
	virtual void Print(CXMLPrinter &printer, const nstl::string &indent) const = 0;

	ENodeType GetType() const { return type; }
	const nstl::string &GetValue() const { return value; }
	void SetValue(const nstl::string &newValue);
	// Cached; 0 means not computed yet.
	uint32_t GetValueHash();

protected:
	nstl::string value;

	// Parsing fills value directly; the cached hash must follow.
	void ForgetValueHash() { valueHash = 0; }

private:
	ENodeType type;
	uint32_t valueHash = 0;
};

class CXMLElement;

// A node with children, which it owns.
class CXMLMultiNode : public CXMLNode
{
public:
	explicit CXMLMultiNode(ENodeType nodeType) : CXMLNode(nodeType) {}
	~CXMLMultiNode() override;

	void Print(CXMLPrinter &printer, const nstl::string &indent) const override;

	// Searches from the cursor round to it for a child whose value is name;
	// repeated calls step through the children of that name in turn.
	CXMLNode *FindChild(const char *name);
	// The same search limited to elements.
	CXMLElement *FindChildElement(const char *name);
	// Takes ownership and appends; the search starts again at the first child.
	void AddChild(CXMLNode *node);
	int GetChildCount() const { return int(children.size()); }
	CXMLNode *GetChild(int i) const { return children[i]; }
	// The node that starts at pos (which must be '<'), not yet parsed; null otherwise.
	static CXMLNode *Identify(const char *pos, const char *end);

protected:
	nstl::vector<CXMLNode *> children;
	size_t cursor = 0;

	void ResetCursor() { cursor = 0; }
};

class CXMLDocument : public CXMLMultiNode
{
public:
	CXMLDocument() : CXMLMultiNode(NODE_DOCUMENT) {}

	// Adds the nodes read to what the document holds. Empty text fails.
	const char *Parse(const char *pos, const char *end) override;
	// The same over zero-terminated text.
	const char *Parse(const char *text);
	void Print(CXMLPrinter &printer, const nstl::string &indent) const override;

	// Why the last Parse failed, with the byte offset; empty after a success.
	const nstl::string &GetParseError() const { return parseError; }
	// The first element child (the root); null when there is none.
	CXMLElement *GetRootElement() const;

private:
	nstl::string parseError;
};

class CXMLDeclaration : public CXMLNode
{
public:
	nstl::string version;
	nstl::string standalone;
	nstl::string encoding;

	CXMLDeclaration() : CXMLNode(NODE_DECLARATION) {}
	const char *Parse(const char *pos, const char *end) override;
	void Print(CXMLPrinter &printer, const nstl::string &indent) const override;
};

class CXMLComment : public CXMLNode
{
public:
	CXMLComment() : CXMLNode(NODE_COMMENT) {}
	const char *Parse(const char *pos, const char *end) override;
	void Print(CXMLPrinter &printer, const nstl::string &indent) const override;
};

// Markup this model does not understand, kept as the bytes between < and >.
class CXMLUnknown : public CXMLNode
{
public:
	CXMLUnknown() : CXMLNode(NODE_UNKNOWN) {}
	const char *Parse(const char *pos, const char *end) override;
	void Print(CXMLPrinter &printer, const nstl::string &indent) const override;
};

// Character data met while an element's content is read; never kept in a tree.
class CXMLText : public CXMLNode
{
public:
	CXMLText() : CXMLNode(NODE_TEXT) {}
	// Answers the position of the '<' that ends the text.
	const char *Parse(const char *pos, const char *end) override;
	void Print(CXMLPrinter &printer, const nstl::string &indent) const override;
};

class CXMLElement : public CXMLMultiNode
{
public:
	explicit CXMLElement(const nstl::string &name = nstl::string());

	const char *Parse(const char *pos, const char *end) override;
	void Print(CXMLPrinter &printer, const nstl::string &indent) const override;

	const nstl::string &GetName() const { return value; }
	const nstl::string &GetText() const { return text; }
	void SetText(const nstl::string &newText) { text = newText; }

	// Attributes keep the order in which their names were first set.
	CXMLAttribute *GetAttribute(const char *name);
	void SetAttribute(const nstl::string &name, const nstl::string &attrValue);
	void RemoveAttribute(const char *name);
	const nstl::list<CXMLAttribute> &GetAttributes() const { return attributes; }

private:
	using TAttributeList = nstl::list<CXMLAttribute>;
	TAttributeList attributes;
	nstl::hash_map<nstl::string, TAttributeList::iterator> attributeIndex;
	nstl::string text;

	// Child nodes and text up to the end tag; answers the position of "</".
	// start is where the element began, for the failure message.
	const char *ParseContent(const char *pos, const char *end, const char *start);
};

// ---- Reading functions ------------------------------------------------------
// All of them work on [pos, end) and never read at or beyond end.

bool IsBlank(char c);
const char *SkipSpaces(const char *pos, const char *end);
// A name: an ASCII letter or '_', then letters, digits, '-', ':' and '_'.
// Null when none starts at pos.
const char *ReadName(nstl::string *name, const char *pos, const char *end);
// Copies bytes, decoding entities, up to the end mark; answers the position
// after the mark. Null when the text ends before the mark or inside an entity.
const char *ReadText(nstl::string *text, const char *pos, const char *end, const char *endMark);
// pos is just after '&'. Appends the decoded byte (a literal '&' when nothing
// is recognised) and answers where reading resumes; null when a "&#x"
// reference is cut off by the end of the text.
const char *DecodeEntity(nstl::string *out, const char *pos, const char *end);
bool IsDeclarationStart(const char *pos, const char *end);
bool IsCommentStart(const char *pos, const char *end);
// Whether the text at pos starts with word, ignoring ASCII letter case.
bool MatchNoCase(const char *pos, const char *end, const char *word);
} // namespace NLXML
