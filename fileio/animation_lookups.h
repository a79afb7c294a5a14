#pragma once
// Lookups into the animations of loaded animation files, by animation key.
// Both load the file at once when its loader does not hold it yet.
#include "fileio/animation_file_info.h"

namespace NAnimation
{
// The animation, or null when the file cannot be loaded or has no animation
// with that index. The pointer stays valid while the file's loader lives,
// which the frame ring ensures for a few thousand frames after the lookup.
const SAnimation *GetAnimation(const SAnimationKey &key);

// Appends to *entries, in track order, every entry of the animation's first
// text track of its first track group whose text equals text exactly.
// Appends nothing when the animation, the group or the track is missing.
void GetAnimationTextEntries(const SAnimationKey &key, const nstl::wstring &text, nstl::vector<SAnimTextEntry> *entries);
} // namespace NAnimation
