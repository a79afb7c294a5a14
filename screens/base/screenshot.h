#pragma once
// Screenshots: the displayed picture written as an uncompressed 32-bit TGA
// file (top-left origin, blue-green-red-alpha pixels, version-2 footer) into
// the folder "..\screenshots", named after the local date and time.
#include <cstdint>
#include <ctime>

#include "misc/nstl/array2d.h"
#include "misc/nstl/string.h"

class IDataStream;

namespace NUI
{
// Rows from the top, each pixel 0xAARRGGBB (bytes blue, green, red, alpha in
// memory). True when every byte was written. A short header is taken back
// (the stream is moved back by what was written) and nothing more is written.
bool WriteTga(const CArray2D<uint32_t> &image, IDataStream *stream);
// "..\screenshots\ScrnShot_DDMMYY_hhmmss.tga" for the local time given.
nstl::string MakeScreenshotName(const std::tm &localTime);
// Captures the display with the gamma ramp applied and writes it under the
// name of the current local time; an earlier file of the same second is
// replaced. Failures are silent. Returns the name written, empty on failure.
nstl::string MakeScreenshot();
} // namespace NUI
