/*
 * Builds the mesh of a decal projected onto another object's surface. Recalc takes the source's
 * current mesh, and Build moves it into the world, skips triangles that face the wrong way or lie
 * too far off, clips the others to the image square and joins the pieces into one vertex and index
 * list. NeedUpdate compares the source's version with the one last seen, so the work is repeated
 * only after a change. MakeProjectedDecal is installed as an object creator during static
 * initialisation.
 */
#include "effects/decals/projected_decal_geometry.h"

#include <algorithm>

#include "effects/decals/decal_polygon.h"
#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/object_creators.h"

REGISTER_CLASS(0x442130, NGScene::CDecalGeometry)
DEFINE_REGISTRATION_UNIT(EffectsDecals)

namespace NGScene
{
namespace
{
// (M')^T n: normals follow the placement.
CVec3 TransposedTimes(const SHMatrix &m, const CVec3 &n)
{
	return CVec3(m.m[0][0] * n.x + m.m[1][0] * n.y + m.m[2][0] * n.z, m.m[0][1] * n.x + m.m[1][1] * n.y + m.m[2][1] * n.z,
		m.m[0][2] * n.x + m.m[1][2] * n.y + m.m[2][2] * n.z);
}
} // namespace

// Applies the inner transform first, then the quarter turn and position. The backward matrices are
// multiplied in the opposite order, as the inverse of a product requires.
SFBTransform SDecalPlacement::GetTransform() const
{
	SFBTransform turned;
	// Values 1 to 3 give 90, 180 and 270 degrees; any other value means no turn.
	const int quarter = orientation >= 1 && orientation <= 3 ? orientation : 0;
	MakeFBTransformDegrees(&turned, position, quarter * 90);
	if (!IsValid(transform))
		return turned;
	transform->Refresh();
	const SFBTransform &inner = transform->GetValue();
	SFBTransform result;
	MultiplyMatrix(&result.forward, turned.forward, inner.forward);
	MultiplyMatrix(&result.backward, inner.backward, turned.backward);
	return result;
}

int SDecalPlacement::Serialize(IBinSaver &saver)
{
	saver.Add(2, &position);
	saver.Add(3, &orientation);
	saver.AddObj(4, &transform);
	return 0;
}

CDecalGeometry::CDecalGeometry(CPtrFuncBase<CObjectInfo> *source, const SDecalPlacement &placement, const CVec3 &position,
	const CVec3 &direction, const CVec2 &size, float angle, const CVec2 &offset, float facing, float depth)
	: source(source), position(position), direction(direction), size(size), angle(angle), placement(placement), offset(offset), facing(facing),
	  depth(depth)
{
}

// Stores the version it has just seen, so a second call returns false until the source changes
// again.
bool CDecalGeometry::NeedUpdate()
{
	if (!IsValid(source))
		return false;
	source->Refresh();
	const bool changed = source->GetVersion() != sourceVersion;
	sourceVersion = source->GetVersion();
	return changed;
}

void CDecalGeometry::Recalc()
{
	if (!IsValid(source))
		return;
	source->Refresh();
	sourceVersion = source->GetVersion();
	const CObjectInfo *info = source->GetValue();
	// No mesh yet: the old result stays.
	if (!info)
		return;
	Build(*info);
	pValue = MakeDecalObjectInfo(mesh);
}

void CDecalGeometry::Build(const CObjectInfo &info)
{
	// Cleared before the early return below, so a mesh that misses the square yields an empty
	// decal and not the previous one.
	mesh.Clear();
	SDecalProjection projection;
	projection.Set(position, direction, size, angle, offset);
	// Shifts the decal off the surface it covers, so the two do not lie in the same plane.
	const CVec3 lift = projection.direction * PROJECTED_DECAL_LIFT;
	const SFBTransform placed = placement.GetTransform();

	// Every position into the world; the mesh is dropped whole when no
	// position lies beyond each of the square's four sides.
	std::vector<CVec3> world(info.positions.size());
	std::vector<CVec2> image(info.positions.size());
	uint32_t flags = 0;
	for (size_t i = 0; i < info.positions.size(); ++i)
	{
		world[i] = placed.forward.TransformPoint(info.positions[i]).GetXYZ() + lift;
		image[i] = CVec2(projection.U(world[i]), projection.V(world[i]));
		flags |= DecalSquareFlags(image[i].x, image[i].y);
	}
	if (flags != DECAL_SQUARE_ALL_SIDES)
		return;

	TDecalPolygon polygon;
	for (const STriangle &triangle : info.triangles)
	{
		size_t corners[3];
		bool inside = true;
		for (int k = 0; k < 3; ++k)
		{
			const uint16_t vertex = triangle[k];
			// The order matters: the vertex is checked against the map before the map is read.
			// Once one corner fails, the later ones are not looked up and the triangle is skipped.
			inside = inside && vertex < info.positionMap.size() && info.positionMap[vertex] < world.size() && vertex < info.packedVertices.size();
			corners[k] = inside ? info.positionMap[vertex] : 0;
		}
		if (!inside)
			continue;
		const CVec3 &p0 = world[corners[0]], &p1 = world[corners[1]], &p2 = world[corners[2]];
		const CVec3 n = Cross(p2 - p0, p1 - p0);
		const float length = Length(n);
		// The normal is not unit length, so the threshold is scaled by its length instead of
		// dividing. Triangles without area have no direction and pass this test.
		if (length > 0 && !(Dot(n, projection.direction) < facing * length))
			continue;
		polygon.clear();
		for (int k = 0; k < 3; ++k)
		{
			SDecalPolyVertex vertex;
			vertex.position = world[corners[k]];
			// The transposed inverse keeps normals perpendicular to the surface even under uneven
			// scaling.
			vertex.normal = TransposedTimes(placed.backward, info.packedVertices[triangle[k]].normal);
			vertex.u = image[corners[k]].x;
			vertex.v = image[corners[k]].y;
			polygon.push_back(vertex);
		}
		if (depth < NO_DEPTH_TEST)
		{
			float nearest = 1e30f, furthest = -1e30f;
			for (const SDecalPolyVertex &vertex : polygon)
			{
				const float d = Dot(vertex.position - projection.centre, projection.direction);
				nearest = std::min(nearest, d);
				furthest = std::max(furthest, d);
			}
			// Skips a triangle only when it lies wholly outside the range from -depth to depth.
			// With a depth of 2, distances 3 to 5 are skipped, while -1 to 5 is kept.
			if (nearest > depth || furthest < -depth)
				continue;
		}
		// A piece that would pass the vertex limit is left out whole, and a later, smaller one may
		// still fit.
		if (!ClipDecalPolygonToSquare(&polygon) || mesh.vertices.size() + polygon.size() > MAX_DECAL_VERTICES)
			continue;
		// A fan from the first vertex; the image's v runs downwards.
		const uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
		for (size_t k = 0; k < polygon.size(); ++k)
		{
			SDecalVertex vertex;
			vertex.position = polygon[k].position;
			vertex.normal = polygon[k].normal;
			vertex.tangentU = PackDecalTangent(projection.uAxis, vertex.normal);
			vertex.tangentV = PackDecalTangent(projection.vAxis, vertex.normal);
			vertex.u = polygon[k].u;
			vertex.v = 1 - polygon[k].v;
			mesh.vertices.push_back(vertex);
			// Four vertices starting at index 10 give the triangles 10, 11, 12 and 10, 12, 13.
			if (k >= 2)
			{
				mesh.triangles.push_back(first);
				mesh.triangles.push_back(static_cast<uint16_t>(first + k - 1));
				mesh.triangles.push_back(static_cast<uint16_t>(first + k));
			}
		}
	}
}

int CDecalGeometry::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &source);
	saver.Add(3, &position);
	saver.Add(4, &direction);
	saver.Add(5, &size);
	saver.Add(6, &angle);
	saver.AddStruct(7, &placement);
	saver.Add(8, &offset);
	saver.Add(9, &facing);
	saver.Add(10, &depth);
	// Built again from the source after a load.
	if (saver.IsReading())
		sourceVersion = 0;
	return 0;
}

namespace
{
CPtrFuncBase<CObjectInfo> *MakeProjectedDecal(CPtrFuncBase<CObjectInfo> *source, const SFBTransform &placement, const CVec3 &position,
	const CVec3 &direction, float size, float angle)
{
	SDecalPlacement fixed;
	fixed.transform = new CCFBTransform(placement);
	// The direction is reversed for the decal, and the offset of one half puts the position at the
	// middle of the image.
	return new CDecalGeometry(
		source, fixed, position, -direction, CVec2(size, size), angle, CVec2(0.5f, 0.5f), DECAL_FACING_THRESHOLD, DECAL_DEPTH_TOLERANCE);
}
} // namespace

void InstallProjectedDecals() { GetObjectCreators().projectedDecal = MakeProjectedDecal; }

namespace
{
// Linked with the class: a program that can load projected decals also makes them.
const bool installed = (InstallProjectedDecals(), true);
} // namespace
} // namespace NGScene
