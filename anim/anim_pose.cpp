/*
 * Allocates local and world poses, turns the first into the second, and supplies the matrix and
 * transform arithmetic for it. BuildWorldPose makes a row-vector matrix from each bone's local
 * transform, multiplies it by the world matrix of its parent and derives the composite from the
 * result. Because it reads the parent's result from the same pose, bones have to be built in index
 * order. Poses are heap objects that the caller gives back through the matching free function.
 */
#include "anim/anim_pose.h"

#include <cstring>

namespace NAnimation
{
SLocalPose *NewLocalPose(int32_t boneCount)
{
	SLocalPose *pose = new SLocalPose;
	// A zero or negative count gives an empty pose; cast unchecked, a negative one would become a
	// huge size.
	pose->transforms.resize(boneCount > 0 ? static_cast<size_t>(boneCount) : 0);
	return pose;
}

void FreeLocalPose(SLocalPose *pose) { delete pose; }

int32_t GetLocalPoseBoneCount(const SLocalPose *pose) { return pose ? static_cast<int32_t>(pose->transforms.size()) : 0; }

STransform *GetLocalPoseTransform(SLocalPose *pose, int32_t bone)
{
	if (!pose || bone < 0 || bone >= GetLocalPoseBoneCount(pose))
		return nullptr;
	return &pose->transforms[bone];
}

SWorldPose *NewWorldPose(int32_t boneCount)
{
	SWorldPose *pose = new SWorldPose;
	const size_t count = boneCount > 0 ? static_cast<size_t>(boneCount) : 0;
	pose->world.resize(count);
	pose->composite.resize(count);
	return pose;
}

void FreeWorldPose(SWorldPose *pose) { delete pose; }

void MultiplyRowMatrices(SRowMatrix *res, const SRowMatrix &a, const SRowMatrix &b)
{
	// Collected in a local so that res may be the same matrix as a or b.
	SRowMatrix r;
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
	*res = r;
}

void ToRowMatrix(const SHMatrix &matrix, SRowMatrix *out)
{
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			out->m[i][j] = matrix.m[j][i];
}

void FromRowMatrix(const float *rowMatrix16, SHMatrix *out)
{
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			out->m[j][i] = rowMatrix16[i * 4 + j];
}

void BuildTransformMatrix(const STransform &t, SRowMatrix *out)
{
	// Column form T * R * S, then transposed for row vectors.
	SHMatrix rotation = SHMatrix::Identity();
	QuatToMatrix(t.orientation, &rotation);
	SHMatrix m = SHMatrix::Identity();
	// The 3x3 part is R * S, so scale-shear acts before the rotation. The fields are read whatever
	// flags says, so unflagged parts must hold identity values.
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			m.m[r][c] = rotation.m[r][0] * t.scaleShear[0][c] + rotation.m[r][1] * t.scaleShear[1][c] + rotation.m[r][2] * t.scaleShear[2][c];
	m.m[0][3] = t.position.x;
	m.m[1][3] = t.position.y;
	m.m[2][3] = t.position.z;
	ToRowMatrix(m, out);
}

void BuildWorldPose(const SSkeleton &skeleton, int32_t firstBone, int32_t boneCount, const SLocalPose &local,
	const SRowMatrix *offset, SWorldPose *world)
{
	const int32_t boneTotal = static_cast<int32_t>(skeleton.bones.size());
	const int32_t localTotal = static_cast<int32_t>(local.transforms.size());
	const int32_t worldTotal = static_cast<int32_t>(world->world.size());
	const SRowMatrix identity;
	// A negative firstBone shortens the run instead of shifting it: firstBone -2 with boneCount 5
	// builds bones 0 to 2.
	for (int32_t b = firstBone < 0 ? 0 : firstBone; b < firstBone + boneCount; ++b)
	{
		if (b >= boneTotal || b >= localTotal || b >= worldTotal)
			break;
		const SBone &bone = skeleton.bones[b];
		SRowMatrix localMatrix;
		BuildTransformMatrix(local.transforms[b], &localMatrix);
		// Parents come before children (the file reader checks it).
		const SRowMatrix &parent = bone.parent >= 0 && bone.parent < b ? world->world[bone.parent] : (offset ? *offset : identity);
		// Row vectors meet the left factor first: bone to parent space, then parent to world.
		MultiplyRowMatrices(&world->world[b], localMatrix, parent);
		MultiplyRowMatrices(&world->composite[b], bone.inverseWorld, world->world[b]);
	}
}

const float *GetWorldPose4x4(const SWorldPose *pose, int32_t bone)
{
	if (!pose || bone < 0 || bone >= static_cast<int32_t>(pose->world.size()))
		return nullptr;
	// Points into the pose's own storage, so it must not be used after the pose is freed.
	return &pose->world[bone].m[0][0];
}

const float *GetWorldPoseComposite4x4(const SWorldPose *pose, int32_t bone)
{
	if (!pose || bone < 0 || bone >= static_cast<int32_t>(pose->composite.size()))
		return nullptr;
	return &pose->composite[bone].m[0][0];
}

void MakeIdentity(STransform *transform) { *transform = STransform(); }

void PostMultiplyBy(STransform *t, const STransform &then)
{
	// Point p: then(t(p)) = Rq' (Rq (S p) + pos) + pos'.
	const CVec3 moved = then.orientation.w == 1 && then.orientation.x == 0 && then.orientation.y == 0 && then.orientation.z == 0
		? t->position
		: [&] {
			  SHMatrix r = SHMatrix::Identity();
			  QuatToMatrix(then.orientation, &r);
			  return r.RotateVector(t->position);
		  }();
	t->position = moved + then.position;
	CQuat q;
	// The second rotation goes on the left. The scale-shear of t stays as it is, since it acts
	// before both rotations.
	q.Multiply(then.orientation, t->orientation);
	t->orientation = q;
	t->flags |= then.flags;
}

bool FindBoneByName(const SSkeleton *skeleton, const char *name, int32_t *index)
{
	if (!skeleton || !name)
		return false;
	// Among bones of the same name the lowest index wins; on failure *index is not written.
	for (size_t b = 0; b < skeleton->bones.size(); ++b)
		if (std::strcmp(skeleton->bones[b].name.c_str(), name) == 0)
		{
			*index = static_cast<int32_t>(b);
			return true;
		}
	return false;
}
} // namespace NAnimation
