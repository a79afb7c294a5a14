/*
 * Routes requests for skeleton and animation files through two replaceable function pointers and
 * looks up models inside a loaded file. The pointers start at the model-file caches when their
 * header exists and at null otherwise, in which case requests give an empty SHeldFile until a
 * source is set. The lookup functions check indices and return pointers into the file's own data,
 * so the caller must keep the SHeldFile for as long as it uses them.
 */
#include "scene/animation/animation_files.h"

// The model-file caches, when this build has them, are the sources from the start.
#if __has_include("anim/model_file_loaders.h")
#include "anim/model_file_loaders.h"
#define ANIMATION_FILES_FROM_CACHES 1
#endif

namespace NAnimation
{
namespace
{
#if defined(ANIMATION_FILES_FROM_CACHES)
SHeldFile HeldModelFile(CModelFile *file)
{
	// The holder is stored with the info pointer because info belongs to the file object.
	SHeldFile held;
	held.holder = file;
	held.info = file ? file->GetInfo() : nullptr;
	return held;
}
SHeldFile CachedSkeletonFile(int32_t record) { return HeldModelFile(GetSkeletonFile(record)); }
SHeldFile CachedAnimationFile(int32_t record) { return HeldModelFile(GetAnimationFile(record)); }
TFileSource skeletonSource = &CachedSkeletonFile;
TFileSource animationSource = &CachedAnimationFile;
#else
TFileSource skeletonSource = nullptr;
TFileSource animationSource = nullptr;
#endif
} // namespace

void SetSkeletonFileSource(TFileSource source) { skeletonSource = source; }
void SetAnimationFileSource(TFileSource source) { animationSource = source; }
SHeldFile GetSkeletonFileInfo(int32_t record) { return skeletonSource ? skeletonSource(record) : SHeldFile(); }
SHeldFile GetAnimationFileInfo(int32_t record) { return animationSource ? animationSource(record) : SHeldFile(); }

const SSkeleton *FindModelSkeleton(const SFileInfo *file, int32_t model)
{
	if (!file || model < 0 || model >= static_cast<int32_t>(file->models.size()))
		return nullptr;
	// The model names its skeleton by index into the file's skeleton list, so this second index
	// needs its own range check.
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
