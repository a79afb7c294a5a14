/*
 * Draws indexed triangle meshes in constant colours, with state changes shared between meshes of
 * equal look. DrawPolylines sorts the live polylines into groups, sets depth mode and effect once
 * for each group, then calls Draw on its members. Draw relies on that state and sets none itself.
 */
#include "scene/particles/polyline.h"

#include <cstring>
#include <map>
#include <tuple>

#include "gfx/device_effects.h"
#include "fileio/bin_saver.h"
#include "gfx/tri_list.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x03111000, NGScene::CPolyline)

namespace NGScene
{
CPolyline::CPolyline(CPtrFuncBase<NGfx::CGeometry> *geometryNode, const std::vector<int16_t> &source, const CVec4 &color, uint8_t depthTest)
	: geometryNode(geometryNode), color(color), depthTest(depthTest)
{
	for (int16_t index : source)
		indices.push_back(index);
	// Nine indices grow to twelve, and the added triangle 0, 0, 0 has no area, so it shows
	// nothing. An empty source stays empty, and Draw returns early for it.
	while (indices.size() % 6 != 0)
		indices.push_back(0);
}

void CPolyline::Draw(NGfx::SRenderContext &context)
{
	if (!IsValid(geometryNode) || indices.empty())
		return;
	// Refreshed before the value is read, so the draw uses the geometry's current state.
	geometryNode->Refresh();
	geometryVersion = geometryNode->GetVersion();
	NGfx::CGeometry *geometry = geometryNode->GetValue();
	if (!geometry)
		return;
	const int32_t triangles = static_cast<int32_t>(indices.size() / 3);
	CObj<NGfx::CTriListCore> list = new NGfx::CTriListCore(triangles);
	if (void *dst = list->Lock())
		std::memcpy(dst, indices.data(), indices.size() * sizeof(int16_t));
	list->SetCount(triangles);
	context.DrawTriListNow(geometry, list, 0, geometry->GetVertexCount());
}

int CPolyline::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &geometryNode);
	saver.Add(3, &indices);
	saver.Add(4, &color);
	saver.Add(5, &depthTest);
	return 0;
}

void DrawPolylines(NGfx::SRenderContext &context, nstl::vector<CPtr<CPolyline>> *polylines)
{
	context.SetBlendMode(NGfx::BLEND_PREMULTIPLIED);
	context.SetStencil(0, 0, -1);
	// Grouped by colour and depth-test byte, in a fixed order.
	std::map<std::tuple<float, float, float, float, uint8_t>, std::vector<CPolyline *>> groups;
	nstl::vector<CPtr<CPolyline>> alive;
	for (CPtr<CPolyline> &polyline : *polylines)
	{
		if (!IsValid(polyline))
			continue;
		alive.push_back(polyline);
		const CVec4 &c = polyline->GetColor();
		groups[{c.x, c.y, c.z, c.w, polyline->GetDepthTest()}].push_back(polyline.GetPtr());
	}
	// The groups hold plain pointers, taken only from entries that passed the validity test.
	polylines->swap(alive);
	for (auto &[key, members] : groups)
	{
		context.SetDepthMode(std::get<4>(key) ? NGfx::DEPTH_NORMAL : NGfx::DEPTH_OFF);
		// Colour is part of the group key, so the first member's colour stands for the whole
		// group.
		NGfx::SEffConstLight(members.front()->GetColor()).Apply(context);
		context.Apply();
		for (CPolyline *polyline : members)
			polyline->Draw(context);
		context.FlushGeometry();
	}
}
} // namespace NGScene
