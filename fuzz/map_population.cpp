// Fuzz target: the bytes as a record source, built into a world. The text is
// compiled as the record compiler compiles data/records; the records it gives
// are read into the record cache over the demo database (the demo data in
// the build's "data" folder, mounted afresh for every input so that no input
// leaves records behind), and the input's first map (else the demo's map 46)
// is populated for a human and a computer player. Afterwards the world's
// checksum is taken and the world is saved.
// Seeds: the demo's record sources of both maps and of the map objects.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/record_source.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "fuzz/console_drain.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/player.h"
#include "world/records/db_map_desc.h"
#include "world/state/version_tracker.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
constexpr size_t MAX_INPUT_BYTES = FUZZ_MAX_LEN;
constexpr int32_t DEFAULT_MAP = 46;

const std::string &DataFolder()
{
	static const std::string folder = [] {
		NPlatform::SetDebugSink([](const char *) {});
		char self[PATH_MAX] = {};
		const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
		if (n <= 0)
			abort();
		return (std::filesystem::path(self).parent_path().parent_path() / "data").string();
	}();
	return folder;
}

// The compiled records read into the cache as a database file's are.
void LoadImage(const nstl::vector<uint8_t> &image)
{
	nstl::string reason;
	if (!NDb::CheckDatabaseImage(image.data(), static_cast<int>(image.size()), &reason))
		abort(); // the compiler wrote a database its own reader refuses
	CMemoryStream stream;
	stream.Write(image.data(), static_cast<int>(image.size()));
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	if (saver->StartChunk(1, 1))
	{
		NDb::LoadRecordList(*saver);
		saver->FinishChunk();
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string &folder = DataFolder();
	if (size > MAX_INPUT_BYTES)
		return 0;
	nstl::vector<NDb::SRecordSourceText> sources(1);
	sources[0].name = "fuzz.xml";
	if (size > 0)
		sources[0].text.assign(reinterpret_cast<const char *>(data), size);
	// Records compile into an empty cache (before its post-load pass).
	NDataStorage::Shutdown();
	NDb::ClearCache();
	nstl::vector<uint8_t> image;
	nstl::string errors;
	if (!NDb::CompileRecordSources(sources, &image, &errors))
		return 0;
	// The input's first map, else the demo's.
	int32_t map = DEFAULT_MAP;
	for (CObj<NDb::IDBIterator> it = NDb::CreateIterator(NDb::SAdvMapDesc::typeID); !it->IsEnd(); it->Next())
		if (it->Get() != nullptr)
		{
			map = it->Get()->GetRecordNumber();
			break;
		}
	NDb::ClearCache();
	if (!NDataStorage::Mount(folder.c_str()))
		abort();
	LoadImage(image);
	NDb::PostLoadAll();
	{
		CObj<NWorld::CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
		CObj<NWorld::CWorld> world = NWorld::CreateWorld(tracker, 3, 0);
		NWorld::CreatePlayer(world, 1, NWorld::PLAYER_HUMAN);
		NWorld::CreatePlayer(world, 2, NWorld::PLAYER_COMPUTER);
		NWorld::PopulateWorldFromMap(world, map, false);
		(void)tracker->GetCRC();
		CMemoryStream saved;
		CObj<IBinSaver> saver = CreateStructureSaver(&saved, SAVER_WRITE);
		saver->AddObj(1, &world);
	}
	NFuzzConsole::DrainConsoleLines();
	return 0;
}
