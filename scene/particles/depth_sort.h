#pragma once
// The two sorts of the transparent renderer. Depth keys are floats that grow
// towards the camera, so ascending order draws back to front.
//
// RadixSortKeys: an index sort of three byte passes over bits 8-31 of the
// keys (the lowest 8 bits are ignored). The result is ascending float order;
// keys equal in their upper 24 bits keep their insertion order when
// non-negative and come in reverse insertion order when negative.
//
// MergeSortRecordsByDepth: the records' interleaved merge sort by depth; on
// equal keys the element of the second merged run goes first.
#include <cstdint>
#include <vector>

namespace NGScene
{
// Fills order with the indices 0..n-1 of keys in drawing order.
void RadixSortKeys(const float *keys, int32_t n, std::vector<uint32_t> *order);
// Fills order with the indices 0..n-1 of depths in ascending order.
void MergeSortRecordsByDepth(const float *depths, int32_t n, std::vector<uint32_t> *order);
} // namespace NGScene
