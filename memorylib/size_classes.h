#pragma once
// The pool's block sizes and the choice of a size for a request.
#include <array>
#include <cstddef>
#include <cstdint>

namespace NMemory
{
constexpr int SIZE_CLASS_COUNT = 24;
constexpr std::array<std::uint32_t, SIZE_CLASS_COUNT> SIZE_CLASS_BYTES = {
	8, 16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512,
	768, 1024, 1536, 2048, 3072, 4096, 6144, 8192, 12288, 16384, 24576, 32768};
// Requests above this go to the heap.
constexpr std::size_t LARGEST_POOL_REQUEST = 32768;
// Blocks for requests above 8 bytes keep the alignment the compiler assumes of
// operator new (16 on this platform).
constexpr std::size_t POOL_ALIGNMENT = 16;

namespace NDetail
{
// Class of every 16-byte step up to the largest request: index k serves 16k bytes.
constexpr auto MakeClassOfSixteenths()
{
	std::array<std::uint8_t, LARGEST_POOL_REQUEST / POOL_ALIGNMENT + 1> table{};
	int sizeClass = 0;
	for (std::size_t k = 0; k < table.size(); ++k)
	{
		while (SIZE_CLASS_BYTES[sizeClass] < k * POOL_ALIGNMENT)
			++sizeClass;
		table[k] = static_cast<std::uint8_t>(sizeClass);
	}
	return table;
}
inline constexpr auto CLASS_OF_SIXTEENTHS = MakeClassOfSixteenths();
} // namespace NDetail

// Size class for a request of 1 to 32768 bytes: the smallest class not below
// it, after rounding requests above 8 bytes up to a multiple of 16 so that
// their blocks stay 16-aligned. The 24-byte class therefore serves nothing.
constexpr int SizeClassOf(std::size_t size)
{
	if (size <= 8)
		return 0;
	return NDetail::CLASS_OF_SIXTEENTHS[(size + POOL_ALIGNMENT - 1) / POOL_ALIGNMENT];
}
} // namespace NMemory
