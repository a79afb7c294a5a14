/*
 * Blends a part's vertices over its bone matrices and picks the holder the part belongs in as
 * those bones move or rest. Placement relies on the bound taken from the bound node, while
 * GetWorldBound skins the whole geometry to get an exact box. UpdatePlacement compares the bone
 * node's stamp and version with the ones it saw last, so a second call in the same frame finds
 * nothing new. Its result is a move between combined parts, recorded in placementState.
 */
#include "scene/view/static_animated_part.h"

#include <algorithm>

#include "misc/class_registry.h"
#include "scene/animation/skinning.h"

// Our own id: the scene saves its pending skinned static parts (chunk 24).
REGISTER_CLASS(0x7E5C0002, NGScene::CStaticAnimatedPart)
REGISTER_CLASS(0x02662164, NGScene::CAnimatedPart)
DEFINE_REGISTRATION_UNIT(SceneStaticAnimatedPart)

namespace NGScene
{
namespace
{
// Whether every bone a skin record moves its position or normal by is one of
// the bone matrices (the mesh and the skeleton may come from different files).
bool SkinsFitBones(const nstl::vector<SPackedSkin> &skins, size_t boneCount)
{
	for (const SPackedSkin &skin : skins)
		for (int k = 0; k < 4; ++k)
		{
			// Slot 0 counts even with zero weights, because BlendNormal reads its bone regardless.
			// Other unused slots may hold any index.
			const bool used = k == 0 || skin.weights[k] != 0 || skin.byteWeights[k] != 0;
			if (used && skin.bones[k] >= boneCount)
				return false;
		}
	return true;
}

// A normal blended by float bone matrices, for bones without compact copies.
CVec3 BlendNormal(const CVec3 &normal, const SPackedSkin &skin, const SHMatrix *bones)
{
	// Byte weights are in 64ths: 32, 16, 16 blend as 0.5, 0.25, 0.25. With no second weight the
	// first bone turns the normal at full strength.
	if (skin.byteWeights[1] == 0)
		return bones[skin.bones[0]].RotateVector(normal);
	CVec3 sum(0, 0, 0);
	for (int k = 0; k < 3 && skin.byteWeights[k] != 0; ++k)
		sum = sum + bones[skin.bones[k]].RotateVector(normal) * (skin.byteWeights[k] / 64.0f);
	return sum;
}
} // namespace

static_assert(sizeof(SBound) == 28, "a bound is saved as its 28 bytes");

CStaticAnimatedPart::CStaticAnimatedPart(CPtrFuncBase<CObjectInfo> *geometry, CFuncBase<nstl::vector<SHMatrix>> *boneMatrices,
	CVersioningBase *compactMatrices, CFuncBase<SBound> *boundNode, uint32_t colour)
	: CStaticPart(geometry, nullptr, colour), boneMatrices(boneMatrices), compactMatrices(compactMatrices), boundNode(boundNode)
{
	RefreshBound();
}

// A change is reported once: the call that returns true also records the version, so its caller
// has to act on it.
bool CStaticAnimatedPart::RefreshBound()
{
	if (!IsValid(boundNode))
		return false;
	boundNode->Refresh();
	if (boundNode->GetVersion() == boundVersion)
		return false;
	boundVersion = boundNode->GetVersion();
	bound = boundNode->GetValue();
	return true;
}

const nstl::vector<SHMatrix> &CStaticAnimatedPart::GetBoneMatrices()
{
	static const nstl::vector<SHMatrix> none;
	if (!IsValid(boneMatrices))
		return none;
	boneMatrices->Refresh();
	boneVersion = boneMatrices->GetVersion();
	return boneMatrices->GetValue();
}

void CStaticAnimatedPart::ComputeWorldVertices(const CObjectInfo &info, std::vector<CVec3> *positions, std::vector<uint32_t> *normals)
{
	const nstl::vector<SHMatrix> &bones = GetBoneMatrices();
	const int positionCount = static_cast<int>(info.positions.size());
	const int vertexCount = static_cast<int>(info.packedVertices.size());
	// Unless there is one skin per position and every used bone exists, the rest pose is kept,
	// which avoids reading past the matrices.
	const bool skinned = !bones.empty() && info.skins.size() == info.positions.size() && SkinsFitBones(info.skins, bones.size());
	positions->resize(static_cast<size_t>(positionCount));
	if (skinned)
		SkinPositions(info.skins.data(), info.positions.data(), positions->data(), positionCount, bones.data());
	else
		std::copy(info.positions.begin(), info.positions.end(), positions->begin());
	const NGfx::SCompactTransformer *compact = nullptr;
	auto *compactNode = dynamic_cast<CFuncBase<nstl::vector<NGfx::SCompactTransformer>> *>(compactMatrices.GetPtr());
	if (skinned && IsValid(compactNode))
	{
		compactNode->Refresh();
		// Bone indices were checked against the float matrices only, so compact copies are used
		// only when there are equally many.
		if (compactNode->GetValue().size() == bones.size())
			compact = compactNode->GetValue().data();
	}
	normals->resize(static_cast<size_t>(vertexCount));
	for (int v = 0; v < vertexCount; ++v)
	{
		const CVec3 &normal = info.packedVertices[static_cast<size_t>(v)].normal;
		const size_t position = v < static_cast<int>(info.positionMap.size()) ? info.positionMap[static_cast<size_t>(v)] : 0;
		if (!skinned || position >= info.skins.size())
			(*normals)[static_cast<size_t>(v)] = PackPartNormal(normal);
		else if (compact)
			(*normals)[static_cast<size_t>(v)] = SkinNormal(PackPartNormal(normal), info.skins[position], compact);
		else
			(*normals)[static_cast<size_t>(v)] = PackPartNormal(BlendNormal(normal, info.skins[position], bones.data()));
	}
}

// Costs a full skinning on each call. Empty geometry leaves early, since the loop would otherwise
// leave lo above hi. A box from (0, 0, 0) to (2, 4, 4) gives half size (1, 2, 2) and radius 3.
SBound CStaticAnimatedPart::GetWorldBound()
{
	CObjectInfo *info = GetGeometry();
	if (!info || info->positions.empty())
		return SBound();
	std::vector<CVec3> world;
	std::vector<uint32_t> normals;
	ComputeWorldVertices(*info, &world, &normals);
	CVec3 lo(1e38f, 1e38f, 1e38f), hi(-1e38f, -1e38f, -1e38f);
	for (const CVec3 &w : world)
	{
		lo = CVec3(std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z));
		hi = CVec3(std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z));
	}
	SBound b;
	b.centre = (lo + hi) * 0.5f;
	b.halfSize = (hi - lo) * 0.5f;
	b.radius = Length(b.halfSize);
	return b;
}

int CStaticAnimatedPart::Serialize(IBinSaver &saver)
{
	saver.AddBase<CStaticPart>(this);
	saver.AddObj(2, &boneMatrices);
	saver.AddObj(3, &compactMatrices);
	saver.DataChunk(4, &bound, 28, 1);
	// The bound's version is not saved, so a freshly loaded part takes the node's value again at
	// its first refresh if that version is not 0.
	saver.AddObj(5, &boundNode);
	return 0;
}

void CAnimatedPart::Detach()
{
	if (CMeshCombiner *combined = dynamic_cast<CMeshCombiner *>(GetCombinedPart()))
		combined->RemovePart(this);
	// State 2 never equals a wanted state, so the next update that finds geometry places the part
	// again.
	placementState = 2;
}

void CAnimatedPart::UpdatePlacement(CVolumeNode *root, CFuncBase<SPerVertexLightState> *lighting)
{
	if (!root || !IsValidObject(GetGeometry()))
	{
		Detach();
		return;
	}
	// 0: nobody examined the bones since the last frame; 1 examined but
	// unchanged; 2 moved.
	int32_t change = 0;
	CVersioningBase *bones = GetPlacementNode();
	// The bones are not refreshed here; an unchanged stamp means nobody asked for them, and such a
	// frame neither adds to stillFrames nor clears it.
	if (IsValid(bones) && bones->GetUpdateStamp() != bonesStamp)
	{
		change = bones->GetVersion() == bonesVersion ? 1 : 2;
		bonesStamp = bones->GetUpdateStamp();
		bonesVersion = bones->GetVersion();
	}
	int32_t wanted = 1;
	if (change == 0)
		wanted = placementState == 0 ? 0 : 1;
	else if (change == 1)
		wanted = ++stillFrames < 4 || NeverSettles() ? 1 : 0;
	else
		stillFrames = 0;
	// Comes after wanted is chosen: resetting the state earlier would send a settled part with
	// unexamined bones to a moving holder instead of the static holder of its new cell.
	if (RefreshBound())
		placementState = 2;
	if (wanted == placementState)
		return;
	placementState = wanted;
	const SBound &bound = GetBound();
	CVolumeNode *cell = root->FindCell(bound.centre, bound.radius);
	CMeshCombiner *next = CMeshCombiner::FindOrCreate(wanted == 1 ? cell->movingParts : cell->staticParts, this, lighting, wanted != 1);
	CMeshCombiner *now = dynamic_cast<CMeshCombiner *>(GetCombinedPart());
	// The new bound can lead to the same combined part, which then needs no change.
	if (now == next)
		return;
	if (now)
		now->RemovePart(this);
	next->AddPart(this);
}

int CAnimatedPart::Serialize(IBinSaver &saver)
{
	saver.AddBase<CStaticAnimatedPart>(this, 1);
	saver.DataChunk(2, &stillFrames, 4, 1);
	saver.DataChunk(3, &placementState, 4, 1);
	// Zeroed marks make a node with nonzero stamp and version count as moved at the next update,
	// so a part saved as settled returns to a moving holder and counts its still frames afresh.
	if (saver.IsReading())
		bonesVersion = bonesStamp = 0;
	return 0;
}
} // namespace NGScene
