#pragma once
// Mounting the demo data for the benchmarks that play on demo maps.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "world/records/db_map_desc.h"

namespace NBenchDemoData
{
// The demo data folder beside the executable's folder (build/bin/../data),
// or the folder that BENCH_DATA_DIR names.
inline std::string FindDataFolder()
{
	if (const char *folder = std::getenv("BENCH_DATA_DIR"); folder != nullptr && folder[0] != 0)
		return folder;
	std::error_code error;
	const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
	return error ? std::string("data") : (exe.parent_path().parent_path() / "data").string();
}

// Mounts the demo data and loads its records; false, with a line on stderr
// naming the benchmark, when the folder or the map's record is missing.
inline bool MountDemoData(const char *benchmarkName, int32_t map)
{
	const std::string folder = FindDataFolder();
	if (!NDataStorage::Mount(folder.c_str()) || NDb::GetRecordObject(NDb::SAdvMapDesc::typeID, map) == nullptr)
	{
		std::fprintf(stderr, "%s: no demo data with map %d in %s (build the demo_records target)\n", benchmarkName, map,
			folder.c_str());
		return false;
	}
	NDb::PostLoadAll();
	return true;
}
} // namespace NBenchDemoData
