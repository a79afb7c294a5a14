/*
 * Builds the name table of a mounted data folder and answers opens, existence checks and
 * statistics from it, falling back to the disk. Mount feeds archive members and then loose files
 * through Register, which settles name clashes. The reading functions fold a name to its key, look
 * in the table, then probe the override folder and last the root. Both namespaces share the single
 * SStorage. A database loader and listeners must be in place before Mount to hear of its names,
 * while an override folder must be set after it, because Mount clears it.
 */
#include "fileio/data_storage.h"

#include "fileio/file_iterator.h"
#include "fileio/file_paths.h"
#include "fileio/stream_entries.h"
#include "fileio/win_file.h"
#include "fileio/zip_directory.h"
#include "misc/nstl/hash_map.h"
#include "platform/debug_output.h"
#include "platform/file_time.h"

namespace NDataStorage
{
namespace
{
struct SArchive
{
	CPtr<IDataStream> file;
	CZipDirectory dir;
	nstl::string name;
	bool readable = false;
};

using TNameTable = nstl::hash_map<nstl::string, CStreamEntry *>;

// The one storage of the process.
struct SStorage
{
	nstl::string root;          // as given, ending in `\`; the on-disk case is kept
	nstl::string rootFull;      // its absolute form, to recognise paths inside it
	nstl::string overrideRoot;  // empty, or ending in `\`
	nstl::string overrideFull;
	TNameTable table;
	nstl::vector<SArchive *> archives; // by pointer: entries keep pointers to their directories
	nstl::vector<nstl::string> oversized; // loose files refused for their size
	nstl::vector<CObj<IMountListener>> listeners;
	TDatabaseLoader databaseLoader = nullptr;

	~SStorage() { Close(); }
	void Close()
	{
		// Entries go first: those of archive members point into the directories that the archives
		// own, so the archives must outlive them.
		for (auto &item : table)
			delete item.second;
		table.clear();
		for (SArchive *archive : archives)
			delete archive;
		archives.clear();
		oversized.clear();
	}
};

SStorage &Storage()
{
	// Built on first use and destroyed at process exit, where the destructor releases whatever is
	// still mounted.
	static SStorage storage;
	return storage;
}

// Folds ASCII letters alone, so the result does not depend on the locale and other bytes pass
// unchanged.
char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A data-relative name as the table keys it: lower case, `\` separated.
nstl::string FoldName(const char *name)
{
	// Null is treated as the empty name.
	nstl::string folded(name ? name : "");
	for (size_t i = 0; i < folded.size(); ++i)
		folded[i] = folded[i] == '/' ? '\\' : FoldChar(folded[i]);
	return folded;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Folder text with a trailing `\` (a trailing `/` counts as one).
nstl::string WithSeparator(const nstl::string &folder)
{
	// Empty text stays empty, because an empty folder is how the storage marks "none".
	nstl::string result = folder;
	if (!result.empty() && IsSeparator(result[result.size() - 1]))
		result[result.size() - 1] = '\\';
	else if (!result.empty())
		result += '\\';
	return result;
}

// Keeps empty as empty, so that StartsWithFolder rejects an unset folder instead of matching some
// real path.
nstl::string FullFolder(const nstl::string &folder) { return folder.empty() ? folder : WithSeparator(NFile::MakeFullPath(folder.c_str())); }

// Whether path begins with folder, letter case and the kind of separator aside.
bool StartsWithFolder(const nstl::string &path, const nstl::string &folder)
{
	// The folder must end in a separator, as FullFolder gives it. Then `C:\data\` matches
	// `c:/DATA/a.bin` but not `C:\database\a.bin`, which differs at the eighth character.
	if (folder.empty() || path.size() < folder.size())
		return false;
	for (size_t i = 0; i < folder.size(); ++i)
	{
		const char a = path[i];
		const char b = folder[i];
		if (!(IsSeparator(a) && IsSeparator(b)) && FoldChar(a) != FoldChar(b))
			return false;
	}
	return true;
}

bool IsDatabaseName(const nstl::string &name)
{
	// The comparison is case-sensitive and relies on names already folded by FoldName. A bare
	// ".gdb" has exactly four characters and does not count.
	return name.size() > 4 && name.substr(name.size() - 4) == ".gdb";
}

// Inserts entry under name unless an entry at least as new holds it already.
void Register(const nstl::string &name, CStreamEntry *entry)
{
	TNameTable &table = Storage().table;
	auto it = table.find(name);
	if (it == table.end())
		table.insert(name, entry);
	else if (it->second->GetTime() < entry->GetTime())
	{
		delete it->second;
		it->second = entry;
	}
	else
		delete entry;
	LoadIfDatabase(name.c_str());
}

void MountArchive(const nstl::string &path)
{
	CPtr<IDataStream> file = CreateWinFile(path.c_str(), true);
	if (!file)
		return;
	SArchive *archive = new SArchive;
	archive->file = file;
	archive->name = path;
	// Stored before the directory is read, so that Close owns it from here on and GetArchives can
	// also report an archive whose directory was not readable.
	Storage().archives.push_back(archive);
	archive->readable = archive->dir.Read(file);
	if (!archive->readable)
	{
		const nstl::string line = "pak: archive " + path + " is not recognised: its end record or central directory is damaged\n";
		NPlatform::OutputDebugText(line.c_str());
		return;
	}
	for (int i = 0; i < archive->dir.GetCount(); ++i)
	{
		const uint32_t size = archive->dir.GetSize(i);
		// Folders and empty members get no entry, so an empty member cannot displace a file of the
		// same name.
		if (archive->dir.IsFolder(i) || size == 0)
			continue;
		Register(FoldName(archive->dir.GetName(i).c_str()), new CZipFileEntry(archive->dir.GetTime(i), file, &archive->dir, i));
	}
}

// Brings a file's time to the local DOS form, so that Register can compare loose files and archive
// members as plain integers.
uint32_t LocalDosTime(uint64_t fileTime)
{
	uint32_t dos = 0;
	NPlatform::FileTimeToLocalDosDateTime(fileTime, &dos);
	return dos;
}

void RegisterLooseFile(const NFile::CFileIterator &entry)
{
	SStorage &storage = Storage();
	if (entry.GetFullSize() == 0)
		return;
	const nstl::string full = entry.GetFullName();
	if (!StartsWithFolder(full, storage.rootFull))
		return;
	// Cuts the root off by length: with root `C:\game\data\`, the file `C:\game\data\Maps\A.bin`
	// becomes `maps\a.bin`.
	const nstl::string name = FoldName(full.c_str() + storage.rootFull.size());
	if (entry.GetFullSize() > MAX_DATA_FILE_SIZE)
	{
		storage.oversized.push_back(name);
		NPlatform::OutputDebugText(("Data file larger than 1 GB, not served: " + name + "\n").c_str());
		return;
	}
	// The entry is given the root but not its name; the name is passed in again when the entry is
	// opened or asked for statistics.
	Register(name, new CWinFileEntry(LocalDosTime(entry.GetLastWriteTime()), storage.root));
}

// Loose files are registered as the walk meets them: files of a folder
// before its subfolders; folders and empty files are skipped by their size.
class CLooseFileRegistrar : public NFile::IFolderVisitor
{
public:
	void Visit(const NFile::CFileIterator &entry) override
	{
		if (!entry.IsFolder())
			RegisterLooseFile(entry);
	}
};

void RegisterLooseFiles()
{
	CLooseFileRegistrar registrar;
	NFile::WalkFolder(Storage().rootFull, "*.*", &registrar, true);
}
} // namespace

bool Mount(const char *folder)
{
	Shutdown();
	SStorage &storage = Storage();
	storage.root = WithSeparator(nstl::string(folder && *folder ? folder : ".\\"));
	storage.rootFull = FullFolder(storage.root);
	storage.overrideRoot.clear();
	storage.overrideFull.clear();

	// Archives are mounted before loose files, and Register replaces an entry only for a strictly
	// newer one. A loose file with the same DOS time as an archive member therefore leaves the
	// member in place.
	for (NFile::CFileIterator it((storage.root + "*.pak").c_str()); it.IsValid(); it.Next())
		if (!it.IsFolder())
			MountArchive(it.GetFullName());
	RegisterLooseFiles();

	// Copy the names first: a listener may open files and so look at the table.
	nstl::vector<nstl::string> names;
	for (const auto &item : storage.table)
		names.push_back(item.first);
	// The copy holds its own references, so a listener may add or remove listeners during the
	// calls. Such changes take effect at the next mount.
	const nstl::vector<CObj<IMountListener>> listeners = storage.listeners;
	for (const CObj<IMountListener> &listener : listeners)
		for (const nstl::string &name : names)
			listener->OnEntryMounted(name.c_str());
	// False means an empty table, not an unmounted storage: the root stays set and disk lookups
	// under it still work.
	return !storage.table.empty();
}

void Shutdown()
{
	// Listeners, the database loader and the override folder survive this call. The emptied root
	// is what marks the storage as unmounted.
	SStorage &storage = Storage();
	storage.Close();
	storage.root.clear();
	storage.rootFull.clear();
}

void AddMountListener(IMountListener *listener)
{
	// Duplicates are not filtered: a listener added twice is told each name twice and needs two
	// removals.
	if (listener)
		Storage().listeners.push_back(CObj<IMountListener>(listener));
}

void RemoveMountListener(IMountListener *listener)
{
	auto &listeners = Storage().listeners;
	for (size_t i = 0; i < listeners.size(); ++i)
		if (listeners[i].GetPtr() == listener)
		{
			listeners.erase(listeners.begin() + i);
			return;
		}
}

int CompareFileTimes(IDataStream *a, IDataStream *b)
{
	SFileStats sa;
	SFileStats sb;
	// The result 0 therefore covers both equal times and unknown ones.
	if (!a || !b || !a->GetStats(&sa) || !b->GetStats(&sb))
		return 0;
	return sa.mtime < sb.mtime ? -1 : (sa.mtime > sb.mtime ? 1 : 0);
}

// Expects a folded name, since ".GDB" is not recognised. The text given to the loader is a local
// copy that lives only until the loader returns.
void LoadIfDatabase(const char *name)
{
	const nstl::string text(name ? name : "");
	if (Storage().databaseLoader && IsDatabaseName(text))
		Storage().databaseLoader(text.c_str());
}

TDatabaseLoader SetDatabaseLoader(TDatabaseLoader loader)
{
	// Names already mounted are not replayed to the new loader. The returned one lets a caller
	// restore it later.
	const TDatabaseLoader previous = Storage().databaseLoader;
	Storage().databaseLoader = loader;
	return previous;
}

const nstl::string &GetRootFolder() { return Storage().root; }

nstl::vector<nstl::string> GetOversizedFiles()
{
	return Storage().oversized;
}

nstl::vector<SArchiveInfo> GetArchives()
{
	nstl::vector<SArchiveInfo> result;
	for (const SArchive *archive : Storage().archives)
	{
		SArchiveInfo info;
		info.name = archive->name;
		info.readable = archive->readable;
		info.members = archive->dir.GetCount();
		result.push_back(info);
	}
	return result;
}
} // namespace NDataStorage

namespace NFile
{
namespace
{
using NDataStorage::Storage;

bool Exists(const nstl::string &path) { return NFile::FileExists(path.c_str()); }

// Expects a name folded by FoldName, as the table lookup is exact. A table entry wins over a file
// in the override folder, and without a root even the override folder is not tried.
IDataStream *OpenDataRelative(const nstl::string &name)
{
	const auto &storage = Storage();
	if (storage.root.empty())
		return nullptr;
	auto it = storage.table.find(name);
	if (it != storage.table.end())
		return it->second->Open(name);
	if (!storage.overrideRoot.empty() && Exists(storage.overrideRoot + name))
		return CreateWinFile((storage.overrideRoot + name).c_str(), true);
	// Reaches files that have no entry, such as empty ones or those created since the mount.
	if (Exists(storage.root + name))
		return CreateWinFile((storage.root + name).c_str(), true);
	return nullptr;
}

// The path a write of name in mode goes to, with its folders created.
nstl::string PrepareWritePath(const char *name, int mode)
{
	const auto &storage = Storage();
	nstl::string path(name ? name : "");
	if (mode == 1)
		path = (storage.overrideRoot.empty() ? storage.root : storage.overrideRoot) + path;
	// The full form serves only to find the folder to create, for example `C:\a\` from
	// `C:\a\b.txt`; the caller gets the path before that expansion.
	const nstl::string full = NFile::MakeFullPath(path.c_str());
	const size_t cut = full.find_last_of('\\');
	if (cut != nstl::string::npos)
		NFile::CreateDirectoryPath(full.substr(0, cut + 1).c_str());
	return path;
}
} // namespace

IDataStream *OpenRead(const char *name, int mode)
{
	const nstl::string folded = NDataStorage::FoldName(name);
	if (mode == 1)
		return OpenDataRelative(folded);
	// The on-disk form of the path is kept for opening it directly.
	nstl::string path(name ? name : "");
	for (size_t i = 0; i < path.size(); ++i)
		if (path[i] == '/')
			path[i] = '\\';
	const nstl::string full = NFile::MakeFullPath(path.c_str());
	const auto &storage = Storage();
	// A path that lands inside the root is turned back into a data-relative name, so an archive
	// member can also be opened by the path it would have on disk. Paths inside the override
	// folder are treated alike below.
	if (!storage.root.empty() && NDataStorage::StartsWithFolder(full, storage.rootFull))
		return OpenDataRelative(NDataStorage::FoldName(full.c_str() + storage.rootFull.size()));
	if (!storage.overrideRoot.empty() && NDataStorage::StartsWithFolder(full, storage.overrideFull))
		return OpenDataRelative(NDataStorage::FoldName(full.c_str() + storage.overrideFull.size()));
	return CreateWinFile(full.c_str(), true);
}

IDataStream *OpenWrite(const char *name, int mode)
{
	return CreateWinFile(PrepareWritePath(name, mode).c_str(), false);
}

IDataStream *OpenReadWrite(const char *name, int mode)
{
	return CreateWinFileReadWrite(PrepareWritePath(name, mode).c_str());
}

bool DoesFileExist(const char *name, int mode)
{
	// Other modes ask the disk alone and do not consult the table.
	if (mode != 1)
		return NFile::FileExists(name ? name : "");
	const auto &storage = Storage();
	if (storage.root.empty())
		return false;
	const nstl::string folded = NDataStorage::FoldName(name);
	if (storage.table.find(folded) != storage.table.end())
		return true;
	if (!storage.overrideRoot.empty() && Exists(storage.overrideRoot + folded))
		return true;
	return Exists(storage.root + folded);
}

// The name is data-relative here, there being no mode. The order of places is that of
// OpenDataRelative, so the statistics describe the file that a mode 1 read would open.
bool GetFileStats(SFileStats *stats, const char *name)
{
	const auto &storage = Storage();
	const nstl::string folded = NDataStorage::FoldName(name);
	auto it = storage.table.find(folded);
	if (it != storage.table.end())
		return it->second->GetStats(stats, folded);
	if (!storage.overrideRoot.empty() && Exists(storage.overrideRoot + folded))
		return NDataStorage::GetLooseFileStats(stats, storage.overrideRoot + folded);
	if (!storage.root.empty() && Exists(storage.root + folded))
		return NDataStorage::GetLooseFileStats(stats, storage.root + folded);
	return false;
}

// An existing file is preferred, in the override folder first. If there is none, the result is
// where a new file would belong: override folder, then root, then the bare name. Letter case is
// kept.
const char *ResolvePath(const char *name)
{
	static nstl::string resolved;
	const auto &storage = Storage();
	const nstl::string text(name ? name : "");
	if (!storage.overrideRoot.empty() && Exists(storage.overrideRoot + text))
		resolved = storage.overrideRoot + text;
	else if (!storage.root.empty() && Exists(storage.root + text))
		resolved = storage.root + text;
	else if (!storage.overrideRoot.empty())
		resolved = storage.overrideRoot + text;
	else if (!storage.root.empty())
		resolved = storage.root + text;
	else
		resolved = text;
	return resolved.c_str();
}

void SetOverrideFolder(const char *folder)
{
	auto &storage = Storage();
	// Null or empty text leaves both forms empty, which switches off the override probes and the
	// path test in OpenRead.
	storage.overrideRoot = NDataStorage::WithSeparator(nstl::string(folder ? folder : ""));
	storage.overrideFull = NDataStorage::FullFolder(storage.overrideRoot);
}
} // namespace NFile
