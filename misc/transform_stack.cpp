/*
 * Builds a view's projection, stacks camera and object transforms on it, and uses the resulting
 * clip-space matrix to cull spheres and boxes and to convert between world and screen. Setting a
 * projection empties the stack, rebuilds the six view planes and resets the base mask, so the
 * camera, object transforms and extra planes have to follow it. Tests measure clip-space points
 * against the planes the current mask leaves active, and nested volumes push narrower masks. Boxes
 * that the sphere test can't settle are clipped face by face in a vertex pool shared by all
 * stacks.
 */
#include "misc/transform_stack.h"

#include <cmath>

namespace
{
constexpr float RADIANS_PER_DEGREE = 0.017453292f;
constexpr uint32_t VIEW_PLANES_MASK = 63;

// Shared vertex pool of the box test: its eight corners sit in the first
// eight entries, each clipped face appends above them. Visibility tests run on
// the render thread only.
CPolygonClipper &GetBoxClipper()
{
	static CPolygonClipper clipper;
	return clipper;
}

CVec4 MakeRow(const SHMatrix &m, int row)
{
	return CVec4(m.m[row][0], m.m[row][1], m.m[row][2], m.m[row][3]);
}

void SetRow(SHMatrix *m, int row, const CVec4 &v)
{
	m->m[row][0] = v.x;
	m->m[row][1] = v.y;
	m->m[row][2] = v.z;
	m->m[row][3] = v.w;
}

float RowLength3(const SHMatrix &m, int row)
{
	return Length(CVec3(m.m[row][0], m.m[row][1], m.m[row][2]));
}

// Bounds of a sphere's projection along one screen axis (see GetSphereScreenRect).
void GetProjectedRange(float *lo, float *hi, float coord, float axisLength, float k, float radius, float toScreen)
{
	// u and k are the sideways offset and the depth in radii; k must exceed 1. Each edge is
	// divided by the nearest or farthest depth, whichever pushes it outwards, so the range may be
	// too wide but not too narrow. With u = 2 and k = 5 it runs from 1/6 to 3/4.
	const float u = (coord / axisLength) / radius;
	const float low = u - 1 >= 0 ? (u - 1) / (k + 1) : (u - 1) / (k - 1);
	const float high = u + 1 >= 0 ? (u + 1) / (k - 1) : (u + 1) / (k + 1);
	*lo = low * toScreen;
	*hi = high * toScreen;
}
} // namespace

////////////////////////////////////////////////////////////////////////////////
CTransformStack::CTransformStack()
{
	SetProjection(SHMatrix::Identity());
}

void CTransformStack::SetProjectionPair(const SHMatrix &projection)
{
	depth = 0;
	pairs[0].forward = projection;
	InvertMatrix(&pairs[0].backward, projection);
}

void CTransformStack::SetPerspective(float aspect, float fovDegrees, float nearZ, float farZ, const CVec2 &shift)
{
	const float f = fovDegrees * RADIANS_PER_DEGREE;
	const float q = farZ / (farZ - nearZ);
	const float halfTan = std::tan(f / 2);
	// The vertical angle follows from the horizontal one and the aspect.
	const float halfVertical = std::atan(aspect * halfTan);
	SHMatrix p;
	p.m[0][0] = 1 / halfTan;
	p.m[0][2] = shift.x;
	p.m[1][1] = 1 / std::tan(halfVertical);
	p.m[1][2] = shift.y;
	// With near 1 and far 101, q is 1.01, so eye depth 1 gives Z = 0 and depth 101 gives Z = 101,
	// equal to W.
	p.m[2][2] = q;
	p.m[2][3] = -q * nearZ;
	p.m[3][2] = 1;
	SetProjection(p);
}

void CTransformStack::SetPerspectiveForScreen(const CVec2 &screenSize, float fovDegrees, float nearZ, float farZ, const CVec2 &shift)
{
	const float aspect = (screenSize.x == 0 || screenSize.y == 0) ? 1.0f : screenSize.y / screenSize.x;
	SetPerspective(aspect, fovDegrees, nearZ, farZ, shift);
}

void CTransformStack::SetOrthographic(float width, float height, float nearZ, float farZ)
{
	SHMatrix p;
	p.m[0][0] = 2 / width;
	p.m[1][1] = 2 / height;
	p.m[2][2] = 1 / (farZ - nearZ);
	p.m[2][3] = -nearZ / (farZ - nearZ);
	p.m[3][3] = 1;
	SetProjection(p);
}

void CTransformStack::SetScreenOrthographic(float width, float height)
{
	const float w = width > 1 ? width : 1;
	const float h = height > 1 ? height : 1;
	SHMatrix p;
	p.m[0][0] = 2 / w;
	p.m[0][3] = -1;
	p.m[1][1] = -2 / h;
	p.m[1][3] = 1;
	p.m[2][2] = 0.0010001f;
	p.m[2][3] = -0.00010001f;
	p.m[3][3] = 1;
	SetProjection(p);
}

void CTransformStack::SetProjection(const SHMatrix &projection)
{
	SetProjectionPair(projection);
	BuildClipPlanes();
}

void CTransformStack::SetSubRectProjection(const CTransformStack &src, const CVec2 &corner, const CVec2 &size)
{
	const SFBTransform &srcProjection = src.pairs[0];
	SHMatrix p = srcProjection.forward;
	const CVec4 row3 = MakeRow(p, 3);
	const float f = 1 / size.x;
	const float g = f * (1 - 2 * corner.x - size.x);
	// For the right half, corner.x = 0.5 and size.x = 0.5 give f = 2 and g = -1, so device x from
	// 0 to 1 spreads over -1 to 1. The offset is a multiple of the W row so that it survives the
	// divide.
	SetRow(&p, 0, f * MakeRow(p, 0) + g * row3);
	const float h = 1 / size.y;
	const float k = h * (2 * corner.y + size.y - 1);
	SetRow(&p, 1, h * MakeRow(p, 1) + k * row3);
	// Taken before touching our own pairs: src may be this very stack.
	SHMatrix rest;
	MultiplyMatrix(&rest, srcProjection.backward, src.Get());
	SetProjection(p);
	// Everything src had above its projection returns as one level, so depth ends at 1 however
	// deep src was.
	Push(rest);
}

void CTransformStack::SetCamera(const SHMatrix &placement)
{
	// Keeps the projection and planes but drops the other levels; the two pushes below leave five
	// of the eight levels for object transforms.
	depth = 0;
	// Eye space has y up and z forward, the world's habit y forward and z up.
	SHMatrix exchangeYZ;
	exchangeYZ.m[0][0] = 1;
	exchangeYZ.m[1][2] = 1;
	exchangeYZ.m[2][1] = 1;
	exchangeYZ.m[3][3] = 1;
	Push(exchangeYZ);
	// A singular placement leaves the view at the camera-free transform.
	SHMatrix view = SHMatrix::Identity();
	InvertAffine(&view, placement);
	Push(view);
}

bool CTransformStack::Push(const SHMatrix &transform)
{
	if (depth + 1 >= MAX_LEVELS)
		return false;
	SFBTransform &next = pairs[depth + 1];
	MultiplyAffine(&next.forward, pairs[depth].forward, transform);
	InvertMatrix(&next.backward, next.forward);
	++depth;
	return true;
}

void CTransformStack::Pop()
{
	if (depth > 0)
		--depth;
}

////////////////////////////////////////////////////////////////////////////////
void CTransformStack::BuildClipPlanes()
{
	static const CVec4 viewPlanes[6] = {
		CVec4(1, 0, 0, 1),  // left
		CVec4(-1, 0, 0, 1), // right
		CVec4(0, 1, 0, 1),  // bottom
		CVec4(0, -1, 0, 1), // top
		CVec4(0, 0, -1, 1), // far
		CVec4(0, 0, 1, 0),  // near
	};
	SHMatrix t;
	t.Transpose(pairs[0].forward);
	for (int i = 0; i < 6; ++i)
	{
		// T * c is the plane in eye space; scaling by its normal's length
		// turns plane . clip point into an eye-space distance.
		const CVec4 eyePlane = t.TransformVec4(viewPlanes[i]);
		// In a perspective view the near plane's eye-space normal has length q, so Z = q * (z -
		// nearZ) divided by q leaves the distance z - nearZ.
		const float len = Length(eyePlane.GetXYZ());
		planes[i] = viewPlanes[i] * (1 / len);
	}
	planeCount = 6;
	masks[0] = VIEW_PLANES_MASK;
}

bool CTransformStack::AddClipPlane(const CVec4 &plane)
{
	if (planeCount >= MAX_PLANES)
		return false;
	// Stored as given, so the caller scales it to eye-space distance for the radius tests. Masks
	// already pushed don't gain the new bit. Seven planes give mask 127; 32 need their own case
	// because shifting by 32 is undefined.
	planes[planeCount++] = plane;
	masks[0] = planeCount >= 32 ? 0xffffffffu : (1u << planeCount) - 1;
	return true;
}

void CTransformStack::PushMask(uint32_t mask)
{
	++maskDepth;
	if (maskDepth < MAX_MASKS)
		masks[maskDepth] = mask;
}

void CTransformStack::PopClipMask()
{
	if (maskDepth > 0)
		--maskDepth;
}

bool CTransformStack::IsSphereVisible(const CVec4 &sphere) const
{
	// An empty mask leaves nothing to test, so the sphere passes untransformed. The radius is
	// compared unscaled with eye-space distances and must be in the same units.
	const uint32_t mask = GetClipMask();
	if (mask == 0)
		return true;
	const CVec4 c = Get().TransformPoint(sphere.GetXYZ());
	for (int i = 0; i < planeCount; ++i)
	{
		if ((mask & (1u << i)) && Dot(planes[i], c) < -sphere.w)
			return false;
	}
	return true;
}

bool CTransformStack::PushClipMask(const CVec4 &sphere)
{
	uint32_t mask = GetClipMask();
	if (mask != 0)
	{
		const CVec4 c = Get().TransformPoint(sphere.GetXYZ());
		for (int i = 0; i < planeCount; ++i)
		{
			const uint32_t bit = 1u << i;
			if (!(mask & bit))
				continue;
			// For radius 2, d = -3 rejects the sphere, d = 5 clears the plane's bit, and d = 1
			// keeps it for the contents. Nothing is pushed on false, so PopClipMask belongs only
			// after a true result.
			const float d = Dot(planes[i], c);
			if (d < -sphere.w)
				return false;
			if (d > sphere.w)
				mask &= ~bit;
		}
	}
	PushMask(mask);
	return true;
}

bool CTransformStack::PushClipMaskForBound(const SBound &bound)
{
	uint32_t mask = GetClipMask();
	bool centreBehind = false;
	if (mask != 0)
	{
		const CVec4 c = Get().TransformPoint(bound.centre);
		for (int i = 0; i < planeCount; ++i)
		{
			const uint32_t bit = 1u << i;
			if (!(mask & bit))
				continue;
			const float d = Dot(planes[i], c);
			if (d < -bound.radius)
				return false;
			if (d > bound.radius)
				mask &= ~bit;
			if (d < 0)
				centreBehind = true;
		}
	}
	// Pushed before the box test because IsBoxVisible reads the current mask and so skips the
	// planes just cleared; a failed box takes it off again.
	PushMask(mask);
	if (centreBehind)
	{
		const CVec4 centre(bound.centre, bound.radius);
		const CVec3 &h = bound.halfSize;
		if (!IsBoxVisible(centre, CVec3(h.x, 0, 0), CVec3(0, h.y, 0), CVec3(0, 0, h.z)))
		{
			PopClipMask();
			return false;
		}
	}
	return true;
}

bool CTransformStack::IsBoundVisible(const SBound &bound) const
{
	const CVec3 &h = bound.halfSize;
	return IsBoundVisible(CVec4(bound.centre, bound.radius), CVec3(h.x, 0, 0), CVec3(0, h.y, 0), CVec3(0, 0, h.z));
}

bool CTransformStack::IsOrientedBoundVisible(const CVec4 &centreRadius, const CVec3 &axisA, const CVec3 &axisB, const CVec3 &axisC) const
{
	return IsBoundVisible(centreRadius, axisA, axisB, axisC);
}

bool CTransformStack::IsBoundVisible(const CVec4 &centreRadius, const CVec3 &axisA, const CVec3 &axisB, const CVec3 &axisC) const
{
	const uint32_t mask = GetClipMask();
	if (mask == 0)
		return true;
	// Quick decision on the bounding sphere; the box only when it straddles.
	const CVec4 c = Get().TransformPoint(centreRadius.GetXYZ());
	bool centreBehind = false;
	for (int i = 0; i < planeCount; ++i)
	{
		if (!(mask & (1u << i)))
			continue;
		const float d = Dot(planes[i], c);
		if (d < -centreRadius.w)
			return false;
		if (d < 0)
			centreBehind = true;
	}
	// A centre in front of the tested planes is itself in view, so the box needs no clipping. With
	// radius 5, a distance of -2 to one plane leaves the answer to the box.
	if (!centreBehind)
		return true;
	return IsBoxVisible(centreRadius, axisA, axisB, axisC);
}

bool CTransformStack::IsBoxVisible(const CVec4 &centre, const CVec3 &axisA, const CVec3 &axisB, const CVec3 &axisC) const
{
	static const int faces[6][4] = {
		{3, 2, 1, 0}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7},
	};
	const SHMatrix &forward = Get();
	const SHMatrix &backward = GetBackward();
	const CVec4 c = forward.TransformPoint(centre.GetXYZ());
	const CVec4 a = forward.TransformVec4(CVec4(axisA, 0));
	const CVec4 b = forward.TransformVec4(CVec4(axisB, 0));
	const CVec4 d = forward.TransformVec4(CVec4(axisC, 0));

	CPolygonClipper &clipper = GetBoxClipper();
	CVec3 world[8];
	for (int i = 0; i < 8; ++i)
	{
		const float sa = (i == 1 || i == 2 || i == 5 || i == 6) ? 1.0f : -1.0f;
		const float sb = (i == 2 || i == 3 || i == 6 || i == 7) ? 1.0f : -1.0f;
		const float sc = i >= 4 ? 1.0f : -1.0f;
		const CVec4 corner = c + sa * a + sb * b + sc * d;
		clipper.Vertex(i) = corner;
		world[i] = backward.TransformVec4(corner).GetXYZ();
	}
	// The middle of the view axis, in the same space as the corners.
	const CVec4 ref4 = backward.TransformVec4(CVec4(0, 0, 1, 2));
	// This is the middle of the depth range, not of the distance: with near 1 and far 101 it lies
	// at eye depth 1.98.
	const CVec3 ref(ref4.x / ref4.w, ref4.y / ref4.w, ref4.z / ref4.w);

	const uint32_t mask = GetClipMask();
	for (const int(&face)[4] : faces)
	{
		const CVec3 &k0 = world[face[0]];
		const CVec3 &k1 = world[face[1]];
		const CVec3 &k2 = world[face[2]];
		// The cross product is the face's outward normal, provided axisA x axisB points along
		// axisC. Only faces with ref on their inner side are clipped: for a box from -1 to 1 and
		// ref at (0, 0, -5), the z = -1 face gives -16 and is skipped, the z = 1 face gives 24 and
		// is clipped.
		if (!(Dot(k1 - ref, Cross(k2 - k1, k0 - k1)) > 0))
			continue;
		CPolygonClipper::SPolygon polygons[2];
		polygons[0].count = 4;
		for (int i = 0; i < 4; ++i)
			polygons[0].indices[i] = face[i];
		// Each face reuses the pool above the eight corners, which must stay intact for the faces
		// that follow.
		clipper.SetNextFree(8);
		int current = 0;
		bool kept = true;
		for (int i = 0; i < planeCount && kept; ++i)
		{
			if (!(mask & (1u << i)))
				continue;
			// Clip empties its result before reading the source, so two polygons take turns; using
			// one for both would lose the face.
			kept = clipper.Clip(&polygons[1 - current], polygons[current], planes[i]);
			current = 1 - current;
		}
		if (kept)
			return true;
	}
	return false;
}

////////////////////////////////////////////////////////////////////////////////
bool CTransformStack::GetSphereScreenRect(CVec4 *rect, const CVec3 &centre, float radius) const
{
	const SHMatrix &m = Get();
	const CVec4 c = m.TransformPoint(centre);
	const uint32_t mask = GetClipMask();
	for (int i = 0; i < planeCount; ++i)
	{
		if ((mask & (1u << i)) && Dot(planes[i], c) < -radius)
			return false;
	}
	const float s0 = RowLength3(m, 0);
	const float s1 = RowLength3(m, 1);
	const float s3 = RowLength3(m, 3);
	// Behind the eye, a point, or the eye within the sphere: all of the view.
	if (c.w <= 0 || radius == 0 || (c.w / s3) / radius <= 1)
	{
		*rect = CVec4(-1, -1, 1, 1);
		return true;
	}
	// The test above leaves only k > 1, so the k - 1 divisors stay positive. The rectangle isn't
	// clamped and may reach past -1 or 1.
	const float k = (c.w / s3) / radius;
	GetProjectedRange(&rect->x, &rect->z, c.x, s0, k, radius, s0 / s3);
	GetProjectedRange(&rect->y, &rect->w, c.y, s1, k, radius, s1 / s3);
	return true;
}

bool CTransformStack::ProjectToScreen(const CVec3 &point, const CVec2 &screenSize, CVec2 *pixel) const
{
	const CVec4 p = Get().TransformPoint(point);
	// The absolute value keeps a point behind the eye on its own side instead of mirroring it: x =
	// 2 and W = -4 give 0.5, not -0.5. A true result therefore doesn't mean the point is in front.
	const float w = std::fabs(p.w);
	const float x = p.x / w;
	const float y = p.y / w;
	if (pixel)
	{
		pixel->x = (x + 1) * screenSize.x * 0.5f;
		pixel->y = (0.5f - 0.5f * y) * screenSize.y;
	}
	return std::fabs(x) <= 1 && std::fabs(y) <= 1;
}

void CTransformStack::ScreenToWorldDir(CVec3 *dir, CVec3 *origin, const CVec2 &screenSize, const CVec2 &pixel) const
{
	SHMatrix cameraToWorld;
	// The inverse of projection times view, multiplied by the projection, leaves the inverse view.
	// Transforms pushed above the camera stay in it, and the ray then comes out in that object's
	// space.
	MultiplyMatrix(&cameraToWorld, GetBackward(), pairs[0].forward);
	const CVec4 device(2 * pixel.x / screenSize.x - 1, 1 - 2 * pixel.y / screenSize.y, 1, 1);
	const CVec4 far4 = pairs[0].backward.TransformVec4(device);
	const CVec3 farPoint(far4.x / far4.w, far4.y / far4.w, far4.z / far4.w);
	*dir = cameraToWorld.RotateVector(farPoint);
	*origin = cameraToWorld.GetTranslation();
}

////////////////////////////////////////////////////////////////////////////////
bool CPolygonClipper::Clip(SPolygon *res, const SPolygon &src, const CVec4 &plane)
{
	res->count = 0;
	if (src.count <= 0)
		return false;
	auto emit = [res](int index) {
		if (res->count < MAX_POLYGON)
			res->indices[res->count++] = index;
	};
	auto emitCrossing = [&](int prev, float dPrev, int cur, float dCur) {
		if (nextFree >= POOL_SIZE)
			return;
		// With dPrev = 3 and dCur = -1 the new point is 3/4 cur + 1/4 prev, whose distance is 0.
		// Callers pass one distance above zero and one not above it, so denom can't be 0.
		const CVec4 sum = dPrev * pool[cur] - dCur * pool[prev];
		const float denom = dPrev - dCur;
		pool[nextFree] = CVec4(sum.x / denom, sum.y / denom, sum.z / denom, sum.w / denom);
		emit(nextFree++);
	};
	int prev = src.indices[src.count - 1];
	float dPrev = Dot(plane, pool[prev]);
	for (int i = 0; i < src.count; ++i)
	{
		const int cur = src.indices[i];
		const float dCur = Dot(plane, pool[cur]);
		// A vertex exactly on the plane counts as behind, so a polygon that only touches the plane
		// vanishes.
		if (dCur > 0)
		{
			if (dPrev <= 0)
				emitCrossing(prev, dPrev, cur, dCur);
			emit(cur);
		}
		else if (dPrev > 0)
			emitCrossing(prev, dPrev, cur, dCur);
		prev = cur;
		dPrev = dCur;
	}
	return res->count > 0;
}
