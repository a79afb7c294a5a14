#pragma once
// The wind map's image reader: a Truevision TGA file (plain or run-length,
// colour-mapped, true colour or grey, either origin) turned into one grey
// byte per pixel, row 0 the top of the image. Grey of a colour is the
// nearest integer to 0.3 R + 0.59 G + 0.11 B. Anything the reader cannot
// read (an unknown type or depth, a palette index past the colour map,
// sizes or pixel data beyond the end of the file) is refused with a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "misc/nstl/array2d.h"

namespace NRender
{
// A map larger than this on either side is refused (a damaged header
// must not make the reader allocate gigabytes).
constexpr int WIND_MAP_MAX_SIDE = 4096;

// The grey of a colour, rounded and clamped to 0..255.
uint8_t GreyOfColour(uint8_t red, uint8_t green, uint8_t blue);

// On success fills the map (columns = width, rows = height); on failure
// leaves it empty and says why in the error text.
bool ReadWindMapImage(const uint8_t *data, size_t size, CArray2D<uint8_t> *map, std::string *error);
} // namespace NRender
