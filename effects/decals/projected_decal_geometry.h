#pragma once
// The decal geometry of a part with a fixed placement: the part's mesh put
// into the world by a copy of its placement taken when the decal was made,
// every triangle facing the decal and near its centre clipped exactly to the
// decal square, lifted a little towards the thrower. It follows the part's
// geometry node: a new mesh there is decalled again.
#include <cstdint>

#include "scene/decals/decal_projection.h"
#include "fileio/value_nodes.h"
#include "gfx/object_info.h"
#include "scene/decals/decal_mesh.h"

namespace NGScene
{
// Where a part stands: a position, a quarter-turn code about the vertical
// (0 none, 1-3 turns of 90, 180 and 270 degrees, 4 no turn) and an optional
// transform applied first.
struct SDecalPlacement
{
	CVec3 position;
	int32_t orientation = 0;
	CObj<CFuncBase<SFBTransform>> transform;

	SFBTransform GetTransform() const;
	// 2 position, 3 orientation, 4 transform.
	int Serialize(IBinSaver &saver);
};

class CDecalGeometry : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_BASIC_METHODS(CDecalGeometry);

public:
	// Over a mesh, a placement and the projection: direction is the decal's
	// direction negated; facing keeps triangles whose normal n (the cross
	// product of the second and first edges) has n . direction below
	// facing x |n|; corners all further than depth before or behind the
	// centre drop the triangle.
	CDecalGeometry() = default;
	CDecalGeometry(CPtrFuncBase<CObjectInfo> *source, const SDecalPlacement &placement, const CVec3 &position, const CVec3 &direction,
		const CVec2 &size, float angle, const CVec2 &offset, float facing, float depth);

	bool NeedUpdate() override;
	void Recalc() override;
	// Of the last build: the cut polygons before they became the mesh.
	const SDecalMesh &GetMesh() const { return mesh; }
	int Serialize(IBinSaver &saver) override;

private:
	void Build(const CObjectInfo &source);

	CObj<CPtrFuncBase<CObjectInfo>> source;
	int32_t sourceVersion = 0;
	CVec3 position;
	CVec3 direction;
	CVec2 size{0, 0};
	float angle = 0;
	SDecalPlacement placement;
	CVec2 offset{0.5f, 0.5f};
	float facing = -0.4f;
	float depth = 0.2f;
	SDecalMesh mesh;
};

// How far the projected decal is lifted towards the thrower.
constexpr float PROJECTED_DECAL_LIFT = 0.004f;
// Depth tolerances from this value up test nothing.
constexpr float NO_DEPTH_TEST = 1e10f;

// Installs the projected decal into the scene's decal query.
void InstallProjectedDecals();
} // namespace NGScene
