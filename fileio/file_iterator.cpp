/*
 * Lists the entries matching a pattern and walks folder trees with that list. Start fetches the
 * whole result at once and Next only moves an index through it, so a visitor may delete entries
 * during the walk without disturbing the enumeration. WalkFolder hands each entry to a visitor,
 * which deletes it or collects its full name. Recursive walks share one set of volume and file
 * index pairs to recognise folders already entered.
 */
#include "fileio/file_iterator.h"

#include "fileio/file_paths.h"
#include "platform/fs.h"

#include <set>
#include <utility>

namespace NFile
{
bool CFileIterator::Start(const nstl::string &pattern)
{
	Close();
	const int cut = FindLastSeparator(pattern);
	folder = cut < 0 ? nstl::string() : pattern.substr(0, size_t(cut));
	mask = cut < 0 ? pattern : pattern.substr(size_t(cut) + 1);
	if (!folder.empty())
	{
		// Added before resolving so that "c:" cut from "c:\*.txt" means the root, and again
		// afterwards because GetFullName joins folder and name directly.
		AddTrailingChar(folder, '\\');
		GetFullPath(folder, folder);
		AddTrailingChar(folder, '\\');
	}
	else if (cut == 0)
		folder = "\\"; // a pattern in the root folder
	// The search uses the pattern as given; the resolved folder serves only to build full names.
	running = NPlatform::FindFolderEntries(pattern.c_str(), &entries);
	current = 0;
	return running;
}

bool CFileIterator::Next()
{
	if (!running)
		return false;
	if (++current < entries.size())
		return true;
	Close();
	return false;
}

void CFileIterator::Close()
{
	running = false;
	entries.clear();
	current = 0;
}

nstl::string CFileIterator::GetName() const
{
	const std::string &name = Entry().name;
	return nstl::string(name.data(), name.size());
}

nstl::string CFileIterator::GetFullName() const
{
	return folder + GetName();
}

nstl::string CFileIterator::GetTitle() const
{
	const nstl::string name = GetName();
	const size_t dot = name.rfind('.');
	return dot == nstl::string::npos ? name : name.substr(0, dot);
}

nstl::string CFileIterator::GetExtension() const
{
	const nstl::string name = GetName();
	const size_t dot = name.rfind('.');
	return dot == nstl::string::npos ? nstl::string() : name.substr(dot + 1);
}

bool CFileIterator::IsDots() const
{
	const std::string &name = Entry().name;
	return name == "." || name == "..";
}

void CDeleteVisitor::Visit(const CFileIterator &entry)
{
	if (entry.IsFolder() && !removeFolders)
		return;
	const nstl::string name = entry.GetFullName();
	// Must precede the deletion, since Delete fails on read-only files. Only that bit is dropped:
	// 0x21 becomes 0x20.
	if (clearReadOnly)
		SetAttributes(name, entry.GetAttributes() & ~FILE_ATTRIBUTE_READONLY);
	if (entry.IsFolder())
		NPlatform::RemoveFolder(name.c_str());
	else
		Delete(name);
}

void CCollectVisitor::Visit(const CFileIterator &entry)
{
	if (entry.IsFolder() ? folders : files)
		list->push_back(entry.GetFullName());
}

namespace
{
// The folders a recursive walk has entered, by what they are on the disk.
using TFolderIds = std::set<std::pair<uint64_t, uint64_t>>;

void WalkFolderOnce(const nstl::string &folder, const nstl::string &mask, IFolderVisitor *visitor, TFolderIds *entered)
{
	for (CFileIterator it(folder + mask); !it.IsEnd(); it.Next())
		if (!it.IsFolder())
			visitor->Visit(it);
	// Searched with "*.*" because the mask restricts files only; subfolders are followed whatever
	// their names.
	for (CFileIterator it(folder + "*.*"); !it.IsEnd(); it.Next())
	{
		if (!it.IsFolder() || it.IsDots())
			continue;
		if (entered)
		{
			// A failed insert means the folder was entered before, so it is skipped without a
			// visit.
			if (!entered->insert({it.GetVolume(), it.GetFileIndex()}).second)
				continue;
			// Contents come before the folder itself, so a deleting visitor finds it already
			// emptied.
			WalkFolderOnce(folder + it.GetName() + "\\", mask, visitor, entered);
		}
		visitor->Visit(it);
	}
}
} // namespace

void WalkFolder(const nstl::string &folder, const nstl::string &mask, IFolderVisitor *visitor, bool recursive)
{
	if (!recursive)
	{
		WalkFolderOnce(folder, mask, visitor, nullptr);
		return;
	}
	TFolderIds entered;
	NPlatform::SFileStatus top;
	// Records the starting folder too, so a link back to it is not entered. If its status is
	// unavailable the walk still runs.
	if (NPlatform::GetPathStatus(folder.c_str(), &top))
		entered.insert({top.volume, top.fileIndex});
	WalkFolderOnce(folder, mask, visitor, &entered);
}
} // namespace NFile
