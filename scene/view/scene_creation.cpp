// The scene's creation operations: parts from a geometry node and a
// material, joined to the scene's lists, and particle sets.
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"

namespace NGScene
{
namespace
{
// Parts made from records are lit white; their colour comes from the material.
constexpr uint32_t MATERIAL_PART_COLOUR = 0xFFFFFFFFu;

bool Usable(CVersioningBase *node) { return IsValid(node); }
} // namespace

CStaticAnimatedPart *CGScene::CreateStaticAnimatedPart(TGeometryNode *geometry, IMaterial *material, CFuncBase<nstl::vector<SHMatrix>> *bind,
	CVersioningBase *matrices, const SBound &bound, const SPartInfo &info)
{
	if (!Usable(geometry) || !IsValid(material))
		return nullptr;
	CStaticAnimatedPart *part = new CStaticAnimatedPart(geometry, bind, matrices, bound, MATERIAL_PART_COLOUR);
	part->SetInfo(info);
	part->SetMaterial(material);
	AddStaticAnimatedPart(part);
	return part;
}

CStaticAnimatedPart *CGScene::CreateAnimatedPart(TGeometryNode *geometry, IMaterial *material, CFuncBase<nstl::vector<SHMatrix>> *bind,
	CVersioningBase *matrices, CFuncBase<SBound> *bound, const SPartInfo &info)
{
	if (!Usable(geometry) || !IsValid(material))
		return nullptr;
	if (!IsValid(bound))
		return CreateStaticAnimatedPart(geometry, material, bind, matrices, SBound(), info);
	CAnimatedPart *part = new CAnimatedPart(geometry, bind, matrices, bound, MATERIAL_PART_COLOUR);
	part->SetInfo(info);
	part->SetMaterial(material);
	AddAnimatedPart(part);
	return part;
}

CDynamicPart *CGScene::CreateDynamicPart(TGeometryNode *geometry, IMaterial *material, CFuncBase<SFBTransform> *transform, const SPartInfo &info)
{
	if (!IsValid(material))
		return nullptr;
	CDynamicPart *part = new CDynamicPart(geometry, transform, MATERIAL_PART_COLOUR, false);
	part->SetInfo(info);
	part->SetMaterial(material);
	AddDynamicPart(part);
	return part;
}

CStaticPart *CGScene::AddLoadingPart(CStaticPart *part, TGeometryNode *geometry, IMaterial *material, const SPartInfo &info)
{
	// A refused part is let go at once (nobody took a reference yet).
	auto refuse = [part] {
		CObj<CStaticPart> discard = part;
		return nullptr;
	};
	if (!IsValid(material) || !Usable(geometry))
		return refuse();
	// A lazy loader builds at its second recalculation (its file is read at once).
	geometry->Refresh();
	CObjectInfo *object = geometry->GetValue();
	if (!IsValidObject(object))
		object = geometry->GetValue();
	// Loaded without triangles: nothing to draw. Still loading: it waits.
	if (IsValidObject(object) && object->triangles.empty())
		return refuse();
	part->SetInfo(info);
	part->SetMaterial(material);
	if (IsValidObject(object))
		AddStaticPart(part);
	else
		pendingStatic.push_back(part);
	return part;
}

CStaticPart *CGScene::CreateSimplePart(TGeometryNode *geometry, IMaterial *material, const SFBTransform &placement, const SPartInfo &info)
{
	return AddLoadingPart(new CStaticPart(geometry, new CCFBTransform(placement), MATERIAL_PART_COLOUR), geometry, material, info);
}

CStaticPart *CGScene::CreateNonePart(TGeometryNode *geometry, IMaterial *material, const SPartInfo &info)
{
	return AddLoadingPart(new CNonePart(geometry, MATERIAL_PART_COLOUR), geometry, material, info);
}

CDynamicPart *CGScene::CreateDynamicGeometryPart(TGeometryNode *geometry, CFuncBase<SFBTransform> *transform, IMaterial *material,
	CFuncBase<SBound> *bound, const SPartInfo &info)
{
	if (!Usable(geometry) || !IsValid(material))
		return nullptr;
	CFuncBase<SFBTransform> *placement = transform ? transform : new CCFBTransform(SFBTransform());
	CDynamicPart *part = new CDynamicGeometryPart(geometry, placement, MATERIAL_PART_COLOUR, bound);
	part->SetInfo(info);
	part->SetMaterial(material);
	AddDynamicPart(part);
	return part;
}

CObjectBase *CGScene::CreateParticles(const SParticlesRequest &request)
{
	// The part info's pass bits are the set's object flags; the kind its flags.
	if (!IsValid(request.animator))
		return nullptr;
	return CreateParticles(request.animator, request.placement, request.bound, static_cast<uint16_t>(request.flags >> 16), request.kind);
}

} // namespace NGScene
