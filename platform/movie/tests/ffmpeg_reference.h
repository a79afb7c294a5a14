#pragma once
// The ffmpeg program's own decode of one frame of a movie, the outside
// reference of the movie tests, and the demo movies' paths.
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace NMovieTest
{
inline std::string DemoMoviePath(const char *name) { return std::string(ENGINE_BINARY_DIR) + "/data/Movies/" + name + ".bik"; }

// Frame `frame` (from 1) in a raw pixel format of ffmpeg ("bgra", "rgb555le").
inline std::vector<uint8_t> ReferenceFrame(const std::string &path, const char *container, uint32_t frame, const char *pixelFormat)
{
	const std::string command = "ffmpeg -hide_banner -loglevel error -threads 1 -f " + std::string(container) + " -i '" + path +
		"' -vf 'select=eq(n\\," + std::to_string(frame - 1) + ")' -frames:v 1 -f rawvideo -pix_fmt " + pixelFormat + " -";
	std::vector<uint8_t> bytes;
	FILE *pipe = popen(command.c_str(), "r");
	if (!pipe)
		return bytes;
	uint8_t buffer[65536];
	size_t got = 0;
	while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		bytes.insert(bytes.end(), buffer, buffer + got);
	pclose(pipe);
	return bytes;
}
} // namespace NMovieTest
