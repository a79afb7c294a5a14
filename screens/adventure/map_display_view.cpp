/*
 * Creates marker objects in a game view from model records and keeps the fog values handed to it.
 * Both kinds of marker go through CreateModelObject and differ only in placement: a fixed matrix
 * pair for a position and heading, or a node that supplies the transform.
 */
#include "screens/adventure/map_display_view.h"

#include <cmath>

#include "fileio/resource_db.h"
#include "scene/records/model_records.h"

namespace NUI
{
namespace
{
CObjectBase *CreateModelObject(NGScene::CGameView *view, int32_t modelRecord, const NGScene::SFixedPlacement &placement)
{
	const NDb::SModel *model = NDb::Get<NDb::SModel>(modelRecord);
	if (view == nullptr || model == nullptr)
		return nullptr;
	nstl::vector<NGScene::SGeometryPart> parts;
	view->CreateGeometryParts(model, &parts, 0, 0);
	// A model that yields no parts gives null, not an empty object.
	if (parts.empty())
		return nullptr;
	for (NGScene::SGeometryPart &part : parts)
		part.skinned = 0;
	return view->CreateAnimatedObject(parts, placement, NGScene::SObjectBound(), nullptr, NGScene::SCreateInfo(), nullptr);
}
} // namespace

void CGameViewMapDisplay::SetFogMask(const CArray2D<uint8_t> &mask, float) { fogMask = mask; }

void CGameViewMapDisplay::SetFogBlend(float blend) { fogBlend = blend; }

CObj<CObjectBase> CGameViewMapDisplay::CreateMarker(int32_t modelRecord, const CVec3 &position, int32_t heading)
{
	NGScene::SFixedPlacement placement;
	// Quarter turns counter-clockwise about the vertical axis.
	const float angle = static_cast<float>(heading) * 1.5707963f;
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	SHMatrix &forward = placement.value.forward;
	// The translation fills the whole matrix, so it must come before the four rotation terms.
	// Heading 1 gives c near 0 and s near 1, which turns the x axis onto the y axis.
	forward = SHMatrix::Translation(position);
	forward.m[0][0] = c;
	forward.m[0][1] = -s;
	forward.m[1][0] = s;
	forward.m[1][1] = c;
	// Inverted last, so that backward undoes the turn as well as the shift.
	InvertMatrix(&placement.value.backward, forward);
	return CreateModelObject(view, modelRecord, placement);
}

CObj<CObjectBase> CreateFollowingMarker(NGScene::CGameView *view, int32_t modelRecord, CFuncBase<SFBTransform> *node)
{
	if (node == nullptr)
		return nullptr;
	NGScene::SFixedPlacement placement;
	placement.node = node;
	return CreateModelObject(view, modelRecord, placement);
}
} // namespace NUI
