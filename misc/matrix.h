#pragma once
// 4x4 matrices, quaternions and the forward-and-inverse matrix pair that
// placed objects carry.
//
// Conventions: sixteen floats stored row by row; vectors are columns, so a
// point p transforms as M * (x, y, z, 1) and the translation sits in the
// fourth column. The world is Z-up and an object's own forward axis is +Y.
// Every routine is plain float arithmetic in a fixed order, so results are the
// same bit for bit on every machine; destinations may alias the sources.
#include "misc/vectors.h"

// Quaternion (x, y, z, w); the rotation by angle a about unit axis n is
// (n * sin(a/2), cos(a/2)).
struct CQuat
{
	float x = 0;
	float y = 0;
	float z = 0;
	float w = 1;

	constexpr CQuat() = default;
	constexpr CQuat(float _x, float _y, float _z, float _w) : x(_x), y(_y), z(_z), w(_w) {}
	// Rotation by angle (radians) about a unit axis.
	CQuat(float angle, const CVec3 &axis);

	// this = a * b (Hamilton product): as a rotation, b is applied first.
	CQuat &Multiply(const CQuat &a, const CQuat &b);
};

struct SHMatrix
{
	float m[4][4] = {};

	static SHMatrix Identity();
	static SHMatrix Translation(const CVec3 &pos);

	CVec3 GetTranslation() const { return CVec3(m[0][3], m[1][3], m[2][3]); }

	// Row i times (x, y, z, 1) gives component i; no division by the fourth.
	CVec4 TransformPoint(const CVec3 &p) const;
	// M * v with all four components.
	CVec4 TransformVec4(const CVec4 &v) const;
	// The upper-left 3x3 part times v (a direction: translation ignored).
	CVec3 RotateVector(const CVec3 &v) const;

	// this = transpose of src.
	void Transpose(const SHMatrix &src);
	// this = a * r where r is the rotation held in the upper-left 3x3 of a
	// matrix; the fourth column of a is kept.
	void MultiplyByRotation(const SHMatrix &a, const SHMatrix &r);
	// this = a * diag(sx, sy, sz, 1): columns 0-2 of a scaled, fourth kept.
	void MultiplyByScale(const SHMatrix &a, float sx, float sy, float sz);
	// this = a * translation(v): the fourth column becomes a * (v, 1).
	void MultiplyByTranslation(const SHMatrix &a, const CVec3 &v);
};

bool operator==(const SHMatrix &a, const SHMatrix &b);
inline bool operator!=(const SHMatrix &a, const SHMatrix &b) { return !(a == b); }

// Forward matrix and its inverse, kept together so nobody inverts twice.
struct SFBTransform
{
	SHMatrix forward;
	SHMatrix backward;

	SFBTransform() : forward(SHMatrix::Identity()), backward(SHMatrix::Identity()) {}
};

// Sphere around a box: centre, radius, and the box's half sizes along the axes.
struct SBound
{
	CVec3 centre;
	float radius = 0;
	CVec3 halfSize;
};

// General inverse by cofactors. When the determinant is exactly 0 every
// element of the destination becomes 0 and the answer is false.
bool InvertMatrix(SHMatrix *res, const SHMatrix &src);
// Inverse of an affine matrix (fourth row 0 0 0 1). When the 3x3 determinant
// is exactly 0 nothing is written and the answer is false.
bool InvertAffine(SHMatrix *res, const SHMatrix &src);
// res = a * b with all sixteen terms.
void MultiplyMatrix(SHMatrix *res, const SHMatrix &a, const SHMatrix &b);
// res = a * b with b taken as affine: its fourth row is not read and counts
// as 0 0 0 1. a may be any matrix, a projection included.
void MultiplyAffine(SHMatrix *res, const SHMatrix &a, const SHMatrix &b);
// Writes the rotation of a unit quaternion into the upper-left 3x3 of res and
// leaves the other elements as they were.
void QuatToMatrix(const CQuat &q, SHMatrix *res);

// translation(pos) * rotation of Qz(az) * Qx(ax) * Qy(ay); fourth row 0 0 0 1.
void MakeMatrixFromAngles(SHMatrix *res, const CVec3 &pos, float ax, float az, float ay);
// Placement at pos whose +Y axis points along dir.
void MakeMatrixLookDir(SHMatrix *res, const CVec3 &pos, const CVec3 &dir);

// Pair builders: the backward matrix is InvertMatrix of the finished forward.
void MakeFBTransformFromAngles(SFBTransform *res, const CVec3 &pos, float ax, float az, float ay);
void MakeFBTransformPos(SFBTransform *res, const CVec3 &pos);
// translation(pos) * rotation about Z by a whole number of degrees.
void MakeFBTransformDegrees(SFBTransform *res, const CVec3 &pos, int degrees);
// translation(pos) * rotation about Z by angle (radians) * scale.
void MakeFBTransform(SFBTransform *res, const CVec3 &scale, const CVec3 &pos, float angle);
// translation(pos) * rotation(quaternion) * scale.
void MakeFBTransformQuat(SFBTransform *res, const CVec3 &scale, const CVec3 &pos, const CQuat &rot);
// scale * translation(pos): the position itself is scaled too.
void MakeFBTransformScale(SFBTransform *res, const CVec3 &pos, float scale);

// Squared half-diagonal of the bound's box under the rows of m's 3x3 part.
float GetBoxCornerDist2(const SBound &bound, const SHMatrix &m);
// Centre moved by m; radius and all three half sizes become the box's
// transformed half-diagonal.
void TransformBound(SBound *res, const SBound &src, const SHMatrix &m);
