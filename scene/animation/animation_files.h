#pragma once
// Where animated models find their loaded model files: the skeleton file of
// a skeleton record and the animation file of an animation record. The
// sources are the model-file caches of the animation library where the
// build has them; tests install in-memory files. A held
// file keeps its loaded contents alive while the holder lives.
#include <cstdint>

#include "anim/anim_file.h"
#include "misc/object_base.h"

namespace NAnimation
{
struct SHeldFile
{
	CObj<CObjectBase> holder; // keeps info alive; null for a missing file
	const SFileInfo *info = nullptr; // null: missing or unreadable
};

using TFileSource = SHeldFile (*)(int32_t record);
// Null sources give no files.
void SetSkeletonFileSource(TFileSource source);
void SetAnimationFileSource(TFileSource source);
SHeldFile GetSkeletonFileInfo(int32_t record);
SHeldFile GetAnimationFileInfo(int32_t record);

// The skeleton and name of the file's model of that index; null for a null
// file or an index outside its models (or a model without skeleton).
const SSkeleton *FindModelSkeleton(const SFileInfo *file, int32_t model);
const char *FindModelName(const SFileInfo *file, int32_t model);
} // namespace NAnimation
