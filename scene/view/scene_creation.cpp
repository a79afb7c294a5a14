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
	CStaticAnimatedPart *part = new CStaticAnimatedPart(geometry, bind, matrices, bound, MATERIAL_PART_COLOUR);
	part->SetInfo(info);
	part->SetMaterial(material);
	AddStaticAnimatedPart(part);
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

CStaticPart *CGScene::CreateSimplePart(TGeometryNode *geometry, IMaterial *material, const SFBTransform &placement, const SPartInfo &info)
{
	if (!IsValid(material) || !Usable(geometry))
		return nullptr;
	// A lazy loader builds at its second recalculation (its file is read at once).
	CObjectInfo *object = geometry->GetValue();
	if (!object)
		object = geometry->GetValue();
	if (!object || object->triangles.empty())
		return nullptr;
	CStaticPart *part = new CStaticPart(geometry, new CCFBTransform(placement), MATERIAL_PART_COLOUR);
	part->SetInfo(info);
	part->SetMaterial(material);
	AddStaticPart(part);
	return part;
}

CDynamicPart *CGScene::CreateDynamicGeometryPart(TGeometryNode *geometry, CFuncBase<SFBTransform> *transform, IMaterial *material,
	CFuncBase<SBound> *bound, const SPartInfo &info)
{
	(void)bound; // the part's bound is its geometry's, taken again as it changes
	if (!Usable(geometry) || !IsValid(material))
		return nullptr;
	CFuncBase<SFBTransform> *placement = transform ? transform : new CCFBTransform(SFBTransform());
	CDynamicPart *part = new CDynamicPart(geometry, placement, MATERIAL_PART_COLOUR, true);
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
