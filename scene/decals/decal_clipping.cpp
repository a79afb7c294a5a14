/*
 * Cuts indexed triangles against six planes and builds a small textured mesh from what remains.
 * The box and sphere entry points differ only in their planes, in which triangles they keep and in
 * how a point maps to texture coordinates; a shared template does the cutting, lifting and fan
 * triangulation. Each output vertex can also record its source triangle and corner weights, in
 * step with the mesh's vertices. PlaceOnPositions later uses those records to move the same mesh
 * without cutting again, and the finished mesh is turned into a drawable object.
 */
#include "scene/decals/decal_clipping.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"

namespace NGScene
{
namespace
{
// Indices are 16-bit, so with this limit the highest one is 65534.
constexpr size_t MAX_DECAL_VERTICES = 65535;

// Inside where Dot(normal, p) + offset >= 0.
struct SPlane
{
	CVec3 normal;
	float offset = 0;
	float Distance(const CVec3 &p) const { return Dot(normal, p) + offset; }
};

// A polygon corner with its weights on the source triangle's corners.
struct SClipPoint
{
	// The weights start as a unit vector per corner and are interpolated along with the position,
	// so they keep summing to 1.
	CVec3 p;
	CVec3 w;
};

// Sutherland-Hodgman against each plane in turn.
void ClipPolygon(std::vector<SClipPoint> *polygon, const SPlane *planes, int planeCount)
{
	std::vector<SClipPoint> next;
	for (int i = 0; i < planeCount && !polygon->empty(); ++i)
	{
		next.clear();
		const size_t n = polygon->size();
		for (size_t k = 0; k < n; ++k)
		{
			const SClipPoint &a = (*polygon)[k];
			const SClipPoint &b = (*polygon)[(k + 1) % n];
			const float da = planes[i].Distance(a.p), db = planes[i].Distance(b.p);
			if (da >= 0)
				next.push_back(a);
			// The edge crosses the plane. The two distances lie on different sides of the test, so
			// da - db is not zero and t stays within 0..1: da = 1, db = -3 gives t = 0.25, a
			// quarter of the way from a to b.
			if ((da >= 0) != (db >= 0))
			{
				const float t = da / (da - db);
				next.push_back(SClipPoint{a.p + (b.p - a.p) * t, a.w + (b.w - a.w) * t});
			}
		}
		polygon->swap(next);
	}
}

// keep sees the normal before it is scaled to unit length, so it may rely only on the sign of a
// dot product; map gets the unit normal.
template <class TKeep, class TMap>
void ClipTriangles(const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles, const SPlane *planes, int planeCount, TKeep &&keep,
	TMap &&map, SDecalMesh *mesh, std::vector<SDecalSource> *sources)
{
	mesh->Clear();
	if (sources)
		sources->clear();
	std::vector<SClipPoint> polygon;
	for (size_t t = 0; t + 2 < triangles.size(); t += 3)
	{
		if (triangles[t] >= positions.size() || triangles[t + 1] >= positions.size() || triangles[t + 2] >= positions.size())
			continue;
		const CVec3 &a = positions[triangles[t]], &b = positions[triangles[t + 1]], &c = positions[triangles[t + 2]];
		CVec3 normal = Cross(b - a, c - a);
		const float length = Length(normal);
		// Written as a negated comparison so that a NaN length is dropped along with a zero one,
		// before the division below.
		if (!(length > 0) || !keep(a, normal))
			continue;
		normal = normal * (1.0f / length);
		polygon.assign({SClipPoint{a, CVec3(1, 0, 0)}, SClipPoint{b, CVec3(0, 1, 0)}, SClipPoint{c, CVec3(0, 0, 1)}});
		ClipPolygon(&polygon, planes, planeCount);
		// A polygon that would pass the limit is left out whole; a later one with fewer corners
		// may still fit.
		if (polygon.size() < 3 || mesh->vertices.size() + polygon.size() > MAX_DECAL_VERTICES)
			continue;
		const uint16_t first = static_cast<uint16_t>(mesh->vertices.size());
		for (const SClipPoint &point : polygon)
		{
			SDecalVertex vertex;
			vertex.position = point.p + normal * DECAL_LIFT;
			vertex.normal = normal;
			// Mapped from the point before the lift, so the lift does not shift the image.
			map(point.p, normal, &vertex.u, &vertex.v);
			mesh->vertices.push_back(vertex);
			if (sources)
				sources->push_back(SDecalSource{static_cast<uint32_t>(t), point.w});
		}
		// A triangle cut by planes stays convex, so a fan from its first corner covers it: five
		// corners give (0,1,2), (0,2,3) and (0,3,4).
		for (size_t k = 1; k + 1 < polygon.size(); ++k)
		{
			mesh->triangles.push_back(first);
			mesh->triangles.push_back(static_cast<uint16_t>(first + k));
			mesh->triangles.push_back(static_cast<uint16_t>(first + k + 1));
		}
	}
}

// 1.0 becomes 2048; values outside -16 to just under 16 are clamped instead of wrapping round.
int16_t TextureCoordinate(float value)
{
	return static_cast<int16_t>(std::clamp(static_cast<int>(std::lround(value * 2048.0f)), -32768, 32767));
}
} // namespace

int SDecalMesh::Serialize(IBinSaver &saver)
{
	saver.AddRawVector(1, &vertices);
	saver.AddRawVector(2, &triangles);
	return 0;
}

void ClipToDecalBox(const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles, const CVec3 &centre, const CVec3 &forward,
	const CVec2 &size, const CVec2 &texCentre, SDecalMesh *mesh, std::vector<SDecalSource> *sources)
{
	CVec3 f = forward;
	Normalize(&f);
	// With forward almost along z, the cross product with z would be close to zero and u would
	// have no reliable direction, so y is used there.
	const CVec3 reference = std::fabs(f.z) < 0.99f ? CVec3(0, 0, 1) : CVec3(0, 1, 0);
	CVec3 u = Cross(f, reference);
	Normalize(&u);
	const CVec3 v = Cross(u, f);
	const float hu = size.x * 0.5f, hv = size.y * 0.5f;
	// Each pair bounds one axis: with size.x = 4, hu is 2 and points from -2 to 2 along u from the
	// centre are kept.
	const SPlane planes[6] = {
		{u, hu - Dot(u, centre)},
		{-u, hu + Dot(u, centre)},
		{v, hv - Dot(v, centre)},
		{-v, hv + Dot(v, centre)},
		{f, 0.5f - Dot(f, centre)},
		{-f, 0.5f + Dot(f, centre)},
	};
	// The mapping below divides by both sizes, so an empty box ends here with empty outputs.
	if (!(size.x > 0) || !(size.y > 0))
	{
		mesh->Clear();
		if (sources)
			sources->clear();
		return;
	}
	ClipTriangles(
		positions, triangles, planes, 6, [&](const CVec3 &, const CVec3 &normal) { return Dot(normal, f) < 0; },
		[&](const CVec3 &p, const CVec3 &, float *tu, float *tv) {
			// v is subtracted, so the texture's second coordinate falls as the point moves along
			// v.
			const CVec3 d = p - centre;
			*tu = texCentre.x + Dot(d, u) / size.x;
			*tv = texCentre.y - Dot(d, v) / size.y;
		},
		mesh, sources);
}

void ClipToDecalSphere(const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles, const CVec3 &centre, float radius,
	SDecalMesh *mesh, std::vector<SDecalSource> *sources)
{
	if (!(radius > 0))
	{
		mesh->Clear();
		if (sources)
			sources->clear();
		return;
	}
	const SPlane planes[6] = {
		{CVec3(1, 0, 0), radius - centre.x},
		{CVec3(-1, 0, 0), radius + centre.x},
		{CVec3(0, 1, 0), radius - centre.y},
		{CVec3(0, -1, 0), radius + centre.y},
		{CVec3(0, 0, 1), radius - centre.z},
		{CVec3(0, 0, -1), radius + centre.z},
	};
	ClipTriangles(
		positions, triangles, planes, 6, [&](const CVec3 &a, const CVec3 &normal) { return Dot(normal, centre - a) > 0; },
		[&](const CVec3 &p, const CVec3 &normal, float *tu, float *tv) {
			// Scales the cube to -0.5..0.5, so the coordinates run from 0 to 1 across it. On equal
			// normal components z wins over y, and y over x.
			const CVec3 d = (p - centre) * (0.5f / radius);
			const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
			if (az >= ax && az >= ay)
			{
				*tu = 0.5f + d.x;
				*tv = 0.5f - d.y;
			}
			else if (ay >= ax)
			{
				*tu = 0.5f + d.x;
				*tv = 0.5f - d.z;
			}
			else
			{
				*tu = 0.5f + d.y;
				*tv = 0.5f - d.z;
			}
		},
		mesh, sources);
}

void PlaceOnPositions(const std::vector<SDecalSource> &sources, const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles,
	SDecalMesh *mesh)
{
	// Sources and vertices are matched by index, so a list that does not belong to this mesh's
	// size leaves it untouched.
	if (sources.size() != mesh->vertices.size())
		return;
	for (size_t i = 0; i < sources.size(); ++i)
	{
		const uint32_t t = sources[i].firstIndex;
		if (t + 2 >= triangles.size() || triangles[t] >= positions.size() || triangles[t + 1] >= positions.size() ||
			triangles[t + 2] >= positions.size())
			continue;
		const CVec3 &a = positions[triangles[t]], &b = positions[triangles[t + 1]], &c = positions[triangles[t + 2]];
		CVec3 normal = Cross(b - a, c - a);
		const float length = Length(normal);
		// A triangle that has collapsed has no normal of its own; the vertex keeps its previous
		// one, which also gives the lift a direction.
		normal = length > 0 ? normal * (1.0f / length) : mesh->vertices[i].normal;
		const CVec3 &w = sources[i].weights;
		SDecalVertex &vertex = mesh->vertices[i];
		vertex.position = a * w.x + b * w.y + c * w.z + normal * DECAL_LIFT;
		vertex.normal = normal;
	}
}

CObjectInfo *MakeDecalObjectInfo(const SDecalMesh &mesh)
{
	CObjectInfo *info = new CObjectInfo;
	for (size_t i = 0; i < mesh.vertices.size(); ++i)
	{
		const SDecalVertex &vertex = mesh.vertices[i];
		info->positions.push_back(vertex.position);
		SPackedVertex packed;
		packed.u = TextureCoordinate(vertex.u);
		packed.v = TextureCoordinate(vertex.v);
		packed.normal = vertex.normal;
		info->packedVertices.push_back(packed);
		// Positions are not shared between vertices here, so the map is the identity.
		info->positionMap.push_back(static_cast<uint16_t>(i));
	}
	for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
		info->triangles.push_back(STriangle(mesh.triangles[t], mesh.triangles[t + 1], mesh.triangles[t + 2]));
	info->triangleCount = static_cast<int32_t>(info->triangles.size());
	return info;
}
} // namespace NGScene
