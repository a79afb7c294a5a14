/*
 * Collects printed XML in memory and passes it to the stream in larger blocks. Each append of at
 * least one byte ends in a size check that may empty the buffer, and escaping sends its pieces
 * down the same path. Finish writes the remainder and drops the stream, so text appended
 * afterwards is discarded.
 */
#include "fileio/xml_printer.h"

#include <cstring>

namespace NLXML
{
CXMLPrinter::CXMLPrinter(IDataStream *target) : stream(target)
{
	buffer.reserve(RESERVED_BYTES);
}

CXMLPrinter::~CXMLPrinter()
{
	Finish();
}

void CXMLPrinter::Append(const char *text)
{
	Append(text, std::strlen(text));
}

void CXMLPrinter::Append(const char *bytes, size_t count)
{
	if (count == 0)
		return;
	const size_t needed = buffer.size() + count;
	// An append starts with at most 1,024 bytes held, so another 1,024 fit the first reservation.
	// Holding 1,000 and adding 2,000 needs 3,000, and the capacity grows from 2,048 to 3,072.
	if (needed > buffer.capacity())
	{
		// Grow by half again, or to what this output needs.
		size_t grown = buffer.capacity() + buffer.capacity() / 2;
		buffer.reserve(grown > needed ? grown : needed);
	}
	buffer.insert(buffer.end(), bytes, bytes + count);
	FlushIfFull();
}

void CXMLPrinter::AppendEscaped(const nstl::string &text)
{
	const char *pos = text.c_str();
	const char *end = pos + text.size();
	while (pos < end)
	{
		// Runs of plain characters go out together.
		const char *run = pos;
		while (pos < end && *pos != '"' && *pos != '&' && *pos != '\'' && *pos != '<' && *pos != '>')
			++pos;
		Append(run, size_t(pos - run));
		if (pos == end)
			break;
		switch (*pos)
		{
		case '"':
			Append("&quot;");
			break;
		case '\'':
			Append("&apos;");
			break;
		case '<':
			Append("&lt;");
			break;
		case '>':
			Append("&gt;");
			break;
		case '&':
			if (end - pos >= 3 && pos[1] == '#' && pos[2] == 'x')
			{
				// A character reference written by the data's author stays as it is.
				const char *semicolon = pos;
				while (semicolon < end && *semicolon != ';')
					++semicolon;
				const char *stop = semicolon < end ? semicolon + 1 : end;
				Append(pos, size_t(stop - pos));
				// Already past the semicolon, so the step at the loop's end is skipped. Without a
				// semicolon the rest of the text was copied raw.
				pos = stop;
				continue;
			}
			Append("&amp;");
			break;
		}
		++pos;
	}
}

bool CXMLPrinter::Finish()
{
	WriteBuffer();
	stream.Reset();
	return !writeFailed;
}

void CXMLPrinter::WriteBuffer()
{
	if (buffer.empty())
		return;
	if (stream)
	{
		const int count = int(buffer.size());
		if (stream->Write(buffer.data(), count) != count)
			writeFailed = true;
	}
	buffer.clear();
}

void CXMLPrinter::FlushIfFull()
{
	if (buffer.size() > FLUSH_THRESHOLD)
		WriteBuffer();
}
} // namespace NLXML
