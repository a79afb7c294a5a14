// Feeds the bytes to the cursor file reader: a file it accepts must give an
// image of a size within the limits with a pixel for every point and the hot
// spot inside it; one it refuses, an empty image and a reason.
// Seeds: cursors and icons written by icotool (icoutils) at 1, 4, 8, 24 and
// 32 bits per pixel.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "screens/cursor/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > FUZZ_MAX_LEN)
		return 0;
	NUI::SCursorImage image;
	std::string error;
	if (NUI::ReadCursorFile(data, size, &image, &error))
	{
		if (image.width <= 0 || image.width > NUI::MAX_CURSOR_SIDE || image.height <= 0 ||
			image.height > NUI::MAX_CURSOR_SIDE || image.pixels.size() != size_t(image.width) * size_t(image.height) ||
			image.hotSpotX < 0 || image.hotSpotX >= image.width || image.hotSpotY < 0 || image.hotSpotY >= image.height)
			abort();
		// Every pixel is read once so that a wrong size shows under the sanitizer.
		uint32_t sum = 0;
		for (uint32_t pixel : image.pixels)
			sum += pixel;
		(void)sum;
	}
	else if (image.width != 0 || !image.pixels.empty() || error.empty())
		abort();
	return 0;
}
