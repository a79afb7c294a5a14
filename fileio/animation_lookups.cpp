/*
 * Resolves an animation key in two steps, file record to shared loader and then number to an
 * element of the file's animation list; the text search filters entries on top of that same path.
 */
#include "fileio/animation_lookups.h"

#include "fileio/animation_file_share.h"

namespace NAnimation
{
namespace
{
// The caller holds the loader, so the animation stays valid while it is read.
const SAnimation *FindAnimation(CAnimFileLoader *loader, int32_t number)
{
	// Has to precede GetValue, which otherwise could return null for a file not read yet.
	loader->Refresh();
	const CAnimFile *file = loader->GetValue();
	if (file == nullptr)
		return nullptr;
	const nstl::vector<SAnimation> &animations = file->GetFileInfo().animations;
	// With three animations, 0 to 2 pass, while -1 and 3 give null.
	if (number < 0 || static_cast<size_t>(number) >= animations.size())
		return nullptr;
	return &animations[static_cast<size_t>(number)];
}
} // namespace

const SAnimation *GetAnimation(const SAnimationKey &key)
{
	const CObj<CAnimFileLoader> loader = GetAnimFileShare().Get(key.fileRecord);
	return FindAnimation(loader, key.animation);
}

void GetAnimationTextEntries(const SAnimationKey &key, const nstl::wstring &text, nstl::vector<SAnimTextEntry> *entries)
{
	const CObj<CAnimFileLoader> loader = GetAnimFileShare().Get(key.fileRecord);
	const SAnimation *animation = FindAnimation(loader, key.animation);
	if (animation == nullptr || animation->trackGroups.empty())
		return;
	const SAnimTrackGroup &group = animation->trackGroups[0];
	if (group.textTracks.empty())
		return;
	for (const SAnimTextEntry &entry : group.textTracks[0].entries)
	{
		// Copies the entry behind whatever the caller's vector already holds; nothing is cleared
		// first.
		if (entry.text == text)
			entries->push_back(entry);
	}
}
} // namespace NAnimation
