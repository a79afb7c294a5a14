#pragma once
// The random-access stream over a file on disk.
#include "fileio/data_stream_interface.h"
#include "fileio/file.h"
#include "misc/nstl/string.h"

class CWinFile : public IDataStream
{
	OBJECT_NOCOPY_METHODS(CWinFile);
	NFile::CFile file;
	nstl::string name; // as given to Open
	uint32_t mode = 0;

public:
	CWinFile() = default;

	// Read: an existing file, read only. Otherwise: created or truncated, write only.
	bool Open(const char *fileName, bool read);
	// Opened or created without truncation, read and write.
	bool OpenReadWrite(const char *fileName);

	int Read(void *buffer, int n) override;
	int Write(const void *buffer, int n) override;
	int GetPos() const override;
	int Seek(int offset, int origin) override;
	int GetSize() const override;
	// Files do not change their length here: false.
	bool SetSize(int n) override;
	// Only a stream opened for writing copies (as the file layer always had
	// it); pieces of at most 1 MB.
	int CopyTo(IDataStream *dest, int n) override;
	bool Flush() override;
	// Times as local MS-DOS date-times.
	bool GetStats(SFileStats *stats) const override;
};

// A new stream without references, or null when the file does not open.
CWinFile *CreateWinFile(const char *fileName, bool read);
CWinFile *CreateWinFileReadWrite(const char *fileName);
