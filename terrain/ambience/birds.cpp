/*
 * Fills a map with flying birds and hanging effects. CreateBirds turns map size and density into a
 * count and gives each bird an animator, a placer and a scene object, with the placer feeding both
 * others. The clock drives the flight: NeedUpdate watches its version, and Recalc turns the
 * elapsed time into a step along x and a new transform. Places and lanes are drawn from the shared
 * random generator, so the order of draws decides them.
 */
#include "terrain/ambience/birds.h"

#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "misc/geometry_random.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/view/game_view.h"

REGISTER_CLASS(NRender::CBirdsPlacer::CLASS_ID, NRender::CBirdsPlacer)

namespace NRender
{
namespace
{
constexpr float SPEED_UNIT = 0.0001f; // the record's speed is in 1/10000 world units per millisecond
constexpr int16_t AMBIENT_DETAIL = -100;

// A draw of 0 gives lane 0 and 32767 gives height - 1, so a height of 60 spans 0 to 59.
float RandomLane(float height) { return float(RandomLCG()) * (height - 1.0f) / 32767.0f; }

NGScene::SCreateInfo AmbientInfo()
{
	NGScene::SCreateInfo info;
	info.detail = AMBIENT_DETAIL;
	return info;
}
} // namespace

const CQuat &BirdsOrientation()
{
	// A quaternion takes half the angle: pi/4 here makes the 90 degree turn.
	static const CQuat orientation(0, 0, std::sin(0.7853982f), std::cos(0.7853982f));
	return orientation;
}

CBirdsPlacer::CBirdsPlacer(float _width, float _height, CCTime *clock, float _speed, float flightHeight)
	: width(_width), height(_height), pClock(clock), speed(_speed)
{
	position.x = float(RandomLCG()) * (width - 1.0f) / 32767.0f;
	position.y = RandomLane(height);
	position.z = flightHeight;
	// Steps count from this moment; with lastTime left at 0, a clock at 10000 would throw the bird
	// 10000 ms ahead.
	if (IsValid(pClock))
	{
		pClock->Refresh();
		clockVersion = pClock->GetVersion();
		lastTime = int32_t(pClock->GetValue());
	}
	MakeFBTransformQuat(&value, CVec3(1, 1, 1), position, BirdsOrientation());
}

bool CBirdsPlacer::NeedUpdate()
{
	if (!IsValid(pClock))
		return false;
	pClock->Refresh();
	const bool changed = pClock->GetVersion() != clockVersion;
	// Storing the version uses the change up, so a true result has to be followed by Recalc.
	clockVersion = pClock->GetVersion();
	return changed;
}

void CBirdsPlacer::Recalc()
{
	const int32_t now = IsValid(pClock) ? int32_t(pClock->GetValue()) : lastTime;
	// The unsigned difference survives a clock wrap: 0xFFFFFFF0 to 0x10 is 32 ms. At speed 0.002,
	// 1000 ms moves the bird 2 units.
	position.x += float(int32_t(uint32_t(now) - uint32_t(lastTime))) * speed;
	// Past the far edge: back at the start (a jump of several crossings wraps once) on a new lane.
	if (position.x > width && width > 0)
	{
		// The overshoot is kept: x 250 on width 100 resumes at 50.
		position.x = std::fmod(position.x, width);
		position.y = RandomLane(height);
	}
	MakeFBTransformQuat(&value, CVec3(1, 1, 1), position, BirdsOrientation());
	lastTime = now;
}

int CBirdsPlacer::Serialize(IBinSaver &saver)
{
	// The flight height is saved as position.z.
	saver.Add(2, &width);
	saver.Add(3, &height);
	saver.AddObj(4, &pClock);
	saver.Add(5, &position);
	saver.Add(6, &lastTime);
	saver.Add(7, &speed);
	return 0;
}

int32_t CountBirds(int32_t mapWidth, int32_t mapHeight, int32_t density)
{
	if (density <= 0 || mapWidth <= 0 || mapHeight <= 0)
		return 0;
	// The product is formed in 64 bits and the division truncates: 72 x 72 at density 10 gives 51,
	// 10 x 10 at 9 gives 0.
	return int32_t(int64_t(mapWidth) * mapHeight * density / 1000);
}

void CreateBirds(nstl::vector<CObj<CObjectBase>> *objects, nstl::vector<CObj<NAnimation::CSkeletonAnimator>> *animators, int32_t mapWidth,
	int32_t mapHeight, NGScene::CGameView *view, CCTime *clock, const NDb::SAdvMapBirds *birds, int32_t density)
{
	if (birds == nullptr || density <= 0)
		return;
	const int32_t count = CountBirds(mapWidth, mapHeight, density);
	// Cleared before the model check, so a record without a model empties both lists, while the
	// return above leaves them untouched.
	objects->clear();
	animators->clear();
	objects->reserve(size_t(count));
	animators->reserve(size_t(count));
	const NDb::SModel *model = birds->model.GetPtr();
	const NDb::SAnimSet *animSet = birds->animSet.GetPtr();
	if (model == nullptr || animSet == nullptr || animSet->animations.empty() || view == nullptr)
		return;
	const NDb::SBasicSkelAnim *animation = animSet->animations[0].animation.GetPtr();
	nstl::vector<NGScene::SGeometryPart> parts;
	view->CreateGeometryParts(model, &parts, 1, 0);
	const NAnimation::SSkeletonKey skeleton{model->Skeleton.GetPtr() != nullptr ? model->Skeleton->GetRecordNumber() : 0, 0};
	for (int32_t i = 0; i < count; ++i)
	{
		CObj<NAnimation::CSkeletonAnimator> animator = NAnimation::CreateSkeletonAnimator(skeleton, clock);
		// A skipped bird enters neither list, so an object and its animator share an index even
		// when fewer than count are made.
		if (!IsValid(animator))
			continue;
		if (animation != nullptr)
			animator->PlayAnimation(0, NAnimation::SAnimationKey{animation->GetRecordNumber(), 0}, true, float(int32_t(animation->speed)), 1.0f, -1);
		// A tile spans two world units: 72 tiles make a flight of 144.
		CObj<CBirdsPlacer> placer = new CBirdsPlacer(2.0f * float(mapWidth), 2.0f * float(mapHeight), clock, float(birds->firstValue) * SPEED_UNIT,
			birds->secondValue);
		animator->SetInputNode(placer);
		NGScene::SFixedPlacement placement;
		placement.value = placer->GetValue();
		placement.node = placer;
		const NGScene::SAnimatedModel animated{model, animator, nullptr};
		NGScene::SCreateInfo info = AmbientInfo();
		objects->push_back(view->CreateAnimatedObject(parts, placement, NGScene::SObjectBound(), &animated, info, nullptr));
		animators->push_back(animator);
	}
}

CObjectBase *CreateAmbientEffect(NGScene::CGameView *view, CCTime *clock, const SAmbientEffect *entry)
{
	if (entry == nullptr || entry->effect.GetPtr() == nullptr || view == nullptr)
		return nullptr;
	SFBTransform transform;
	transform.forward = SHMatrix::Translation(CVec3(0, 0, entry->height));
	// Derived from forward so that the two matrices stay inverse to each other.
	InvertMatrix(&transform.backward, transform.forward);
	return view->CreatePlacedObject(entry->effect.GetPtr(), 0, clock, transform, AmbientInfo(), nullptr, nullptr);
}
} // namespace NRender
