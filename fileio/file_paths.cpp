/*
 * Splits and joins path text, checks names, and carries out file and folder operations through the
 * platform layer. The text helpers work on the string alone, while GetFullPath asks the platform
 * to resolve it. Tree deletions and listings pair a visitor with WalkFolder, and folder creation
 * steps through the path with CPathTokenizer. Folder arguments of the tree functions are joined
 * directly to a mask, so they must already end in a separator.
 */
#include "fileio/file_paths.h"

#include "fileio/file.h"
#include "fileio/file_iterator.h"
#include "misc/string_utils.h"
#include "platform/fs.h"
#include "platform/guid.h"
#include "platform/path_translate.h"

namespace NFile
{
namespace
{
constexpr size_t MAX_VALID_NAME = 250;

// Keep these in lower case: IsValidFileName lowers the name before comparing it with them.
const char *const reservedNames[] = {
	"con", "prn", "aux", "clock$", "nul",
	"com1", "com2", "com3", "com4", "com5", "com6", "com7", "com8", "com9",
	"lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9",
};

// Takes an unsigned byte so that values from 0x80 up are not seen as negative and caught by the
// first test, which refuses control characters and space.
bool IsForbiddenNameByte(unsigned char c)
{
	if (c < 0x21)
		return true;
	switch (c)
	{
	case '<': case '>': case ':': case '"': case '/': case '\\': case '|':
	case '*': case '?': // wildcards would make the name a pattern
		return true;
	default:
		return false;
	}
}

// Existing folders count as made.
bool MakeFolderIfMissing(const nstl::string &path)
{
	if (NPlatform::MakeFolder(path.c_str()))
		return true;
	// Creation also fails when the path already exists, so the attributes decide: an existing
	// folder counts as success, a plain file of that name does not.
	const uint32_t attributes = NPlatform::GetPathAttributes(path.c_str());
	return attributes != NPlatform::INVALID_FILE_ATTRIBUTES && (attributes & NPlatform::FILE_ATTR_DIRECTORY);
}
} // namespace

CPathTokenizer::CPathTokenizer(const nstl::string &path, char separatorChar) : text(path), separator(separatorChar)
{
}

bool CPathTokenizer::Next()
{
	// With 'a\\b' (two separators) the tokens start at 0, 2 and 3 and read "a", "" and "b". The
	// started flag is needed because end is also 0 before the first step.
	const size_t from = started ? end + 1 : 0;
	// A start equal to the length is still allowed, so "a\" ends with an empty token and an empty
	// text yields one empty token.
	if (from > text.size())
		return false;
	started = true;
	start = from;
	end = start;
	while (end < text.size() && text[end] != separator)
		++end;
	return true;
}

nstl::string CPathTokenizer::GetToken() const
{
	return nstl::string(text.c_str() + start, end - start);
}

nstl::string CPathTokenizer::GetPrefix() const
{
	return nstl::string(text.c_str(), end);
}

bool FileExists(const nstl::string &path)
{
	return NPlatform::PathExists(path.c_str());
}

void GetFullPath(nstl::string &out, const nstl::string &path)
{
	// The result is held in its own string before out is written, so both arguments may be the
	// same object, as in CFileIterator::Start.
	const std::string full = NPlatform::GetFullProgramPath(path.c_str());
	out.assign(full.data(), full.size());
}

nstl::string MakeFullPath(const nstl::string &path)
{
	nstl::string out;
	GetFullPath(out, path);
	return out;
}

int FindLastSeparator(const nstl::string &path)
{
	const size_t pos = path.find_last_of("\\/");
	return pos == nstl::string::npos ? -1 : int(pos);
}

nstl::string GetFolder(const nstl::string &path)
{
	const int pos = FindLastSeparator(path);
	return pos < 0 ? nstl::string() : path.substr(0, size_t(pos) + 1);
}

nstl::string GetFileName(const nstl::string &path)
{
	const int pos = FindLastSeparator(path);
	return pos < 0 ? path : path.substr(size_t(pos) + 1);
}

nstl::string GetFileTitle(const nstl::string &path)
{
	const nstl::string name = GetFileName(path);
	const size_t dot = name.rfind('.');
	return dot == nstl::string::npos ? name : name.substr(0, dot);
}

nstl::string GetExtension(const nstl::string &path)
{
	const size_t dot = path.rfind('.');
	return dot == nstl::string::npos ? nstl::string() : path.substr(dot);
}

void AddTrailingChar(nstl::string &text, char c)
{
	// Empty text stays empty; otherwise an empty relative folder would turn into "\", the root.
	if (!text.empty() && text.back() != c)
		text += c;
}

void RemoveTrailingChar(nstl::string &text, char c)
{
	if (!text.empty() && text.back() == c)
		text.pop_back();
}

void ReplaceChar(nstl::string &text, char from, char to)
{
	for (char &c : text)
		if (c == from)
			c = to;
}

bool IsSimpleFileName(const nstl::string &path)
{
	static const char allowed[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-_0123456789 ";
	for (const char c : GetFileName(path))
		if (c == 0 || nstl::string(allowed).find(c) == nstl::string::npos)
			return false;
	return true;
}

bool IsValidFileName(const nstl::wstring &name)
{
	if (name.empty())
		return false;
	nstl::string narrow;
	NStr::ToNarrow(narrow, name);
	// The limit applies to the converted text, so it counts bytes and not wide characters.
	if (narrow.empty() || narrow.size() > MAX_VALID_NAME)
		return false;
	for (char &c : narrow)
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
	for (const char c : narrow)
		if (IsForbiddenNameByte(static_cast<unsigned char>(c)))
			return false;
	if (narrow == "." || narrow == "..")
		return false;
	for (const char *reserved : reservedNames)
		if (narrow == reserved)
			return false;
	return true;
}

// Checks the name part first, then compares the resolved folders. For 'save\..\x.sav' against
// 'save\' the name passes, but its folder resolves to the parent of save, so the answer is false.
bool IsFileInFolder(const nstl::string &path, const nstl::string &folder)
{
	if (!IsValidFileName(NStr::ToWideString(GetFileName(path))))
		return false;
	const nstl::string fullFolder = MakeFullPath(folder);
	const nstl::string fullPathFolder = MakeFullPath(GetFolder(path));
	// If neither folder could be resolved, both would be empty and compare equal; the empty test
	// refuses that case.
	return !fullFolder.empty() && NPlatform::NamesEqualNoCase(fullFolder.c_str(), fullPathFolder.c_str());
}

uint32_t GetAttributes(const nstl::string &path)
{
	return NPlatform::GetPathAttributes(path.c_str());
}

bool SetAttributes(const nstl::string &path, uint32_t attributes)
{
	return NPlatform::SetPathAttributes(path.c_str(), attributes);
}

bool Move(const nstl::string &from, const nstl::string &to)
{
	return NPlatform::MovePath(from.c_str(), to.c_str());
}

bool Delete(const nstl::string &path)
{
	return NPlatform::RemoveFile(path.c_str());
}

bool SetTimes(const nstl::string &path, const uint64_t *creation, const uint64_t *lastAccess, const uint64_t *lastWrite)
{
	CFile file;
	// Without FILE_CREATE a missing file makes this fail instead of being created, and existing
	// contents are kept. The destructor closes the file on return.
	if (!file.Open(path.c_str(), FILE_WRITE))
		return false;
	return file.SetTimes(creation, lastAccess, lastWrite);
}

nstl::string GetCurrentFolder()
{
	const std::string folder = NPlatform::GetCurrentFolder();
	return nstl::string(folder.data(), folder.size());
}

bool SetCurrentFolder(const nstl::string &path)
{
	return NPlatform::SetCurrentFolder(path.c_str());
}

nstl::string GetTempFolder()
{
	const std::string folder = NPlatform::GetTempFolderPath();
	// With no temporary folder reported, callers still get a usable prefix: the current folder.
	if (folder.empty())
		return ".\\";
	nstl::string result(folder.data(), folder.size());
	AddTrailingChar(result, '\\');
	return result;
}

// Only builds a name from a fresh GUID, without an extension; no file is created.
nstl::string MakeTempFileName()
{
	NPlatform::SGuid guid;
	NPlatform::CreateGuid(&guid);
	nstl::string text;
	NStr::GuidToText(text, guid);
	return GetTempFolder() + text;
}

double GetFreeDiskSpace(const nstl::string &root)
{
	return NPlatform::GetFreeDiskBytes(root.c_str());
}

// Makes each prefix in turn: "a/b\c" creates "a", then "a\b", then "a\b\c". An empty path creates
// nothing and returns true.
bool CreateDirectoryPath(const nstl::string &path)
{
	nstl::string work = path;
	ReplaceChar(work, '/', '\\');
	// The leading separator of an absolute path is part of the first prefix, not an empty component.
	const bool absolute = !work.empty() && work[0] == '\\';
	nstl::string prefix = absolute ? "\\" : "";
	if (absolute)
		work.erase(0, 1);
	bool ok = true;
	CPathTokenizer tokens(work, '\\');
	while (tokens.Next())
	{
		const nstl::string token = tokens.GetToken();
		// A trailing separator ends here as well, which lets Copy pass the result of GetFolder
		// unchanged.
		if (token.empty())
			break;
		prefix += token;
		// The call stands before "&& ok" so that later folders are still attempted after a
		// failure, while one failure keeps the result false.
		ok = MakeFolderIfMissing(prefix) && ok;
		prefix += '\\';
	}
	return ok;
}

bool Copy(const nstl::string &from, const nstl::string &to)
{
	const nstl::string folder = GetFolder(to);
	// The outcome of creating folders is ignored; if one is missing, the copy itself fails and
	// reports it.
	if (!folder.empty())
		CreateDirectoryPath(folder);
	return NPlatform::CopyFileContents(from.c_str(), to.c_str());
}

void DeleteFiles(const nstl::string &folder, const nstl::string &mask, bool recursive)
{
	// The arguments keep folders and clear the read-only attribute first.
	CDeleteVisitor visitor(false, true);
	WalkFolder(folder, mask, &visitor, recursive);
}

bool RemoveDirectoryTree(const nstl::string &folder)
{
	CDeleteVisitor visitor(true, true);
	WalkFolder(folder, "*.*", &visitor, true);
	// The visitor ignores its own failures, but anything left inside makes this last removal fail,
	// so the result covers the whole tree.
	return NPlatform::RemoveFolder(folder.c_str());
}

void ListFolders(const nstl::string &folder, nstl::list<nstl::string> &list, bool recursive)
{
	// The walk hands over files as well; the visitor drops them because its second flag is false.
	CCollectVisitor visitor(true, false, &list);
	WalkFolder(folder, "*.*", &visitor, recursive);
}

void ListFiles(const nstl::string &folder, const nstl::string &mask, nstl::list<nstl::string> &list, bool recursive)
{
	CCollectVisitor visitor(false, true, &list);
	WalkFolder(folder, mask, &visitor, recursive);
}
// Refuses an empty name, a leading separator and a colon anywhere, then examines each part between
// separators of either kind. Only a part that is exactly ".." fails: "maps\..\x" is refused, while
// "maps\a..b" passes.
bool IsDataRelativeName(const nstl::string &name)
{
	if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != nstl::string::npos)
		return false;
	size_t start = 0;
	while (start <= name.size())
	{
		size_t end = start;
		while (end < name.size() && name[end] != '\\' && name[end] != '/')
			++end;
		if (end - start == 2 && name[start] == '.' && name[start + 1] == '.')
			return false;
		// After the last part end equals the length, so start becomes one more than it and the
		// loop stops.
		start = end + 1;
	}
	return true;
}
} // namespace NFile
