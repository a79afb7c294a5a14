#pragma once
// The buffered side of an input device: a bounded queue of items, oldest
// first, that remembers an overflow until the next read reports it, and the
// sequence counter that orders the items of every device of one system.
#include "platform/input/input_types.h"

#include <cstdint>
#include <deque>

namespace NPlatform
{
class CInputSequence
{
public:
	// Sequence numbers wrap at 32 bits.
	uint32_t Next() { return ++last; }
	void SetLast(uint32_t value) { last = value; }

private:
	uint32_t last = 0;
};

class CInputDataBuffer
{
public:
	explicit CInputDataBuffer(uint32_t capacity = DEFAULT_INPUT_BUFFER_SIZE) : capacity(capacity) {}

	// Shrinking drops the newest items beyond the new size.
	void SetCapacity(uint32_t items);
	uint32_t GetCapacity() const { return capacity; }
	// A full buffer drops the item and remembers the loss.
	void Add(const SInputObjectDatum &item);
	// Moves up to count items into out; count becomes the number moved. Answers
	// IR_BUFFER_OVERFLOW (once) when items were lost since the last read.
	EInputResult Read(SInputObjectDatum *out, uint32_t &count);
	void Clear();
	size_t GetSize() const { return items.size(); }
	bool HasOverflowed() const { return overflowed; }

private:
	uint32_t capacity;
	bool overflowed = false;
	std::deque<SInputObjectDatum> items;
};
} // namespace NPlatform
