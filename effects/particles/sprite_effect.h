#pragma once
// A sprite: one quad stretched from a base point along an axis (a beam, a
// ray) and turned about that axis to face the camera. The animator watches
// the position, the axis and the camera and copies them into its effect.
#include <cstdint>

#include "effects/particles/standard_particle_effect.h"
#include "scene/view/game_view.h"

namespace NGScene
{
class CSpriteEffect : public CTexturedParticleEffect
{
	OBJECT_NOCOPY_METHODS(CSpriteEffect);

public:
	CVec3 position;
	CVec3 axis;
	// Length along the axis and half width across it.
	float width = 0;
	float height = 0;
	// Kept from the camera node; the output faces the output's camera.
	CVec3 cameraPoint;

	bool IsEmpty() override { return false; }
	void EmitQuads(IParticleOutput *output) override;
};

class CSpriteAnimator : public CPtrFuncBase<CParticleEffect>
{
	OBJECT_NOCOPY_METHODS(CSpriteAnimator);

public:
	CSpriteAnimator() = default;
	CSpriteAnimator(CGScene *scene, CFuncBase<CVec3> *position, CFuncBase<CVec3> *axis, CVersioningBase *texture, const CVec2 &size);

	// The camera first; else the position or the axis.
	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	uint8_t reserved[12] = {};
	CVec2 size;
	CPtr<CGScene> scene;
	CObj<CFuncBase<CVec3>> axis;
	int32_t axisVersion = 0;
	CObj<CFuncBase<CVec4>> camera;
	int32_t cameraVersion = 0;
	CObj<CFuncBase<CVec3>> position;
	int32_t positionVersion = 0;
	CObj<CVersioningBase> texture;
};
} // namespace NGScene
