/*
 * Answers scene queries by forwarding them to one scene or by walking its cells. Calls that need
 * the scene give null, zero or nothing when it is invalid. Group collection turns each combined
 * part that meets the clip volume into an entry of parallel elements and spheres with selection
 * and occluder bits; such an element can then be passed back for its world-space triangles.
 */
#include "scene/view/render_wrapper.h"

#include <algorithm>

#include "scene/culling.h"
#include "scene/view/game_view.h"

namespace NGScene
{
namespace
{
// Parts that can hide others (the occluders of the occlusion query).
constexpr uint16_t OCCLUDER_PASS_BIT = 0x1000;
} // namespace

CLightStateNode *CRenderWrapper::GetLightState() { return IsValid(scene) ? scene->GetLightState() : nullptr; }

void CRenderWrapper::CollectGroups(CTransformStack &clip, std::vector<SHZGroupEntry> *entries, int32_t kind, uint16_t any, uint16_t all)
{
	if (kind < 0 || kind > 2 || !IsValid(scene) || !scene->GetRoot())
		return;
	SSelectionMask selection;
	selection.any = any;
	selection.all = all;
	CLightStateNode *lightState = scene->GetLightState();
	WalkVisibleCells(scene->GetRoot(), clip, [&](CVolumeNode *cell) {
		// Kind 0 takes the still set, 1 the moving set and 2 both.
		SPartHolder *holders[2] = {kind != 1 ? &cell->staticParts : nullptr, kind != 0 ? &cell->movingParts : nullptr};
		for (SPartHolder *holder : holders)
		{
			if (!holder)
				continue;
			for (auto &combined : holder->otherParts)
			{
				CMeshCombiner *c = dynamic_cast<CMeshCombiner *>(combined.GetPtr());
				if (!IsValid(c) || !c->HoldsParts())
					continue;
				c->Update(lightState);
				const SBound bound = c->GetBound();
				// A refused group leaves before the pop below, so the pop only undoes a push that
				// succeeded.
				if (!clip.PushClipMask(CVec4(bound.centre, bound.radius)))
					continue;
				// An empty mask leaves no plane to test, so the parts of this group skip their own
				// sphere tests.
				const bool planesLeft = clip.GetClipMask() != 0;
				SHZGroupEntry entry;
				entry.combined = c;
				entry.boundCentre = bound.centre;
				const int count = std::min(c->GetPartCount(), CMeshCombiner::MAX_PARTS);
				for (int i = 0; i < count; ++i)
				{
					CStaticPart *part = c->GetPart(i);
					// An invalid part still takes its slot, with a zero sphere, so index i names
					// the same part in every list and bit set.
					entry.elements.push_back(part);
					CVec4 sphere(0, 0, 0, 0);
					if (IsValid(part))
					{
						const SBound b = part->GetWorldBound();
						sphere = CVec4(b.centre, b.radius);
						if (selection.Selects(part->GetPassBits()) && (!planesLeft || clip.IsSphereVisible(sphere)))
							entry.Select(i);
						// Set even for parts not selected or out of view. Part 37 sets bit 5 of
						// word 1.
						if (part->GetPassBits() & OCCLUDER_PASS_BIT)
							entry.hides[i >> 5] |= 1u << (i & 31);
					}
					entry.spheres.push_back(sphere);
				}
				entries->push_back(std::move(entry));
				clip.PopClipMask();
			}
		}
	});
}

bool CRenderWrapper::GetWorldGeometry(CObjectBase *element, std::vector<CVec3> *positions, std::vector<uint16_t> *triangles)
{
	CStaticPart *part = dynamic_cast<CStaticPart *>(element);
	if (!IsValid(part) || !part->GetSurfaceGeometry(positions, triangles))
		return false;
	const SHMatrix placement = part->GetSurfacePlacement();
	for (CVec3 &p : *positions)
		p = placement.TransformPoint(p).GetXYZ();
	return true;
}

void CRenderWrapper::RenderGeometry(CTransformStack &clip, const CVec3 &point, SRenderLists &lists, int32_t kind)
{
	// Without a scene the count falls to 0, so no earlier result lingers.
	lastGeometryParts = IsValid(scene) ? scene->RenderGeometry(clip, point, lists, kind) : 0;
}

void CRenderWrapper::CollectParts(std::vector<CObjectBase *> *parts)
{
	parts->clear();
	if (IsValid(scene))
		scene->CollectUnplacedParts(parts);
}

void CGScene::CollectUnplacedParts(std::vector<CObjectBase *> *out) const
{
	const auto add = [out](CStaticPart *part) {
		// Parts already held by a combined part are left out.
		if (IsValid(part) && !part->GetCombinedPart())
			out->push_back(part);
	};
	for (const CPtr<CStaticPart> &part : pendingStatic)
		add(part.GetPtr());
	for (const CPtr<CDynamicPart> &part : dynamicParts)
		add(part.GetPtr());
	for (const CPtr<CAnimatedPart> &part : animatedParts)
		add(part.GetPtr());
	for (const CPtr<CStaticAnimatedPart> &part : pendingSkinned)
		add(part.GetPtr());
}

void CRenderWrapper::RenderView(const SFBTransform &camera, NGfx::SRenderContext &context)
{
	if (IsValid(scene))
		scene->RenderView(camera, context);
}
} // namespace NGScene
