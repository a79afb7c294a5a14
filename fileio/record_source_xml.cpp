/*
 * Turns the chunk calls of a record's Serialize into reads from, or writes to, a tree of named XML
 * elements. Both savers keep a stack of frames: StartChunk finds the chunk's id in the current
 * field table and pushes a frame, DataChunk and String work on the top one, and FinishChunk pops
 * it. ParseValue and FormatValue are the two directions of scalar text and must agree. The reader
 * marks the elements it takes, so Finish, called after Serialize, can report the rest. Errors are
 * collected while work goes on, so one run can report several.
 */
#include "fileio/record_source_xml.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "misc/class_registry.h"
#include "misc/string_utils.h"

namespace NDb
{
namespace
{
using NLXML::CXMLElement;

// An attribute that holds a value the element's text cannot: the parser drops
// character data made of blanks only.
const char VALUE_ATTRIBUTE[] = "Value";

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void AppendReference(nstl::string *out, uint8_t byte)
{
	// Two hex digits cover any byte: "&#xFF;" is six characters and the terminator, so eight bytes
	// are enough.
	char text[8];
	snprintf(text, sizeof(text), "&#x%02X;", byte);
	*out += text;
}

// Text for the XML writer that the parser reads back byte for byte. The writer
// keeps "&#x" references as they are and escapes the rest, so the bytes the
// parser would lose or change are given as references: leading blanks (they
// are skipped), carriage returns and other control bytes, and an '&' that
// would start a reference.
nstl::string EncodeValue(const nstl::string &bytes, bool allAsReferences)
{
	nstl::string out;
	// Stays true up to the first byte that is not blank, so " a b" becomes "&#x20;a b": the inner
	// blank is kept as it is.
	bool leading = true;
	for (size_t i = 0; i < bytes.size(); ++i)
	{
		// Unsigned, so that UTF-8 bytes from 0x80 up do not compare as below 0x20 and get taken
		// for control bytes.
		const uint8_t c = static_cast<uint8_t>(bytes[i]);
		leading = leading && IsBlankByte(static_cast<char>(c));
		const bool control = (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F;
		// Text that holds "&#x41;" literally is written as "&#x26;#x41;"; otherwise it would read
		// back as "A".
		const bool startsReference = c == '&' && i + 2 < bytes.size() && bytes[i + 1] == '#' && bytes[i + 2] == 'x';
		if (allAsReferences || leading || control || startsReference)
			AppendReference(&out, c);
		else
			out.push_back(static_cast<char>(c));
	}
	return out;
}

// True for empty text as well, so SetElementValue tests for that case first.
bool IsAllBlank(const nstl::string &bytes)
{
	for (char c : bytes)
		if (!IsBlankByte(c))
			return false;
	return true;
}

// Blank-only text goes into the attribute with each byte as a reference, since as element text it
// would be dropped. Empty text takes the other branch and needs no attribute.
void SetElementValue(CXMLElement *element, const nstl::string &bytes)
{
	if (!bytes.empty() && IsAllBlank(bytes))
		element->SetAttribute(VALUE_ATTRIBUTE, EncodeValue(bytes, true));
	else
		element->SetText(EncodeValue(bytes, false));
}

// The attribute wins over the element's text when both are present.
const nstl::string &GetElementValue(CXMLElement *element)
{
	const NLXML::CXMLAttribute *attribute = element->GetAttribute(VALUE_ATTRIBUTE);
	if (attribute != nullptr)
		return attribute->value;
	return element->GetText();
}

// Drops the blanks or line break a source may have before the end tag. The number parsers below
// demand that the text ends right after the value, so their input has to pass through here first.
nstl::string TrimTrailingBlanks(nstl::string text)
{
	while (!text.empty() && IsBlankByte(text.back()))
		text.pop_back();
	return text;
}

// Stores the low size bytes, at most 8. A negative number cast to uint64_t keeps its two's
// complement form: -2 in two bytes is FE FF.
void StoreLittleEndian(void *data, int size, uint64_t value)
{
	uint8_t *bytes = static_cast<uint8_t *>(data);
	for (int i = 0; i < size; ++i)
		bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The bytes come back zero-extended; a caller that wants a signed value smaller than 8 bytes has
// to extend the sign itself.
uint64_t LoadLittleEndian(const void *data, int size)
{
	const uint8_t *bytes = static_cast<const uint8_t *>(data);
	uint64_t value = 0;
	for (int i = 0; i < size; ++i)
		value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
	return value;
}

bool IsIntegerSize(int size) { return size == 1 || size == 2 || size == 4 || size == 8; }

// size / 4 floats separated by blanks (strtof skips those before each one).
bool ParseFloats(const char *text, void *data, int size)
{
	if (size <= 0 || size % 4 != 0)
		return false;
	const char *at = text;
	for (int i = 0; i < size / 4; ++i)
	{
		// Without this test "1-2" would pass as the two numbers 1 and -2, because strtof stops at
		// the sign and could start again there.
		if (i > 0 && !IsBlankByte(*at))
			return false;
		char *stop = nullptr;
		const float value = strtof(at, &stop);
		if (stop == at)
			return false;
		memcpy(static_cast<uint8_t *>(data) + 4 * i, &value, 4);
		at = stop;
	}
	// Extra values or a trailing blank fail here. By then the earlier values are already in data,
	// which is why ReadValue clears it after a failure.
	return *at == 0;
}

// size / 4 signed 32-bit integers separated by blanks.
bool ParseInts(const char *text, void *data, int size)
{
	if (size <= 0 || size % 4 != 0)
		return false;
	const char *at = text;
	for (int i = 0; i < size / 4; ++i)
	{
		if (i > 0 && !IsBlankByte(*at))
			return false;
		char *stop = nullptr;
		// strtoll sets errno on overflow but does not reset it, so it is cleared before each
		// number.
		errno = 0;
		const long long value = strtoll(at, &stop, 10);
		if (stop == at || errno != 0 || value < INT32_MIN || value > INT32_MAX)
			return false;
		StoreLittleEndian(static_cast<uint8_t *>(data) + 4 * i, 4, static_cast<uint64_t>(value));
		at = stop;
	}
	return *at == 0;
}

// Parses text as the field's kind into size bytes; false when it is not a
// value of that kind and size.
bool ParseValue(EFieldKind kind, const nstl::string &text, void *data, int size)
{
	const char *begin = text.c_str();
	char *end = nullptr;
	errno = 0;
	switch (kind)
	{
	case EFieldKind::Int:
	{
		// Empty text needs its own test: strtoll would convert nothing, leave end at the
		// terminator, and the check below would accept it as 0.
		if (!IsIntegerSize(size) || text.empty())
			return false;
		const long long value = strtoll(begin, &end, 10);
		if (errno != 0 || *end != 0)
			return false;
		// For one byte the limit is 1 << 7 = 128, which admits -128 to 127. Eight bytes need no
		// such test, as strtoll reports their overflow through errno.
		if (size < 8)
		{
			const long long limit = 1LL << (8 * size - 1);
			if (value < -limit || value >= limit)
				return false;
		}
		StoreLittleEndian(data, size, static_cast<uint64_t>(value));
		return true;
	}
	case EFieldKind::UInt:
	{
		// strtoull accepts a minus sign and wraps the value round, so signs are refused before it
		// runs.
		if (!IsIntegerSize(size) || text.empty() || text[0] == '-' || text[0] == '+')
			return false;
		// The base is chosen here and not left to strtoull, so that "010" means ten rather than
		// octal eight; "0x0C" gives 12.
		const bool hex = text.size() > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X');
		const unsigned long long value = strtoull(begin, &end, hex ? 16 : 10);
		if (errno != 0 || *end != 0)
			return false;
		// For one byte, 255 >> 8 is 0 and passes, while 256 >> 8 is 1 and is refused. Size 8 is
		// left out because shifting a 64-bit value by 64 is undefined.
		if (size < 8 && value >> (8 * size) != 0)
			return false;
		StoreLittleEndian(data, size, value);
		return true;
	}
	case EFieldKind::Float:
	{
		if (text.empty())
			return false;
		if (size == 4)
		{
			const float value = strtof(begin, &end);
			if (*end != 0)
				return false;
			memcpy(data, &value, 4);
			return true;
		}
		if (size == 8)
		{
			const double value = strtod(begin, &end);
			if (*end != 0)
				return false;
			memcpy(data, &value, 8);
			return true;
		}
		return false;
	}
	case EFieldKind::Floats:
		return ParseFloats(begin, data, size);
	case EFieldKind::Ints:
		return ParseInts(begin, data, size);
	case EFieldKind::Bool:
		// The size is that of the stored integer, so a flag kept in 1, 2, 4 or 8 bytes is read the
		// same way.
		if (!IsIntegerSize(size))
			return false;
		if (text == "true" || text == "1")
			StoreLittleEndian(data, size, 1);
		else if (text == "false" || text == "0")
			StoreLittleEndian(data, size, 0);
		else
			return false;
		return true;
	// The kinds that are stored as chunks have no single-value form; IsScalar has to list the same
	// kinds as the cases above.
	default:
		return false;
	}
}

// The readable form of size bytes of the field's kind; false for a size the
// kind does not have.
bool FormatValue(EFieldKind kind, const void *data, int size, nstl::string *text)
{
	char buffer[64];
	switch (kind)
	{
	case EFieldKind::Int:
	{
		if (!IsIntegerSize(size))
			return false;
		uint64_t raw = LoadLittleEndian(data, size);
		// Extends the sign by hand: the byte 0xF4 has its top bit set, the upper 56 bits are
		// filled with ones, and the result prints as -12.
		if (size < 8 && (raw >> (8 * size - 1)) != 0)
			raw |= ~uint64_t(0) << (8 * size);
		snprintf(buffer, sizeof(buffer), "%" PRId64, static_cast<int64_t>(raw));
		break;
	}
	case EFieldKind::UInt:
		if (!IsIntegerSize(size))
			return false;
		snprintf(buffer, sizeof(buffer), "%" PRIu64, LoadLittleEndian(data, size));
		break;
	case EFieldKind::Float:
		if (size == 4)
		{
			float value;
			memcpy(&value, data, 4);
			// Nine significant digits are enough to get the same float back, and 17 do the same
			// for a double below.
			snprintf(buffer, sizeof(buffer), "%.9g", static_cast<double>(value));
		}
		else if (size == 8)
		{
			double value;
			memcpy(&value, data, 8);
			snprintf(buffer, sizeof(buffer), "%.17g", value);
		}
		else
			return false;
		break;
	case EFieldKind::Floats:
	{
		if (size <= 0 || size % 4 != 0)
			return false;
		nstl::string values;
		for (int i = 0; i < size / 4; ++i)
		{
			float value;
			memcpy(&value, static_cast<const uint8_t *>(data) + 4 * i, 4);
			// The blank goes before each value but the first, which is the separator ParseFloats
			// asks for.
			snprintf(buffer, sizeof(buffer), i > 0 ? " %.9g" : "%.9g", static_cast<double>(value));
			values += buffer;
		}
		*text = values;
		return true;
	}
	case EFieldKind::Ints:
	{
		if (size <= 0 || size % 4 != 0)
			return false;
		nstl::string values;
		for (int i = 0; i < size / 4; ++i)
		{
			const int32_t value = static_cast<int32_t>(LoadLittleEndian(static_cast<const uint8_t *>(data) + 4 * i, 4));
			snprintf(buffer, sizeof(buffer), i > 0 ? " %" PRId32 : "%" PRId32, value);
			values += buffer;
		}
		*text = values;
		return true;
	}
	case EFieldKind::Bool:
		if (!IsIntegerSize(size))
			return false;
		// Any nonzero value becomes "true", so a stored 2 comes back from the source as 1.
		snprintf(buffer, sizeof(buffer), "%s", LoadLittleEndian(data, size) != 0 ? "true" : "false");
		break;
	default:
		return false;
	}
	*text = buffer;
	return true;
}

// The wording for ReadValue's "expected ..." message, so only the scalar kinds need a text of
// their own.
const char *KindName(EFieldKind kind)
{
	switch (kind)
	{
	case EFieldKind::Int:
		return "an integer";
	case EFieldKind::UInt:
		return "an unsigned integer";
	case EFieldKind::Float:
		return "a number";
	case EFieldKind::Floats:
		return "blank-separated numbers";
	case EFieldKind::Ints:
		return "blank-separated integers";
	case EFieldKind::Bool:
		return "true or false";
	default:
		return "a value";
	}
}

// Tells the kinds that DataChunk can carry from those that need a chunk opened with StartChunk. A
// new scalar kind must be added here as well as to ParseValue, FormatValue and KindName.
bool IsScalar(EFieldKind kind)
{
	return kind == EFieldKind::Int || kind == EFieldKind::UInt || kind == EFieldKind::Float || kind == EFieldKind::Floats ||
		kind == EFieldKind::Ints || kind == EFieldKind::Bool;
}

// The first entry with the id wins. Null is left to the caller to judge: FieldOf reports it, the
// reader's CountChunks takes it as no chunks.
const SFieldInfo *FindField(std::span<const SFieldInfo> fields, uint8_t id)
{
	for (const SFieldInfo &field : fields)
		if (field.id == id)
			return &field;
	return nullptr;
}

// Counts by the same test that TakeChild uses, so a result of n means that the indexes 1 to n can
// be taken.
int CountNamedChildren(const CXMLElement *parent, const char *name)
{
	int count = 0;
	for (int i = 0; i < parent->GetChildCount(); ++i)
	{
		const NLXML::CXMLNode *child = parent->GetChild(i);
		if (child->GetType() == NLXML::NODE_ELEMENT && child->GetValue() == name)
			++count;
	}
	return count;
}

// Where the start tag of the next element begins in [pos, end), skipping
// declarations, comments, other markup and end tags; null when there is none.
const char *NextStartTag(const char *pos, const char *end)
{
	while (pos < end)
	{
		const char *open = static_cast<const char *>(memchr(pos, '<', static_cast<size_t>(end - pos)));
		if (open == nullptr)
			return nullptr;
		const size_t left = static_cast<size_t>(end - open);
		// Comments are handled apart from other markup because they may contain '>' and whole
		// tags; only "-->" ends one. An unclosed comment uses up the rest of the text.
		if (left >= 4 && memcmp(open, "<!--", 4) == 0)
		{
			const char *close = nullptr;
			for (const char *at = open + 4; at + 3 <= end && close == nullptr; ++at)
				if (memcmp(at, "-->", 3) == 0)
					close = at + 3;
			pos = close != nullptr ? close : end;
			continue;
		}
		if (left >= 2 && (open[1] == '?' || open[1] == '!' || open[1] == '/'))
		{
			const char *close = static_cast<const char *>(memchr(open, '>', left));
			pos = close != nullptr ? close + 1 : end;
			continue;
		}
		return open;
	}
	return nullptr;
}

// The end of a start tag that begins at pos: after its '>', quotes respected.
const char *SkipStartTag(const char *pos, const char *end)
{
	// Holds the quote character that is open, or 0. In <a b="x>y"> the first '>' is inside quotes
	// and is passed over, as would be a ' between double quotes.
	char quote = 0;
	for (++pos; pos < end; ++pos)
	{
		if (quote != 0)
			quote = *pos == quote ? 0 : quote;
		else if (*pos == '"' || *pos == '\'')
			quote = *pos;
		else if (*pos == '>')
			return pos + 1;
	}
	return end;
}

void CollectElements(NLXML::CXMLMultiNode *node, nstl::vector<const CXMLElement *> *elements)
{
	for (int i = 0; i < node->GetChildCount(); ++i)
	{
		NLXML::CXMLNode *child = node->GetChild(i);
		if (child->GetType() != NLXML::NODE_ELEMENT)
			continue;
		CXMLElement *element = static_cast<CXMLElement *>(child);
		// The parent is added before its children, which gives the order of the start tags in the
		// text. IndexElementLines depends on it.
		elements->push_back(element);
		CollectElements(element, elements);
	}
}
} // namespace

int LineOfOffset(const nstl::string &text, size_t offset)
{
	int line = 1;
	for (size_t i = 0; i < offset && i < text.size(); ++i)
		line += text[i] == '\n' ? 1 : 0;
	return line;
}

// Walks the element list and the text side by side, one start tag per element. It needs the same
// text that doc was parsed from, or the pairs would shift.
void IndexElementLines(const nstl::string &text, NLXML::CXMLDocument &doc, TElementLines *lines)
{
	// The tree holds the elements in document order, which is the order of
	// their start tags in the text.
	nstl::vector<const CXMLElement *> elements;
	CollectElements(&doc, &elements);
	const char *begin = text.c_str();
	const char *end = begin + text.size();
	const char *pos = begin;
	int line = 1;
	// How far line breaks have been counted. It only moves forward, so the text is counted once in
	// total and not from the start for each element.
	const char *counted = begin;
	for (const CXMLElement *element : elements)
	{
		const char *tag = pos != nullptr ? NextStartTag(pos, end) : nullptr;
		// With no tag left, the element gets the last line reached, so messages about it still
		// have a number.
		if (tag == nullptr)
		{
			(*lines)[element] = line;
			continue;
		}
		for (; counted < tag; ++counted)
			line += *counted == '\n' ? 1 : 0;
		(*lines)[element] = line;
		pos = SkipStartTag(tag, end);
	}
}

// ---- Reading ----------------------------------------------------------------

CRecordSourceReader::CRecordSourceReader(const SRecordSourceClass &recordClass, NLXML::CXMLElement *record,
	const nstl::string &file, const TElementLines &lines, nstl::string *errors)
	: pClass(&recordClass), fileName(file), pLines(&lines), pErrors(errors)
{
	// The record itself is the bottom frame, with the default kind FIELDS, and FinishChunk keeps
	// it on the stack. The class, the line table and the error string are held by pointer and must
	// outlive the reader.
	SSourceFrame root;
	root.element = record;
	root.fields = recordClass.fields;
	frames.push_back(root);
	visited[record] = true;
}

void CRecordSourceReader::Error(const NLXML::CXMLElement *at, const nstl::string &message)
{
	failed = true;
	auto it = pLines->find(at);
	char prefix[32];
	snprintf(prefix, sizeof(prefix), ":%d: ", it != pLines->end() ? it->second : 0);
	*pErrors += fileName;
	*pErrors += prefix;
	*pErrors += message;
	*pErrors += "\n";
}

NLXML::CXMLElement *CRecordSourceReader::TakeChild(NLXML::CXMLElement *parent, const char *name, int index)
{
	int seen = 0;
	for (int i = 0; i < parent->GetChildCount(); ++i)
	{
		NLXML::CXMLNode *child = parent->GetChild(i);
		if (child->GetType() != NLXML::NODE_ELEMENT || child->GetValue() != name)
			continue;
		// Indexes count from 1, and 0 also yields the first match. With two elements of one name
		// and only index 1 asked for, the second stays unmarked and CheckAllRead reports it.
		if (++seen < index)
			continue;
		CXMLElement *element = static_cast<CXMLElement *>(child);
		visited[element] = true;
		return element;
	}
	return nullptr;
}

// An id that Serialize uses but the table lacks is an error in the class's description, not in the
// source, so it is reported even when the element is absent.
const SFieldInfo *CRecordSourceReader::FieldOf(const SSourceFrame &frame, uint8_t id)
{
	const SFieldInfo *field = FindField(frame.fields, id);
	if (field == nullptr)
	{
		char text[128];
		snprintf(text, sizeof(text), "class %s has no field name for chunk %d", pClass->name, id);
		Error(frame.element, text);
	}
	return field;
}

// Pushes a frame only on success. On false nothing was pushed, and StartChunk passes that on as a
// chunk that was not opened.
bool CRecordSourceReader::PushField(const SFieldInfo &field, NLXML::CXMLElement *element)
{
	SSourceFrame frame;
	frame.element = element;
	frame.field = &field;
	switch (field.kind)
	{
	case EFieldKind::Struct:
		frame.kind = SSourceFrame::FIELDS;
		frame.fields = field.nested;
		break;
	case EFieldKind::Vector:
	case EFieldKind::RawVector:
		if (field.nested.empty())
		{
			Error(element, nstl::string("field ") + field.name + " does not describe its elements");
			return false;
		}
		frame.kind = field.kind == EFieldKind::Vector ? SSourceFrame::VECTOR : SSourceFrame::RAW_VECTOR;
		// Inside a list the frame points at the entry for one element, so its name and kind serve
		// for each child.
		frame.field = &field.nested[0];
		break;
	case EFieldKind::RecordRef:
		frame.kind = SSourceFrame::REFERENCE;
		// The reference is resolved when the chunk opens; DataChunk then hands out its two halves.
		// After an error both stay 0, and the frame is still pushed so that Serialize can go on.
		ReadReference(frame);
		break;
	case EFieldKind::String:
	case EFieldKind::WString:
		frame.kind = SSourceFrame::TEXT;
		break;
	default:
		Error(element, nstl::string("field ") + field.name + " is a single value but is stored as a chunk");
		return false;
	}
	frames.push_back(frame);
	return true;
}

void CRecordSourceReader::ReadValue(const SFieldInfo &field, NLXML::CXMLElement *element, void *data, int size)
{
	if (!IsScalar(field.kind))
	{
		Error(element, nstl::string("field ") + field.name + " is stored as a single value");
		return;
	}
	const nstl::string text = TrimTrailingBlanks(GetElementValue(element));
	if (!ParseValue(field.kind, text, data, size))
	{
		char sizeText[48];
		snprintf(sizeText, sizeof(sizeText), " of %d bytes", size);
		// The size explains a value that is well formed but out of range, such as 300 for an
		// integer of 1 byte. For a flag it would say nothing.
		Error(element, nstl::string("bad value '") + text + "' for field " + field.name + ": expected " +
				KindName(field.kind) + (field.kind == EFieldKind::Bool ? "" : sizeText));
		// A list of numbers may have been stored in part before the bad one was met.
		memset(data, 0, static_cast<size_t>(size));
	}
}

// Turns "SText:12" into a class id and a record number in the frame. Both are set together at the
// end, so any early return leaves 0 and 0, the null reference.
void CRecordSourceReader::ReadReference(SSourceFrame &frame)
{
	const nstl::string text = TrimTrailingBlanks(GetElementValue(frame.element));
	if (text.empty())
		return;
	// The last colon splits the text, so a class name may contain colons itself.
	const size_t colon = text.rfind(':');
	if (colon == nstl::string::npos)
	{
		Error(frame.element, "bad reference '" + text + "': expected Class:Number");
		return;
	}
	const nstl::string className = text.substr(0, colon);
	const nstl::string numberText = text.substr(colon + 1);
	uint32_t classId = 0;
	int32_t record = 0;
	const SRecordSourceClass *target = FindRecordSource(className);
	if (target != nullptr)
		classId = target->classId;
	else if (!ParseValue(EFieldKind::UInt, className, &classId, 4) || className.size() < 3 || className[1] != 'x')
	{
		Error(frame.element, "unknown class '" + className + "' in reference '" + text + "'");
		return;
	}
	// Record number 0 is refused since 0 stands for null here; null is written as empty text.
	if (!ParseValue(EFieldKind::Int, numberText, &record, 4) || record == 0)
	{
		Error(frame.element, "bad record number in reference '" + text + "'");
		return;
	}
	if (!NClassRegistry::IsClassRegistered(classId))
	{
		Error(frame.element, "unknown class '" + className + "' in reference '" + text + "'");
		return;
	}
	const SFieldInfo *field = frame.field;
	if (field->accepts != nullptr && !field->accepts(GetRecordObject(classId, record)))
	{
		Error(frame.element, "field " + nstl::string(field->name) + " cannot refer to '" + text + "'");
		return;
	}
	frame.refClass = static_cast<int32_t>(classId);
	frame.refRecord = record;
}

bool CRecordSourceReader::StartChunk(uint8_t id, int index)
{
	// A copy, because PushField adds to frames and may move its contents, which would leave a
	// reference dangling.
	const SSourceFrame top = frames.back();
	if (top.kind == SSourceFrame::FIELDS)
	{
		const SFieldInfo *field = FieldOf(top, id);
		if (field == nullptr)
			return false;
		// A missing element is no error: the chunk simply counts as absent.
		CXMLElement *child = TakeChild(top.element, field->name, index);
		return child != nullptr && PushField(*field, child);
	}
	if (top.kind == SSourceFrame::VECTOR && id == 1)
	{
		CXMLElement *child = TakeChild(top.element, top.field->name, index);
		return child != nullptr && PushField(*top.field, child);
	}
	Error(top.element, nstl::string("class ") + pClass->name + " opens a chunk its field table does not describe");
	return false;
}

void CRecordSourceReader::FinishChunk()
{
	// Keeps the record's own frame, which the other methods reach through back() and front().
	if (frames.size() > 1)
		frames.pop_back();
}

int CRecordSourceReader::CountChunks(uint8_t id)
{
	const SSourceFrame &top = frames.back();
	if (top.kind == SSourceFrame::FIELDS)
	{
		const SFieldInfo *field = FindField(top.fields, id);
		return field != nullptr ? CountNamedChildren(top.element, field->name) : 0;
	}
	if (top.kind == SSourceFrame::VECTOR && id == 1)
		return CountNamedChildren(top.element, top.field->name);
	return 0;
}

void CRecordSourceReader::DataChunk(uint8_t id, void *data, int size, int index)
{
	if (size <= 0)
		return;
	// Cleared up front, so a field with no element in the source, or one that fails to parse,
	// reads as zero.
	memset(data, 0, static_cast<size_t>(size));
	// A reference this time, since the count kept for a RAW_VECTOR must last until the next call.
	// Nothing is pushed here, so it stays valid.
	SSourceFrame &top = frames.back();
	switch (top.kind)
	{
	case SSourceFrame::FIELDS:
	{
		const SFieldInfo *field = FieldOf(top, id);
		CXMLElement *child = field != nullptr ? TakeChild(top.element, field->name, index) : nullptr;
		if (child != nullptr)
			ReadValue(*field, child, data, size);
		return;
	}
	case SSourceFrame::VECTOR:
		// The number of elements is not written in the source but counted from the children.
		if (id == 2 && size == 4)
		{
			const int32_t count = CountNamedChildren(top.element, top.field->name);
			StoreLittleEndian(data, 4, static_cast<uint32_t>(count));
		}
		else if (id == 1)
		{
			CXMLElement *child = TakeChild(top.element, top.field->name, index);
			if (child != nullptr)
				ReadValue(*top.field, child, data, size);
		}
		return;
	case SSourceFrame::RAW_VECTOR:
		if (id == 1 && size == 4)
		{
			// Chunk 1 must be read before chunk 2, which needs this count to find the element
			// size: 6 bytes for 3 children make 2 bytes each. With no count, chunk 2 stays zero.
			top.count = CountNamedChildren(top.element, top.field->name);
			StoreLittleEndian(data, 4, static_cast<uint32_t>(top.count));
		}
		else if (id == 2 && top.count > 0 && size % top.count == 0)
		{
			const int each = size / top.count;
			for (int i = 0; i < top.count; ++i)
			{
				CXMLElement *child = TakeChild(top.element, top.field->name, i + 1);
				if (child != nullptr)
					ReadValue(*top.field, child, static_cast<uint8_t *>(data) + i * each, each);
			}
		}
		return;
	case SSourceFrame::REFERENCE:
		// Chunk 1 is the class id and chunk 2 the record number; a target of fewer than 4 bytes
		// gets the low ones.
		if (id == 1 || id == 2)
			StoreLittleEndian(data, size < 4 ? size : 4, static_cast<uint32_t>(id == 1 ? top.refClass : top.refRecord));
		return;
	case SSourceFrame::TEXT:
		Error(top.element, nstl::string("field ") + top.field->name + " is text but is read as a value");
		return;
	}
}

void CRecordSourceReader::String(nstl::string &text)
{
	const SSourceFrame &top = frames.back();
	if (top.kind != SSourceFrame::TEXT)
	{
		Error(top.element, nstl::string("class ") + pClass->name + " reads text where its field table has none");
		return;
	}
	// Not trimmed, unlike the value in ReadValue: trailing blanks belong to the text.
	text = GetElementValue(top.element);
}

void CRecordSourceReader::WString(nstl::wstring &text)
{
	nstl::string bytes;
	String(bytes);
	NStr::FromUtf8(text, bytes);
	// Converts back and compares, so bytes that do not survive the trip are reported rather than
	// silently changed. If String failed, bytes is empty and the two agree, which avoids a second
	// message and keeps the record frame's null field from being used.
	nstl::string check;
	NStr::ToUtf8(check, text);
	if (check != bytes)
		Error(frames.back().element, nstl::string("field ") + frames.back().field->name + " is not valid UTF-8 text");
}

void CRecordSourceReader::StoreObject(CObjectBase *) {}

CObjectBase *CRecordSourceReader::LoadObject()
{
	Error(frames.back().element, "object pointers cannot be given in a record source");
	return nullptr;
}

// Goes down only into elements that were read. An unread one is reported once, without a message
// for each of its children.
void CRecordSourceReader::CheckAllRead(const NLXML::CXMLElement *element)
{
	for (int i = 0; i < element->GetChildCount(); ++i)
	{
		const NLXML::CXMLNode *child = element->GetChild(i);
		if (child->GetType() != NLXML::NODE_ELEMENT)
			continue;
		const CXMLElement *childElement = static_cast<const CXMLElement *>(child);
		if (visited.find(childElement) == visited.end())
			Error(childElement, "unknown field '" + childElement->GetName() + "' in " + pClass->name + " (or given twice)");
		else
			CheckAllRead(childElement);
	}
}

// Covers the errors met during Serialize too, not just the unread elements found here.
bool CRecordSourceReader::Finish()
{
	CheckAllRead(frames.front().element);
	return !failed;
}

// ---- Writing ----------------------------------------------------------------

CRecordSourceWriter::CRecordSourceWriter(const SRecordSourceClass &recordClass, NLXML::CXMLElement *record, nstl::string *errors)
	: pClass(&recordClass), pErrors(errors)
{
	SSourceFrame root;
	root.element = record;
	root.fields = recordClass.fields;
	frames.push_back(root);
}

// Messages carry no file or line, as the source is only being made.
void CRecordSourceWriter::Error(const nstl::string &message)
{
	failed = true;
	*pErrors += message;
	*pErrors += "\n";
}

const SFieldInfo *CRecordSourceWriter::FieldOf(const SSourceFrame &frame, uint8_t id)
{
	const SFieldInfo *field = FindField(frame.fields, id);
	if (field == nullptr)
	{
		char text[128];
		snprintf(text, sizeof(text), "class %s has no field name for chunk %d", pClass->name, id);
		Error(text);
	}
	return field;
}

// Children are appended in call order, so the source lists fields as Serialize visits them and
// list elements by position, which is how TakeChild finds them again.
NLXML::CXMLElement *CRecordSourceWriter::AddChild(NLXML::CXMLElement *parent, const char *name)
{
	CXMLElement *child = new CXMLElement(name);
	parent->AddChild(child);
	return child;
}

// Unlike the reader's version this pushes a frame even after an error: the element exists already
// and StartChunk returns true, so FinishChunk must have something to pop.
void CRecordSourceWriter::PushField(const SFieldInfo &field, NLXML::CXMLElement *element)
{
	SSourceFrame frame;
	frame.element = element;
	frame.field = &field;
	switch (field.kind)
	{
	case EFieldKind::Struct:
		frame.fields = field.nested;
		break;
	case EFieldKind::Vector:
	case EFieldKind::RawVector:
		frame.kind = field.kind == EFieldKind::Vector ? SSourceFrame::VECTOR : SSourceFrame::RAW_VECTOR;
		// The frame then keeps the list's own entry, so that field is not null when later calls
		// use its name.
		if (field.nested.empty())
			Error(nstl::string("field ") + field.name + " does not describe its elements");
		else
			frame.field = &field.nested[0];
		break;
	case EFieldKind::RecordRef:
		frame.kind = SSourceFrame::REFERENCE;
		break;
	case EFieldKind::String:
	case EFieldKind::WString:
		frame.kind = SSourceFrame::TEXT;
		break;
	default:
		Error(nstl::string("field ") + field.name + " is a single value but is stored as a chunk");
		frame.kind = SSourceFrame::TEXT;
		break;
	}
	frames.push_back(frame);
}

bool CRecordSourceWriter::StartChunk(uint8_t id, int)
{
	const SSourceFrame top = frames.back();
	if (top.kind == SSourceFrame::FIELDS)
	{
		const SFieldInfo *field = FieldOf(top, id);
		if (field == nullptr)
			return false;
		// The element is created before its content is known, so an empty list or a null reference
		// still appears as an empty element.
		PushField(*field, AddChild(top.element, field->name));
		return true;
	}
	if (top.kind == SSourceFrame::VECTOR && id == 1)
	{
		PushField(*top.field, AddChild(top.element, top.field->name));
		return true;
	}
	Error(nstl::string("class ") + pClass->name + " opens a chunk its field table does not describe");
	return false;
}

// A reference's text can only be built here, because its class and number arrive in separate
// DataChunk calls.
void CRecordSourceWriter::FinishChunk()
{
	if (frames.size() <= 1)
		return;
	const SSourceFrame top = frames.back();
	frames.pop_back();
	// Null leaves the element without text, which ReadReference takes as null again.
	if (top.kind != SSourceFrame::REFERENCE || (top.refClass == 0 && top.refRecord == 0))
		return;
	const SRecordSourceClass *target = FindRecordSource(static_cast<uint32_t>(top.refClass));
	char text[64];
	if (target != nullptr)
		snprintf(text, sizeof(text), ":%d", top.refRecord);
	else
		snprintf(text, sizeof(text), "0x%08X:%d", static_cast<uint32_t>(top.refClass), top.refRecord);
	top.element->SetText(target != nullptr ? nstl::string(target->name) + text : nstl::string(text));
}

int CRecordSourceWriter::CountChunks(uint8_t) { return 0; }

void CRecordSourceWriter::DataChunk(uint8_t id, void *data, int size, int)
{
	SSourceFrame &top = frames.back();
	const SFieldInfo *field = nullptr;
	switch (top.kind)
	{
	case SSourceFrame::FIELDS:
		field = FieldOf(top, id);
		break;
	case SSourceFrame::VECTOR:
		// Other chunks of a list, such as its count, are dropped without an error: the reader
		// counts the children instead.
		if (id == 1)
			field = top.field;
		break;
	case SSourceFrame::RAW_VECTOR:
		// The count arrives first and is kept in the frame, then used to cut chunk 2 into equal
		// elements.
		if (id == 1 && size == 4)
			top.count = static_cast<int32_t>(LoadLittleEndian(data, 4));
		else if (id == 2 && top.count > 0 && size % top.count == 0)
		{
			const int each = size / top.count;
			for (int i = 0; i < top.count; ++i)
			{
				nstl::string text;
				if (!FormatValue(top.field->kind, static_cast<uint8_t *>(data) + i * each, each, &text))
				{
					Error(nstl::string("field ") + top.field->name + " has elements of a size its kind does not have");
					return;
				}
				AddChild(top.element, top.field->name)->SetText(text);
			}
		}
		return;
	case SSourceFrame::REFERENCE:
		if (id == 1 && size == 4)
			top.refClass = static_cast<int32_t>(LoadLittleEndian(data, 4));
		else if (id == 2 && size == 4)
			top.refRecord = static_cast<int32_t>(LoadLittleEndian(data, 4));
		return;
	case SSourceFrame::TEXT:
		Error(nstl::string("field ") + top.field->name + " is text but is written as a value");
		return;
	}
	// Either FieldOf has already reported the missing name or this was a list chunk that is not
	// written.
	if (field == nullptr)
		return;
	nstl::string text;
	// Also catches a table that gives a text, list or reference kind to something Serialize stores
	// as a plain value.
	if (!IsScalar(field->kind) || !FormatValue(field->kind, data, size, &text))
	{
		Error(nstl::string("field ") + field->name + " is not a value of its kind and size");
		return;
	}
	AddChild(top.element, field->name)->SetText(text);
}

void CRecordSourceWriter::String(nstl::string &text)
{
	const SSourceFrame &top = frames.back();
	if (top.kind != SSourceFrame::TEXT)
	{
		Error(nstl::string("class ") + pClass->name + " writes text where its field table has none");
		return;
	}
	// Goes through SetElementValue rather than SetText, so that leading blanks, control bytes and
	// blank-only text survive.
	SetElementValue(top.element, text);
}

void CRecordSourceWriter::WString(nstl::wstring &text)
{
	nstl::string bytes;
	NStr::ToUtf8(bytes, text);
	String(bytes);
}

// Fails the dump instead of leaving the pointer out, since the reader could not restore it.
void CRecordSourceWriter::StoreObject(CObjectBase *)
{
	Error(nstl::string("class ") + pClass->name + " stores an object pointer, which record sources cannot hold");
}
} // namespace NDb
