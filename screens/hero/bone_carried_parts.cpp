/*
 * Splits a model into single parts and hangs each on the pose of one skeleton bone. The geometry
 * file gives the skeleton and the skin weights, from which a part's bone is found; that bone's
 * inverse rest matrix and a filter on the animator then combine into the part's placement.
 * MakeBoneCarriedObject runs these steps for a whole part list and hands back the rest nodes. The
 * caller must keep those nodes, since RetireBoneCarriedObject hides the parts by writing to them.
 */
#include "screens/hero/bone_carried_parts.h"

#include "anim/anim_pose.h"
#include "anim/mesh_streams.h"
#include "anim/model_file_loaders.h"
#include "scene/animation/bone_filter.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/records/animation_records.h"
#include "scene/view/game_view.h"

namespace NUI
{
namespace
{
// Any id but 0 makes the view keep the part's index in the id.
constexpr int32_t PART_ID = 1;

// Only the file's first model counts. The pointer leads into info and lasts no longer than it
// does.
const NAnimation::SSkeleton *GetFileSkeleton(const NAnimation::SFileInfo *info)
{
	if (info == nullptr || info->models.empty() || info->models[0].skeleton < 0 ||
		info->models[0].skeleton >= static_cast<int32_t>(info->skeletons.size()))
		return nullptr;
	return &info->skeletons[static_cast<size_t>(info->models[0].skeleton)];
}
} // namespace

// A filled holder is returned as it is, without a look at the model, so each model needs a holder
// of its own. The holder must outlive the use of the returned pointer.
const NAnimation::SFileInfo *GetModelGeometryInfo(const NDb::SModel *model, CObj<NAnimation::CModelFile> *holder)
{
	if (!*holder && model != nullptr && model->Geometry)
		*holder = NAnimation::LoadModelFile("Geometries", model->Geometry->GetRecordNumber());
	return *holder ? (*holder)->GetInfo() : nullptr;
}

int32_t GetPartBone(const NAnimation::SFileInfo *info, int32_t part)
{
	const NAnimation::SSkeleton *skeleton = GetFileSkeleton(info);
	if (skeleton == nullptr)
		return -1;
	const NAnimation::SModel &file = info->models[0];
	if (part < 0 || part >= static_cast<int32_t>(file.meshBindings.size()))
		return -1;
	const int32_t meshIndex = file.meshBindings[static_cast<size_t>(part)];
	if (meshIndex < 0 || meshIndex >= static_cast<int32_t>(info->meshes.size()))
		return -1;
	const NAnimation::SMesh &mesh = info->meshes[static_cast<size_t>(meshIndex)];
	nstl::vector<NAnimation::SSkinVertex> skin;
	nstl::string error;
	if (!NAnimation::BuildSkinStreams(*skeleton, mesh, &skin, mesh.vertexData.vertexCount, &error) || skin.empty())
		return -1;
	// One influence of one vertex speaks for the whole part, which holds only while every vertex
	// of the part leans on the same bone.
	return skin[0].bones[0];
}

CFuncBase<SFBTransform> *MakeBonePlacement(const NAnimation::SFileInfo *info, const NDb::SModel *model, NAnimation::CSkeletonAnimator *animator,
	int32_t bone, CObj<NGScene::CCFBTransform> *restNode)
{
	const NAnimation::SSkeleton *skeleton = GetFileSkeleton(info);
	if (skeleton == nullptr || animator == nullptr || model == nullptr || !model->Skeleton || bone < 0 ||
		bone >= static_cast<int32_t>(skeleton->bones.size()))
		return nullptr;
	SFBTransform rest;
	// The file's inverse matrix is the forward direction here, so the backward one is got by
	// inverting it again. With the bone in its rest pose the two placements cancel out and the
	// part stays where it was modelled.
	NAnimation::FromRowMatrix(&skeleton->bones[static_cast<size_t>(bone)].inverseWorld.m[0][0], &rest.forward);
	InvertMatrix(&rest.backward, rest.forward);
	CObj<CFuncBase<SFBTransform>> follow =
		new NAnimation::CAddBoneFilter(animator, NAnimation::SSkeletonKey{model->Skeleton->GetRecordNumber(), 0}, bone);
	*restNode = new NGScene::CCFBTransform(rest);
	return new NGScene::CMSRNode(follow, *restNode);
}

CObjectBase *MakeBoneCarriedObject(NGScene::CGameView *view, const NDb::SModel *model, NAnimation::CSkeletonAnimator *animator,
	const NAnimation::SFileInfo *info, nstl::vector<NGScene::SGeometryPart> parts, nstl::vector<CObj<NGScene::CCFBTransform>> *rests)
{
	rests->clear();
	if (view == nullptr || animator == nullptr || GetFileSkeleton(info) == nullptr)
		return nullptr;
	NGScene::CRenderNode *node = new NGScene::CRenderNode;
	for (size_t i = 0; i < parts.size(); ++i)
	{
		NGScene::SGeometryPart entry = parts[i];
		if (!entry.material || !entry.mesh)
			continue;
		// Entries keep the geometry's part order unless they name their part.
		const int32_t part = entry.partIndex >= 0 ? entry.partIndex : static_cast<int32_t>(i);
		CObj<NGScene::CCFBTransform> rest;
		CObj<CFuncBase<SFBTransform>> placement = MakeBonePlacement(info, model, animator, GetPartBone(info, part), &rest);
		if (!placement)
			continue;
		// Skipped entries add nothing here, so a position in rests is not a part index.
		rests->push_back(rest);
		entry.skinned = 0;
		// The entry alone at its part's place in the list: the view writes
		// that place into the part's id (beside a caller id that is not 0),
		// so a trace of the view tells which part it hit.
		nstl::vector<NGScene::SGeometryPart> one(static_cast<size_t>(part) + 1);
		// For part 3 the list has four entries, of which only the last is filled.
		one[static_cast<size_t>(part)] = entry;
		NGScene::SCreateInfo info;
		info.id = PART_ID;
		// Moving parts that never settle into the scene's still geometry.
		node->Add(view->CreateDynamicObject(one, placement, nullptr, info));
	}
	// When no part could be placed this is an empty node, not null.
	return node;
}
} // namespace NUI

namespace NUI
{
void RetireBoneCarriedObject(nstl::vector<CObj<NGScene::CCFBTransform>> *rests)
{
	SFBTransform nothing;
	MakeFBTransformScale(&nothing, CVec3(0, 0, 0), 0.0f);
	// A scale of zero has no inverse, so the backward matrix is set by hand.
	nothing.backward = SHMatrix::Identity();
	for (CObj<NGScene::CCFBTransform> &rest : *rests)
		if (rest)
		{
			rest->SetValue(nothing);
			// The raised version tells the nodes that depend on this one to take the new value.
			rest->IncrementVersion();
		}
	rests->clear();
}
} // namespace NUI
