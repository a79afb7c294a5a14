#pragma once
// A loaded model file as a counted object: what the file loaders hold and
// their users keep alive. It is also the animation file that fileio's
// animation share yields (CAnimFile), so the world's text-marker lookups read
// the same loaded file as the animators.
#include "anim/anim_file.h"
#include "fileio/animation_file_info.h"

namespace NAnimation
{
class CModelFile : public CAnimFile
{
	OBJECT_BASIC_METHODS(CModelFile);

public:
	CModelFile() = default;
	// A file that was read: also fills the text-marker view of its animations.
	explicit CModelFile(const SFileInfo &info);

	// The file's contents; null when the file was missing or refused, which
	// users treat as an empty file (no skeleton, no animation, no mesh).
	const SFileInfo *GetInfo() const { return bRead ? &info : nullptr; }

private:
	SFileInfo info;
	bool bRead = false;
};

// The skeleton of the file's model of that index; null for a null file, an
// unread file, an index outside the models or a model without a skeleton.
const SSkeleton *GetModelSkeleton(const CModelFile *file, int32_t model);
// The name of the file's model of that index under the same conditions, else null.
const char *GetModelName(const CModelFile *file, int32_t model);
// Index of the bone of exactly that name, -1 when there is none.
int32_t FindBone(const SSkeleton &skeleton, const char *name);
} // namespace NAnimation
