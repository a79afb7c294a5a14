#pragma once
// Shared by the console tests: reading a channel's queued lines, scratch
// folders, and whole-file reads.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/console_buffer.h"

namespace NConsoleTest
{
// Takes every queued line of the channel, narrowed byte by byte.
inline std::vector<std::string> DrainChannel(int channel)
{
	std::vector<std::string> lines;
	IConsoleBuffer *buffer = GetConsoleBuffer();
	while (const char *line = buffer->ReadA(channel))
		lines.push_back(line);
	return lines;
}

inline std::string ReadFileBytes(const std::string &path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string &path, const std::string &bytes)
{
	std::ofstream file(path, std::ios::binary);
	file << bytes;
}

// A fresh folder under the system temporary folder, removed with its
// contents at the end of the scope.
class CScratchFolder
{
	std::string path;

public:
	CScratchFolder()
	{
		char pattern[] = "/tmp/console_test_XXXXXX";
		const char *made = mkdtemp(pattern);
		path = made ? made : "";
	}
	~CScratchFolder()
	{
		if (!path.empty())
			std::system(("rm -rf '" + path + "'").c_str());
	}
	CScratchFolder(const CScratchFolder &) = delete;
	CScratchFolder &operator=(const CScratchFolder &) = delete;
	const std::string &Path() const { return path; }
	std::string operator/(const std::string &name) const { return path + "/" + name; }
};

// Runs the scope in another working folder.
class CFolderChange
{
	std::string saved;

public:
	explicit CFolderChange(const std::string &folder)
	{
		char buffer[4096];
		if (getcwd(buffer, sizeof(buffer)) != nullptr)
			saved = buffer;
		if (chdir(folder.c_str()) != 0)
			std::perror("chdir");
	}
	~CFolderChange()
	{
		if (!saved.empty() && chdir(saved.c_str()) != 0)
			std::perror("chdir");
	}
	CFolderChange(const CFolderChange &) = delete;
	CFolderChange &operator=(const CFolderChange &) = delete;
};
} // namespace NConsoleTest
