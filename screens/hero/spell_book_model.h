#pragma once
// The spell book's three-dimensional book: the book model in a game view of
// its own, skinned by a skeleton animator that plays the book's animation
// set (at rest, a page turned forward, a page turned backward) by a clock
// the screen advances, with the spell labels, the spell-point label and the
// arrows dressed on its parts, the current tab's bookmark lifted on its
// bone, the camera it is seen through, the picking of its parts under a
// screen point and the frame that follows the label under the cursor.
#include <cstdint>

#include "anim/model_file_object.h"
#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/transform_stack.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/view_objects.h"
#include "scene2d/icon_outliner.h"

namespace NGScene
{
class CGameView;
}

namespace NUI
{
// What one showing of the book puts on its parts.
struct SBookDressing
{
	// The labels of the pages shown before and of the pages shown now, by
	// position 0 to 5 (null: no spell there).
	nstl::vector<CObj<NGScene::CIconOutliner>> previous;
	nstl::vector<CObj<NGScene::CIconOutliner>> current;
	// 0 at rest, 1 turning forward, 2 turning backward.
	int32_t turn = 0;
	int32_t tab = 0;
	bool hasNext = false;
	bool hasPrevious = false;
	CObj<NGScene::CIconOutliner> spellPoints;
};

class CSpellBookModel
{
public:
	static constexpr int32_t MODEL = 3971;
	static constexpr int32_t ANIMATION_SET = 92;
	static constexpr int32_t AMBIENT_LIGHT = 14;
	static constexpr int32_t HOVER_FRAME = 2143;
	static constexpr int PART_COUNT = 26;
	static constexpr int SPELL_POINTS_PART = 16;
	static constexpr int NEXT_PART = 17;
	static constexpr int PREVIOUS_PART = 18;
	// The parts that carry the labels of spells 0 to 5: at rest, and for the
	// pages before and after a turn forward and backward.
	static constexpr int32_t REST_PARTS[6] = {10, 11, 12, 7, 8, 9};
	static constexpr int32_t FORWARD_PREVIOUS_PARTS[6] = {10, 11, 12, 4, 5, 6};
	static constexpr int32_t FORWARD_CURRENT_PARTS[6] = {1, 2, 3, 7, 8, 9};
	static constexpr int32_t BACKWARD_PREVIOUS_PARTS[6] = {1, 2, 3, 7, 8, 9};
	static constexpr int32_t BACKWARD_CURRENT_PARTS[6] = {10, 11, 12, 4, 5, 6};
	// The bones whose bookmark a tab lifts, tab 0 first.
	static const char *const BOOKMARK_BONES[7];

	// The game view in its light and the clock at 0. False without the light
	// record (the book is still drawn, in the view's own light).
	bool Create();
	// Makes the book's object anew for the dressing: the labels on their
	// parts, parts without a label left out, the animation of the turn
	// started from clock time 0 (looping at rest) and the tab's bookmark
	// lifted. False (no object) without the model.
	bool Show(const SBookDressing &dressing);
	// Animation time in milliseconds.
	void SetTime(uint32_t time);
	uint32_t GetTime() const { return clock ? clock->GetValue() : 0; }

	// The camera the book is seen through: looking along (0, 3, -7) at
	// (32, 31, 2) from 17 units away, 50 degrees wide, for a 1024 x 768 screen.
	static SHMatrix GetCameraPlacement();
	// The model part under a point in virtual units, or -1.
	int32_t PickPart(const CVec2 &point);
	// The frame drawn over the label part under the cursor (-1: none).
	void SetHighlight(int32_t part);
	int32_t GetHighlight() const { return nHighlight; }
	// Whether the part has a material in the object shown now.
	bool IsPartShown(int32_t part) const;
	void Draw(const CVec2 &screenSize);

	NGScene::CGameView *GetGameView() const { return gameView; }
	NAnimation::CSkeletonAnimator *GetAnimator() const { return animator; }
	CObjectBase *GetObject() const { return object; }

	// Chunks 2 game view, 3 clock, 4 animator, 5 object, 6 shown parts,
	// 7 highlight part, 8 highlight object, 9 the parts' placements.
	int Serialize(IBinSaver &saver);

private:
	// The book's model file (its meshes and skeleton), read once.
	const NAnimation::SFileInfo *GetGeometryInfo();
	// Each dressed part of the list as an object of its own that hangs on
	// its bone: the part's rest placement carried by the bone's pose.
	CObjectBase *MakeObject(nstl::vector<NGScene::SGeometryPart> parts, nstl::vector<CObj<NGScene::CCFBTransform>> *rests);

	CObj<NGScene::CGameView> gameView;
	CObj<CCTime> clock;
	CObj<NAnimation::CSkeletonAnimator> animator;
	CObj<CObjectBase> object;
	nstl::vector<uint8_t> shownParts;
	int32_t nHighlight = -1;
	CObj<CObjectBase> highlight;
	nstl::vector<CObj<NGScene::CCFBTransform>> placements;
	nstl::vector<CObj<NGScene::CCFBTransform>> highlightPlacements;
	// The model's meshes for picking; read again after loading.
	CObj<NAnimation::CModelFile> geometry;
};
} // namespace NUI
