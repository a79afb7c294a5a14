// The scene's side of decals and post processes: the decal query (finding
// the parts a decal volume touches, building the part that carries a decal
// on one of them, through the render wrapper's group collection), and the
// post-process pass after the main passes of a frame.
#include <algorithm>
#include <cmath>

#include "misc/class_registry.h"
#include "scene/decals/decal_geometry.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/decal_material.h"
#include "scene/view/game_view.h"
#include "scene/view/render_wrapper.h"

LINK_REGISTRATION_UNIT(SceneDecals)
LINK_REGISTRATION_UNIT(SceneDecalGeometry)
LINK_REGISTRATION_UNIT(ScenePostProcess)
LINK_REGISTRATION_UNIT(SceneDecalMaterial)

namespace NGScene
{
namespace
{
// The selection a decal volume takes: any detail level, no pass bit required.
constexpr uint16_t DECAL_SELECT_ANY = 0x0FFF;
constexpr uint16_t DECAL_SELECT_ALL = 0;
// Parts that can hide others (the occluders of the occlusion query).
constexpr uint16_t OCCLUDER_PASS_BIT = 0x1000;
// A decal part is drawn but neither solid (traces, shadows) nor an occluder.
constexpr uint16_t DECAL_PASS_BITS = 0x4000;
constexpr uint16_t DETAIL_PASS_BITS = 0x0FFF;

// Every selected part of the entries, once.
void AppendSelected(const std::vector<SHZGroupEntry> &entries, const TDecalCandidates &candidates, std::vector<CPtr<CObjectBase>> *parts)
{
	for (const SHZGroupEntry &entry : entries)
		for (size_t i = 0; i < entry.elements.size() && i < 256; ++i)
		{
			if (!entry.IsSelected(static_cast<int>(i)))
				continue;
			CStaticPart *part = dynamic_cast<CStaticPart *>(entry.elements[i].GetPtr());
			if (!IsValid(part))
				continue;
			const SDecalKey key = part->GetDecalKey();
			if (key.index == -1 || candidates.find(key.owner) == candidates.end())
				continue;
			if (std::find(parts->begin(), parts->end(), CPtr<CObjectBase>(part)) == parts->end())
				parts->push_back(part);
		}
}
} // namespace

CDecalTarget *CGScene::CreateDecalTarget(const std::vector<CObjectBase *> &candidates, const SDecalDesc &desc)
{
	if (!IsValid(decals))
		decals = new CDecalsManager(this);
	return decals->CreateDecalTarget(candidates, desc);
}

CDecal *CGScene::CreateDecal(CDecalTarget *target, IMaterial *material)
{
	if (!IsValid(decals))
		decals = new CDecalsManager(this);
	return decals->CreateDecal(target, material);
}

void CGScene::FindPartsInVolume(const SDecalDesc &desc, const TDecalCandidates &candidates, std::vector<CPtr<CObjectBase>> *parts)
{
	// Every part in its cell first.
	UpdateParts();
	CRenderWrapper source(this);
	std::vector<SHZGroupEntry> entries;
	if (desc.IsExplosion())
		FindPartsVisibleFromPoint(source, desc.position, desc.size, &entries, 2, DECAL_SELECT_ANY, DECAL_SELECT_ALL);
	else
	{
		CTransformStack volume;
		volume.SetOrthographic(2 * desc.size, 2 * desc.size, -0.5f, 0.5f);
		SHMatrix camera;
		MakeMatrixLookDir(&camera, desc.position, desc.direction);
		volume.SetCamera(camera);
		volume.BuildClipPlanes();
		source.CollectGroups(volume, &entries, 2, DECAL_SELECT_ANY, DECAL_SELECT_ALL);
	}
	AppendSelected(entries, candidates, parts);
}

CObjectBase *CGScene::BuildDecalGeometry(CObjectBase *target, const std::vector<CVec3> &captured, const SDecalDesc &desc, IMaterial *material)
{
	CStaticPart *part = dynamic_cast<CStaticPart *>(target);
	if (!IsValid(part) || !IsValid(part->GetTransform()))
		return nullptr;
	// A part that stays where it is and can hide others takes the decal
	// projected onto its placed mesh, in world space, with the material as it is.
	const bool moving = dynamic_cast<CDynamicPart *>(part) != nullptr;
	TProjectedDecalCreator projected = GetObjectCreators().projectedDecal;
	if (!desc.IsExplosion() && !moving && projected && (part->GetPassBits() & OCCLUDER_PASS_BIT) && IsValid(part->GetGeometryNode()))
	{
		if (!IsValid(material))
			return nullptr;
		CObj<CPtrFuncBase<CObjectInfo>> geometry =
			projected(part->GetGeometryNode(), part->GetTransform()->GetValue(), desc.position, desc.direction, desc.size, desc.angle);
		CObjectInfo *info = geometry ? geometry->GetValue() : nullptr;
		if (!info || info->triangleCount == 0)
			return nullptr;
		CStaticPart *decalPart = new CStaticPart(geometry, new CCFBTransform(SFBTransform()), 0xFFFFFFFFu);
		decalPart->SetMaterial(material);
		decalPart->SetPassBits(static_cast<uint16_t>(DECAL_PASS_BITS | (part->GetPassBits() & DETAIL_PASS_BITS)));
		AddStaticPart(decalPart);
		return decalPart;
	}
	// The decal's triangles are chosen in world space on the positions
	// captured when it was made, and drawn on the part's own positions.
	CObj<CPerPolyDecal> geometry;
	IMaterial *drawn = nullptr;
	if (desc.IsExplosion())
	{
		drawn = IsValid(material) ? material : nullptr;
		if (drawn)
			geometry = new CExplosionDecalGeometry(part, captured, desc.position, desc.size, desc.angle);
	}
	else
	{
		drawn = GetDecalMaterial(material);
		if (drawn)
			geometry = new CPerPolyDecalGeometry(part, captured, desc.position, -desc.direction, CVec2(desc.size, desc.size), desc.angle,
				CVec2(0.5f, 0.5f));
	}
	if (!drawn || !geometry)
		return nullptr;
	CObjectInfo *info = geometry->GetValue();
	if (!info || info->triangleCount == 0)
		return nullptr;
	// It moves with a moving target; it takes the target's detail bits.
	CStaticPart *decalPart = moving ? new CDynamicPart(geometry, part->GetTransform(), 0xFFFFFFFFu, false)
									: new CStaticPart(geometry, part->GetTransform(), 0xFFFFFFFFu);
	decalPart->SetMaterial(drawn);
	decalPart->SetPassBits(static_cast<uint16_t>(DECAL_PASS_BITS | (part->GetPassBits() & DETAIL_PASS_BITS)));
	if (moving)
		AddDynamicPart(static_cast<CDynamicPart *>(decalPart));
	else
		AddStaticPart(decalPart);
	return decalPart;
}

CPostProcessBinder *CGScene::CreatePostProcess(CObjectBase *object, IPostProcess *postProcess)
{
	CStaticPart *part = dynamic_cast<CStaticPart *>(object);
	if (!IsValid(part))
		return nullptr;
	CPostProcessBinder *binder = new CPostProcessBinder(postProcess);
	binder->SetPart(part);
	postProcessBinders.push_back(binder);
	return binder;
}

void CGScene::RunPostProcesses(NGfx::SRenderContext &context, const SFBTransform &camera, CTransformStack &clip, const SSelectionMask &selection)
{
	for (size_t i = 0; i < postProcessBinders.size();)
	{
		if (IsValid(postProcessBinders[i]) && postProcessBinders[i]->IsBound())
			++i;
		else
			postProcessBinders.erase(postProcessBinders.begin() + static_cast<long>(i));
	}
	if (postProcessBinders.empty())
		return;
	// Grouped by post process, in the order of their first binder.
	std::vector<std::pair<IPostProcess *, std::vector<SPostProcessEntry>>> groups;
	for (const CPtr<CPostProcessBinder> &binder : postProcessBinders)
	{
		IPostProcess *postProcess = binder->GetPostProcess();
		auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == postProcess; });
		if (group == groups.end())
		{
			groups.emplace_back(postProcess, std::vector<SPostProcessEntry>());
			group = groups.end() - 1;
		}
		CStaticPart *part = dynamic_cast<CStaticPart *>(binder->GetPart());
		CMeshCombiner *combined = part ? dynamic_cast<CMeshCombiner *>(part->GetCombinedPart()) : nullptr;
		// Only parts whose combined part this frame's walk drew.
		if (!IsValid(part) || !IsValid(combined) || combined->lastDrawnFrame != frameNumber)
			continue;
		CPtrFuncBase<NGfx::CGeometry> *vertices = nullptr;
		CFuncBase<std::vector<NGfx::STriListRange>> *triLists = nullptr;
		SPostProcessEntry entry;
		CVec4 sphere;
		if (!combined->FindElement(part, &vertices, &triLists, &entry.index, &sphere) || !selection.Selects(part->GetPassBits()) ||
			!clip.IsSphereVisible(sphere) || !IsValid(vertices) || !vertices->GetValue())
			continue;
		entry.geometry = vertices;
		entry.triLists = triLists;
		group->second.push_back(entry);
	}
	context.SetTransform(camera);
	for (auto &[postProcess, entries] : groups)
		if (IsValid(postProcess) && !entries.empty())
			postProcess->Apply(context, entries);
}
} // namespace NGScene
