#pragma once
// A small skinned file for tests: a two-bone arm ("upper", "lower" one unit
// above it) whose one triangle leans on both bones, and one animation
// "bend" of 2 s that turns "lower" 90 degrees about X, steps
// "skin.Transparency" from 0 to 0.5 at 1 s and marks "action" at 0.5 s.
#include <bit>

#include "anim/anim_file.h"

namespace NAnimation
{
template <class T> T &AddNew(nstl::vector<T> &items)
{
	items.push_back(T());
	return items.back();
}

inline void PutFloats(nstl::vector<uint8_t> *bytes, std::initializer_list<float> values)
{
	for (float v : values)
	{
		const uint32_t u = std::bit_cast<uint32_t>(v);
		for (int i = 0; i < 4; ++i)
			bytes->push_back(static_cast<uint8_t>(u >> (8 * i)));
	}
}

// Two bones and a mesh of one triangle whose vertices lean on both bones,
// with one animation: an orientation track, a transparency track and a text track.
inline SFileInfo MakeArmFile()
{
	SFileInfo info;
	SSkeleton &skeleton = AddNew(info.skeletons);
	skeleton.name = "arm";
	SBone &upper = AddNew(skeleton.bones);
	upper.name = "upper";
	SBone &lower = AddNew(skeleton.bones);
	lower.name = "lower";
	lower.parent = 0;
	lower.local.flags = TF_HAS_POSITION;
	lower.local.position = CVec3(0, 0, 1);
	lower.inverseWorld.m[3][2] = -1;

	SMesh &mesh = AddNew(info.meshes);
	mesh.name = "skin";
	mesh.vertexData.members.push_back(SVertexMember{VM_POSITION, VMT_FLOAT32, 3});
	mesh.vertexData.members.push_back(SVertexMember{VM_BONE_WEIGHTS, VMT_UINT8, 4});
	mesh.vertexData.members.push_back(SVertexMember{VM_BONE_INDICES, VMT_UINT8, 4});
	mesh.vertexData.vertexCount = 3;
	const float z[3] = {0, 1, 2};
	for (int v = 0; v < 3; ++v)
	{
		PutFloats(&mesh.vertexData.vertices, {static_cast<float>(v), 0, z[v]});
		const uint8_t skin[8] = {static_cast<uint8_t>(255 - 100 * v), static_cast<uint8_t>(100 * v), 0, 0, 0, 1, 0, 0};
		for (uint8_t b : skin)
			mesh.vertexData.vertices.push_back(b);
	}
	mesh.topology.indices = {0, 1, 2};
	mesh.topology.groups.push_back(STriangleGroup{0, 0, 1});
	mesh.boneBindings.push_back(SBoneBinding{"upper"});
	mesh.boneBindings.push_back(SBoneBinding{"lower"});

	SModel &model = AddNew(info.models);
	model.name = "arm";
	model.skeleton = 0;
	model.meshBindings.push_back(0);

	SFileAnimation &animation = AddNew(info.animations);
	animation.name = "bend";
	animation.duration = 2;
	STrackGroup &group = AddNew(animation.trackGroups);
	group.name = "arm";
	STransformTrack &track = AddNew(group.transformTracks);
	track.boneName = "lower";
	track.orientation.dimension = 4;
	track.orientation.times = {0, 2};
	track.orientation.values = {0, 0, 0, 1, 0.70710677f, 0, 0, 0.70710677f};
	SVectorTrack &fade = AddNew(group.vectorTracks);
	fade.name = "skin.Transparency";
	fade.curve.dimension = 1;
	fade.curve.interpolation = CI_STEP;
	fade.curve.times = {0, 1};
	fade.curve.values = {0, 0.5f};
	STextTrack &text = AddNew(group.textTracks);
	text.name = "events";
	text.keys.push_back(STextKey{0.5f, "action"});
	return info;
}

} // namespace NAnimation
