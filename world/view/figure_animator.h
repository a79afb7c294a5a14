#pragma once
// What the world's animated figures ask of a skeleton animator: how long an
// animation lasts and where its named marks lie, so that the game logic can
// schedule what follows an action. The logic only times animations; it never
// poses a skeleton.
//
// Seam: the scene engine installs a factory over its skeleton animators.
// Until it does, no figure has an animator and every action takes the
// fallback times of the animated figure (2000 ms, key moment at 1000 ms).
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NDb
{
struct SModel;
struct SBasicSkelAnim;
} // namespace NDb

namespace NWorld
{
class IFigureAnimator : public CObjectBase
{
public:
	// Starts the animation; the handle of its control, -1 when it cannot be played.
	virtual int32_t PlayAnimation(uint32_t start, NDb::SBasicSkelAnim *animation, float speed, int32_t loops) = 0;
	// The animation's length in seconds (0 for an unknown handle).
	virtual float GetDuration(int32_t handle) = 0;
	// Replaces times with the times in seconds of the animation's marks of that
	// name, in order; answers how many there are.
	virtual int GetTextKeyTimes(nstl::vector<float> *times, int32_t handle, const char *keyName) = 0;
};

// Makes an animator for the model's skeleton, or null.
using TFigureAnimatorFactory = IFigureAnimator *(*)(NDb::SModel *model);

// Installs the factory (null removes it); answers the one it replaces.
TFigureAnimatorFactory SetFigureAnimatorFactory(TFigureAnimatorFactory factory);
// A new animator for the model through the installed factory (the caller
// takes the reference); null without a factory or a model.
IFigureAnimator *CreateFigureAnimator(NDb::SModel *model);
} // namespace NWorld
