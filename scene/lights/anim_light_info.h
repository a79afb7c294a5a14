#pragma once
// One "Lights" file in memory: the key frames of an animated light's
// position, colour and radius, and the interval in which it shines.
//
// The file is a chunked structure stream: 1 frames per second, 2 start and
// 3 end of the active interval (seconds), 4 position, 5 colour and 6 radius
// track. A track chunk holds chunk 2, which holds chunk 1 = the key count
// and chunk 2 = the keys packed (int16 frame, then the value).
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "misc/vectors.h"

class CDataStream;

namespace NGScene
{
// In memory a key is aligned; in the file it is packed: int16 frame, then the value.
struct SVec3Key
{
	int16_t frame;
	CVec3 value;
};
struct SFloatKey
{
	int16_t frame;
	float value;
};

// More keys than frames an int16 can number cannot be ordered by frame.
constexpr int MAX_LIGHT_KEYS = 65536;

class CAnimLightInfo : public CObjectBase
{
	OBJECT_BASIC_METHODS(CAnimLightInfo);

public:
	float framesPerSecond = 0;
	float activeStart = 0;
	float activeEnd = 0;
	nstl::vector<SVec3Key> positionKeys;
	nstl::vector<SVec3Key> colorKeys;
	nstl::vector<SFloatKey> radiusKeys;

	// Nothing is saved: the description is read again from its file.
	int Serialize(IBinSaver &) override { return 0; }
};

// Reads a "Lights" file into info (whose tracks are emptied first). A damaged
// file - a key count below 0 or above MAX_LIGHT_KEYS, keys missing from the
// data, keys out of frame order, values that are not finite numbers - is
// refused: false with a message naming the fault. What was read before the
// fault stays; the faulty track is left empty.
bool ReadLightsFile(const void *data, int size, CAnimLightInfo *info, nstl::string *error);

// The bytes of a "Lights" file holding info (for the data tools).
nstl::vector<uint8_t> WriteLightsFile(const CAnimLightInfo &info);

// The track's value at a frame: one key gives its value; otherwise the
// bracketing pair (found by binary search) is interpolated linearly, and a
// frame outside the keys extrapolates along the first or last pair. An empty
// track gives zero.
CVec3 SampleKeys(const nstl::vector<SVec3Key> &keys, float frame);
float SampleKeys(const nstl::vector<SFloatKey> &keys, float frame);
} // namespace NGScene
