#pragma once
// Sequential byte streams. A stream keeps a window of bytes in memory with a
// current position inside it, so that the common read or write of a few bytes
// is an inline bounds test and a copy; only when the window is too small does a
// virtual operation run. Failures are raised as SFileIOError.
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

// The one exception of the streams. Its text is one of "read overflow",
// "read error", "write error", "read size mismatch", "write size mismatch" or
// "out of memory" or "error opening file " followed by the file name.
struct SFileIOError : public std::exception
{
	std::string szMessage;

	explicit SFileIOError(std::string message) : szMessage(std::move(message)) {}
	const char *what() const noexcept override { return szMessage.c_str(); }
};

class CBitStream;

// The stream base. Offsets below are relative to the window start; the window
// starts at stream position nBase. Not a counted object: streams are owned by
// value or by whoever created them.
class CDataStream
{
public:
	enum EFlags : int
	{
		FLAG_DIRTY = 1,    // window written since it was last flushed
		FLAG_READ = 2,
		FLAG_WRITE = 4,
		FLAG_READ_WRITE = 6,
	};

	CDataStream() = default;
	CDataStream(const CDataStream &) = delete;
	CDataStream &operator=(const CDataStream &) = delete;
	virtual ~CDataStream() = default;

	// Reads n bytes. Past the end of the data the destination is zero-filled
	// beyond the bytes that remained, the position moves to the end and
	// "read overflow" is raised; the stream stays usable.
	void Read(void *dest, int n)
	{
		if (n > nDataEnd - nCurrent)
			ReadOverflow(dest, n);
		else if (n > nCapacity - nCurrent)
			ReadSlow(dest, n);
		else if (n > 0) // null buffers are fine for empty transfers
		{
			std::memcpy(dest, pWindow + nCurrent, n);
			nCurrent += n;
		}
	}
	void Write(const void *source, int n)
	{
		if (n > nCapacity - nCurrent)
			WriteSlow(source, n);
		else if (n > 0)
		{
			nFlags |= FLAG_DIRTY;
			std::memcpy(pWindow + nCurrent, source, n);
			nCurrent += n;
		}
	}
	int GetPosition() const { return nCurrent + nBase; }
	// The high-water mark of the data: raised to the position when it is lower.
	int GetSize()
	{
		RaiseDataEnd();
		return nDataEnd + nBase;
	}
	// Write what is dirty and settle the window at the current position.
	virtual void Flush() {}
	// Position must not be negative.
	virtual void Seek(int position) = 0;

	// Little-endian fixed-width values.
	uint8_t ReadUInt8() { return ReadLE<uint8_t>(); }
	uint16_t ReadUInt16() { return ReadLE<uint16_t>(); }
	uint32_t ReadUInt32() { return ReadLE<uint32_t>(); }
	uint64_t ReadUInt64() { return ReadLE<uint64_t>(); }
	int32_t ReadInt32() { return static_cast<int32_t>(ReadLE<uint32_t>()); }
	void WriteUInt8(uint8_t v) { WriteLE(v); }
	void WriteUInt16(uint16_t v) { WriteLE(v); }
	void WriteUInt32(uint32_t v) { WriteLE(v); }
	void WriteUInt64(uint64_t v) { WriteLE(v); }
	void WriteInt32(int32_t v) { WriteLE(static_cast<uint32_t>(v)); }

protected:
	friend class CBitStream;
	friend class CChunkCompressor;

	char *pWindow = nullptr;
	int nCurrent = 0;  // current position in the window
	int nCapacity = 0; // bytes of window storage
	int nDataEnd = 0;  // end of the known data, relative to the window start
	int nBase = 0;     // stream position of the window start
	int nFlags = FLAG_READ_WRITE;

	void RaiseDataEnd()
	{
		if (nDataEnd < nCurrent)
			nDataEnd = nCurrent;
	}
	// Make the window hold (or take) at least n bytes from the current position.
	virtual void ReserveRead(int n) = 0;
	virtual void ReserveWrite(int n) = 0;
	// A read or write that does not fit in the window.
	virtual void ReadSlow(void *dest, int n) = 0;
	virtual void WriteSlow(const void *source, int n) = 0;

	[[noreturn]] void ReadOverflow(void *dest, int n);

private:
	template <class T> T ReadLE()
	{
		uint8_t bytes[sizeof(T)];
		Read(bytes, sizeof(T));
		T v = 0;
		for (size_t i = 0; i < sizeof(T); ++i)
			v |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
		return v;
	}
	template <class T> void WriteLE(T v)
	{
		uint8_t bytes[sizeof(T)];
		for (size_t i = 0; i < sizeof(T); ++i)
			bytes[i] = static_cast<uint8_t>(v >> (8 * i));
		Write(bytes, sizeof(T));
	}
};

// A stream held wholly in memory; the window is the whole buffer and grows on
// demand to twice what is needed plus 64 bytes. New bytes read as zero.
class CMemoryStream : public CDataStream
{
public:
	CMemoryStream();
	CMemoryStream(const CMemoryStream &src);
	CMemoryStream &operator=(const CMemoryStream &src);
	~CMemoryStream() override;

	void Seek(int position) override;

	// Replaces the contents by n zero bytes; position 0.
	void SetSize(int n);
	// Cuts or extends the data to n bytes keeping what is there; position 0.
	void SetSizeKeepContents(int n);
	// Writes the other stream's whole data at the end of this one; the
	// position ends after it.
	void Append(const CMemoryStream &src);
	// Makes this stream the next n bytes of source, positioned at 0.
	void ReadFrom(CDataStream &source, int n);

	const char *GetBuffer() const { return pWindow; }
	char *GetBuffer() { return pWindow; }
	int GetCapacity() const { return nCapacity; }

protected:
	void ReserveRead(int n) override { Grow(static_cast<int64_t>(GetPosition()) + n); }
	void ReserveWrite(int n) override { Grow(static_cast<int64_t>(GetPosition()) + n); }
	void ReadSlow(void *, int) override {}
	void WriteSlow(const void *source, int n) override;

private:
	// Makes room for n bytes from the start: 2n + 64 bytes (at most INT_MAX)
	// when they do not fit. More than INT_MAX bytes, or memory the system
	// refuses, raises "out of memory".
	void Grow(int64_t n);
};

// A bit cursor over a memory stream. Bits are packed least significant first;
// a bit byte is reserved in the output when its first bit is written, and raw
// bytes written in between follow it. A reader takes a new bit byte exactly
// when it needs a bit and has none left, and takes raw bytes where they stand.
// Reading never passes the end of the stream's data: it raises "read overflow"
// and leaves the stream's position where reading began.
class CBitStream
{
public:
	// Reads from the stream's position; `reserve` bytes are made present in
	// the window first.
	void AttachRead(CMemoryStream *stream, int reserve)
	{
		CDataStream *base = stream;
		if (reserve > base->nCapacity - base->nCurrent)
			base->ReserveRead(reserve);
		Start(stream);
		nLimit = base->nDataEnd > base->nCurrent ? base->nDataEnd : base->nCurrent;
	}
	// Writes at the stream's position, reserving room for `reserve` bytes
	// first; more is reserved on demand.
	void AttachWrite(CMemoryStream *stream, int reserve)
	{
		CDataStream *base = stream;
		base->nFlags |= CDataStream::FLAG_DIRTY;
		if (reserve > base->nCapacity - base->nCurrent)
			base->ReserveWrite(reserve);
		Start(stream);
		nLimit = base->nCapacity;
	}
	// Moves the stream's position past every byte read or written.
	void Detach()
	{
		if (pStream)
			static_cast<CDataStream *>(pStream)->nCurrent = nPos;
		pStream = nullptr;
	}

	void WriteBit(uint32_t bit)
	{
		if (nBitPos == 8)
			StartBitByte();
		pData[nBitByte] = static_cast<uint8_t>(pData[nBitByte] | (bit << nBitPos));
		++nBitPos;
	}
	// The low `count` bits of value, least significant first.
	void WriteBits(uint32_t value, int count)
	{
		for (int i = 0; i < count; ++i)
			WriteBit((value >> i) & 1);
	}
	void WriteByte(uint8_t b)
	{
		if (nPos == nLimit)
			Reserve(1);
		pData[nPos++] = b;
	}

	uint32_t ReadBit()
	{
		if (nBitsLeft == 0)
		{
			nBits = ReadByte();
			nBitsLeft = 8;
		}
		const uint32_t bit = nBits & 1;
		nBits >>= 1;
		--nBitsLeft;
		return bit;
	}
	uint32_t ReadBits(int count)
	{
		uint32_t v = 0;
		for (int i = 0; i < count; ++i)
			v |= ReadBit() << i;
		return v;
	}
	uint8_t ReadByte()
	{
		if (nPos == nLimit)
			ThrowOverflow();
		return pData[nPos++];
	}
	// The next `count` (at most 24) bits without taking them, zero beyond the
	// end of the input; `available` tells how many bits really exist there.
	uint32_t PeekBits(int count, int *available) const
	{
		uint32_t v = nBits;
		int have = nBitsLeft;
		for (int pos = nPos; have < count && pos < nLimit; ++pos, have += 8)
			v |= static_cast<uint32_t>(pData[pos]) << have;
		*available = have;
		return v & ((1u << count) - 1);
	}
	// Takes `count` bits that PeekBits reported available.
	void SkipBits(int count)
	{
		if (count <= nBitsLeft)
		{
			nBits >>= count;
			nBitsLeft -= count;
			return;
		}
		const int extra = count - nBitsLeft;
		const int bytes = (extra + 7) / 8;
		nPos += bytes;
		nBitsLeft = bytes * 8 - extra;
		nBits = static_cast<uint32_t>(pData[nPos - 1]) >> (8 - nBitsLeft);
	}
	int GetBytesLeft() const { return nLimit - nPos; }

	[[noreturn]] static void ThrowOverflow();

private:
	CMemoryStream *pStream = nullptr;
	uint8_t *pData = nullptr; // the stream's window
	int nPos = 0;             // next byte, as an offset in the window
	int nLimit = 0;           // reading: end of data; writing: end of the reserved room
	// Writing: the bit byte being filled and the next bit in it (8 = none).
	int nBitByte = 0;
	int nBitPos = 8;
	// Reading: the unread bits of the last bit byte.
	uint32_t nBits = 0;
	int nBitsLeft = 0;

	void Start(CMemoryStream *stream)
	{
		CDataStream *base = stream;
		pStream = stream;
		pData = reinterpret_cast<uint8_t *>(base->pWindow);
		nPos = base->nCurrent;
		nBitPos = 8;
		nBits = 0;
		nBitsLeft = 0;
	}
	void StartBitByte()
	{
		if (nPos == nLimit)
			Reserve(1);
		nBitByte = nPos++;
		pData[nBitByte] = 0;
		nBitPos = 0;
	}
	void Reserve(int n);
};
