#pragma once
// The geometry of a decal on one part: a value node whose value is the
// part's triangles cut to the decal volume. The cut is made on the world
// positions the part's vertices had when the decal was made (captured), so
// the decal stays on the same triangles; its vertices are then placed on
// the part's own positions now, in the part's space, so it moves and bends
// with the part. It captures again when the part's vertex count changed,
// and empties itself (letting the part go) once the part is gone.
#include <cstdint>
#include <vector>

#include "fileio/value_nodes.h"
#include "gfx/object_info.h"
#include "misc/nstl/vector.h"
#include "scene/decals/decal_clipping.h"
#include "scene/decals/decal_types.h"

namespace NGScene
{
class CPerPolyDecal : public CPtrFuncBase<CObjectInfo>
{
public:
	CPerPolyDecal() = default;
	// captured: world positions of the part's vertices (empty: taken at the first cut).
	CPerPolyDecal(CObjectBase *part, const std::vector<CVec3> &captured);

	bool NeedUpdate() override;
	void Recalc() override;
	// Cuts the part's triangles, at the captured world positions, into the mesh.
	virtual void ClipPart(const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles, std::vector<SDecalSource> *sources) = 0;

	CObjectBase *GetPart() const { return part.GetPtr(); }
	const SDecalMesh &GetMesh() const { return mesh; }
	const nstl::vector<CVec3> &GetCaptured() const { return partVertices; }
	int Serialize(IBinSaver &saver) override;

protected:
	CPtr<CObjectBase> part;
	SDecalMesh mesh;
	// The captured world positions.
	nstl::vector<CVec3> partVertices;
};

// A decal thrown along a direction onto the part (all in world space).
class CPerPolyDecalGeometry : public CPerPolyDecal
{
	OBJECT_BASIC_METHODS(CPerPolyDecalGeometry);

public:
	CPerPolyDecalGeometry() = default;
	CPerPolyDecalGeometry(CObjectBase *part, const std::vector<CVec3> &vertices, const CVec3 &position, const CVec3 &projection, const CVec2 &size,
		int32_t param, const CVec2 &texCentre)
		: CPerPolyDecal(part, vertices), decalPosition(position), projection(projection), size(size), param(param), texCentre(texCentre)
	{
	}
	void ClipPart(const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles, std::vector<SDecalSource> *sources) override;
	int Serialize(IBinSaver &saver) override;

private:
	CVec3 decalPosition;
	// The decal's direction, negated.
	CVec3 projection;
	CVec2 size;
	int32_t param = 0;
	CVec2 texCentre{0.5f, 0.5f};
};

// A decal spread around a point within a radius.
class CExplosionDecalGeometry : public CPerPolyDecal
{
	OBJECT_BASIC_METHODS(CExplosionDecalGeometry);

public:
	CExplosionDecalGeometry() = default;
	CExplosionDecalGeometry(CObjectBase *part, const std::vector<CVec3> &vertices, const CVec3 &position, float radius, int32_t param)
		: CPerPolyDecal(part, vertices), decalPosition(position), radius(radius), param(param)
	{
	}
	void ClipPart(const std::vector<CVec3> &positions, const std::vector<uint16_t> &triangles, std::vector<SDecalSource> *sources) override;
	int Serialize(IBinSaver &saver) override;

private:
	CVec3 decalPosition;
	float radius = 0;
	int32_t param = 0;
};
} // namespace NGScene
