// Feeds the bytes to the wind map's TGA reader: a file it accepts must give a
// map of its header's size, one it refuses an empty map and a reason.
// Seeds: small TGA files written by ImageMagick (true colour, run-length
// top-down, run-length colour-mapped, grey).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "terrain/ambience/wind_map_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > FUZZ_MAX_LEN)
		return 0;
	CArray2D<uint8_t> map;
	std::string error;
	if (NRender::ReadWindMapImage(data, size, &map, &error))
	{
		if (map.GetSizeX() != (data[12] | (data[13] << 8)) || map.GetSizeY() != (data[14] | (data[15] << 8)))
			abort();
		// Every byte is read once so that a wrong size shows under the sanitizer.
		unsigned sum = 0;
		for (int y = 0; y < map.GetSizeY(); ++y)
			for (int x = 0; x < map.GetSizeX(); ++x)
				sum += map[y][x];
		(void)sum;
	}
	else if (map.GetSizeX() != 0 || error.empty())
		abort();
	return 0;
}
