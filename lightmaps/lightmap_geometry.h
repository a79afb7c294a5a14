#pragma once
// The geometry of a lightmapped part: the part's own mesh laid out again by
// texel density at the corner of its region, so that a second set of texture
// coordinates places every triangle in its lightmap. While a page is baked
// the node draws each quad whole (both triangles, 0.45 texel inside its
// rectangle); once lightmaps are applied it draws the real triangles only,
// 0.5 texel inside. The same density and texel limit as the page layout
// give the same layout, so the coordinates land in the reserved region.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "gfx/object_info.h"

namespace NGScene
{
class CLMGeometryGen : public CPtrFuncBase<CObjectInfo>
{
	OBJECT_NOCOPY_METHODS(CLMGeometryGen);

public:
	// Every layout is cut to this many texels a side: the page and atlas size.
	static constexpr int32_t TEXEL_LIMIT = 1024;

	CLMGeometryGen() = default;
	CLMGeometryGen(CPtrFuncBase<CObjectInfo> *source, bool baking, int32_t offsetX, int32_t offsetY, float density);

	CPtrFuncBase<CObjectInfo> *GetSource() const { return pSource.GetPtr(); }
	bool IsBaking() const { return baking != 0; }
	int32_t GetOffsetX() const { return offset[0]; }
	int32_t GetOffsetY() const { return offset[1]; }
	float GetDensity() const { return density; }

	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CPtrFuncBase<CObjectInfo>> pSource;
	int32_t sourceVersion = 0;
	uint8_t baking = 0;
	int32_t offset[2] = {0, 0};
	float density = 0;
};

// The node a part's geometry reads from when a lightmap node wraps it: its
// source, or the node itself.
CPtrFuncBase<CObjectInfo> *UnwrapLightmapGeometry(CPtrFuncBase<CObjectInfo> *node);
} // namespace NGScene
