#pragma once
// Buffered text output of the XML writer. Output collects in a memory buffer
// that goes to the stream whenever it holds more than 1,024 bytes, so a large
// document is written in a few big writes rather than many small ones.
#include <cstddef>

#include "fileio/data_stream_interface.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NLXML
{
class CXMLPrinter
{
public:
	// A null stream discards the output.
	explicit CXMLPrinter(IDataStream *stream);
	CXMLPrinter(const CXMLPrinter &) = delete;
	CXMLPrinter &operator=(const CXMLPrinter &) = delete;
	~CXMLPrinter();

	void Append(const char *text);
	void Append(const nstl::string &text) { Append(text.c_str(), text.size()); }
	void Append(const char *bytes, size_t count);
	// Writes the five markup characters as entities; "&#x" references are
	// copied unchanged up to their semicolon.
	void AppendEscaped(const nstl::string &text);
	// Writes what is left and lets the stream go. False when the stream took
	// fewer bytes than it was given at any point.
	bool Finish();

private:
	static constexpr size_t RESERVED_BYTES = 2048;
	static constexpr size_t FLUSH_THRESHOLD = 1024;

	CPtr<IDataStream> stream;
	nstl::vector<char> buffer;
	bool writeFailed = false;

	void WriteBuffer();
	void FlushIfFull();
};
} // namespace NLXML
