#pragma once
// Objects and helpers shared by the serializer tests: a registered node class,
// a derived class without an id, and whole-file save and load over memory.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"

namespace NSaverTest
{
using Bytes = std::vector<uint8_t>;

class CNode : public CObjectBase
{
	OBJECT_BASIC_METHODS(CNode);

public:
	int32_t value = 0;
	CObj<CNode> next;
	CPtr<CNode> other;

	CNode() = default;
	explicit CNode(int32_t v) : value(v) {}
	int Serialize(IBinSaver &saver) override
	{
		saver.Add(1, &value);
		saver.Add(2, &next);
		saver.Add(3, &other);
		return 0;
	}
};

// Derives from a registered class but has no id of its own.
class CUnregistered : public CNode
{
	OBJECT_BASIC_METHODS(CUnregistered);

public:
	CUnregistered() = default;
	explicit CUnregistered(int32_t v) : CNode(v) {}
};

constexpr uint32_t NODE_CLASS_ID = 0x7E570001;

inline const NClassRegistry::SClassRegistration nodeRegistration(
	NODE_CLASS_ID, &NClassRegistry::CreateDefaultObject<CNode>, typeid(CNode));

// The whole file a saver in this mode writes for what fill serializes.
inline Bytes Save(int mode, const std::function<void(IBinSaver &)> &fill)
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, mode);
		fill(*saver);
	}
	const char *data = stream.GetBuffer();
	return Bytes(data, data + stream.GetSize());
}

inline void Load(const Bytes &file, const std::function<void(IBinSaver &)> &read)
{
	CMemoryStream stream;
	if (!file.empty())
		stream.Write(file.data(), static_cast<int>(file.size()));
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	read(*saver);
}

// The top-level chunks of a well-formed file: (id, payload) in file order.
inline std::vector<std::pair<uint8_t, Bytes>> TopChunks(const Bytes &file)
{
	std::vector<std::pair<uint8_t, Bytes>> chunks;
	size_t pos = 0;
	while (pos + 2 <= file.size())
	{
		const uint8_t id = file[pos];
		uint32_t value = file[pos + 1];
		size_t header = 2;
		if (value & 1)
		{
			value = file[pos + 1] | (file[pos + 2] << 8) | (file[pos + 3] << 16) | (uint32_t(file[pos + 4]) << 24);
			header = 5;
		}
		const size_t length = value >> 1;
		const auto from = file.begin() + static_cast<ptrdiff_t>(pos + header);
		chunks.emplace_back(id, Bytes(from, from + static_cast<ptrdiff_t>(length)));
		pos += header + length;
	}
	return chunks;
}
} // namespace NSaverTest
