/*
 * Walks a vertex's member list in order to work out the byte sizes, stride and offsets of its
 * interleaved layout.
 */
#include "anim/anim_file.h"

#include <cstring>

namespace NAnimation
{
int32_t GetMemberSize(const SVertexMember &member)
{
	// A type value other than VMT_FLOAT32 counts as one byte per component.
	const int32_t typeSize = member.type == VMT_FLOAT32 ? 4 : 1;
	return member.count * typeSize;
}

int32_t GetVertexStride(const SVertexData &data)
{
	int32_t stride = 0;
	for (const SVertexMember &member : data.members)
		stride += GetMemberSize(member);
	return stride;
}

int32_t GetMemberOffset(const SVertexData &data, const char *name)
{
	int32_t offset = 0;
	for (const SVertexMember &member : data.members)
	{
		// With Position and Normal of three floats each in front, the next member is found at 24.
		if (strcmp(member.name.c_str(), name) == 0)
			return offset;
		offset += GetMemberSize(member);
	}
	return -1;
}

int32_t GetMemberSize(const SVertexData &data, const char *name)
{
	for (const SVertexMember &member : data.members)
	{
		if (strcmp(member.name.c_str(), name) == 0)
			return GetMemberSize(member);
	}
	return 0;
}

// Weights without indices still count as rigid.
bool IsMeshRigid(const SMesh &mesh) { return GetMemberOffset(mesh.vertexData, VM_BONE_INDICES) < 0; }
} // namespace NAnimation
