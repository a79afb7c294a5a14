#pragma once
// Globally unique identifiers: 128 random bits in the usual four-field layout.
#include <cstddef>
#include <cstdint>

namespace NPlatform
{
struct SGuid
{
	uint32_t Data1 = 0;
	uint16_t Data2 = 0;
	uint16_t Data3 = 0;
	uint8_t Data4[8] = {};

	bool operator==(const SGuid &) const = default;
};

// Fills buffer with bytes from the kernel's random source; false when it fails.
bool FillRandomBytes(uint8_t *buffer, size_t size);

// Fills guid with a new random (version 4) identifier from the kernel's random
// source. Returns false, leaving guid untouched, when no randomness could be had.
bool CreateGuid(SGuid *guid);

// Builds a version 4 identifier from 16 random bytes, fields read little-endian.
SGuid MakeRandomGuid(const uint8_t (&bytes)[16]);
} // namespace NPlatform
