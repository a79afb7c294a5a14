/*
 * Queues bytes in a heap block that each ring owns and copies whole. Writes advance nWrite and
 * reads advance nRead, both wrapped by masking, which needs SIZE to be a power of two; the gap
 * between them is the fill.
 */
#include "net/byte_ring.h"

#include <cstring>

namespace NNet
{
CByteRing::CByteRing() : pBuffer(new uint8_t[SIZE]()) {}

CByteRing::~CByteRing() { delete[] pBuffer; }

CByteRing::CByteRing(const CByteRing &src) : pBuffer(new uint8_t[SIZE]), nRead(src.nRead), nWrite(src.nWrite)
{
	std::memcpy(pBuffer, src.pBuffer, SIZE);
}

CByteRing &CByteRing::operator=(const CByteRing &src)
{
	if (this != &src)
	{
		std::memcpy(pBuffer, src.pBuffer, SIZE);
		nRead = src.nRead;
		nWrite = src.nWrite;
	}
	return *this;
}

int CByteRing::Write(const void *data, int n)
{
	// A negative n counts as 0, and a full ring copies nothing.
	const int count = n < GetFree() ? (n < 0 ? 0 : n) : GetFree();
	// The part up to the end of the buffer goes first, the rest to its start: with nWrite = 32760
	// and count = 20, 8 bytes then 12, leaving nWrite at 12.
	const int first = count < SIZE - nWrite ? count : SIZE - nWrite;
	const uint8_t *from = static_cast<const uint8_t *>(data);
	if (first > 0)
		std::memcpy(pBuffer + nWrite, from, static_cast<size_t>(first));
	if (count > first)
		std::memcpy(pBuffer, from + first, static_cast<size_t>(count - first));
	nWrite = (nWrite + count) & (SIZE - 1);
	return count;
}

int CByteRing::Peek(void *dest, int n) const
{
	const int count = n < GetFill() ? (n < 0 ? 0 : n) : GetFill();
	const int first = count < SIZE - nRead ? count : SIZE - nRead;
	uint8_t *to = static_cast<uint8_t *>(dest);
	if (first > 0)
		std::memcpy(to, pBuffer + nRead, static_cast<size_t>(first));
	if (count > first)
		std::memcpy(to + first, pBuffer, static_cast<size_t>(count - first));
	return count;
}

int CByteRing::Read(void *dest, int n)
{
	const int count = Peek(dest, n);
	nRead = (nRead + count) & (SIZE - 1);
	return count;
}

void CByteRing::Skip(int n)
{
	const int count = n < GetFill() ? (n < 0 ? 0 : n) : GetFill();
	nRead = (nRead + count) & (SIZE - 1);
}
} // namespace NNet
