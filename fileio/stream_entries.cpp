/*
 * Opens data files and reports their size and times for two kinds of name table entry. A loose
 * entry joins the root folder and the name on each call, while an archive entry ignores the name
 * and goes by the member index it was built with.
 */
#include "fileio/stream_entries.h"

#include "fileio/file.h"
#include "fileio/win_file.h"
#include "fileio/zip_directory.h"
#include "platform/file_time.h"

namespace NDataStorage
{
namespace
{
// Read access, every kind of sharing: only the file's information is wanted.
constexpr int OPEN_FOR_INFO = 0x40;

uint32_t ToDosTime(uint64_t fileTime)
{
	uint32_t dos = 0;
	NPlatform::FileTimeToLocalDosDateTime(fileTime, &dos);
	return dos;
}
} // namespace

bool GetLooseFileStats(SFileStats *stats, const nstl::string &path)
{
	if (!stats)
		return false;
	NFile::CFile file;
	NFile::SFileInfo info;
	// Both steps must succeed before stats is written, so a failure leaves the caller's structure
	// unchanged.
	if (!file.Open(path.c_str(), OPEN_FOR_INFO) || !file.GetInfo(&info))
		return false;
	stats->pszName = nullptr;
	stats->nSize = info.size;
	stats->ctime = ToDosTime(info.creationTime);
	stats->mtime = ToDosTime(info.lastWriteTime);
	stats->atime = ToDosTime(info.lastAccessTime);
	return true;
}

IDataStream *CWinFileEntry::Open(const nstl::string &name)
{
	return CreateWinFile((root + name).c_str(), true);
}

bool CWinFileEntry::GetStats(SFileStats *stats, const nstl::string &name)
{
	return GetLooseFileStats(stats, root + name);
}

CZipFileEntry::CZipFileEntry(uint32_t dosTime, IDataStream *archiveFile, CZipDirectory *directory, int memberIndex)
	: CStreamEntry(dosTime), archive(archiveFile), dir(directory), index(memberIndex)
{
}

IDataStream *CZipFileEntry::Open(const nstl::string &)
{
	// The archive stream is shared by its members; the index alone selects which one is opened.
	return dir->OpenMember(archive, index);
}

bool CZipFileEntry::GetStats(SFileStats *stats, const nstl::string &)
{
	if (!stats)
		return false;
	stats->pszName = nullptr;
	stats->nSize = dir->GetSize(index);
	// The directory gives one time per member, so it stands for all three.
	stats->ctime = stats->mtime = stats->atime = dir->GetTime(index);
	return true;
}
} // namespace NDataStorage
