#pragma once
// A ring of 32,768 bytes holding at most 32,767 (one slot stays empty so that
// full and empty differ). Positions count modulo the size; writes copy as much
// as fits, reads and peeks at most what is held.
#include <cstdint>

namespace NNet
{
class CByteRing
{
public:
	static constexpr int SIZE = 32768;
	static constexpr int CAPACITY = SIZE - 1;

	CByteRing();
	~CByteRing();
	CByteRing(const CByteRing &src);
	CByteRing &operator=(const CByteRing &src);

	int GetFill() const { return (nWrite - nRead) & (SIZE - 1); }
	int GetFree() const { return CAPACITY - GetFill(); }
	bool IsEmpty() const { return nWrite == nRead; }

	// Bytes copied (as many of n as fit).
	int Write(const void *data, int n);
	// Bytes copied (at most the fill); Peek leaves them in the ring.
	int Read(void *dest, int n);
	int Peek(void *dest, int n) const;
	// Drops up to n bytes from the front.
	void Skip(int n);

private:
	uint8_t *pBuffer;
	int nRead = 0;
	int nWrite = 0;
};
} // namespace NNet
