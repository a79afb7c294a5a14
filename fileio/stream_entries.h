#pragma once
// Entries of the data storage's name table: each one knows how to open one
// data-relative file, either a loose file under the root folder or a member
// of a mounted archive, and carries the time that decides which of several
// files of the same name wins.
#include <cstdint>

#include "fileio/data_stream_interface.h"
#include "misc/nstl/string.h"

namespace NDataStorage
{
class CZipDirectory;

class CStreamEntry
{
public:
	explicit CStreamEntry(uint32_t dosTime) : time(dosTime) {}
	virtual ~CStreamEntry() = default;
	CStreamEntry(const CStreamEntry &) = delete;
	CStreamEntry &operator=(const CStreamEntry &) = delete;

	// A new stream without references, or null.
	virtual IDataStream *Open(const nstl::string &name) = 0;
	virtual bool GetStats(SFileStats *stats, const nstl::string &name) = 0;
	// Local MS-DOS date-time; a later moment compares greater.
	uint32_t GetTime() const { return time; }

private:
	uint32_t time;
};

// Statistics of a loose file, as a loose entry reports them: size and the
// three times, the name word null. False when the file cannot be opened.
bool GetLooseFileStats(SFileStats *stats, const nstl::string &path);

// A loose file: root folder + name.
class CWinFileEntry : public CStreamEntry
{
public:
	CWinFileEntry(uint32_t dosTime, const nstl::string &rootFolder) : CStreamEntry(dosTime), root(rootFolder) {}
	IDataStream *Open(const nstl::string &name) override;
	bool GetStats(SFileStats *stats, const nstl::string &name) override;

private:
	const nstl::string &root; // the storage's own root folder, which outlives its entries
};

// A member of a mounted archive.
class CZipFileEntry : public CStreamEntry
{
public:
	CZipFileEntry(uint32_t dosTime, IDataStream *archiveFile, CZipDirectory *directory, int memberIndex);
	IDataStream *Open(const nstl::string &name) override;
	bool GetStats(SFileStats *stats, const nstl::string &name) override;

private:
	CPtr<IDataStream> archive;
	CZipDirectory *dir; // owned by the storage's archive list
	int index;
};
} // namespace NDataStorage
