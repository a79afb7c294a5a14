/*
 * Draws one quad from a base point along an axis, turned about that axis towards the output's
 * camera. CSpriteAnimator's NeedUpdate watches the camera, position and axis nodes, and Recalc
 * copies their values and the size into the effect. The facing is worked out only in EmitQuads,
 * from the stored axis and the camera frame of that output.
 */
#include "effects/particles/sprite_effect.h"

#include "effects/particles/rain_effect.h"
#include "effects/particles/texture_rect.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0xB4414160, NGScene::CSpriteEffect)
REGISTER_CLASS(0xB4414161, NGScene::CSpriteAnimator)

namespace NGScene
{
namespace
{
// Refreshes a watched node; true when its version moved.
template <class T> bool Moved(T *node, int32_t *seen)
{
	if (!IsValid(node))
		return false;
	node->Refresh();
	const bool moved = node->GetVersion() != *seen;
	*seen = node->GetVersion();
	return moved;
}
} // namespace

void CSpriteEffect::EmitQuads(IParticleOutput *output)
{
	const SCameraFrame &camera = *output->GetCameraFrame();
	CVec3 along = axis;
	Normalize(&along);
	// Perpendicular to both the axis and the view, this is the direction that shows the quad at
	// its widest. With width 10 and height 1 the quad is 10 long and 2 across, however long the
	// axis vector was.
	CVec3 across = Cross(along, camera.forward);
	Normalize(&across);
	along = along * width;
	across = across * height;
	const CVec3 corners[4] = {position - across, position + along - across, position + along + across, position + across};
	if (textures.empty() || !IsValid(textures[0]))
		return;
	output->AddQuad(corners, 0xFFFFFFFFu, GetParticleTextureRect(textures[0].GetPtr()).corners, Dot(position, camera.depthDirection));
}

CSpriteAnimator::CSpriteAnimator(CGScene *scene, CFuncBase<CVec3> *position, CFuncBase<CVec3> *axis, CVersioningBase *texture, const CVec2 &size)
	: size(size), scene(scene), axis(axis), camera(scene ? scene->GetCameraPositionNode() : nullptr), position(position), texture(texture)
{
}

bool CSpriteAnimator::NeedUpdate()
{
	// An early return leaves the other two versions unrecorded, so if one of those nodes moved as
	// well, the next call reports it and causes one more Recalc.
	if (Moved(camera.GetPtr(), &cameraVersion))
		return true;
	const bool positionMoved = Moved(position.GetPtr(), &positionVersion);
	const bool axisMoved = Moved(axis.GetPtr(), &axisVersion);
	return positionMoved || axisMoved;
}

void CSpriteAnimator::Recalc()
{
	CSpriteEffect *effect = dynamic_cast<CSpriteEffect *>(pValue.GetPtr());
	if (!IsValid(effect))
	{
		effect = new CSpriteEffect;
		effect->textures.push_back(texture);
		pValue = effect;
	}
	effect->finished = 0;
	// An input whose node is gone keeps the value copied last.
	if (IsValid(axis))
	{
		axis->Refresh();
		effect->axis = axis->GetValue();
	}
	if (IsValid(position))
	{
		position->Refresh();
		effect->position = position->GetValue();
	}
	if (IsValid(camera))
	{
		camera->Refresh();
		effect->cameraPoint = CameraPoint(camera->GetValue());
	}
	effect->width = size.x;
	effect->height = size.y;
}

int CSpriteAnimator::Serialize(IBinSaver &saver)
{
	saver.DataChunk(2, reserved, sizeof(reserved), 1);
	saver.DataChunk(3, &size, sizeof(size), 1);
	saver.AddPtr(4, &scene);
	saver.AddObj(5, &axis);
	saver.AddObj(6, &camera);
	saver.AddObj(7, &position);
	saver.AddObj(8, &texture);
	return 0;
}
} // namespace NGScene
