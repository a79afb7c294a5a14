#include "scene/particles/depth_sort.h"

#include <cstring>

namespace NGScene
{
namespace
{
uint32_t KeyBits(float key)
{
	uint32_t bits;
	std::memcpy(&bits, &key, 4);
	return bits;
}

// One pass of 256 bucket lists. Every index is pushed at the head of its
// bucket's list, so a list reads in reverse order of arrival; here a bucket
// is written from its end towards its start, which gives the same order
// without the lists. bucketOrder names the buckets from the front.
void DistributeBackwards(const uint32_t *bits, const uint32_t *src, uint32_t *dst, int32_t n, int shift, const uint32_t count[256],
	const int32_t bucketOrder[256])
{
	int32_t end[256];
	int32_t position = 0;
	for (int i = 0; i < 256; ++i)
	{
		const int32_t bucket = bucketOrder[i];
		position += static_cast<int32_t>(count[bucket]);
		end[bucket] = position;
	}
	for (int32_t i = 0; i < n; ++i)
	{
		const uint32_t index = src[i];
		dst[--end[(bits[index] >> shift) & 255]] = index;
	}
}
} // namespace

void RadixSortKeys(const float *keys, int32_t n, std::vector<uint32_t> *order)
{
	order->resize(n > 0 ? n : 0);
	if (n <= 0)
		return;
	std::vector<uint32_t> bits(n), work(n);
	uint32_t counts[3][256] = {};
	for (int32_t i = 0; i < n; ++i)
	{
		const uint32_t b = KeyBits(keys[i]);
		bits[i] = b;
		++counts[0][(b >> 8) & 255];
		++counts[1][(b >> 16) & 255];
		++counts[2][b >> 24];
		work[i] = static_cast<uint32_t>(i);
	}
	int32_t downwards[256], upwards[256];
	for (int i = 0; i < 256; ++i)
	{
		downwards[i] = 255 - i;
		upwards[i] = i;
	}
	uint32_t *out = order->data();
	DistributeBackwards(bits.data(), work.data(), out, n, 8, counts[0], downwards);
	DistributeBackwards(bits.data(), out, work.data(), n, 16, counts[1], upwards);
	// Pass 3 by the top byte: the negative buckets 255 down to 128 from the
	// front, each read in reverse arrival (ascending value, ties reversed);
	// then the non-negative buckets, whose lists fill from the back towards
	// the front, so they come out ascending and in arrival order.
	int32_t place[256];
	int32_t position = 0;
	for (int bucket = 255; bucket >= 128; --bucket)
	{
		position += static_cast<int32_t>(counts[2][bucket]);
		place[bucket] = position;
	}
	for (int bucket = 0; bucket < 128; ++bucket)
	{
		place[bucket] = position;
		position += static_cast<int32_t>(counts[2][bucket]);
	}
	for (int32_t i = 0; i < n; ++i)
	{
		const uint32_t index = work[i];
		const uint32_t bucket = bits[index] >> 24;
		if (bucket >= 128)
			out[--place[bucket]] = index;
		else
			out[place[bucket]++] = index;
	}
}

void MergeSortRecordsByDepth(const float *depths, int32_t n, std::vector<uint32_t> *order)
{
	order->resize(n > 0 ? n : 0);
	if (n <= 0)
		return;
	std::vector<uint32_t> a(n), b(n);
	for (int32_t i = 0; i < n; ++i)
		a[i] = static_cast<uint32_t>(i);
	int32_t size = 1;
	while (size < n)
		size *= 2;
	uint32_t *src = a.data(), *dst = b.data();
	for (int32_t stride = size / 2; stride >= 1; stride /= 2)
	{
		// Residues without a partner run are copied as they are.
		for (int32_t i = 0; i < stride && i < n; ++i)
		{
			if (i >= n - stride)
			{
				for (int32_t p = i; p < n; p += stride)
					dst[p] = src[p];
				continue;
			}
			const int32_t step = 2 * stride;
			int32_t first = i, second = i + stride, out = i;
			while (first < n && second < n)
			{
				// Equal keys: the second run's element goes first.
				if (depths[src[second]] <= depths[src[first]])
				{
					dst[out] = src[second];
					second += step;
				}
				else
				{
					dst[out] = src[first];
					first += step;
				}
				out += stride;
			}
			for (; first < n; first += step, out += stride)
				dst[out] = src[first];
			for (; second < n; second += step, out += stride)
				dst[out] = src[second];
		}
		std::swap(src, dst);
	}
	order->assign(src, src + n);
}
} // namespace NGScene
