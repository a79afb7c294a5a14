#include "screens/hero/spell_book_model.h"

#include <cmath>

#include "anim/model_file_loaders.h"
#include "anim/model_file_object.h"
#include "scene/decals/post_colorer.h"
#include "screens/hero/bone_carried_parts.h"
#include "scene/materials/material_params.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/records/animation_records.h"
#include "scene/records/light_records.h"
#include "scene/textures/file_texture.h"
#include "scene/view/game_view.h"

namespace NUI
{
const char *const CSpellBookModel::BOOKMARK_BONES[7] = {"Bm_J_7", "Bm_J_6", "Bm_J_5", "Bm_J_4", "Bm_J_3", "Bm_J_2", "Bm_J_1"};

namespace
{
// The book lies here; the camera looks at it from the reader's side.
const CVec3 BOOK_POSITION(32, 32, 2);
const CVec3 CAMERA_TARGET(32, 31, 2);
const CVec3 CAMERA_DIRECTION(0, 3, -7);
constexpr float CAMERA_DISTANCE = 17;
constexpr float CAMERA_FOV = 50;
constexpr float CAMERA_NEAR = 0.1f;
constexpr float CAMERA_FAR = 200;
// Picking traces this far along the ray through the cursor, in both part lists.
constexpr float PICK_LENGTH = 1000;
constexpr int32_t PICK_LISTS = 3;
const CVec2 BOOK_SCREEN(1024, 768);
// The lifted bookmark: a little toward the spine and up off the page.
const CVec3 BOOKMARK_LIFT(-0.27f, 0, 0.55f);
// The materials of the labels and of the hover frame: generic, blended, on their layers.
constexpr uint8_t LABEL_FLAGS = 16;
constexpr uint32_t LABEL_LAYER = 3;
constexpr uint32_t HOVER_LAYER = 5;
const CVec4 OUTLINE_COLOUR(0, 0.4f, 0, 0);

NGScene::IMaterial *MakeLabelMaterial(NGScene::TTextureNode *texture, uint32_t layer)
{
	NGScene::SMaterialParams params;
	params.textures[0] = texture;
	params.flags = LABEL_FLAGS;
	params.valueC = layer;
	return params.CreateMaterial();
}

// The entry of a model part in a part list (the lists keep the geometry's order).
NGScene::SGeometryPart *FindEntry(nstl::vector<NGScene::SGeometryPart> &parts, int32_t part)
{
	for (NGScene::SGeometryPart &entry : parts)
		if (entry.partIndex == part)
			return &entry;
	if (part >= 0 && part < static_cast<int32_t>(parts.size()) && parts[static_cast<size_t>(part)].partIndex < 0)
		return &parts[static_cast<size_t>(part)];
	return nullptr;
}

SFBTransform BookPlacement()
{
	SFBTransform placement;
	MakeFBTransformScale(&placement, BOOK_POSITION, 1.0f);
	return placement;
}

bool IsRestLabelPart(int32_t part)
{
	for (int32_t rest : CSpellBookModel::REST_PARTS)
		if (rest == part)
			return true;
	return false;
}
} // namespace

bool CSpellBookModel::Create()
{
	clock = new CCTime(0);
	clock->IncrementVersion();
	gameView = new NGScene::CGameView();
	const NDb::SAmbientLight *light = NDb::Get<NDb::SAmbientLight>(AMBIENT_LIGHT);
	gameView->SetAmbientLight(light, clock);
	shownParts = nstl::vector<uint8_t>(PART_COUNT, 0);
	return light != nullptr;
}

void CSpellBookModel::SetTime(uint32_t time)
{
	if (!clock || clock->GetValue() == time)
		return;
	clock->SetValue(time);
	clock->IncrementVersion();
}

bool CSpellBookModel::Show(const SBookDressing &dressing)
{
	RetireBoneCarriedObject(&placements);
	RetireBoneCarriedObject(&highlightPlacements);
	object = nullptr;
	highlight = nullptr;
	nHighlight = -1;
	shownParts = nstl::vector<uint8_t>(PART_COUNT, 0);
	const NDb::SModel *model = NDb::Get<NDb::SModel>(MODEL);
	if (!gameView || model == nullptr || !model->Skeleton)
		return false;
	nstl::vector<NGScene::SGeometryPart> parts;
	gameView->CreateGeometryParts(model, &parts, 0, 0);
	auto setLabel = [&](int32_t part, NGScene::CIconOutliner *label) {
		if (NGScene::SGeometryPart *entry = FindEntry(parts, part))
			entry->material = label != nullptr ? MakeLabelMaterial(label, LABEL_LAYER) : nullptr;
	};
	// The spell labels' parts show only what is put on them.
	for (int32_t part = 1; part <= 12; ++part)
		setLabel(part, nullptr);
	const int32_t *previousParts = dressing.turn == 1 ? FORWARD_PREVIOUS_PARTS : dressing.turn == 2 ? BACKWARD_PREVIOUS_PARTS : nullptr;
	const int32_t *currentParts = dressing.turn == 1 ? FORWARD_CURRENT_PARTS : dressing.turn == 2 ? BACKWARD_CURRENT_PARTS : REST_PARTS;
	for (int i = 0; i < 6; ++i)
	{
		if (previousParts != nullptr && i < static_cast<int>(dressing.previous.size()))
			setLabel(previousParts[i], dressing.previous[static_cast<size_t>(i)]);
		if (i < static_cast<int>(dressing.current.size()))
			setLabel(currentParts[i], dressing.current[static_cast<size_t>(i)]);
	}
	setLabel(SPELL_POINTS_PART, dressing.spellPoints);
	if (!dressing.hasNext)
		setLabel(NEXT_PART, nullptr);
	if (!dressing.hasPrevious)
		setLabel(PREVIOUS_PART, nullptr);
	for (int32_t part = 0; part < PART_COUNT; ++part)
		if (const NGScene::SGeometryPart *entry = FindEntry(parts, part); entry != nullptr && entry->material && entry->mesh)
			shownParts[static_cast<size_t>(part)] = 1;

	// One animator poses the book for its whole life: the parts let go keep
	// following it (shrunk to nothing) while the scene still holds them.
	if (!animator)
	{
		animator = NAnimation::CreateSkeletonAnimator(NAnimation::SSkeletonKey{model->Skeleton->GetRecordNumber(), 0}, clock);
		if (!animator)
			return false;
		animator->SetInputNode(new NGScene::CCFBTransform(BookPlacement()));
	}
	animator->StopAll();
	const NDb::SAnimSet *set = NDb::Get<NDb::SAnimSet>(ANIMATION_SET);
	if (set != nullptr && dressing.turn >= 0 && dressing.turn < static_cast<int32_t>(set->animations.size()) &&
		set->animations[static_cast<size_t>(dressing.turn)].animation)
	{
		const NAnimation::SAnimationKey key{set->animations[static_cast<size_t>(dressing.turn)].animation->GetRecordNumber(), 0};
		animator->PlayAnimation(0, key, dressing.turn == 0, 1.0f, 1.0f, -1);
	}
	object = MakeObject(parts, &placements);
	// The tab's bookmark is lifted, the others lie. A track starts from the
	// bone's pose at its start: the new pose holds a millisecond later.
	for (int tab = 0; tab < 7; ++tab)
	{
		nstl::vector<NAnimation::SBoneKey> keys(1);
		keys[0].timeStep = 1;
		keys[0].rotation = CQuat();
		keys[0].translation = tab == dressing.tab ? BOOKMARK_LIFT : CVec3(0, 0, 0);
		animator->SetBoneTransformByName(BOOKMARK_BONES[tab], GetTime(), keys);
	}
	return object.GetPtr() != nullptr;
}

SHMatrix CSpellBookModel::GetCameraPlacement()
{
	CVec3 direction = CAMERA_DIRECTION;
	Normalize(&direction);
	SHMatrix placement;
	MakeMatrixLookDir(&placement, CAMERA_TARGET - direction * CAMERA_DISTANCE, direction);
	return placement;
}

bool CSpellBookModel::IsPartShown(int32_t part) const
{
	return part >= 0 && part < static_cast<int32_t>(shownParts.size()) && shownParts[static_cast<size_t>(part)] != 0;
}

const NAnimation::SFileInfo *CSpellBookModel::GetGeometryInfo()
{
	return GetModelGeometryInfo(NDb::Get<NDb::SModel>(MODEL), &geometry);
}

CObjectBase *CSpellBookModel::MakeObject(nstl::vector<NGScene::SGeometryPart> parts, nstl::vector<CObj<NGScene::CCFBTransform>> *rests)
{
	// Parts without a material are left out: the entries keep the geometry's order by their part index.
	for (size_t i = 0; i < parts.size(); ++i)
		if (parts[i].partIndex < 0)
			parts[i].partIndex = static_cast<int32_t>(i);
	return MakeBoneCarriedObject(gameView, NDb::Get<NDb::SModel>(MODEL), animator, GetGeometryInfo(), parts, rests);
}

int32_t CSpellBookModel::PickPart(const CVec2 &point)
{
	if (!object || !gameView)
		return -1;
	CTransformStack view;
	view.SetPerspectiveForScreen(BOOK_SCREEN, CAMERA_FOV, CAMERA_NEAR, CAMERA_FAR, CVec2(0, 0));
	view.SetCamera(GetCameraPlacement());
	CVec3 direction, origin;
	view.ScreenToWorldDir(&direction, &origin, BOOK_SCREEN, point);
	Normalize(&direction);
	float fraction = 1;
	CVec3 normal;
	NGScene::SPartInfo hit;
	if (!gameView->Trace(origin, origin + direction * PICK_LENGTH, &fraction, &normal, PICK_LISTS, &hit, nullptr, false))
		return -1;
	return static_cast<int32_t>(static_cast<uint32_t>(hit.id) >> 24);
}

void CSpellBookModel::SetHighlight(int32_t part)
{
	if (part == nHighlight)
		return;
	nHighlight = part;
	RetireBoneCarriedObject(&highlightPlacements);
	highlight = nullptr;
	const NDb::SModel *model = NDb::Get<NDb::SModel>(MODEL);
	if (part < 0 || !gameView || !animator || model == nullptr)
		return;
	nstl::vector<NGScene::SGeometryPart> parts;
	gameView->CreateGeometryParts(model, &parts, 0, 0);
	const bool label = IsRestLabelPart(part);
	for (int32_t other = 0; other < PART_COUNT; ++other)
		if (NGScene::SGeometryPart *entry = FindEntry(parts, other); entry != nullptr && other != part)
			entry->material = nullptr;
	// A spell's label gets a frame that follows the book's animation; another
	// part a green-tinted copy of itself.
	if (label)
		if (NGScene::SGeometryPart *entry = FindEntry(parts, part))
			entry->material = MakeLabelMaterial(NGScene::GetTextureLoader(NGScene::STextureKey{HOVER_FRAME, 0}), HOVER_LAYER);
	CObj<CObjectBase> copy = MakeObject(parts, &highlightPlacements);
	if (label || !copy)
	{
		highlight = copy;
		return;
	}
	nstl::vector<CObj<CObjectBase>> objects;
	objects.push_back(copy);
	CObj<NGScene::CPostColorer> colorer = new NGScene::CPostColorer(new NGScene::CCVec4(OUTLINE_COLOUR));
	CObj<NGScene::CRenderNode> outline = gameView->ApplyPostProcess(objects, colorer);
	// The binders hold the colourer and the copy by plain references: the node keeps them.
	outline->Add(copy.GetPtr());
	outline->Add(static_cast<CObjectBase *>(colorer.GetPtr()));
	highlight = outline.GetPtr();
}

void CSpellBookModel::Draw(const CVec2 &screenSize)
{
	if (!gameView)
		return;
	NGScene::SDrawRequest request;
	request.camera = GetCameraPlacement();
	request.fovDegrees = CAMERA_FOV;
	request.nearZ = CAMERA_NEAR;
	request.farZ = CAMERA_FAR;
	request.screen = screenSize;
	// Over the windows already drawn: only the depth is cleared.
	request.clearMode = 1;
	gameView->Draw(request);
}

int CSpellBookModel::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &gameView);
	saver.AddObj(3, &clock);
	saver.AddObj(4, &animator);
	saver.AddObj(5, &object);
	saver.Add(6, &shownParts);
	saver.Add(7, &nHighlight);
	saver.AddObj(8, &highlight);
	saver.AddObjVector(9, &placements);
	saver.AddObjVector(10, &highlightPlacements);
	return 0;
}
} // namespace NUI
