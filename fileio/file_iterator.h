#pragma once
// One enumeration of a folder, and the walk over a folder tree built on it.
// Masks use '*' and '?', match without regard to case, and "*.*" matches
// every name. The entries "." and ".." are returned like any other; the
// walker skips them.
#include <cstdint>
#include <vector>

#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "platform/folder_search.h"

namespace NFile
{
constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;

class CFileIterator
{
	std::vector<NPlatform::SFolderEntry> entries;
	size_t current = 0;
	bool running = false;
	nstl::string folder; // absolute, ending in `\` when not empty
	nstl::string mask;

	const NPlatform::SFolderEntry &Entry() const { return entries[current]; }

public:
	CFileIterator() = default;
	explicit CFileIterator(const nstl::string &pattern) { Start(pattern); }
	CFileIterator(const CFileIterator &) = delete;
	CFileIterator &operator=(const CFileIterator &) = delete;
	~CFileIterator() { Close(); }

	// True when a first entry matches; otherwise the iterator is ended at once.
	bool Start(const nstl::string &pattern);
	// Advances; false (and ended) when no entry is left.
	bool Next();
	void Close();
	bool IsEnd() const { return !running; }
	bool IsValid() const { return running; }

	const nstl::string &GetFolder() const { return folder; }
	const nstl::string &GetMask() const { return mask; }

	// The accessors below need a valid iterator.
	nstl::string GetName() const;
	// Folder + entry name.
	nstl::string GetFullName() const;
	// The entry name before its last `.`; the whole name when none.
	nstl::string GetTitle() const;
	// The entry name after its last `.`; empty when none.
	nstl::string GetExtension() const;
	uint32_t GetAttributes() const { return Entry().attributes; }
	bool IsFolder() const { return (Entry().attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
	// "." or "..".
	bool IsDots() const;
	uint64_t GetCreationTime() const { return Entry().creationTime; }
	uint64_t GetLastAccessTime() const { return Entry().lastAccessTime; }
	uint64_t GetLastWriteTime() const { return Entry().lastWriteTime; }
	// The low 32 bits of the size.
	uint32_t GetSize() const { return uint32_t(Entry().size); }
	uint64_t GetFullSize() const { return Entry().size; }
	// Entries that lead to the same file or folder (through links) have equal pairs.
	uint64_t GetVolume() const { return Entry().volume; }
	uint64_t GetFileIndex() const { return Entry().fileIndex; }
};

// Handed each entry of a walk.
class IFolderVisitor
{
public:
	virtual ~IFolderVisitor() = default;
	virtual void Visit(const CFileIterator &entry) = 0;
};

// Deletes files, and folders when asked; clears read-only first when asked.
// Results are not examined: whatever cannot go stays.
class CDeleteVisitor : public IFolderVisitor
{
	bool removeFolders;
	bool clearReadOnly;

public:
	CDeleteVisitor(bool removeFoldersToo, bool clearReadOnlyFirst) : removeFolders(removeFoldersToo), clearReadOnly(clearReadOnlyFirst) {}
	void Visit(const CFileIterator &entry) override;
};

// Appends the full names of folders, of files, or of both.
class CCollectVisitor : public IFolderVisitor
{
	bool folders;
	bool files;
	nstl::list<nstl::string> *list;

public:
	CCollectVisitor(bool collectFolders, bool collectFiles, nstl::list<nstl::string> *names) : folders(collectFolders), files(collectFiles), list(names) {}
	void Visit(const CFileIterator &entry) override;
};

// Files of folder + mask first, then each subfolder (neither "." nor ".."):
// with recursive set its contents first, then the subfolder itself. The
// folder ends in `\`; the pattern is plain folder + mask. A recursive walk
// enters each real folder once: a link back to a folder already on the walk
// (or met before through another link) is neither entered nor visited, so
// links that loop cannot make the walk endless.
void WalkFolder(const nstl::string &folder, const nstl::string &mask, IFolderVisitor *visitor, bool recursive);
} // namespace NFile
