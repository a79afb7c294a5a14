#pragma once
// A polyline of the scene: an indexed triangle mesh over a device geometry,
// drawn in one constant colour with or without depth test. The scene's
// polyline pass groups polylines by colour and depth mode so the effect and
// depth state change once per group.
#include <cstdint>
#include <vector>

#include "fileio/value_nodes.h"
#include "gfx/geometry.h"
#include "gfx/render_context.h"
#include "misc/nstl/vector.h"

namespace NGScene
{
class CPolyline : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CPolyline);

public:
	CPolyline() = default;
	// The indices are padded with zeros to a multiple of 6.
	CPolyline(CPtrFuncBase<NGfx::CGeometry> *geometryNode, const std::vector<int16_t> &indices, const CVec4 &color, uint8_t depthTest);

	const nstl::vector<int16_t> &GetIndices() const { return indices; }
	const CVec4 &GetColor() const { return color; }
	uint8_t GetDepthTest() const { return depthTest; }
	CPtrFuncBase<NGfx::CGeometry> *GetGeometryNode() const { return geometryNode.GetPtr(); }
	// Binds the geometry (made again when missing) and draws the triangles.
	void Draw(NGfx::SRenderContext &context);
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CPtrFuncBase<NGfx::CGeometry>> geometryNode;
	int32_t geometryVersion = 0;
	nstl::vector<int16_t> indices;
	CVec4 color;
	uint8_t depthTest = 1;
};

// The polyline pass: blend mode 8, the stencil off, then per colour and
// depth-test byte the depth mode (1 with test and write, else 0), the
// constant-colour effect and the group's polylines. Dead entries leave the list.
void DrawPolylines(NGfx::SRenderContext &context, nstl::vector<CPtr<CPolyline>> *polylines);
} // namespace NGScene
