/*
 * Queues items up to a capacity and turns newcomers away when full; the loss is kept in a flag
 * that Read reports and resets.
 */
#include "platform/input/input_data_buffer.h"

namespace NPlatform
{
void CInputDataBuffer::SetCapacity(uint32_t newCapacity)
{
	capacity = newCapacity;
	if (items.size() > capacity)
	{
		items.resize(capacity);
		overflowed = true;
	}
}

void CInputDataBuffer::Add(const SInputObjectDatum &item)
{
	if (items.size() >= capacity)
	{
		overflowed = true;
		return;
	}
	items.push_back(item);
}

EInputResult CInputDataBuffer::Read(SInputObjectDatum *out, uint32_t &count)
{
	uint32_t moved = 0;
	while (moved < count && !items.empty())
	{
		// A null out still removes and counts the items, so a read can discard them.
		if (out != nullptr)
			out[moved] = items.front();
		items.pop_front();
		++moved;
	}
	count = moved;
	const bool lost = overflowed;
	overflowed = false;
	return lost ? IR_BUFFER_OVERFLOW : IR_OK;
}

void CInputDataBuffer::Clear()
{
	items.clear();
	overflowed = false;
}
} // namespace NPlatform
