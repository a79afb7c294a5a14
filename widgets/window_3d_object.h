#pragma once
// Models shown inside windows: the screens draw their game view with an
// orthographic camera over a plane of 40 x 48 units that covers the whole
// virtual 1024 x 768 screen, y up. These functions map a virtual point onto
// that plane, build the placements of a model there and make its scene
// object (optionally skinned by a skeleton animator) in the game view.
// Without a game view nothing is drawn: no scene object is made.
#include <cstdint>

#include "misc/matrix.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/nodes/scene_nodes.h"

namespace NDb
{
struct SModel;
struct SAnimSet;
} // namespace NDb

namespace NGScene
{
class CGameView;
}

namespace NWidgets
{
float GetWin3DPlaneWidth();
float GetWin3DPlaneHeight();
// The plane point of the virtual point (a, b): (0, 0) is (-20, 24), (1024, 768) is (20, -24).
CVec2 MapWin3DPoint(int32_t a, int32_t b);

// A pure translation to the plane point of (a, b) at depth z.
SFBTransform MakeWin3DObjTranslation(int32_t a, int32_t b, float z);
// The model turned by angleX about x, then angleZ about z (degrees), standing
// 30 virtual units below (a, b) at depth 92.
SFBTransform MakeWin3DObjRotation(int32_t a, int32_t b, float angleX, float angleZ);

// A new constant placement node at (a, b) goes into *node (always, even
// without a view); the model's parts follow it. The answer is the scene
// object with no reference taken, or null without a view or parts.
CObjectBase *CreateWin3DObjTransform(NGScene::CGameView *view, CObj<NGScene::CCFBTransform> *node, const NDb::SModel *model, int32_t a, int32_t b,
	int32_t unused);
// The model fixed at (a, b): no node.
CObjectBase *CreateWin3DObj(NGScene::CGameView *view, const NDb::SModel *model, int32_t a, int32_t b, int32_t unused);
// The model skinned by a new skeleton animator that runs by clock and is
// placed by a new constant node at (a, b); both are handed out. The animator
// is null when the model has no skeleton or it cannot be made.
CObjectBase *MakeWin3DObjView(NGScene::CGameView *view, CObj<NGScene::CCFBTransform> *node, const NDb::SModel *model,
	CObj<NAnimation::CSkeletonAnimator> *animator, CFuncBase<uint32_t> *clock, int32_t a, int32_t b, int32_t unused);

// Draws the window 3D objects of a screen's game view over the windows
// already drawn: an orthographic view of the plane, depth from 100 (near)
// to -50 (far), keeping the colour and depth the windows left (their depth
// masks decide where models show). Nothing without a view.
void DrawWin3DObjects(NGScene::CGameView *view, const CVec2 &screenSize);

// Starts the set's entry once and answers its length in milliseconds,
// truncated; 0 for an entry the set does not have.
int32_t PlayWin3DObjAnimation(NAnimation::ISkeletonAnimator *animator, const NDb::SAnimSet *set, int32_t index, int32_t flag);
} // namespace NWidgets
