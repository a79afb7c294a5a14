#pragma once
// The geometry of a decal on one part that moves or bends: a value node
// whose value is the part's own triangles that the decal covers, whole and
// unclipped (the material leaves the image outside its square, coordinates
// kept within +/-15). Triangles are chosen, and image coordinates given, by
// the world positions the part's vertices had when the decal was made
// (captured), so the decal stays on the same triangles; the vertices are
// the part's own positions now, in the part's space, with their normals and
// skins, so the decal moves and bends with the part. It captures again when
// the part's position count changed and empties itself (letting the part
// go) once the part is gone.
#include <cstdint>
#include <vector>

#include "fileio/value_nodes.h"
#include "gfx/object_info.h"
#include "misc/nstl/vector.h"
#include "scene/decals/decal_mesh.h"
#include "scene/decals/decal_types.h"

namespace NGScene
{
class CPerPolyDecal : public CPtrFuncBase<CObjectInfo>
{
public:
	CPerPolyDecal() = default;
	// captured: world positions of the part's positions (empty: taken at the first build).
	CPerPolyDecal(CObjectBase *part, const std::vector<CVec3> &captured);

	bool NeedUpdate() override;
	void Recalc() override;
	// The covered triangles of the source into the mesh, chosen on the captured positions.
	virtual void Build(SDecalMesh *output, const CObjectInfo &source, const nstl::vector<CVec3> &captured) = 0;

	CObjectBase *GetPart() const { return part.GetPtr(); }
	const SDecalMesh &GetMesh() const { return mesh; }
	const nstl::vector<CVec3> &GetCaptured() const { return partVertices; }
	int Serialize(IBinSaver &saver) override;

protected:
	CPtr<CObjectBase> part;
	// Built again from the part after a load.
	SDecalMesh mesh;
	// The captured world positions.
	nstl::vector<CVec3> partVertices;
};

// A decal thrown along a direction onto the part (all in world space): the
// triangles that face against the direction (by more than 0.4 of their
// normal) with a corner within 0.2 of the centre's depth.
class CPerPolyDecalGeometry : public CPerPolyDecal
{
	OBJECT_BASIC_METHODS(CPerPolyDecalGeometry);

public:
	CPerPolyDecalGeometry() = default;
	// projection: the decal's direction negated; angle turns the image about it.
	CPerPolyDecalGeometry(CObjectBase *part, const std::vector<CVec3> &vertices, const CVec3 &position, const CVec3 &projection, const CVec2 &size,
		float angle, const CVec2 &texCentre)
		: CPerPolyDecal(part, vertices), decalPosition(position), projection(projection), size(size), angle(angle), texCentre(texCentre)
	{
	}
	void Build(SDecalMesh *output, const CObjectInfo &source, const nstl::vector<CVec3> &captured) override;
	int Serialize(IBinSaver &saver) override;

private:
	CVec3 decalPosition;
	CVec3 projection;
	CVec2 size;
	float angle = 0;
	CVec2 texCentre{0.5f, 0.5f};
};

// A decal spread around a point within a radius: each triangle maps the
// image through a frame of its own (its normal and two tangents), shrunk
// by the falloff 1 - h^2 at the height h over the centre in radii, which
// the second tangent carries to the material.
class CExplosionDecalGeometry : public CPerPolyDecal
{
	OBJECT_BASIC_METHODS(CExplosionDecalGeometry);

public:
	CExplosionDecalGeometry() = default;
	CExplosionDecalGeometry(CObjectBase *part, const std::vector<CVec3> &vertices, const CVec3 &position, float radius, float angle)
		: CPerPolyDecal(part, vertices), decalPosition(position), radius(radius), angle(angle)
	{
	}
	void Build(SDecalMesh *output, const CObjectInfo &source, const nstl::vector<CVec3> &captured) override;
	int Serialize(IBinSaver &saver) override;

private:
	CVec3 decalPosition;
	float radius = 0;
	float angle = 0;
};
} // namespace NGScene
