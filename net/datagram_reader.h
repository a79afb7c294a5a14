#pragma once
// A bounds-checked reader over received bytes. Whatever a peer sends, reading
// never leaves the buffer: a read past the end yields zeros and marks the
// reader failed, so a parser reads all its fields and then checks once.
// Integers are little-endian.
#include <cstdint>
#include <cstring>

class CMemoryStream;

namespace NNet
{
class CDatagramReader
{
public:
	CDatagramReader(const void *data, int size) : pData(static_cast<const uint8_t *>(data)), nSize(size < 0 ? 0 : size) {}
	// The stream's bytes from its start to its size.
	explicit CDatagramReader(CMemoryStream &stream);

	bool Has(int n) const { return n >= 0 && n <= nSize - nPos; }
	int GetPosition() const { return nPos; }
	int GetRemaining() const { return nSize - nPos; }
	bool IsFailed() const { return bFailed; }

	uint8_t ReadUInt8()
	{
		uint8_t v = 0;
		ReadBytes(&v, 1);
		return v;
	}
	uint16_t ReadUInt16()
	{
		uint8_t b[2] = {};
		ReadBytes(b, 2);
		return static_cast<uint16_t>(b[0] | (b[1] << 8));
	}
	uint32_t ReadUInt32()
	{
		uint8_t b[4] = {};
		ReadBytes(b, 4);
		return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
			(static_cast<uint32_t>(b[3]) << 24);
	}
	int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
	int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
	float ReadFloat()
	{
		const uint32_t bits = ReadUInt32();
		float v;
		std::memcpy(&v, &bits, sizeof(v));
		return v;
	}
	// Copies n bytes; false (destination zeroed, reader failed) when fewer remain.
	bool ReadBytes(void *dest, int n)
	{
		const uint8_t *from = Take(n);
		if (from == nullptr)
		{
			if (n > 0)
				std::memset(dest, 0, static_cast<size_t>(n));
			return false;
		}
		if (n > 0)
			std::memcpy(dest, from, static_cast<size_t>(n));
		return true;
	}
	// The next n bytes in place, or null (reader failed) when fewer remain.
	const uint8_t *Take(int n)
	{
		if (bFailed || !Has(n))
		{
			bFailed = true;
			return nullptr;
		}
		const uint8_t *at = pData + nPos;
		nPos += n;
		return at;
	}

private:
	const uint8_t *pData;
	int nSize;
	int nPos = 0;
	bool bFailed = false;
};
} // namespace NNet
