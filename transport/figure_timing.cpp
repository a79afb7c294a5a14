/*
 * Answers how long a figure's animations last and when their text keys fall, reading the animation
 * files without drawing. PlayAnimation stores the file and speed and returns a handle; GetDuration
 * and GetTextKeyTimes look that handle up through GetPlayed and divide the file's times by the
 * speed.
 */
#include "transport/figure_timing.h"

#include <cstring>

#include "anim/model_file_loaders.h"
#include "world/records/db_external_records.h"
#include "world/view/figure_animator.h"

namespace NWorld
{
namespace
{
using namespace NAnimation;

class CFileFigureAnimator : public NWorld::IFigureAnimator
{
	OBJECT_BASIC_METHODS(CFileFigureAnimator);

	// One played animation: its file (kept loaded) and the speed it plays at.
	struct SPlayed
	{
		CObj<CModelFile> file;
		float speed = 1;
	};
	nstl::vector<SPlayed> played;

	// Handles are indexes into played, which only grows, so one stays good for the animator's
	// life; -1 and other unknown handles give null and leave speed as it was.
	const SFileAnimation *GetPlayed(int32_t handle, float *speed) const
	{
		if (handle < 0 || handle >= static_cast<int32_t>(played.size()))
			return nullptr;
		*speed = played[handle].speed;
		return &played[handle].file->GetInfo()->animations[0];
	}

public:
	int32_t PlayAnimation(uint32_t, NDb::SBasicSkelAnim *animation, float speed, int32_t) override
	{
		// The form !(speed > 0) refuses NaN as well as zero and negatives, and the getters can
		// then divide by speed.
		if (animation == nullptr || !(speed > 0))
			return -1;
		// The record's number names its file; the file's first animation is played.
		CModelFile *file = GetAnimationFile(animation->GetRecordNumber());
		if (file == nullptr || file->GetInfo() == nullptr || file->GetInfo()->animations.empty())
			return -1;
		played.push_back(SPlayed{file, speed});
		return static_cast<int32_t>(played.size() - 1);
	}

	float GetDuration(int32_t handle) override
	{
		float speed = 1;
		const SFileAnimation *animation = GetPlayed(handle, &speed);
		// A duration of 3 at speed 2 gives 1.5; an unknown handle gives 0.
		return animation ? animation->duration / speed : 0;
	}

	int GetTextKeyTimes(nstl::vector<float> *times, int32_t handle, const char *keyName) override
	{
		// Cleared first, so a failed lookup returns 0 with an empty vector rather than old times.
		times->clear();
		float speed = 1;
		const SFileAnimation *animation = GetPlayed(handle, &speed);
		if (animation == nullptr || animation->trackGroups.empty() || animation->trackGroups[0].textTracks.empty())
			return 0;
		for (const STextKey &key : animation->trackGroups[0].textTracks[0].keys)
		{
			if (strcmp(key.text.c_str(), keyName) == 0)
				times->push_back(key.time / speed);
		}
		return static_cast<int>(times->size());
	}
};
} // namespace

IFigureAnimator *CreateFileFigureAnimator(NDb::SModel *model)
{
	if (model == nullptr || !model->Skeleton)
		return nullptr;
	return new CFileFigureAnimator();
}
} // namespace NWorld
