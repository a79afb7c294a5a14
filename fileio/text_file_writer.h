#pragma once
// Writes narrow text files line by line with the program's text-file line
// ends: every line ends in a carriage return and a line feed, as a file
// opened in text mode on the original platform has them.
#include "fileio/file.h"
#include "misc/nstl/string.h"

class CTextFileWriter
{
	NFile::CFile file;
	bool failed = false;

public:
	// Creates or truncates the file; with append, opens it (creating it when
	// missing) and writes after its contents. False when it cannot be opened.
	bool Open(const nstl::string &path, bool append);
	bool IsOpen() const { return file.IsOpen(); }
	// Writes the text and the line end. False when not open or not all was written.
	bool WriteLine(const nstl::string &text);
	// False once any write failed since opening.
	bool IsGood() const { return file.IsOpen() && !failed; }
	void Close() { file.Close(); }
};
