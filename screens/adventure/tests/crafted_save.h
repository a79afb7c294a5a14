#pragma once
// Saves damaged the way a player or an attacker damages them, made from a real
// save of the running game: the file's top-level chunks unpacked (so that its
// strings and numbers can be found and replaced in place), bytes inverted, and
// the file written back where the load command finds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fileio/chunk_compressor.h"
#include "fileio/data_stream.h"
#include "main/saved_games.h"
#include "transport/tests/replay_test_folder.h"

namespace NCraftedSave
{
// The top-level chunks the serializer packs when its "A3" mark is present.
constexpr uint8_t CHUNK_OBJECT_TABLE = 0;
constexpr uint8_t CHUNK_BODY = 1;
constexpr uint8_t CHUNK_OBJECT_DATA = 2;
constexpr uint8_t CHUNK_COMPRESSED_MARK = 3;
constexpr uint8_t CHUNK_CHECKSUM = 6;

inline std::string SavePath(const char *name)
{
	std::string path = GetSaveFilePath(name).c_str();
	std::replace(path.begin(), path.end(), '\\', '/');
	return path;
}

inline std::string ReadSave(const char *name) { return NTransportTest::CGameFolder::ReadFile(SavePath(name)); }
inline void WriteSave(const char *name, const std::string &bytes) { NTransportTest::CGameFolder::WriteFile(SavePath(name), bytes); }

inline void PutHeader(std::string *out, uint8_t id, size_t length)
{
	out->push_back(char(id));
	if (length <= 127)
	{
		out->push_back(char(length * 2));
		return;
	}
	const uint32_t value = uint32_t(length) * 2 + 1;
	for (int i = 0; i < 4; ++i)
		out->push_back(char(value >> (8 * i)));
}

// The file's top-level chunks in order, as (id, payload).
inline std::vector<std::pair<uint8_t, std::string>> TopChunks(const std::string &file)
{
	std::vector<std::pair<uint8_t, std::string>> chunks;
	size_t at = 0;
	while (at + 2 <= file.size())
	{
		const uint8_t id = uint8_t(file[at]);
		uint32_t value = uint8_t(file[at + 1]);
		size_t header = 2;
		if (value & 1)
		{
			value = 0;
			for (int i = 0; i < 4; ++i)
				value |= uint32_t(uint8_t(file[at + 1 + i])) << (8 * i);
			header = 5;
		}
		const size_t length = value >> 1;
		chunks.emplace_back(id, file.substr(at + header, length));
		at += header + length;
	}
	return chunks;
}

// The same save with its packed chunks unpacked and the mark left out: the
// serializer reads it as it reads the packed one.
inline std::string Unpacked(const std::string &file)
{
	const auto chunks = TopChunks(file);
	const bool packed = std::any_of(chunks.begin(), chunks.end(), [](const auto &c) { return c.first == CHUNK_COMPRESSED_MARK; });
	std::string out;
	for (const auto &[id, payload] : chunks)
	{
		// A rewritten file carries no checksum, as files saved before it.
		if (id == CHUNK_COMPRESSED_MARK || id == CHUNK_CHECKSUM)
			continue;
		std::string bytes = payload;
		if (packed && (id == CHUNK_OBJECT_TABLE || id == CHUNK_BODY || id == CHUNK_OBJECT_DATA) && !payload.empty())
		{
			CMemoryStream source;
			source.Write(payload.data(), int(payload.size()));
			source.Seek(0);
			CMemoryStream target;
			CChunkCompressor().Decompress(source, target);
			bytes.assign(static_cast<const char *>(target.GetBuffer()), size_t(target.GetSize()));
		}
		PutHeader(&out, id, bytes.size());
		out += bytes;
	}
	return out;
}

// Every occurrence of from replaced by to, which has its length; the count.
inline int ReplaceAll(std::string *file, const std::string &from, const std::string &to)
{
	EXPECT_EQ(from.size(), to.size());
	int count = 0;
	for (size_t at = file->find(from); at != std::string::npos; at = file->find(from, at + to.size()))
	{
		file->replace(at, from.size(), to);
		++count;
	}
	return count;
}

// The number of objects of each class id in an unpacked save's object table.
inline std::map<uint32_t, int> ObjectsByClass(const std::string &unpacked)
{
	std::map<uint32_t, int> counts;
	for (const auto &[id, payload] : TopChunks(unpacked))
	{
		if (id != CHUNK_OBJECT_TABLE)
			continue;
		for (size_t at = 0; at + 9 <= payload.size(); at += 9)
		{
			uint32_t classId = 0;
			for (int i = 0; i < 4; ++i)
				classId |= uint32_t(uint8_t(payload[at + size_t(i)])) << (8 * i);
			++counts[classId];
		}
	}
	return counts;
}

// Each of the bytes from the middle of the file on inverted, as a player
// damages a save by hand.
inline std::string InvertedAtMiddle(std::string file, size_t count)
{
	for (size_t i = 0; i < count && file.size() / 2 + i < file.size(); ++i)
		file[file.size() / 2 + i] = char(~uint8_t(file[file.size() / 2 + i]));
	return file;
}

inline std::string LittleEndian(uint32_t value)
{
	std::string bytes(4, '\0');
	for (int i = 0; i < 4; ++i)
		bytes[i] = char(value >> (8 * i));
	return bytes;
}
} // namespace NCraftedSave
