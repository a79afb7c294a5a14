#pragma once
// Map ambience: birds flying over an adventure map and fixed ambient
// effects hanging above it. Each bird is an animated model whose skeleton
// follows a birds placer: it flies along the world x axis at a fixed height
// and constant speed and, past the far edge, comes back at the start of the
// map on a new random lane.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/vector.h"
#include "world/records/db_map_desc.h"

namespace NGScene
{
class CGameView;
}
namespace NAnimation
{
class CSkeletonAnimator;
}

namespace NRender
{
// The birds' heading: a quarter turn about the vertical axis.
const CQuat &BirdsOrientation();

class CBirdsPlacer : public CFuncBase<SFBTransform>
{
	OBJECT_NOCOPY_METHODS(CBirdsPlacer);

public:
	static constexpr uint32_t CLASS_ID = 0x1315DB41;

	CBirdsPlacer() = default;
	// width, height: the flown area in world units; speed in world units per millisecond.
	CBirdsPlacer(float width, float height, CCTime *clock, float speed, float flightHeight);

	bool NeedUpdate() override;
	void Recalc() override;
	const CVec3 &GetPosition() const { return position; }

	// 2 width, 3 height, 4 clock, 5 position, 6 last clock value, 7 speed.
	int Serialize(IBinSaver &saver) override;

private:
	float width = 0;
	float height = 0;
	CObj<CCTime> pClock;
	int32_t clockVersion = 0;
	CVec3 position;
	int32_t lastTime = 0;
	float speed = 0;
};

// How many birds a map of the size gets at the density (birds per 1000 tiles).
int32_t CountBirds(int32_t mapWidth, int32_t mapHeight, int32_t density);

// Appends the birds of the record (and their animators) over a map of
// mapWidth x mapHeight tiles; nothing without a record, a model, an
// animation or a positive density.
void CreateBirds(nstl::vector<CObj<CObjectBase>> *objects, nstl::vector<CObj<NAnimation::CSkeletonAnimator>> *animators, int32_t mapWidth,
	int32_t mapHeight, NGScene::CGameView *view, CCTime *clock, const NDb::SAdvMapBirds *birds, int32_t density);

// One ambient effect of a map: its effect hangs at the height above the origin.
struct SAmbientEffect
{
	NDb::CRecordRef<NDb::SEffect> effect;
	float height = 0;
};
// The effect's scene object, or null without an entry or an effect.
CObjectBase *CreateAmbientEffect(NGScene::CGameView *view, CCTime *clock, const SAmbientEffect *entry);
} // namespace NRender
