// Feeds the bytes to the lightmap file reader (a structure-saver stream
// whose chunk 1 holds the lightmaps holder). A holder that reads has passed
// its checks, so every entry's corner is read from its atlas, as applying
// it would. Seeds: a holder of two small atlases and three entries, written
// by the writer.
#include <cstdint>

#include "fuzz/console_drain.h"
#include "lightmaps/lightmap_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	using namespace NGScene;
	if (size > FUZZ_MAX_LEN)
		return 0;
	nstl::string error;
	CObj<CLightmapsHolder> holder = ReadLightmapsHolder(data, static_cast<int32_t>(size), &error);
	if (holder)
	{
		uint32_t sum = 0;
		for (auto it = holder->map.begin(); it != holder->map.end(); ++it)
			sum += holder->images[size_t(it->second.atlas)][it->second.y][it->second.x];
		(void)sum;
	}
	NFuzzConsole::DrainConsoleLines();
	return 0;
}
