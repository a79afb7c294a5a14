/*
 * Converts an animated light's key tracks between file bytes and memory, and samples them at a
 * frame. ReadLightsFile reads the three scalars and then hands each track to ReadTrack, which
 * validates it. WriteTrack mirrors the same nested chunks, so the two must change together. Sample
 * relies on the frame order that ReadTrack enforces.
 */
#include "scene/lights/anim_light_info.h"

#include <cmath>
#include <cstring>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x1206A380, NGScene::CAnimLightInfo)

namespace NGScene
{
namespace
{
// The two overloads let ReadTrack check float and vector keys with the same code.
bool IsFinite(float v) { return std::isfinite(v); }
bool IsFinite(const CVec3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Reads track chunk id into keys; false with a message when it is damaged.
// The bytes of one key in the file: int16 frame, then the value, unpadded.
template <class TKey> constexpr int PackedKeyBytes() { return static_cast<int>(sizeof(int16_t) + sizeof(TKey::value)); }

template <class TKey> bool ReadTrack(IBinSaver &saver, uint8_t id, const char *name, nstl::vector<TKey> *keys, nstl::string *error)
{
	keys->clear();
	// A track chunk that is absent counts as an empty track, not as damage.
	if (!saver.StartChunk(id, 1))
		return true;
	bool ok = true;
	if (saver.StartChunk(2, 1))
	{
		int32_t count = 0;
		saver.DataChunk(1, &count, 4, 1);
		// The count comes from the file, so it is checked before it sizes any memory.
		if (count < 0 || count > MAX_LIGHT_KEYS)
		{
			*error = nstl::string("the ") + name + " track has a key count out of range";
			ok = false;
		}
		else if (count > 0)
		{
			// The keys' chunk must hold every key the count names.
			if (!saver.StartChunk(2, 1) || !saver.CanHoldElements(count, PackedKeyBytes<TKey>()))
			{
				*error = nstl::string("the ") + name + " track holds fewer keys than its count";
				ok = false;
			}
			else
				saver.FinishChunk();
			if (ok)
			{
				keys->resize(count);
				// Keys are packed at 14 bytes for a vector and 6 for a float, so three position
				// keys take 42 bytes. The structs in memory are padded and cannot be read in one
				// block.
				nstl::vector<uint8_t> packed(static_cast<size_t>(count) * PackedKeyBytes<TKey>());
				saver.DataChunk(2, packed.data(), static_cast<int>(packed.size()), 1);
				for (int i = 0; i < count; ++i)
				{
					const uint8_t *at = packed.data() + static_cast<size_t>(i) * PackedKeyBytes<TKey>();
					// The values lie at unaligned offsets in the packed bytes, so they are copied
					// rather than read through a typed pointer.
					memcpy(&(*keys)[i].frame, at, sizeof(int16_t));
					memcpy(&(*keys)[i].value, at + sizeof(int16_t), sizeof((*keys)[i].value));
				}
				// Stops at the first fault, so the message names that one. Equal neighbouring
				// frames pass; only a step backwards is refused.
				for (int i = 0; ok && i < count; ++i)
				{
					if (!IsFinite((*keys)[i].value))
					{
						*error = nstl::string("the ") + name + " track has a key that is not a number";
						ok = false;
					}
					else if (i > 0 && (*keys)[i].frame < (*keys)[i - 1].frame)
					{
						*error = nstl::string("the ") + name + " track's keys are out of frame order";
						ok = false;
					}
				}
				if (!ok)
					keys->clear();
			}
		}
		saver.FinishChunk();
	}
	saver.FinishChunk();
	return ok;
}

// The keys must already be finite and in frame order, since nothing is checked here and ReadTrack
// would refuse them. An empty track is written as count 0 without a keys chunk.
template <class TKey> void WriteTrack(IBinSaver &saver, uint8_t id, const nstl::vector<TKey> &keys)
{
	saver.StartChunk(id, 1);
	saver.StartChunk(2, 1);
	int32_t count = static_cast<int32_t>(keys.size());
	saver.DataChunk(1, &count, 4, 1);
	if (count > 0)
	{
		nstl::vector<uint8_t> packed(static_cast<size_t>(count) * PackedKeyBytes<TKey>());
		for (int i = 0; i < count; ++i)
		{
			uint8_t *at = packed.data() + static_cast<size_t>(i) * PackedKeyBytes<TKey>();
			memcpy(at, &keys[i].frame, sizeof(int16_t));
			memcpy(at + sizeof(int16_t), &keys[i].value, sizeof(keys[i].value));
		}
		saver.DataChunk(2, packed.data(), static_cast<int>(packed.size()), 1);
	}
	saver.FinishChunk();
	saver.FinishChunk();
}

template <class TKey, class TValue> TValue Sample(const nstl::vector<TKey> &keys, float frame, TValue zero)
{
	const int n = static_cast<int>(keys.size());
	if (n == 0)
		return zero;
	if (n == 1)
		return keys[0].value;
	// Narrows to two neighbouring keys. With keys at 0, 10 and 20, frame 15 ends between 10 and 20
	// with g = 0.5; frame 25 ends on the same pair with g = 1.5 and extrapolates. With keys at 0,
	// 10, 10 and 20 the value jumps: frame 9 uses the first pair, frame 10 the last.
	int lo = 0;
	int hi = n - 1;
	while (hi - lo > 1)
	{
		const int mid = (lo + hi) / 2;
		if (frame >= keys[mid].frame)
			lo = mid;
		else
			hi = mid;
	}
	// The frames are subtracted as int, so even the widest int16 span, 65535, does not overflow.
	const float span = static_cast<float>(keys[hi].frame - keys[lo].frame);
	// Two keys on one frame: the earlier one holds, rather than a division by zero.
	const float g = span == 0 ? 0.0f : (frame - keys[lo].frame) / span;
	return keys[lo].value * (1 - g) + keys[hi].value * g;
}
} // namespace

bool ReadLightsFile(const void *data, int size, CAnimLightInfo *info, nstl::string *error)
{
	// Everything is emptied first, so a refused file leaves nothing from an earlier read.
	info->positionKeys.clear();
	info->colorKeys.clear();
	info->radiusKeys.clear();
	info->framesPerSecond = info->activeStart = info->activeEnd = 0;
	if (size <= 0)
	{
		*error = "the file is empty";
		return false;
	}
	CMemoryStream stream;
	stream.Write(data, size);
	// Writing leaves the stream at its end, so it is wound back before the saver reads.
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	saver.Add(1, &info->framesPerSecond);
	saver.Add(2, &info->activeStart);
	saver.Add(3, &info->activeEnd);
	if (!IsFinite(info->framesPerSecond) || !IsFinite(info->activeStart) || !IsFinite(info->activeEnd))
	{
		info->framesPerSecond = info->activeStart = info->activeEnd = 0;
		*error = "the frame rate or the active interval is not a number";
		return false;
	}
	// The first faulty track ends the reading, and the tracks after it stay empty.
	return ReadTrack(saver, 4, "position", &info->positionKeys, error) && ReadTrack(saver, 5, "colour", &info->colorKeys, error) &&
		ReadTrack(saver, 6, "radius", &info->radiusKeys, error);
}

nstl::vector<uint8_t> WriteLightsFile(const CAnimLightInfo &info)
{
	CMemoryStream stream;
	{
		// The inner scope destroys the saver before the stream's size and buffer are taken, so
		// anything it writes on closing is included.
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		// Copied because Add takes a pointer it may write through, while info is const.
		float values[3] = {info.framesPerSecond, info.activeStart, info.activeEnd};
		for (int i = 0; i < 3; ++i)
			saver.Add(static_cast<uint8_t>(1 + i), &values[i]);
		WriteTrack(saver, 4, info.positionKeys);
		WriteTrack(saver, 5, info.colorKeys);
		WriteTrack(saver, 6, info.radiusKeys);
	}
	nstl::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
	if (!bytes.empty())
		memcpy(bytes.data(), stream.GetBuffer(), bytes.size());
	return bytes;
}

CVec3 SampleKeys(const nstl::vector<SVec3Key> &keys, float frame) { return Sample(keys, frame, CVec3()); }
float SampleKeys(const nstl::vector<SFloatKey> &keys, float frame) { return Sample(keys, frame, 0.0f); }
} // namespace NGScene
