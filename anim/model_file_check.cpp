/*
 * Decides whether a parsed model file is consistent enough to use, and words the reason when it is
 * not. CheckFileInfo goes through skeletons, meshes, models and animations in that order, and the
 * first broken rule ends the whole check with its message. Inside a mesh the order matters: member
 * types and counts come first, then the byte size of the vertex block, and only after that are raw
 * vertex bytes read. The file itself is never changed; the one output is the error text, written
 * only on failure.
 */
#include "anim/model_file_check.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace NAnimation
{
namespace
{
constexpr int32_t MAX_MEMBER_COMPONENTS = 16;
constexpr int32_t MAX_SKIN_BYTES = 4;
constexpr int32_t MAX_VECTOR_TRACK_DIMENSION = 16;

// Formats the message and returns false, so that a check can end with return Fail(...). Each
// format takes the name as %s first and then at most two %lld, which is why a and b are long long;
// arguments that a format does not use are ignored. error must not be null.
bool Fail(nstl::string *error, const char *format, const char *name, long long a = 0, long long b = 0)
{
	// snprintf cuts a longer message at 299 characters and still ends it with a zero.
	char line[300];
	snprintf(line, sizeof(line), format, name, a, b);
	*error = line;
	return false;
}

int32_t FindBone(const SSkeleton &skeleton, const nstl::string &name)
{
	for (size_t i = 0; i < skeleton.bones.size(); ++i)
	{
		// Comparing sizes first keeps memcmp inside both names and stops a prefix from matching:
		// "arm" is not "arm_l".
		if (skeleton.bones[i].name.size() == name.size() && memcmp(skeleton.bones[i].name.data(), name.data(), name.size()) == 0)
			return static_cast<int32_t>(i);
	}
	return -1;
}

bool AllFinite(const float *values, size_t count)
{
	for (size_t i = 0; i < count; ++i)
	{
		if (!std::isfinite(values[i]))
			return false;
	}
	return true;
}

bool IsTransformFinite(const STransform &t)
{
	// Position and orientation are gathered field by field; the 3 by 3 scaleShear is read as nine
	// floats in a row.
	const float fields[7] = {t.position.x, t.position.y, t.position.z, t.orientation.x, t.orientation.y, t.orientation.z, t.orientation.w};
	return AllFinite(fields, 7) && AllFinite(&t.scaleShear[0][0], 9);
}

bool CheckSkeleton(const SSkeleton &skeleton, nstl::string *error)
{
	for (size_t i = 0; i < skeleton.bones.size(); ++i)
	{
		const SBone &bone = skeleton.bones[i];
		const int32_t parent = bone.parent;
		// A parent number below the bone's own lets one forward pass meet parents before children,
		// and rules out cycles. Bone 0 can only have -1; bone 2 can have -1, 0 or 1.
		if (parent < -1 || parent >= static_cast<int32_t>(i))
			return Fail(error, "skeleton \"%s\": bone %lld names parent %lld, which does not come before it", skeleton.name.c_str(), static_cast<long long>(i), parent);
		if (!IsTransformFinite(bone.local) || !AllFinite(&bone.inverseWorld.m[0][0], 16))
			return Fail(error, "skeleton \"%s\": bone %lld has a transform that is not finite", skeleton.name.c_str(), static_cast<long long>(i));
	}
	return true;
}

// Every float of every vertex is a finite number: a vertex that is not lands
// nowhere, and a triangle through it is one no drawing can place.
bool CheckVertexFloats(const SMesh &mesh, int64_t stride, nstl::string *error)
{
	const SVertexData &data = mesh.vertexData;
	// Byte offset of the current member inside one vertex: after members of 12 and 4 bytes the
	// next starts at 16. Byte members are not tested but still move it on.
	int64_t offset = 0;
	for (size_t m = 0; m < data.members.size(); ++m)
	{
		const SVertexMember &member = data.members[m];
		if (member.type == VMT_FLOAT32)
		{
			for (int32_t v = 0; v < data.vertexCount; ++v)
			{
				// CheckMesh matches the byte count to stride times vertexCount before calling
				// this, which keeps the address inside the vertex block.
				const uint8_t *bytes = data.vertices.data() + static_cast<int64_t>(v) * stride + offset;
				for (int32_t k = 0; k < member.count; ++k)
				{
					float value;
					// Copied out because byte members in the layout can leave a float off a
					// four-byte boundary.
					memcpy(&value, bytes + 4 * k, 4);
					if (!std::isfinite(value))
						return Fail(error, "mesh \"%s\": vertex %lld holds a number that is not finite (member %lld)", mesh.name.c_str(), v,
							static_cast<long long>(m));
				}
			}
		}
		offset += GetMemberSize(member);
	}
	return true;
}

// Float members the scene reads need at least this many components; skin
// members must be bytes.
bool CheckMember(const SMesh &mesh, const SVertexMember &member, nstl::string *error)
{
	if (member.type != VMT_FLOAT32 && member.type != VMT_UINT8)
		return Fail(error, "mesh \"%s\": vertex member of unknown type %lld", mesh.name.c_str(), member.type);
	if (member.count < 1 || member.count > MAX_MEMBER_COMPONENTS)
		return Fail(error, "mesh \"%s\": vertex member with %lld components", mesh.name.c_str(), member.count);
	const char *name = member.name.c_str();
	const bool isSkin = strcmp(name, VM_BONE_WEIGHTS) == 0 || strcmp(name, VM_BONE_INDICES) == 0;
	if (isSkin && (member.type != VMT_UINT8 || member.count > MAX_SKIN_BYTES))
		return Fail(error, "mesh \"%s\": skin members must be 1 to 4 bytes", mesh.name.c_str());
	// Stays zero for a name not listed below, which then has no further rule. For the listed names
	// the number is a minimum: a position of four floats passes, one of two does not.
	int32_t floatsNeeded = 0;
	if (strcmp(name, VM_POSITION) == 0 || strcmp(name, VM_NORMAL) == 0 || strcmp(name, VM_TANGENT) == 0 || strcmp(name, VM_BINORMAL) == 0)
		floatsNeeded = 3;
	else if (strcmp(name, VM_TEXCOORDS) == 0 || strcmp(name, VM_TEXCOORDS0) == 0)
		floatsNeeded = 2;
	if (floatsNeeded > 0 && (member.type != VMT_FLOAT32 || member.count < floatsNeeded))
		return Fail(error, "mesh \"%s\": a position, normal or texture member needs %lld floats", mesh.name.c_str(), floatsNeeded);
	return true;
}

bool CheckMesh(const SMesh &mesh, nstl::string *error)
{
	const SVertexData &data = mesh.vertexData;
	for (const SVertexMember &member : data.members)
	{
		if (!CheckMember(mesh, member, error))
			return false;
	}
	// This must come before the cast to unsigned in the index test, where a negative count would
	// become a huge bound.
	if (data.vertexCount < 0)
		return Fail(error, "mesh \"%s\": negative vertex count %lld", mesh.name.c_str(), data.vertexCount);
	const int64_t stride = GetVertexStride(data);
	// The product is taken in 64 bits and the match must be exact: a stride of 56 with 10 vertices
	// needs 560 bytes, neither 559 nor 561. Everything below that reads vertex bytes relies on it.
	if (static_cast<int64_t>(data.vertices.size()) != stride * data.vertexCount)
		return Fail(error, "mesh \"%s\": %lld vertex bytes where the layout needs %lld", mesh.name.c_str(), static_cast<long long>(data.vertices.size()),
			stride * data.vertexCount);
	if (!CheckVertexFloats(mesh, stride, error))
		return false;

	const STopology &topology = mesh.topology;
	if (topology.indices.size() % 3 != 0)
		return Fail(error, "mesh \"%s\": %lld indices do not make whole triangles", mesh.name.c_str(), static_cast<long long>(topology.indices.size()));
	for (uint32_t index : topology.indices)
	{
		// A mesh without vertices can have no indices at all, since even index 0 is refused.
		if (index >= static_cast<uint32_t>(data.vertexCount))
			return Fail(error, "mesh \"%s\": vertex index %lld outside %lld vertices", mesh.name.c_str(), index, data.vertexCount);
	}
	const int64_t triangles = static_cast<int64_t>(topology.indices.size() / 3);
	for (const STriangleGroup &group : topology.groups)
	{
		// The sum is widened to 64 bits so that two large values cannot wrap below the limit. With
		// 10 triangles, a group of 2 from 8 passes, 3 from 8 is refused, and an empty group from
		// 10 passes.
		if (group.firstTriangle < 0 || group.triangleCount < 0 || static_cast<int64_t>(group.firstTriangle) + group.triangleCount > triangles)
			return Fail(error, "mesh \"%s\": triangle group from %lld outside %lld triangles", mesh.name.c_str(), group.firstTriangle, triangles);
	}

	// Per-vertex bone numbers index the mesh's bindings.
	const int32_t indexOffset = GetMemberOffset(data, VM_BONE_INDICES);
	// Without bindings there is nothing for the numbers to index, so they are left unchecked.
	if (indexOffset >= 0 && !mesh.boneBindings.empty())
	{
		// CheckMember allows only byte components here, so the size in bytes is also the number of
		// indices per vertex.
		const int32_t indexBytes = GetMemberSize(data, VM_BONE_INDICES);
		for (int32_t v = 0; v < data.vertexCount; ++v)
		{
			const uint8_t *bytes = data.vertices.data() + static_cast<int64_t>(v) * stride + indexOffset;
			for (int32_t k = 0; k < indexBytes; ++k)
			{
				// Applies to every index byte, whatever its weight: with three bindings only 0, 1
				// and 2 pass, even in an unused slot.
				if (bytes[k] >= mesh.boneBindings.size())
					return Fail(error, "mesh \"%s\": vertex %lld names bone binding %lld, outside the mesh's bindings", mesh.name.c_str(), v, bytes[k]);
			}
		}
	}
	return true;
}

bool CheckCurve(const char *owner, const SCurve &curve, int32_t dimension, nstl::string *error)
{
	if (curve.interpolation > CI_LINEAR)
		return Fail(error, "track \"%s\": unknown interpolation %lld", owner, curve.interpolation);
	// A track without keys is valid, and its dimension and values are not looked at.
	if (curve.times.empty())
		return true;
	if (curve.dimension != dimension)
		return Fail(error, "track \"%s\": keys of %lld floats where %lld are needed", owner, curve.dimension, dimension);
	// Holds before the loop slices values by key: four keys of dimension 3 need 12 floats, and key
	// 2 then starts at float 6.
	if (curve.values.size() != curve.times.size() * static_cast<size_t>(dimension))
		return Fail(error, "track \"%s\": %lld values for %lld keys", owner, static_cast<long long>(curve.values.size()), static_cast<long long>(curve.times.size()));
	for (size_t i = 0; i < curve.times.size(); ++i)
	{
		// Equal neighbouring times pass; only a step backwards is refused. The finite test is
		// separate because every comparison with NaN is false and would let it through.
		if (!std::isfinite(curve.times[i]) || (i > 0 && curve.times[i] < curve.times[i - 1]))
			return Fail(error, "track \"%s\": key %lld is out of time order", owner, static_cast<long long>(i));
		if (!AllFinite(curve.values.data() + i * static_cast<size_t>(dimension), static_cast<size_t>(dimension)))
			return Fail(error, "track \"%s\": key %lld holds a number that is not finite", owner, static_cast<long long>(i));
	}
	return true;
}

bool CheckAnimation(const SFileAnimation &animation, nstl::string *error)
{
	// Zero is accepted for both the duration and the time step.
	if (!std::isfinite(animation.duration) || animation.duration < 0 || !std::isfinite(animation.timeStep) || animation.timeStep < 0)
		return Fail(error, "animation \"%s\": bad duration or time step", animation.name.c_str());
	for (const STrackGroup &group : animation.trackGroups)
	{
		for (const STransformTrack &track : group.transformTracks)
		{
			if (!CheckCurve(track.boneName.c_str(), track.position, 3, error) || !CheckCurve(track.boneName.c_str(), track.orientation, 4, error) ||
				!CheckCurve(track.boneName.c_str(), track.scale, 3, error))
				return false;
		}
		for (const SVectorTrack &track : group.vectorTracks)
		{
			// A vector track brings its own width, so the width is bounded here, even for a track
			// without keys. Inside CheckCurve the width comparison then compares the value with
			// itself, and the size, time and finite tests do the work.
			const int32_t dimension = track.curve.dimension;
			if (dimension < 1 || dimension > MAX_VECTOR_TRACK_DIMENSION)
				return Fail(error, "track \"%s\": keys of %lld floats", track.name.c_str(), dimension);
			if (!CheckCurve(track.name.c_str(), track.curve, dimension, error))
				return false;
		}
		for (const STextTrack &track : group.textTracks)
		{
			for (size_t i = 0; i < track.keys.size(); ++i)
			{
				if (!std::isfinite(track.keys[i].time) || (i > 0 && track.keys[i].time < track.keys[i - 1].time))
					return Fail(error, "text track \"%s\": key %lld is out of time order", track.name.c_str(), static_cast<long long>(i));
			}
		}
	}
	return true;
}

bool CheckModel(const SFileInfo &info, const SModel &model, nstl::string *error)
{
	// -1 stands for a model without a skeleton and passes.
	if (model.skeleton < -1 || model.skeleton >= static_cast<int32_t>(info.skeletons.size()))
		return Fail(error, "model \"%s\": skeleton %lld is not in the file", model.name.c_str(), model.skeleton);
	for (int32_t meshIndex : model.meshBindings)
	{
		if (meshIndex < 0 || meshIndex >= static_cast<int32_t>(info.meshes.size()))
			return Fail(error, "model \"%s\": mesh %lld is not in the file", model.name.c_str(), meshIndex);
		// The mesh number is still checked for a model without a skeleton; only the bone names are
		// not.
		if (model.skeleton < 0)
			continue;
		// A skinned mesh must find every bone it binds in its model's skeleton.
		const SSkeleton &skeleton = info.skeletons[model.skeleton];
		// The search runs per model, not once per mesh, because two models can use the same mesh
		// with different skeletons.
		for (const SBoneBinding &binding : info.meshes[meshIndex].boneBindings)
		{
			if (FindBone(skeleton, binding.boneName) < 0)
				return Fail(error, "model \"%s\": mesh %lld binds a bone its skeleton does not have", model.name.c_str(), meshIndex);
		}
	}
	return true;
}
} // namespace

// On success *error is left as it was, so callers must go by the result and not by the text.
bool CheckFileInfo(const SFileInfo &info, nstl::string *error)
{
	for (const SSkeleton &skeleton : info.skeletons)
	{
		if (!CheckSkeleton(skeleton, error))
			return false;
	}
	for (const SMesh &mesh : info.meshes)
	{
		if (!CheckMesh(mesh, error))
			return false;
	}
	for (const SModel &model : info.models)
	{
		if (!CheckModel(info, model, error))
			return false;
	}
	for (const SFileAnimation &animation : info.animations)
	{
		if (!CheckAnimation(animation, error))
			return false;
	}
	return true;
}
} // namespace NAnimation
