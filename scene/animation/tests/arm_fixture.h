#pragma once
// A two-bone arm built in memory: skeleton record 1 ("upper" at the origin
// along +X, "lower" two units further), a skinned mesh of points along the
// arm, and animation record 10 whose "wave" turns both joints about Z by a
// quarter turn over two seconds, fades "body.Transparency" from 0 to 1 and
// carries text markers. Installed as the file sources of the animators.
#include <cmath>
#include <map>

#include "scene/animation/animation_files.h"

namespace NArmFixture
{
constexpr int32_t SKELETON_RECORD = 1;
constexpr int32_t ANIMATION_RECORD = 10;
constexpr int32_t CONSTANT_RECORD = 11; // animations 0 and 1: "level" held at 2 and at 6
constexpr float ARM_LENGTH = 4;

class CFileHolder : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CFileHolder);

public:
	NAnimation::SFileInfo info;
};

inline NAnimation::SCurve Curve(std::initializer_list<float> times, std::initializer_list<float> values, int32_t dimension)
{
	NAnimation::SCurve curve;
	curve.dimension = dimension;
	for (float t : times)
		curve.times.push_back(t);
	for (float v : values)
		curve.values.push_back(v);
	return curve;
}

inline NAnimation::SFileInfo MakeSkeletonFile()
{
	using namespace NAnimation;
	SFileInfo file;
	SSkeleton skeleton;
	skeleton.name = "arm";
	SBone upper, lower;
	upper.name = "upper";
	lower.name = "lower";
	lower.parent = 0;
	lower.local.position = CVec3(2, 0, 0);
	lower.local.flags = TF_HAS_POSITION;
	lower.inverseWorld.m[3][0] = -2; // rest world of "lower" is a move by (2, 0, 0)
	skeleton.bones.push_back(upper);
	skeleton.bones.push_back(lower);
	file.skeletons.push_back(skeleton);
	SModel model;
	model.name = "arm";
	model.skeleton = 0;
	file.models.push_back(model);
	return file;
}

inline NAnimation::SFileInfo MakeAnimationFile()
{
	using namespace NAnimation;
	SFileInfo file;
	SFileAnimation wave;
	wave.name = "wave";
	wave.duration = 2;
	STrackGroup group;
	group.name = "arm";
	const float s = std::sqrt(0.5f);
	for (const char *bone : {"upper", "lower"})
	{
		STransformTrack track;
		track.boneName = bone;
		track.orientation = Curve({0, 2}, {0, 0, 0, 1, 0, 0, s, s}, 4);
		group.transformTracks.push_back(track);
	}
	SVectorTrack transparency;
	transparency.name = "body.Transparency";
	transparency.curve = Curve({0, 2}, {0, 1}, 1);
	group.vectorTracks.push_back(transparency);
	STextTrack text;
	text.name = "events";
	const std::pair<float, const char *> keys[] = {{0.5f, "action"}, {1.0f, "B_cut"}, {1.5f, "E_cut"}, {1.8f, "action"}};
	for (const auto &[time, name] : keys)
	{
		STextKey key;
		key.time = time;
		key.text = name;
		text.keys.push_back(key);
	}
	group.textTracks.push_back(text);
	wave.trackGroups.push_back(group);
	file.animations.push_back(wave);
	return file;
}

inline NAnimation::SFileInfo MakeConstantFile()
{
	using namespace NAnimation;
	SFileInfo file;
	for (float level : {2.0f, 6.0f})
	{
		SFileAnimation animation;
		animation.duration = 1;
		STrackGroup group;
		SVectorTrack track;
		track.name = "level";
		track.curve = Curve({0}, {level}, 1);
		group.vectorTracks.push_back(track);
		animation.trackGroups.push_back(group);
		file.animations.push_back(animation);
	}
	return file;
}

inline std::map<int32_t, CObj<CFileHolder>> &Files()
{
	static std::map<int32_t, CObj<CFileHolder>> files;
	return files;
}

inline NAnimation::SHeldFile Find(int32_t record)
{
	NAnimation::SHeldFile held;
	const auto found = Files().find(record);
	if (found != Files().end())
	{
		held.holder = found->second.GetPtr();
		held.info = &found->second->info;
	}
	return held;
}

inline void Install()
{
	auto add = [](int32_t record, NAnimation::SFileInfo info) {
		CFileHolder *holder = new CFileHolder;
		holder->info = std::move(info);
		Files()[record] = holder;
	};
	if (Files().empty())
	{
		add(SKELETON_RECORD, MakeSkeletonFile());
		add(ANIMATION_RECORD, MakeAnimationFile());
		add(CONSTANT_RECORD, MakeConstantFile());
	}
	NAnimation::SetSkeletonFileSource(&Find);
	NAnimation::SetAnimationFileSource(&Find);
}

// Weights along the arm: the upper bone alone up to x = 1.5, a blend to
// x = 2.5, the lower bone alone beyond.
inline float LowerWeight(float x)
{
	return x <= 1.5f ? 0.0f : (x >= 2.5f ? 1.0f : x - 1.5f);
}
} // namespace NArmFixture
