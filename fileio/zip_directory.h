#pragma once
// The central directory of one zip archive (a ".pak"), read once and kept in
// memory, and the opening of its members as streams: a stored member is a
// range of the archive file, a deflated one is inflated into memory.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

class IDataStream;

namespace NDataStorage
{
class CZipDirectory
{
public:
	enum EMethod : int
	{
		METHOD_STORED = 0,
		METHOD_DEFLATED = 8,
	};

	// Reads the end record and the whole central directory of the archive.
	// False, with no members, when the archive is not recognised or its
	// directory is damaged.
	bool Read(IDataStream *archive);
	void Clear();

	// A new stream over member index of the archive the directory was read
	// from, or null when the member is damaged (the reason goes to the
	// debugger output). Sizes must agree with the directory and the CRC-32
	// must match: a deflated member is checked on every open as it is
	// inflated; a stored member is checked on its first open only, so that
	// it stays a plain range read straight from the archive file.
	IDataStream *OpenMember(IDataStream *archive, int index);

	int GetCount() const { return static_cast<int>(records.size()); }
	int GetMethod(int index) const;
	// Local MS-DOS date-time: date in the high half, time in the low half.
	uint32_t GetTime(int index) const;
	// Uncompressed size.
	uint32_t GetSize(int index) const;
	uint32_t GetCompressedSize(int index) const;
	uint32_t GetCrc(int index) const;
	uint32_t GetAttributes(int index) const;
	bool IsFolder(int index) const { return (GetAttributes(index) & 0x10) != 0; }
	// The member name as stored, with `/` turned into `\`.
	nstl::string GetName(int index) const;

private:
	enum EVerified : uint8_t
	{
		CRC_UNCHECKED = 0,
		CRC_GOOD = 1,
		CRC_BAD = 2,
	};

	const uint8_t *Record(int index) const { return bytes.data() + records[index]; }
	bool CheckStoredCrc(IDataStream *archive, int index, int dataStart);

	nstl::vector<uint8_t> bytes;     // the central directory as read
	nstl::vector<uint32_t> records;  // offset of each member record in bytes
	nstl::vector<uint8_t> verified;  // EVerified per member, for stored members
};
} // namespace NDataStorage
