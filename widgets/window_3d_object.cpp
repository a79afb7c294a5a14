/*
 * Places models on a flat plane laid over the virtual screen and draws them with an orthographic
 * camera. The three creation functions differ in how the model is held: by a fixed value, by a
 * placement node, or by a node together with a skeleton animator. All of them end in
 * CreateSceneObject, which answers null without a view or a model. The mapping and the camera use
 * the same plane constants, so a model appears at the virtual point it was given.
 * PlayWin3DObjAnimation works on an animator such as MakeWin3DObjView hands out.
 */
#include "widgets/window_3d_object.h"

#include <cmath>

#include "scene/records/animation_records.h"
#include "scene/view/game_view.h"

namespace NWidgets
{
namespace
{
// The axes scale differently: one plane unit covers 1024 / 40 = 25.6 virtual units across but 768
// / 48 = 16 down.
constexpr float PLANE_WIDTH = 40.0f;
constexpr float PLANE_HEIGHT = 48.0f;
// 1/1024 and 1/768 as the floats the mapping has always multiplied by.
constexpr float INV_SCREEN_WIDTH = 0.0009765625f;
constexpr float INV_SCREEN_HEIGHT = 0.0013020834f;
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// A turned model stands this far below its point and this deep in the view.
constexpr int32_t ROTATED_RAISE = 30;
// Must lie between VIEW_FAR and VIEW_NEAR, as must the depth 0 that the creation functions use; at
// 92 a turned model stands 8 units behind the near plane.
constexpr float ROTATED_DEPTH = 92.0f;
// The depth range of the plane's view: higher objects are nearer.
constexpr float VIEW_NEAR = 100.0f;
constexpr float VIEW_FAR = -50.0f;

// Measured from the screen's centre: a = 768 gives 256 * 40 / 1024 = 10.
float PlaneX(int32_t a) { return static_cast<float>(a - 512) * PLANE_WIDTH * INV_SCREEN_WIDTH; }
// Virtual y grows downwards and plane y upwards, hence the reversed difference: b = 192 gives
// about 192 * 48 / 768 = 12.
float PlaneY(int32_t b) { return static_cast<float>(384 - b) * PLANE_HEIGHT * INV_SCREEN_HEIGHT; }

// The steps every creation shares: the parts of the model, an empty bound,
// and the options the interface's objects are made with (detail -100).
CObjectBase *CreateSceneObject(NGScene::CGameView *view, const NDb::SModel *model, const NGScene::SFixedPlacement &placement,
	NAnimation::CSkeletonAnimator *animator)
{
	if (!view || !model)
		return nullptr;
	nstl::vector<NGScene::SGeometryPart> parts;
	view->CreateGeometryParts(model, &parts, animator ? 1 : 0, 0);
	NGScene::SObjectBound bound;
	NGScene::SCreateInfo info;
	info.partFlags = 0;
	info.detail = -100;
	// A model without an animator passes no SAnimatedModel, so it is placed by the fixed placement
	// alone.
	if (!animator)
		return view->CreateAnimatedObject(parts, placement, bound, nullptr, info, nullptr);
	NGScene::SAnimatedModel animated;
	animated.model = model;
	animated.animator = animator;
	return view->CreateAnimatedObject(parts, placement, bound, &animated, info, nullptr);
}
} // namespace

float GetWin3DPlaneWidth() { return PLANE_WIDTH; }
float GetWin3DPlaneHeight() { return PLANE_HEIGHT; }

CVec2 MapWin3DPoint(int32_t a, int32_t b) { return CVec2(PlaneX(a), PlaneY(b)); }

void DrawWin3DObjects(NGScene::CGameView *view, const CVec2 &screenSize)
{
	if (!IsValid(view))
		return;
	NGScene::SDrawRequest request;
	request.orthographic = true;
	request.plane = CVec2(PLANE_WIDTH, PLANE_HEIGHT);
	request.nearZ = VIEW_NEAR;
	request.farZ = VIEW_FAR;
	request.screen = screenSize;
	request.clearMode = 0;
	view->Draw(request);
}

SFBTransform MakeWin3DObjTranslation(int32_t a, int32_t b, float z)
{
	SFBTransform result;
	MakeFBTransformScale(&result, CVec3(PlaneX(a), PlaneY(b), z), 1.0f);
	return result;
}

SFBTransform MakeWin3DObjRotation(int32_t a, int32_t b, float angleX, float angleZ)
{
	// A quaternion holds the sine and cosine of half the angle: 90 degrees about x gives about
	// (0.7071, 0, 0, 0.7071), with the cosine last.
	const float halfX = angleX * DEGREES_TO_RADIANS * 0.5f;
	const float halfZ = angleZ * DEGREES_TO_RADIANS * 0.5f;
	const CQuat aboutX(std::sin(halfX), 0, 0, std::cos(halfX));
	const CQuat aboutZ(0, 0, std::sin(halfZ), std::cos(halfZ));
	CQuat turn;
	// The order of the factors matters: swapping them would give a different pose whenever both
	// angles turn the model.
	turn.Multiply(aboutX, aboutZ);
	SFBTransform result;
	// The raise is added before the mapping, in virtual units: for b = 384, PlaneY(414) is about
	// -1.875.
	MakeFBTransformQuat(&result, CVec3(1, 1, 1), CVec3(PlaneX(a), PlaneY(b + ROTATED_RAISE), ROTATED_DEPTH), turn);
	return result;
}

CObjectBase *CreateWin3DObjTransform(NGScene::CGameView *view, CObj<NGScene::CCFBTransform> *node, const NDb::SModel *model, int32_t a, int32_t b,
	int32_t)
{
	// Made before CreateSceneObject checks the view and the model, so the caller gets its node
	// even when the answer is null.
	NGScene::CCFBTransform *placement = new NGScene::CCFBTransform(MakeWin3DObjTranslation(a, b, 0));
	if (node)
		*node = placement;
	// Holds a reference until the function returns: when the caller passes no node pointer,
	// nothing else here keeps the placement alive while the scene object is being made.
	CObj<NGScene::CCFBTransform> keep = placement;
	NGScene::SFixedPlacement fixed;
	fixed.node = placement;
	return CreateSceneObject(view, model, fixed, nullptr);
}

CObjectBase *CreateWin3DObj(NGScene::CGameView *view, const NDb::SModel *model, int32_t a, int32_t b, int32_t)
{
	NGScene::SFixedPlacement fixed;
	// The placement is stored by value, so there is no node through which the model could be moved
	// later.
	fixed.value = MakeWin3DObjTranslation(a, b, 0);
	return CreateSceneObject(view, model, fixed, nullptr);
}

CObjectBase *MakeWin3DObjView(NGScene::CGameView *view, CObj<NGScene::CCFBTransform> *node, const NDb::SModel *model,
	CObj<NAnimation::CSkeletonAnimator> *animator, CFuncBase<uint32_t> *clock, int32_t a, int32_t b, int32_t)
{
	CObj<NAnimation::CSkeletonAnimator> made;
	if (model && model->Skeleton)
		made = NAnimation::CreateSkeletonAnimator(NAnimation::SSkeletonKey{model->Skeleton->GetRecordNumber(), 0}, clock);
	// Written even when nothing was made, so an animator the caller held before is replaced by
	// null.
	if (animator)
		*animator = made;
	CObj<NGScene::CCFBTransform> placement = new NGScene::CCFBTransform(MakeWin3DObjTranslation(a, b, 0));
	if (node)
		*node = placement;
	// The animator gets the same node as the fixed placement below, so skinned and unskinned parts
	// share one position.
	if (made)
		made->SetInputNode(placement);
	// Skinned parts are placed through the animator, the others by the node.
	NGScene::SFixedPlacement fixed;
	fixed.node = placement;
	return CreateSceneObject(view, model, fixed, made);
}

int32_t PlayWin3DObjAnimation(NAnimation::ISkeletonAnimator *animator, const NDb::SAnimSet *set, int32_t index, int32_t flag)
{
	// The negative test has to come before the cast: as a size_t, -1 would become a huge number.
	if (!animator || !set || index < 0 || static_cast<size_t>(index) >= set->animations.size())
		return 0;
	const NDb::SAnimSet::SNamedAnimation &entry = set->animations[index];
	const NAnimation::SAnimationKey key{entry.animation ? entry.animation->GetRecordNumber() : 0, 0};
	const int handle = animator->PlayAnimation(0, key, flag != 0, 1.0f, 1.0f, -1);
	// The duration is in seconds, so 1.2345 becomes 1234.
	return static_cast<int32_t>(animator->GetDuration(handle) * 1000.0f);
}
} // namespace NWidgets
