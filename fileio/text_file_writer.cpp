/*
 * Opens a file for writing or appending and adds lines of text, each followed by CR LF. A failed
 * or short write sets a flag that lasts until the next Open.
 */
#include "fileio/text_file_writer.h"

namespace
{
constexpr int SEEK_FROM_FILE_END = 2;
constexpr char LINE_END[] = "\r\n";
constexpr int LINE_END_LENGTH = 2;
} // namespace

bool CTextFileWriter::Open(const nstl::string &path, bool append)
{
	failed = false;
	int flags = NFile::FILE_WRITE | NFile::FILE_SHARE_READ | NFile::FILE_CREATE;
	if (append)
		flags |= NFile::FILE_KEEP_CONTENTS;
	if (!file.Open(path.c_str(), flags))
		return false;
	if (append && file.Seek(0, SEEK_FROM_FILE_END) < 0)
	{
		file.Close();
		return false;
	}
	return true;
}

bool CTextFileWriter::WriteLine(const nstl::string &text)
{
	if (!file.IsOpen())
		return false;
	const int size = static_cast<int>(text.size());
	// Empty text skips this write, so a blank line is only the two line-end bytes.
	bool ok = size == 0 || file.Write(text.data(), size) == size;
	ok = ok && file.Write(LINE_END, LINE_END_LENGTH) == LINE_END_LENGTH;
	if (!ok)
		failed = true;
	return ok;
}
