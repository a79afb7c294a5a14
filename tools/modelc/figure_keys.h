#pragma once
// The pieces the procedural figures are made of: a bone with the box it
// carries, and the keys of an animation's tracks spread evenly over its
// duration.
#include <string>
#include <vector>

#include "anim/anim_file.h"

namespace NModelc
{
// A bone of a figure: name, parent, rest offset from the parent and the box
// (extent and offset of its base from the bone) that the bone carries; the
// box goes to the figure's second mesh (its trim, in a colour of its own)
// when trim is set.
struct SFigureBone
{
	const char *name;
	int parent;
	CVec3 offset;
	CVec3 boxSize;
	CVec3 boxOffset;
	bool trim = false;
};

// The bone's rest position in the figure's space.
CVec3 GetRestWorldPosition(const std::vector<SFigureBone> &bones, int bone);
// The rest offset of the named bone; zero when the figure has none.
CVec3 GetRestOffset(const std::vector<SFigureBone> &bones, const char *name);

// Orientation keys about one axis at evenly spaced times (the last at the end).
void SetOrientationKeys(NAnimation::SCurve *curve, float duration, const CVec3 &axis, const std::vector<float> &degrees);
// Position keys at rest + direction * amount, spaced the same way.
void SetPositionKeys(NAnimation::SCurve *curve, float duration, const CVec3 &rest, const CVec3 &direction, const std::vector<float> &amounts);
NAnimation::STransformTrack &AddTrack(NAnimation::STrackGroup *group, const char *bone);
// A mark ("action", "B_cut", ...) on the group's text track "events".
void AddTextKey(NAnimation::STrackGroup *group, float time, const char *text);
// A transparency track of the mesh: opaque until half the duration, gone at its end.
void AddFadeOut(NAnimation::STrackGroup *group, const std::string &mesh, float duration);
} // namespace NModelc
