/*
 * Builds the loaded-file object and answers lookups by model index or bone name. The constructor
 * copies the parsed contents and derives from them the text-marker view of the base class; the
 * lookups read only the copied contents.
 */
#include "anim/model_file_object.h"

#include <cstring>

#include "misc/string_utils.h"

namespace NAnimation
{
CModelFile::CModelFile(const SFileInfo &_info) : info(_info), bRead(true)
{
	SAnimFileInfo &markers = GetFileInfo();
	for (const SFileAnimation &animation : info.animations)
	{
		// Animations and track groups are added even when they have no text, so their indices
		// match those in info.
		markers.animations.push_back(SAnimation());
		// The reference stays valid because the list does not grow again until the next animation.
		SAnimation &view = markers.animations.back();
		for (const STrackGroup &group : animation.trackGroups)
		{
			view.trackGroups.push_back(SAnimTrackGroup());
			for (const STextTrack &track : group.textTracks)
			{
				SAnimTextTrack entries;
				for (const STextKey &key : track.keys)
				{
					SAnimTextEntry entry;
					entry.time = key.time;
					NStr::FromUtf8(entry.text, key.text);
					entries.entries.push_back(entry);
				}
				view.trackGroups.back().textTracks.push_back(entries);
			}
		}
	}
}

const SSkeleton *GetModelSkeleton(const CModelFile *file, int32_t model)
{
	const SFileInfo *info = file ? file->GetInfo() : nullptr;
	if (info == nullptr || model < 0 || model >= static_cast<int32_t>(info->models.size()))
		return nullptr;
	const int32_t skeleton = info->models[model].skeleton;
	// The reader checked the index: -1 or inside the file's skeletons.
	return skeleton >= 0 ? &info->skeletons[skeleton] : nullptr;
}

const char *GetModelName(const CModelFile *file, int32_t model)
{
	const SFileInfo *info = file ? file->GetInfo() : nullptr;
	if (info == nullptr || model < 0 || model >= static_cast<int32_t>(info->models.size()))
		return nullptr;
	// Points into the file's own string, so it lives no longer than the file.
	return info->models[model].name.c_str();
}

int32_t FindBone(const SSkeleton &skeleton, const char *name)
{
	for (size_t i = 0; i < skeleton.bones.size(); ++i)
	{
		// The first match wins, and name must not be null.
		if (strcmp(skeleton.bones[i].name.c_str(), name) == 0)
			return static_cast<int32_t>(i);
	}
	return -1;
}
} // namespace NAnimation
