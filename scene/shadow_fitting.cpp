/*
 * Fits the shadow map of a parallel light to the part of the scene in view. FitShadowProjection
 * clips the view volume to the scene's box, giving one volume for casters and one for receivers,
 * sweeps the casters' volume towards the light, and picks the rotation about the light direction
 * that encloses the receivers in the smallest rectangle. The rectangle becomes a warped mapping to
 * 0..1, and the swept volume becomes clip planes. Points are homogeneous throughout: w 0 is a
 * direction at infinity, and a shared corner must match exactly in all four components for faces
 * to be joined.
 */
#include "scene/shadow_fitting.h"

#include <algorithm>
#include <cmath>

namespace NGScene
{
namespace
{
// Degrees chosen by the latest fit, a multiple of 5 from 0 to 85, or -1 while none has been
// chosen.
int lastFitAngle = -1;

// Negating all four components keeps the point but flips the sign of its plane distance. For the
// plane x >= 0, (1, 0, 0, -1) is the point x = -1 yet gives +1; negated, it gives -1 and counts as
// outside.
CVec4 Positive(const CVec4 &p) { return p.w < 0 ? CVec4(-p.x, -p.y, -p.z, -p.w) : p; }

bool Equal(const CVec4 &a, const CVec4 &b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// The point where an edge meets the plane, from the plane distances dp and dc of its ends, which
// have opposite signs. Each formula gives the same point when the ends are swapped; neighbouring
// faces walk their shared edge in opposite directions, and the cap is chained by exact comparison.
CVec4 Crossing(const CVec4 &previous, float dp, const CVec4 &current, float dc)
{
	if (previous.w == current.w)
	{
		// Plain interpolation that keeps w: dp = -1 and dc = 3 give (3 * previous + current) / 4,
		// a quarter of the way along.
		const CVec4 q = current * (-dp) + previous * dc;
		return q * (1.0f / (dc - dp));
	}
	if (previous.w != 0 && current.w != 0)
	{
		// Dividing by q.w also makes w positive, since the weighted sum comes out negative when
		// the edge leaves the kept side.
		CVec4 q = previous * dc - current * dp;
		q = q * (1.0f / q.w);
		Normalize4(&q);
		return q;
	}
	// With one end at infinity the finite end slides along that direction, so the result keeps the
	// finite end's w.
	if (current.w == 0)
		return dc == 0 ? current : previous - current * (dp / dc);
	return dp == 0 ? previous : current - previous * (dc / dp);
}
} // namespace

// Squeezes any s into -1..1, steepest at 0: 1 gives 0.707 and 10 gives 0.995. Points near the
// origin of s therefore get more of the map than distant ones.
float ShadowWarp(float s) { return s / std::sqrt(1 + s * s); }

void Normalize4(CVec4 *v)
{
	const double s = static_cast<double>(v->x) * v->x + static_cast<double>(v->y) * v->y + static_cast<double>(v->z) * v->z +
		static_cast<double>(v->w) * v->w;
	// Vectors already of unit length stay bit for bit the same, and a vector near zero is left
	// alone instead of being divided by its length.
	if (std::fabs(s - 1) < 1e-12 || s < 1e-24)
		return;
	*v *= static_cast<float>(1.0 / std::sqrt(s));
}

CVec2 SShadowProjection::Map(const CVec3 &p) const
{
	const CVec4 h(p, 1);
	return CVec2(ShadowWarp(Dot(rowU, h)) * scaleU + offsetU, ShadowWarp(Dot(rowV, h)) * scaleV + offsetV);
}

SConvexFace MakeConvexFace(const std::vector<CVec4> &points)
{
	SConvexFace face;
	face.points = points;
	if (points.size() < 3)
		return face;
	const CVec4 a = Positive(points[0]), b = Positive(points[1]), c = Positive(points[2]);
	// The edge vectors are scaled by the w of both ends instead of divided, so a point at infinity
	// simply contributes its direction.
	const CVec3 ab = b.GetXYZ() * a.w - a.GetXYZ() * b.w;
	const CVec3 ac = c.GetXYZ() * a.w - a.GetXYZ() * c.w;
	const CVec3 n = Cross(ab, ac);
	// Face planes mean n.p = w, unlike the planes given to ClipConvexVolume, which keep n.p + w >=
	// 0. The normal is scaled by the first point's w, so that point should be a finite one.
	face.plane = CVec4(n * std::fabs(a.w), Dot(n, a.GetXYZ()));
	Normalize4(&face.plane);
	return face;
}

void BuildConvexMesh(SConvexMesh *mesh, const SConvexVolume &volume)
{
	*mesh = SConvexMesh();
	auto vertexIndex = [&](const CVec4 &p) {
		for (size_t i = 0; i < mesh->vertices.size(); ++i)
			if (Equal(mesh->vertices[i], p))
				return static_cast<int>(i);
		mesh->vertices.push_back(p);
		return static_cast<int>(mesh->vertices.size() - 1);
	};
	for (const SConvexFace &face : volume.faces)
	{
		SConvexMesh::SFace meshFace;
		meshFace.plane = face.plane;
		if (face.points.empty())
		{
			// An empty face still takes its slot, because ExtrudeConvexVolume uses one index for
			// the mesh's faces and the volume's.
			mesh->faces.push_back(meshFace);
			continue;
		}
		int previous = vertexIndex(face.points.back());
		for (const CVec4 &point : face.points)
		{
			const int current = vertexIndex(point);
			uint32_t ref = 0xFFFFFFFFu;
			for (size_t e = 0; e < mesh->edges.size(); ++e)
			{
				if (mesh->edges[e].first == previous && mesh->edges[e].second == current)
				{
					ref = static_cast<uint32_t>(e);
					break;
				}
				if (mesh->edges[e].first == current && mesh->edges[e].second == previous)
				{
					// The top bit marks an edge walked against its stored direction. If one face
					// stores 3 to 5 as edge e, its neighbour walking 5 to 3 refers to e with that
					// bit set.
					ref = static_cast<uint32_t>(e) | 0x80000000u;
					break;
				}
			}
			if (ref == 0xFFFFFFFFu)
			{
				mesh->edges.push_back({previous, current});
				ref = static_cast<uint32_t>(mesh->edges.size() - 1);
			}
			meshFace.edgeRefs.push_back(ref);
			previous = current;
		}
		mesh->faces.push_back(meshFace);
	}
}

// Keeps the part of the volume where Dot(plane, p) >= 0. Each face is cut on its own and remembers
// where its outline entered and left the kept side; those segments are then chained into a new
// face that closes the hole.
void ClipConvexVolume(SConvexVolume *volume, const CVec4 &plane)
{
	struct SSegment
	{
		CVec4 entry, exit;
	};
	std::vector<SSegment> segments;
	std::vector<SConvexFace> kept;
	for (SConvexFace &face : volume->faces)
	{
		for (CVec4 &p : face.points)
			p = Positive(p);
		std::vector<CVec4> out;
		bool haveEntry = false, haveExit = false;
		CVec4 entry, exit;
		if (face.points.empty())
			continue;
		// Starting from the last point brings the closing edge into the walk.
		CVec4 previous = face.points.back();
		float dp = Dot(plane, previous);
		for (const CVec4 &current : face.points)
		{
			const float dc = Dot(plane, current);
			if (dp < 0 && dc >= 0)
			{
				if (dc > 0)
				{
					entry = Crossing(previous, dp, current, dc);
					out.push_back(entry);
				}
				else
					entry = current;
				out.push_back(current);
				haveEntry = true;
			}
			else if (dp >= 0 && dc < 0)
			{
				if (dp > 0)
				{
					exit = Crossing(previous, dp, current, dc);
					out.push_back(exit);
				}
				else
					exit = previous;
				haveExit = true;
			}
			else if (dp >= 0 && dc >= 0)
				out.push_back(current);
			previous = current;
			dp = dc;
		}
		if (!out.empty())
		{
			SConvexFace newFace;
			newFace.points = std::move(out);
			// Cutting a face does not tilt it, so its plane carries over.
			newFace.plane = face.plane;
			kept.push_back(std::move(newFace));
		}
		if (haveEntry && haveExit)
			segments.push_back({entry, exit});
	}
	volume->faces = std::move(kept);
	// No face crossed the plane: the volume is untouched or gone, and there is no hole to close.
	if (segments.empty())
		return;
	std::vector<CVec4> cap;
	// The chain steps from entry to exit, against the direction in which the cut faces run along
	// the same edges. The first segment's entry is left out because a closed chain ends on it:
	// four segments give four points.
	cap.push_back(segments.back().exit);
	segments.pop_back();
	for (bool found = true; found && !segments.empty();)
	{
		found = false;
		for (size_t i = 0; i < segments.size(); ++i)
			if (Equal(segments[i].entry, cap.back()))
			{
				cap.push_back(segments[i].exit);
				segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i));
				found = true;
				break;
			}
	}
	SConvexFace capFace;
	capFace.points = std::move(cap);
	// The sign of the normal turns outward while w stays, which converts n.p + w >= 0 into the n.p
	// = w form of face planes.
	capFace.plane = CVec4(-plane.x, -plane.y, -plane.z, plane.w);
	volume->faces.push_back(std::move(capFace));
}

void ExtrudeConvexVolume(SConvexVolume *out, const SConvexVolume &volume, const CVec3 &lightDirection)
{
	// Built apart from out, so out may be the same object as volume.
	SConvexVolume result;
	SConvexMesh mesh;
	BuildConvexMesh(&mesh, volume);
	std::vector<bool> lit(mesh.faces.size());
	// Only the sign matters, so normals need no unit length. With outward normals, lit faces are
	// those turned against the light's direction.
	for (size_t f = 0; f < mesh.faces.size(); ++f)
		lit[f] = Dot(lightDirection, mesh.faces[f].plane.GetXYZ()) < 0;
	std::vector<int> firstFace(mesh.edges.size(), -1), secondFace(mesh.edges.size(), -1);
	for (size_t f = 0; f < mesh.faces.size(); ++f)
		for (uint32_t ref : mesh.faces[f].edgeRefs)
		{
			const size_t e = ref & 0x7FFFFFFFu;
			if (ref & 0x80000000u)
				secondFace[e] = static_cast<int>(f);
			else
				firstFace[e] = static_cast<int>(f);
		}
	const CVec4 infinity(-lightDirection, 0);
	for (size_t e = 0; e < mesh.edges.size(); ++e)
	{
		// Only outline edges, between a lit and an unlit face, grow a side; an edge with a face on
		// one side only is skipped.
		if (firstFace[e] < 0 || secondFace[e] < 0 || lit[firstFace[e]] == lit[secondFace[e]])
			continue;
		const CVec4 &a = mesh.vertices[mesh.edges[e].first];
		const CVec4 &b = mesh.vertices[mesh.edges[e].second];
		// The new side runs along the edge in the direction of the lit face it replaces, keeping
		// the winding consistent. Infinity comes last because MakeConvexFace scales by the first
		// point's w.
		if (lit[firstFace[e]])
			result.faces.push_back(MakeConvexFace({a, b, infinity}));
		else
			result.faces.push_back(MakeConvexFace({b, a, infinity}));
	}
	// Lit faces are dropped, which leaves the volume open towards the light.
	for (size_t f = 0; f < volume.faces.size(); ++f)
		if (!lit[f])
			result.faces.push_back(volume.faces[f]);
	*out = std::move(result);
}

void ResetShadowProjection(SShadowProjection *projection, CTransformStack *lightStack)
{
	*projection = SShadowProjection();
	projection->rowU = CVec4(1, 0, 0, 0);
	projection->rowV = CVec4(0, 1, 0, 0);
	*lightStack = CTransformStack();
	lightStack->SetOrthographic(1, 1, 0.1f, 1000);
}

void BuildViewVolume(SConvexVolume *volume, const CTransformStack &view, float left, float right, float bottom, float top)
{
	const float xs[2] = {left, right}, ys[2] = {bottom, top};
	// Left undivided by w, so corners at infinity remain usable.
	CVec4 corners[2][2][2]; // [x][y][z]
	for (int x = 0; x < 2; ++x)
		for (int y = 0; y < 2; ++y)
			for (int z = 0; z < 2; ++z)
				corners[x][y][z] = view.GetBackward().TransformVec4(CVec4(xs[x], ys[y], static_cast<float>(z), 1));
	// The six faces, each by four corners given as (x, y, z) with -1 as index 0.
	static const int faceCorners[6][4][3] = {
		{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}},
		{{1, 1, 0}, {1, 0, 0}, {1, 0, 1}, {1, 1, 1}},
		{{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
		{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}},
		{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
		{{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
	};
	volume->faces.clear();
	for (const auto &face : faceCorners)
	{
		std::vector<CVec4> points;
		for (const auto &c : face)
			points.push_back(corners[c[0]][c[1]][c[2]]);
		volume->faces.push_back(MakeConvexFace(points));
	}
}

void BuildShadowVolumes(SConvexVolume *casters, SConvexVolume *receivers, const CTransformStack &view, float casterHeight,
	const SBound &sceneBound, float receiverHeight)
{
	SConvexVolume volume;
	BuildViewVolume(&volume, view, -1, 1, -1, 1);
	// Half a unit of margin on every side keeps a flat scene from giving a volume without
	// thickness.
	const CVec3 h = sceneBound.halfSize + CVec3(0.5f, 0.5f, 0.5f);
	const CVec3 &c = sceneBound.centre;
	const float zmin = c.z - h.z, zmax = c.z + h.z;
	// The floor is never below -0.5: a zmin of -4 gives -0.5, a zmin of 2 gives 2.
	ClipConvexVolume(&volume, CVec4(0, 0, 1, -std::max(-0.5f, zmin)));
	ClipConvexVolume(&volume, CVec4(1, 0, 0, -(c.x - h.x)));
	ClipConvexVolume(&volume, CVec4(-1, 0, 0, c.x + h.x));
	ClipConvexVolume(&volume, CVec4(0, 1, 0, -(c.y - h.y)));
	ClipConvexVolume(&volume, CVec4(0, -1, 0, c.y + h.y));
	*receivers = volume;
	*casters = volume;
	// The two volumes differ only in their top. With casterHeight 10, zmax 20 and receiverHeight
	// 3, casters reach 10.5 and receivers 3; neither top goes below 0.5.
	ClipConvexVolume(casters, CVec4(0, 0, -1, std::max(0.5f, std::min(zmax, 1.05f * casterHeight))));
	ClipConvexVolume(receivers, CVec4(0, 0, -1, std::max(0.5f, std::min(receiverHeight, 1.05f * casterHeight))));
}

void ShadowLightBasis(const CVec3 &l, CVec3 *u, CVec3 *v)
{
	*u = Cross(l, CVec3(1, 0, 0));
	// For a unit l this holds when l lies within about 18 degrees of the x axis, where the first
	// cross product becomes too short to give a reliable direction.
	if (Length2(*u) < 0.1f)
		*u = Cross(l, CVec3(0, 1, 0));
	Normalize(u);
	*v = Cross(l, *u);
	Normalize(v);
}

int GetLastShadowFitAngle() { return lastFitAngle; }

void FitShadowProjection(SShadowProjection *projection, CTransformStack *lightStack, float minimumDistance, const CTransformStack &view,
	const CVec3 &lightDirection, float casterHeight, const SBound &sceneBound, float receiverHeight)
{
	lastFitAngle = -1;
	if (sceneBound.radius == 0)
	{
		ResetShadowProjection(projection, lightStack);
		return;
	}
	SConvexVolume casters, receivers, swept;
	BuildShadowVolumes(&casters, &receivers, view, casterHeight, sceneBound, receiverHeight);
	ExtrudeConvexVolume(&swept, casters, lightDirection);
	if (swept.IsEmpty())
	{
		ResetShadowProjection(projection, lightStack);
		return;
	}
	// Receiver points, distinct after division by w.
	std::vector<CVec3> points;
	for (const SConvexFace &face : receivers.faces)
		for (const CVec4 &p : face.points)
		{
			// A point at infinity has no position that a finite rectangle could enclose.
			if (p.w == 0)
				continue;
			const CVec3 q = p.GetXYZ() * (1.0f / p.w);
			if (std::find(points.begin(), points.end(), q) == points.end())
				points.push_back(q);
		}
	const SHMatrix &top = view.Get();
	float m = 1e38f;
	// The matrix's last row gives the view's w for a point; m is the smallest among the receivers.
	for (const CVec3 &p : points)
		m = std::min(m, top.m[3][0] * p.x + top.m[3][1] * p.y + top.m[3][2] * p.z + top.m[3][3]);
	CVec3 u, v;
	ShadowLightBasis(lightDirection, &u, &v);
	// In a perspective view the eye is the point whose projected w vanishes, so it is found by
	// taking (0, 0, 1, 0) backwards. An orthographic view yields w 0 here and has no such point.
	const CVec4 eyeH = view.GetBackward().TransformVec4(CVec4(0, 0, 1, 0));
	const bool orthographic = eyeH.w == 0;
	const CVec3 eye = orthographic ? CVec3() : eyeH.GetXYZ() * (1.0f / eyeH.w);
	// Without an eye the tiny factor keeps ordinary coordinates near 0, where the warp is almost a
	// straight line.
	const float k = orthographic ? 1e-5f : 0.2f / std::max(minimumDistance, m);
	auto range = [&](const CVec4 &row, float *lo, float *hi) {
		*lo = 1e38f;
		*hi = -1e38f;
		for (const CVec3 &p : points)
		{
			const float s = row.x * p.x + row.y * p.y + row.z * p.z + row.w;
			*lo = std::min(*lo, s);
			*hi = std::max(*hi, s);
		}
	};
	float best = 1e38f;
	CVec4 bestU(1, 0, 0, 0), bestV(0, 1, 0, 0);
	// A quarter turn only swaps the axes and gives the same area, so 85 is the last angle needed.
	// On equal areas the smaller angle wins.
	for (int angle = 0; angle <= 85; angle += 5)
	{
		const float a = static_cast<float>(angle) * 3.14159265f / 180.0f;
		const CVec3 u2 = u * std::cos(a) + v * std::sin(a);
		const CVec3 v2 = v * std::cos(a) - u * std::sin(a);
		CVec4 rowU, rowV;
		if (orthographic)
		{
			rowU = CVec4(u2 * k, 0);
			rowV = CVec4(v2 * k, 0);
		}
		else
		{
			// The offset puts the eye at 0, the warp's steepest place, so detail gathers around
			// the viewer.
			rowU = CVec4(u2, -Dot(u2, eye));
			rowV = CVec4(v2, -Dot(v2, eye));
		}
		float loU, hiU, loV, hiV;
		range(rowU, &loU, &hiU);
		range(rowV, &loV, &hiV);
		const float area = (hiU - loU) * (hiV - loV);
		if (area < best)
		{
			best = area;
			bestU = rowU;
			bestV = rowV;
			lastFitAngle = angle;
		}
	}
	const float t = std::max(1e-5f, k);
	auto finish = [&](CVec4 *row, float *scale, float *offset) {
		float lo, hi;
		// Measured before the row is multiplied by t, since lo and hi get that factor separately.
		range(*row, &lo, &hi);
		// The warped ends are mapped to 0 and 1. Ends of -0.75 and 1.333 warp to -0.6 and 0.8,
		// giving scale 0.714 and offset 0.429, so a warped value of 0.1 lands on 0.5.
		const float a = ShadowWarp(lo * t);
		const float b = ShadowWarp(hi * t);
		*scale = b > a ? 1.0f / (b - a) : 0.0f;
		*offset = -a * *scale;
		*row *= t;
	};
	projection->rowU = bestU;
	projection->rowV = bestV;
	finish(&projection->rowU, &projection->scaleU, &projection->offsetU);
	finish(&projection->rowV, &projection->scaleV, &projection->offsetV);

	*lightStack = CTransformStack();
	lightStack->SetProjection(SHMatrix::Identity());
	lightStack->ClearClipPlanes();
	for (const SConvexFace &face : swept.faces)
	{
		const CVec3 n = face.plane.GetXYZ();
		// Normalize4 spread unit length over all four components, so the normal alone must be
		// rescaled, and w with it. Negating the normal makes the inside of the swept volume the
		// positive side.
		const float len = Length(n);
		if (len > 0)
			lightStack->AddClipPlane(CVec4(-n * (1.0f / len), face.plane.w / len));
	}
}
} // namespace NGScene
