#pragma once
// A throw-away game folder for tests that write replay files: the test runs
// in <temp>/bin, so the profile folder "..\Profiles\" is <temp>/Profiles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console_buffer.h"

namespace NTransportTest
{
class CGameFolder
{
public:
	CGameFolder()
	{
		char pattern[] = "/tmp/transport_test_XXXXXX";
		root = mkdtemp(pattern);
		std::filesystem::create_directories(root / "bin");
		previous = std::filesystem::current_path();
		std::filesystem::current_path(root / "bin");
	}
	~CGameFolder()
	{
		std::filesystem::current_path(previous);
		std::error_code ignored;
		std::filesystem::remove_all(root, ignored);
	}
	std::filesystem::path Profiles() const { return root / "Profiles"; }
	std::filesystem::path Replay() const { return Profiles() / "current.replay"; }
	std::string ReadReplay() const { return ReadFile(Replay()); }

	static std::string ReadFile(const std::filesystem::path &path)
	{
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	static void WriteFile(const std::filesystem::path &path, const std::string &bytes)
	{
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out.write(bytes.data(), std::streamsize(bytes.size()));
	}

private:
	std::filesystem::path root;
	std::filesystem::path previous;
};

// The record lengths of a replay file, in order; -1 at the end when the last
// record is cut short.
inline std::vector<int> RecordLengths(const std::string &file)
{
	std::vector<int> lengths;
	size_t at = 0;
	while (at + 4 <= file.size())
	{
		const uint32_t length = uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8 |
			uint32_t(uint8_t(file[at + 2])) << 16 | uint32_t(uint8_t(file[at + 3])) << 24;
		if (at + 4 + length > file.size())
		{
			lengths.push_back(-1);
			return lengths;
		}
		lengths.push_back(int(length));
		at += 4 + length;
	}
	return lengths;
}

// The lines the general console channel received since the last call.
inline std::vector<std::string> TakeConsoleLines()
{
	std::vector<std::string> lines;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		lines.push_back(line);
	return lines;
}

inline int CountLinesContaining(const std::vector<std::string> &lines, const std::string &text)
{
	int count = 0;
	for (const std::string &line : lines)
		if (line.find(text) != std::string::npos)
			++count;
	return count;
}
} // namespace NTransportTest
