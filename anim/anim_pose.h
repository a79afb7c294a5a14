#pragma once
// Local and world poses of a skeleton. A local pose holds one transform per
// bone relative to its parent; a world pose holds, per bone, its world matrix
// and its composite matrix (the inverse rest world matrix times the world
// matrix), which moves rest-pose vertices straight to where the bone is now.
// Matrices are for row vectors (translation in the fourth row).
#include <cstdint>

#include "anim/anim_file.h"

namespace NAnimation
{
struct SLocalPose
{
	nstl::vector<STransform> transforms;
};

struct SWorldPose
{
	nstl::vector<SRowMatrix> world;
	nstl::vector<SRowMatrix> composite;
};

SLocalPose *NewLocalPose(int32_t boneCount);
void FreeLocalPose(SLocalPose *pose);
int32_t GetLocalPoseBoneCount(const SLocalPose *pose);
// Null for a bone outside the pose.
STransform *GetLocalPoseTransform(SLocalPose *pose, int32_t bone);

SWorldPose *NewWorldPose(int32_t boneCount);
void FreeWorldPose(SWorldPose *pose);
// Builds bones firstBone to firstBone + boneCount - 1 (their parents must be
// built already); a root bone is placed by offset (null: identity). Bones
// beyond the skeleton, the local pose or the world pose are not built.
void BuildWorldPose(const SSkeleton &skeleton, int32_t firstBone, int32_t boneCount, const SLocalPose &local,
	const SRowMatrix *offset, SWorldPose *world);
// Sixteen floats row by row, or null for a bone outside the pose.
const float *GetWorldPose4x4(const SWorldPose *pose, int32_t bone);
const float *GetWorldPoseComposite4x4(const SWorldPose *pose, int32_t bone);

void MakeIdentity(STransform *transform);
// transform = transform followed by then (then must carry no scale or shear).
void PostMultiplyBy(STransform *transform, const STransform &then);
// The row-vector matrix of a transform: scale-shear, orientation, position.
void BuildTransformMatrix(const STransform &transform, SRowMatrix *out);
// res = a * b (a applied first).
void MultiplyRowMatrices(SRowMatrix *res, const SRowMatrix &a, const SRowMatrix &b);
// Exchange with the engine's matrices: each is the other's transpose.
void ToRowMatrix(const SHMatrix &matrix, SRowMatrix *out);
void FromRowMatrix(const float *rowMatrix16, SHMatrix *out);

// Exact, case-sensitive name; false when absent.
bool FindBoneByName(const SSkeleton *skeleton, const char *name, int32_t *index);
} // namespace NAnimation
