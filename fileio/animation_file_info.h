#pragma once
// What the rest of the program reads of a loaded animation file: its
// animations, their track groups and the text tracks of those groups (timed
// text markers such as the subtitle switch points of a cut scene). The
// animation library that reads the files fills these records; everything
// else of a file (curves, skeletons, meshes) stays inside that library.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NAnimation
{
// One animation of one file: the file's record number (its number in the
// folder "Animations") and the animation's index within that file.
struct SAnimationKey
{
	int32_t fileRecord = 0;
	int32_t animation = 0;
};

// A marker of a text track: a time in seconds from the animation's start and its text.
struct SAnimTextEntry
{
	float time = 0;
	nstl::wstring text;
};

struct SAnimTextTrack
{
	nstl::vector<SAnimTextEntry> entries; // in track order
};

struct SAnimTrackGroup
{
	nstl::vector<SAnimTextTrack> textTracks;
};

struct SAnimation
{
	nstl::vector<SAnimTrackGroup> trackGroups;
};

// The file information: the file's animations; their number is the animation count.
struct SAnimFileInfo
{
	nstl::vector<SAnimation> animations;
};

// A loaded animation file, the value of the file's loader node.
class CAnimFile : public CObjectBase
{
	OBJECT_BASIC_METHODS(CAnimFile);

public:
	CAnimFile() = default;
	explicit CAnimFile(const SAnimFileInfo &info) : fileInfo(info) {}

	const SAnimFileInfo &GetFileInfo() const { return fileInfo; }
	SAnimFileInfo &GetFileInfo() { return fileInfo; }

private:
	SAnimFileInfo fileInfo;
};
} // namespace NAnimation
