#pragma once
// The data storage: the game's data folder and the ".pak" zip archives in it
// seen as one tree of files. Mounting registers every archive member and
// every loose file under its data-relative name (lower case, `\` separated);
// where several files share a name the newest DOS date-time wins, and on
// equal times the one registered first. Used from the main thread only.
#include <cstdint>

#include "fileio/data_stream_interface.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NDataStorage
{
// Told every entry name at the end of each mount.
class IMountListener : public CObjectBase
{
public:
	virtual void OnEntryMounted(const char *name) = 0;
};

// The resource database's file loader, handed every ".gdb" name while mounting.
using TDatabaseLoader = void (*)(const char *name);

struct SArchiveInfo
{
	nstl::string name;
	bool readable = false; // false: its directory was not recognised, it adds no members
	int members = 0;
};

// Closes the previous storage and mounts folder (".\" when empty). True when
// at least one entry was registered.
bool Mount(const char *folder);
// Forgets every entry and releases every archive; open streams stay usable.
void Shutdown();

// The storage keeps an owning reference on each listener.
void AddMountListener(IMountListener *listener);
void RemoveMountListener(IMountListener *listener);

// -1, 0 or 1 by the streams' last-write times; 0 when either has no statistics.
int CompareFileTimes(IDataStream *a, IDataStream *b);

// Hands name to the database loader when it is longer than four characters and ends in ".gdb".
void LoadIfDatabase(const char *name);
// Installs the database loader (null: none); returns the previous one.
TDatabaseLoader SetDatabaseLoader(TDatabaseLoader loader);

// The mounted root folder as given, ending in `\`; empty when unmounted.
const nstl::string &GetRootFolder();
// The archives of the current mount, in mounting order.
nstl::vector<SArchiveInfo> GetArchives();
// Streams count their bytes in an int, so larger loose files are not served.
constexpr uint64_t MAX_DATA_FILE_SIZE = uint64_t(1) << 30;
// The data-relative names of the loose files of the current mount refused
// for being larger than MAX_DATA_FILE_SIZE, in the order the walk met them.
nstl::vector<nstl::string> GetOversizedFiles();
} // namespace NDataStorage

namespace NFile
{
// Mode 1: name is relative to the data storage; any other mode: a path
// relative to the current folder. The streams come back without references.
IDataStream *OpenRead(const char *name, int mode);
// Creates or truncates; creates the missing folders of the path.
IDataStream *OpenWrite(const char *name, int mode);
// Opens or creates without truncating; creates the missing folders of the path.
IDataStream *OpenReadWrite(const char *name, int mode);
bool DoesFileExist(const char *name, int mode);
bool GetFileStats(SFileStats *stats, const char *name);
// A disk path for a data-relative name that must be a real file (archives
// are not consulted). The text is valid until the next call.
const char *ResolvePath(const char *name);
// A folder consulted before the root folder; empty clears it.
void SetOverrideFolder(const char *folder);
} // namespace NFile
