#pragma once
// Paths taken apart and put together, and the file and folder operations on
// them. Paths are narrow strings with `\` separators (`/` is accepted too).
// Nothing here throws: failures are false, 0, -1 or an empty string.
#include <cstdint>

#include "misc/nstl/list.h"
#include "misc/nstl/string.h"

namespace NFile
{
// Splits a text at one separator character; each step starts one past the
// end of the previous token and runs to the next separator or the end, so
// consecutive separators give empty tokens.
class CPathTokenizer
{
	nstl::string text;
	size_t start = 0;
	size_t end = 0;
	char separator;
	bool started = false;

public:
	explicit CPathTokenizer(const nstl::string &path, char separatorChar = '\\');
	// Moves to the next token; false when the text is used up.
	bool Next();
	nstl::string GetToken() const;
	// The text from its start up to and including the current token.
	nstl::string GetPrefix() const;
};

bool FileExists(const nstl::string &path);
// The absolute path with `\` separators, "." and ".." folded away.
void GetFullPath(nstl::string &out, const nstl::string &path);
nstl::string MakeFullPath(const nstl::string &path);

// Up to and including the last `/` or `\`; empty when none.
nstl::string GetFolder(const nstl::string &path);
// After the last `/` or `\`; the whole path when none.
nstl::string GetFileName(const nstl::string &path);
// GetFileName without its last `.` and what follows.
nstl::string GetFileTitle(const nstl::string &path);
// From the last `.` to the end, the dot included; empty when none.
nstl::string GetExtension(const nstl::string &path);
// Index of the last `/` or `\`, -1 when none.
int FindLastSeparator(const nstl::string &path);
void AddTrailingChar(nstl::string &text, char c);
void RemoveTrailingChar(nstl::string &text, char c);
void ReplaceChar(nstl::string &text, char from, char to);

// The name part holds only letters, digits, space and ".-_".
bool IsSimpleFileName(const nstl::string &path);
// Whether a user-chosen name can serve as a file name: 1 to 250 bytes in
// narrow text, no control characters or space, none of < > : " / \ | * ?,
// not "." or "..", and not a reserved device name (con, prn, aux, clock$,
// nul, com1-com9, lpt1-lpt9) in any case.
bool IsValidFileName(const nstl::wstring &name);
// Whether path names a file directly inside folder: its name part is a valid
// file name and its folder resolves to the same full path as folder (case
// ignored). Names read from outside (saved games) are checked with it so
// that they cannot reach files elsewhere.
bool IsFileInFolder(const nstl::string &path, const nstl::string &folder);

// Whether a name read from outside (a record, a saved game) stays inside the
// data folder: relative, with no drive and no ".." part.
bool IsDataRelativeName(const nstl::string &name);

// The attribute word (0x10 folder, 0x01 read-only); 0xffffffff on failure.
uint32_t GetAttributes(const nstl::string &path);
bool SetAttributes(const nstl::string &path, uint32_t attributes);
// Fails when the destination exists.
bool Move(const nstl::string &from, const nstl::string &to);
// Fails for folders and read-only files.
bool Delete(const nstl::string &path);
// Opens the existing file for writing and sets the times given (null: unchanged).
bool SetTimes(const nstl::string &path, const uint64_t *creation, const uint64_t *lastAccess, const uint64_t *lastWrite);

// Empty on failure.
nstl::string GetCurrentFolder();
bool SetCurrentFolder(const nstl::string &path);
// Ends in `\`.
nstl::string GetTempFolder();
// The temporary folder and the text of a new GUID.
nstl::string MakeTempFileName();
// Bytes available to this user on the disk of root; 0.0 on failure.
double GetFreeDiskSpace(const nstl::string &root);

// Creates every folder of the path from the first on (existing ones are
// fine) and stops at the first empty component, so 'a\\b' creates only a.
// A path starting with `\` or `/` is absolute. The current folder is not
// touched. True when every folder handled exists afterwards.
bool CreateDirectoryPath(const nstl::string &path);
// Creates the folders of the destination, then copies, replacing an existing destination.
bool Copy(const nstl::string &from, const nstl::string &to);

// Folder arguments end in `\`; patterns are folder + mask.
// Deletes the matching files (read-only ones too); folders stay.
void DeleteFiles(const nstl::string &folder, const nstl::string &mask, bool recursive);
// Removes everything below folder, then folder itself; true when it is gone.
bool RemoveDirectoryTree(const nstl::string &folder);
// Appends full names: of the folders, or of the files matching mask.
void ListFolders(const nstl::string &folder, nstl::list<nstl::string> &list, bool recursive);
void ListFiles(const nstl::string &folder, const nstl::string &mask, nstl::list<nstl::string> &list, bool recursive);
} // namespace NFile
