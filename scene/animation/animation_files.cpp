#include "scene/animation/animation_files.h"

namespace NAnimation
{
namespace
{
TFileSource skeletonSource = nullptr;
TFileSource animationSource = nullptr;
} // namespace

void SetSkeletonFileSource(TFileSource source) { skeletonSource = source; }
void SetAnimationFileSource(TFileSource source) { animationSource = source; }
SHeldFile GetSkeletonFileInfo(int32_t record) { return skeletonSource ? skeletonSource(record) : SHeldFile(); }
SHeldFile GetAnimationFileInfo(int32_t record) { return animationSource ? animationSource(record) : SHeldFile(); }

const SSkeleton *FindModelSkeleton(const SFileInfo *file, int32_t model)
{
	if (!file || model < 0 || model >= static_cast<int32_t>(file->models.size()))
		return nullptr;
	const int32_t skeleton = file->models[model].skeleton;
	if (skeleton < 0 || skeleton >= static_cast<int32_t>(file->skeletons.size()))
		return nullptr;
	return &file->skeletons[skeleton];
}

const char *FindModelName(const SFileInfo *file, int32_t model)
{
	if (!file || model < 0 || model >= static_cast<int32_t>(file->models.size()))
		return nullptr;
	return file->models[model].name.c_str();
}
} // namespace NAnimation
