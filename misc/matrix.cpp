/*
 * Builds, combines and inverts the matrices that place objects, and derives bounds moved by them.
 * Each pair builder composes the forward matrix from translation, rotation or scale and then calls
 * FinishPair for the backward one, so code that edits forward later must invert it again. Turns
 * about three axes go through quaternions, while turns about Z alone are written straight into a
 * matrix. The multiply and invert routines gather their results in locals before storing them,
 * which is what lets a destination be one of its own sources.
 */
#include "misc/matrix.h"

#include <cmath>

namespace
{
constexpr float HALF_PI = 1.5707963267948966f;
constexpr float RADIANS_PER_DEGREE = 0.017453292f;

// Upper-left 3x3 = rotation about Z by angle; the rest of the identity.
SHMatrix MakeRotationZ(float angle)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	SHMatrix r = SHMatrix::Identity();
	// A positive angle turns +X towards +Y: at a quarter turn c is about 0 and s is 1, so column 0
	// becomes (0, 1, 0).
	r.m[0][0] = c;
	r.m[0][1] = -s;
	r.m[1][0] = s;
	r.m[1][1] = c;
	return r;
}

// Must run after forward is complete, since backward is computed from it. A forward matrix with
// determinant 0, such as one with a zero scale, gets an all-zero backward.
void FinishPair(SFBTransform *res)
{
	InvertMatrix(&res->backward, res->forward);
}
} // namespace

////////////////////////////////////////////////////////////////////////////////
CQuat::CQuat(float angle, const CVec3 &axis)
{
	// A quaternion carries half the turn: 90 degrees about +Z gives roughly (0, 0, 0.707, 0.707).
	// The axis is not normalised here, so any other length gives a quaternion that QuatToMatrix
	// does not turn into a pure rotation.
	const float half = angle * 0.5f;
	const float s = std::sin(half);
	x = axis.x * s;
	y = axis.y * s;
	z = axis.z * s;
	w = std::cos(half);
}

CQuat &CQuat::Multiply(const CQuat &a, const CQuat &b)
{
	// Built aside because every component reads both operands, and MakeMatrixFromAngles passes the
	// target itself as a.
	const CQuat r(
		a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
		a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
		a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
		a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
	*this = r;
	return *this;
}

////////////////////////////////////////////////////////////////////////////////
SHMatrix SHMatrix::Identity()
{
	SHMatrix r;
	for (int i = 0; i < 4; ++i)
		r.m[i][i] = 1;
	return r;
}

SHMatrix SHMatrix::Translation(const CVec3 &pos)
{
	SHMatrix r = Identity();
	r.m[0][3] = pos.x;
	r.m[1][3] = pos.y;
	r.m[2][3] = pos.z;
	return r;
}

CVec4 SHMatrix::TransformPoint(const CVec3 &p) const
{
	float r[4];
	for (int i = 0; i < 4; ++i)
		r[i] = m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z + m[i][3];
	return CVec4(r[0], r[1], r[2], r[3]);
}

CVec4 SHMatrix::TransformVec4(const CVec4 &v) const
{
	float r[4];
	for (int i = 0; i < 4; ++i)
		r[i] = m[i][0] * v.x + m[i][1] * v.y + m[i][2] * v.z + m[i][3] * v.w;
	return CVec4(r[0], r[1], r[2], r[3]);
}

CVec3 SHMatrix::RotateVector(const CVec3 &v) const
{
	float r[3];
	for (int i = 0; i < 3; ++i)
		r[i] = m[i][0] * v.x + m[i][1] * v.y + m[i][2] * v.z;
	return CVec3(r[0], r[1], r[2]);
}

void SHMatrix::Transpose(const SHMatrix &src)
{
	// The copy allows src to be this matrix; without it m[0][1] would be overwritten before
	// m[1][0] is read from it.
	const SHMatrix s = src;
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			m[i][j] = s.m[j][i];
}

void SHMatrix::MultiplyByRotation(const SHMatrix &a, const SHMatrix &r)
{
	SHMatrix res;
	for (int i = 0; i < 4; ++i)
	{
		// All four rows are processed, so a may be a projection. Only the 3x3 part of r is read,
		// and any translation in r is ignored.
		for (int j = 0; j < 3; ++j)
			res.m[i][j] = a.m[i][0] * r.m[0][j] + a.m[i][1] * r.m[1][j] + a.m[i][2] * r.m[2][j];
		res.m[i][3] = a.m[i][3];
	}
	*this = res;
}

void SHMatrix::MultiplyByScale(const SHMatrix &a, float sx, float sy, float sz)
{
	SHMatrix res;
	for (int i = 0; i < 4; ++i)
	{
		res.m[i][0] = a.m[i][0] * sx;
		res.m[i][1] = a.m[i][1] * sy;
		res.m[i][2] = a.m[i][2] * sz;
		res.m[i][3] = a.m[i][3];
	}
	*this = res;
}

void SHMatrix::MultiplyByTranslation(const SHMatrix &a, const CVec3 &v)
{
	// The whole column is computed before any of it is stored, so a may be this matrix. The fourth
	// component is stored too, because it need not stay 1 when a is a projection.
	const CVec4 col = a.TransformPoint(v);
	*this = a;
	m[0][3] = col.x;
	m[1][3] = col.y;
	m[2][3] = col.z;
	m[3][3] = col.w;
}

bool operator==(const SHMatrix &a, const SHMatrix &b)
{
	// Exact comparison without a tolerance: 0 equals -0, and a matrix holding a NaN differs even
	// from itself.
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			if (a.m[i][j] != b.m[i][j])
				return false;
	return true;
}

////////////////////////////////////////////////////////////////////////////////
bool InvertMatrix(SHMatrix *res, const SHMatrix &src)
{
	const float(&a)[4][4] = src.m;
	// 2x2 sub-determinants of rows 0-1 and of rows 2-3.
	const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
	const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
	const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
	const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
	const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
	const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
	const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
	const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
	const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
	const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
	const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
	const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

	// The adjugate (transposed cofactors).
	float adj[4][4];
	// Columns 0 and 1 use the determinants of rows 2-3, and columns 2 and 3 those of rows 0-1, so
	// twelve small determinants serve all sixteen cofactors. The result stays apart from res
	// because the determinant below still reads the source.
	adj[0][0] = a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3;
	adj[0][1] = -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3;
	adj[0][2] = a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3;
	adj[0][3] = -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3;
	adj[1][0] = -a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1;
	adj[1][1] = a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1;
	adj[1][2] = -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1;
	adj[1][3] = a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1;
	adj[2][0] = a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0;
	adj[2][1] = -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0;
	adj[2][2] = a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0;
	adj[2][3] = -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0;
	adj[3][0] = -a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0;
	adj[3][1] = a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0;
	adj[3][2] = -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0;
	adj[3][3] = a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0;

	// Row 0 of the adjugate times column 0 of the source.
	const float det = adj[0][0] * a[0][0] + adj[0][1] * a[1][0] + adj[0][2] * a[2][0] + adj[0][3] * a[3][0];
	// Only an exact 0 counts as singular; a tiny determinant still passes and yields very large
	// elements.
	const bool ok = det != 0;
	// A singular matrix scales by det itself, which zeroes every element.
	const float scale = ok ? 1.0f / det : det;
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			res->m[i][j] = adj[i][j] * scale;
	return ok;
}

bool InvertAffine(SHMatrix *res, const SHMatrix &src)
{
	const float(&a)[4][4] = src.m;
	// Cofactors of the first row, used both for the determinant and, scaled, as the first column
	// of the inverse.
	const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
	const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
	const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
	const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
	if (det == 0)
		return false;
	const float k = 1.0f / det;
	SHMatrix r;
	r.m[0][0] = c00 * k;
	r.m[1][0] = c01 * k;
	r.m[2][0] = c02 * k;
	r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
	r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
	r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
	r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
	r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
	r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
	// The new translation is minus the inverted 3x3 times the old one, so this must follow the
	// nine elements above. With scale 2 and x translation 6 the inverse has scale 0.5 and
	// translation -3: x = 1 goes to 8, and 8 * 0.5 - 3 is 1 again.
	for (int i = 0; i < 3; ++i)
		r.m[i][3] = -(r.m[i][0] * a[0][3] + r.m[i][1] * a[1][3] + r.m[i][2] * a[2][3]);
	r.m[3][3] = 1;
	*res = r;
	return true;
}

void MultiplyMatrix(SHMatrix *res, const SHMatrix &a, const SHMatrix &b)
{
	SHMatrix r;
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
	*res = r;
}

void MultiplyAffine(SHMatrix *res, const SHMatrix &a, const SHMatrix &b)
{
	SHMatrix r;
	for (int i = 0; i < 4; ++i)
	{
		for (int j = 0; j < 3; ++j)
			r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
		// The lone last term is a's fourth column times the 1 implied at the bottom of b's fourth
		// column.
		r.m[i][3] = a.m[i][0] * b.m[0][3] + a.m[i][1] * b.m[1][3] + a.m[i][2] * b.m[2][3] + a.m[i][3];
	}
	*res = r;
}

void QuatToMatrix(const CQuat &q, SHMatrix *res)
{
	// A quarter turn about +Z has z = w = 0.707, so zz and wz are 0.5: m[0][0] becomes 0 and
	// m[1][0] becomes 1, taking +X to +Y. Since only the 3x3 part is written, callers start from a
	// matrix whose other elements are already set.
	const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
	const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
	const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
	res->m[0][0] = 1 - 2 * (yy + zz);
	res->m[0][1] = 2 * (xy - wz);
	res->m[0][2] = 2 * (xz + wy);
	res->m[1][0] = 2 * (xy + wz);
	res->m[1][1] = 1 - 2 * (xx + zz);
	res->m[1][2] = 2 * (yz - wx);
	res->m[2][0] = 2 * (xz - wy);
	res->m[2][1] = 2 * (yz + wx);
	res->m[2][2] = 1 - 2 * (xx + yy);
}

////////////////////////////////////////////////////////////////////////////////
void MakeMatrixFromAngles(SHMatrix *res, const CVec3 &pos, float ax, float az, float ay)
{
	const CQuat qx(ax, CVec3(1, 0, 0));
	const CQuat qy(ay, CVec3(0, 1, 0));
	const CQuat qz(az, CVec3(0, 0, 1));
	CQuat q;
	// The product ends as qz * qx * qy, so a point is turned about Y first, then X, then Z.
	// Swapping the operands would change the placement whenever two or more of the angles are in
	// play.
	q.Multiply(qz, qx);
	q.Multiply(q, qy);
	SHMatrix r = SHMatrix::Translation(pos);
	QuatToMatrix(q, &r);
	*res = r;
}

void MakeMatrixLookDir(SHMatrix *res, const CVec3 &pos, const CVec3 &dir)
{
	// Elevation above the XY plane. Both angles come from ratios, so the length of dir does not
	// matter.
	const float ax = std::atan2(dir.z, std::sqrt(dir.x * dir.x + dir.y * dir.y));
	// atan2 measures from +X while the object faces +Y, hence the quarter turn taken off. For dir
	// (1, 0, 0) az is -90 degrees, which swings +Y onto +X; a zero dir gives the same result.
	const float az = std::atan2(dir.y, dir.x) - HALF_PI;
	MakeMatrixFromAngles(res, pos, ax, az, 0);
}

void MakeFBTransformFromAngles(SFBTransform *res, const CVec3 &pos, float ax, float az, float ay)
{
	MakeMatrixFromAngles(&res->forward, pos, ax, az, ay);
	FinishPair(res);
}

void MakeFBTransformPos(SFBTransform *res, const CVec3 &pos)
{
	res->forward = SHMatrix::Translation(pos);
	FinishPair(res);
}

void MakeFBTransformDegrees(SFBTransform *res, const CVec3 &pos, int degrees)
{
	MultiplyAffine(&res->forward, SHMatrix::Translation(pos), MakeRotationZ(degrees * RADIANS_PER_DEGREE));
	FinishPair(res);
}

void MakeFBTransform(SFBTransform *res, const CVec3 &scale, const CVec3 &pos, float angle)
{
	SHMatrix placed;
	MultiplyAffine(&placed, SHMatrix::Translation(pos), MakeRotationZ(angle));
	// Scaling the columns of the finished placement applies the scale before the rotation, along
	// the object's own axes, and leaves pos unscaled.
	res->forward.MultiplyByScale(placed, scale.x, scale.y, scale.z);
	FinishPair(res);
}

void MakeFBTransformQuat(SFBTransform *res, const CVec3 &scale, const CVec3 &pos, const CQuat &rot)
{
	// The translation goes in first because QuatToMatrix fills just the 3x3 part and keeps the
	// fourth column.
	SHMatrix placed = SHMatrix::Translation(pos);
	QuatToMatrix(rot, &placed);
	res->forward.MultiplyByScale(placed, scale.x, scale.y, scale.z);
	FinishPair(res);
}

void MakeFBTransformScale(SFBTransform *res, const CVec3 &pos, float scale)
{
	SHMatrix s = SHMatrix::Identity();
	s.m[0][0] = scale;
	s.m[1][1] = scale;
	s.m[2][2] = scale;
	// With the scale on the left, pos (10, 0, 0) and scale 2 put the object at x = 20, unlike
	// MakeFBTransform, which would leave it at 10.
	MultiplyAffine(&res->forward, s, SHMatrix::Translation(pos));
	FinishPair(res);
}

////////////////////////////////////////////////////////////////////////////////
float GetBoxCornerDist2(const SBound &bound, const SHMatrix &m)
{
	// The fourth column is left out, since moving a box does not change its diagonal.
	const CVec3 r0(m.m[0][0], m.m[0][1], m.m[0][2]);
	const CVec3 r1(m.m[1][0], m.m[1][1], m.m[1][2]);
	const CVec3 r2(m.m[2][0], m.m[2][1], m.m[2][2]);
	// Pick the signs that make the rows add up to the longest diagonal.
	const float s1 = Dot(r0, r1) < 0 ? -1.0f : 1.0f;
	CVec3 v = bound.halfSize.x * r0 + (s1 * bound.halfSize.y) * r1;
	// This sign is chosen against the partial sum, so it depends on s1 being settled first. Under
	// a pure rotation the rows are perpendicular and signs do not matter: half sizes (3, 4, 12)
	// give 9 + 16 + 144 = 169.
	const float s2 = Dot(v, r2) < 0 ? -1.0f : 1.0f;
	v = v + (s2 * bound.halfSize.z) * r2;
	return Length2(v);
}

void TransformBound(SBound *res, const SBound &src, const SHMatrix &m)
{
	const CVec4 c = m.TransformPoint(src.centre);
	// Taken before res is written, because res may be src and the half sizes are still needed. The
	// source radius is not used.
	const float radius = std::sqrt(GetBoxCornerDist2(src, m));
	res->centre = c.GetXYZ();
	res->radius = radius;
	// The box becomes a cube around the sphere, so its old shape is lost and a second transform
	// grows it: half sizes (3, 4, 12) give radius 13, and then a cube of 13 gives about 22.5.
	res->halfSize = CVec3(radius, radius, radius);
}
