#include "scene/decals/decal_geometry.h"

#include <algorithm>
#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "misc/grid_routines.h"
#include "scene/decals/decal_projection.h"

// Our own ids: the decal geometry is made by the scene, never by records.
REGISTER_CLASS(0x7E5C0010, NGScene::CPerPolyDecalGeometry)
REGISTER_CLASS(0x7E5C0011, NGScene::CExplosionDecalGeometry)
DEFINE_REGISTRATION_UNIT(SceneDecalGeometry)

namespace NGScene
{
namespace
{
// Image coordinates far outside the square only repeat what the material
// leaves out; the limit keeps them inside the packed coordinates' range.
constexpr float IMAGE_LIMIT = 15.0f;

IDecalSurface *AliveSurface(CObjectBase *part) { return IsValid(part) ? dynamic_cast<IDecalSurface *>(part) : nullptr; }

float ClampImage(float value) { return std::clamp(value, -IMAGE_LIMIT, IMAGE_LIMIT); }

struct SCorner
{
	uint16_t vertex = 0;
	SDecalVertex made;
};

// The vertex of a triangle corner: the source vertex and its position index,
// when the triangle names only vertices and positions that exist.
bool GetCorners(const CObjectInfo &source, const STriangle &triangle, size_t captured, uint16_t vertices[3], uint16_t positions[3])
{
	for (int k = 0; k < 3; ++k)
	{
		vertices[k] = triangle[k];
		if (vertices[k] >= source.packedVertices.size() || vertices[k] >= source.positionMap.size())
			return false;
		positions[k] = source.positionMap[vertices[k]];
		if (positions[k] >= source.positions.size() || positions[k] >= captured)
			return false;
	}
	return true;
}

// Kept triangles go out with their source vertices, each source vertex
// once (a vertex shared by kept triangles is shared in the output too).
class CTriangleEmitter
{
public:
	CTriangleEmitter(SDecalMesh *output, const CObjectInfo &source) : output(output), source(source), emitted(source.packedVertices.size(), -1)
	{
		output->Clear();
	}
	// The output vertex made for a source vertex, or null.
	const SDecalVertex *Find(uint16_t vertex) const
	{
		return emitted[vertex] < 0 ? nullptr : &output->vertices[static_cast<size_t>(emitted[vertex])];
	}
	// A new output vertex for a source vertex: its position now and its normal.
	SDecalVertex Make(uint16_t vertex) const
	{
		SDecalVertex made;
		made.position = source.positions[source.positionMap[vertex]];
		made.normal = source.packedVertices[vertex].normal;
		return made;
	}
	void Emit(const SCorner corners[3])
	{
		size_t added = 0;
		for (int k = 0; k < 3; ++k)
			added += emitted[corners[k].vertex] < 0 ? 1 : 0;
		if (output->vertices.size() + added > MAX_DECAL_VERTICES)
			return;
		const bool skinned = !source.skins.empty();
		uint16_t indices[3];
		for (int k = 0; k < 3; ++k)
		{
			int32_t &index = emitted[corners[k].vertex];
			if (index < 0)
			{
				index = static_cast<int32_t>(output->vertices.size());
				output->vertices.push_back(corners[k].made);
				if (skinned)
				{
					const uint16_t position = source.positionMap[corners[k].vertex];
					output->skins.push_back(position < source.skins.size() ? source.skins[position] : SPackedSkin());
				}
			}
			indices[k] = static_cast<uint16_t>(index);
		}
		for (uint16_t index : indices)
			output->triangles.push_back(index);
	}

private:
	SDecalMesh *output;
	const CObjectInfo &source;
	std::vector<int32_t> emitted;
};

// False when the corners together lie beyond one side of the image square.
bool TouchesSquare(const SCorner corners[3])
{
	uint32_t flags = 0;
	for (int k = 0; k < 3; ++k)
		flags |= DecalSquareFlags(corners[k].made.u, corners[k].made.v);
	return flags == DECAL_SQUARE_ALL_SIDES;
}
} // namespace

CPerPolyDecal::CPerPolyDecal(CObjectBase *part, const std::vector<CVec3> &vertices) : part(part)
{
	partVertices = nstl::vector<CVec3>(vertices.begin(), vertices.end());
}

bool CPerPolyDecal::NeedUpdate()
{
	IDecalSurface *surface = AliveSurface(part.GetPtr());
	if (!surface)
		return part != nullptr;
	const CObjectInfo *info = surface->GetSurfaceInfo();
	return info && info->positions.size() != partVertices.size();
}

void CPerPolyDecal::Recalc()
{
	IDecalSurface *surface = AliveSurface(part.GetPtr());
	if (!surface)
	{
		// The part is gone: nothing to draw from now on.
		part = nullptr;
		mesh.Clear();
		partVertices.clear();
		pValue = MakeDecalObjectInfo(mesh);
		return;
	}
	const CObjectInfo *info = surface->GetSurfaceInfo();
	if (!info)
		return;
	if (partVertices.empty() || partVertices.size() != info->positions.size())
	{
		// Captured again: the part's world positions now.
		const SHMatrix placement = surface->GetSurfacePlacement();
		partVertices.clear();
		for (const CVec3 &p : info->positions)
			partVertices.push_back(placement.TransformPoint(p).GetXYZ());
	}
	Build(&mesh, *info, partVertices);
	pValue = MakeDecalObjectInfo(mesh);
}

int CPerPolyDecal::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &part);
	saver.AddRawVector(4, &partVertices);
	return 0;
}

void CPerPolyDecalGeometry::Build(SDecalMesh *output, const CObjectInfo &source, const nstl::vector<CVec3> &captured)
{
	CTriangleEmitter emitter(output, source);
	SDecalProjection image;
	image.Set(decalPosition, projection, size, angle, texCentre);
	const uint32_t tangentU = PackNormal(CVec3(1, 0, 0)), tangentV = PackNormal(CVec3(0, 1, 0));
	for (const STriangle &triangle : source.triangles)
	{
		uint16_t vertices[3], positions[3];
		if (!GetCorners(source, triangle, captured.size(), vertices, positions))
			continue;
		const CVec3 &c0 = captured[positions[0]], &c1 = captured[positions[1]], &c2 = captured[positions[2]];
		// Only triangles that face against the throw; a degenerate one is not turned away here.
		const CVec3 n = Cross(c2 - c0, c1 - c0);
		const float length = Length(n);
		if (length > 0 && !(Dot(n, image.direction) < DECAL_FACING_THRESHOLD * length))
			continue;
		float nearest = 1e30f, furthest = -1e30f;
		SCorner corners[3];
		for (int k = 0; k < 3; ++k)
		{
			const CVec3 &c = captured[positions[k]];
			const float depth = Dot(c - image.centre, image.direction);
			nearest = std::min(nearest, depth);
			furthest = std::max(furthest, depth);
			corners[k].vertex = vertices[k];
			if (const SDecalVertex *made = emitter.Find(vertices[k]))
			{
				corners[k].made = *made;
				continue;
			}
			SDecalVertex &made = corners[k].made = emitter.Make(vertices[k]);
			made.tangentU = tangentU;
			made.tangentV = tangentV;
			made.u = ClampImage(image.U(c));
			made.v = ClampImage(image.V(c));
		}
		if (nearest <= DECAL_DEPTH_TOLERANCE && furthest >= -DECAL_DEPTH_TOLERANCE && TouchesSquare(corners))
			emitter.Emit(corners);
	}
}

int CPerPolyDecalGeometry::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(1, 1))
	{
		CPerPolyDecal::Serialize(saver);
		saver.FinishChunk();
	}
	saver.DataChunk(2, &decalPosition, 12, 1);
	saver.DataChunk(3, &projection, 12, 1);
	saver.DataChunk(4, &size, 8, 1);
	saver.DataChunk(5, &angle, 4, 1);
	saver.DataChunk(6, &texCentre, 8, 1);
	return 0;
}

void CExplosionDecalGeometry::Build(SDecalMesh *output, const CObjectInfo &source, const nstl::vector<CVec3> &captured)
{
	CTriangleEmitter emitter(output, source);
	if (!(radius > 0))
		return;
	const float cosAngle = std::cos(angle), sinAngle = std::sin(angle);
	const uint32_t tangentU = PackNormal(CVec3(1, 0, 0));
	for (const STriangle &triangle : source.triangles)
	{
		uint16_t vertices[3], positions[3];
		if (!GetCorners(source, triangle, captured.size(), vertices, positions))
			continue;
		const CVec3 &c0 = captured[positions[0]], &c1 = captured[positions[1]], &c2 = captured[positions[2]];
		// The triangle's own frame: its normal and two tangents.
		CVec3 normal(0, 0, 1), tangent(1, 0, 0), bitangent(0, 1, 0);
		const CVec3 n = Cross(c2 - c0, c1 - c0);
		if (Length(n) > 0)
		{
			normal = n;
			Normalize(&normal);
			tangent = Cross(normal, CVec3(0.5f, 0.23f, 0));
			if (Length2(tangent) == 0)
				tangent = Cross(normal, CVec3(0, 0, 1));
			Normalize(&tangent);
			bitangent = Cross(normal, tangent);
			Normalize(&bitangent);
		}
		SCorner corners[3];
		for (int k = 0; k < 3; ++k)
		{
			corners[k].vertex = vertices[k];
			// A vertex shared with an earlier triangle keeps that triangle's mapping.
			if (const SDecalVertex *made = emitter.Find(vertices[k]))
			{
				corners[k].made = *made;
				continue;
			}
			const CVec3 r = captured[positions[k]] - decalPosition;
			const float height = Dot(r, normal) / radius;
			const float falloff = std::max(1 - height * height, 0.0001f);
			const float s = Dot(r, tangent) / (radius * falloff), t = Dot(r, bitangent) / (radius * falloff);
			SDecalVertex &made = corners[k].made = emitter.Make(vertices[k]);
			made.tangentU = tangentU;
			made.tangentV = PackNormal(CVec3(falloff, std::sqrt(1 - falloff * falloff), 0));
			made.u = ClampImage((s * cosAngle - t * sinAngle + 1) * 0.5f);
			made.v = ClampImage((s * sinAngle + t * cosAngle + 1) * 0.5f);
		}
		if (TouchesSquare(corners))
			emitter.Emit(corners);
	}
}

int CExplosionDecalGeometry::Serialize(IBinSaver &saver)
{
	if (saver.StartChunk(1, 1))
	{
		CPerPolyDecal::Serialize(saver);
		saver.FinishChunk();
	}
	saver.DataChunk(2, &decalPosition, 12, 1);
	saver.DataChunk(3, &radius, 4, 1);
	saver.DataChunk(4, &angle, 4, 1);
	return 0;
}
} // namespace NGScene
