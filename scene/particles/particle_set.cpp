/*
 * Keeps each particle set listed in the tree cell that fits its bound, and decides which sets a
 * draw walk takes. Place runs the transform first, then the effect, and its result tells the
 * caller whether the set stays. Finished records of lit quads pass through the adder, which culls
 * them against the clip volume before they reach the render lists.
 */
#include "scene/particles/particle_set.h"

#include <cmath>

#include "misc/class_registry.h"

REGISTER_CLASS(0x27041130, NGScene::CParticles)

namespace NGScene
{
CParticles::CParticles(CPtrFuncBase<CParticleEffect> *effectNode, CFuncBase<SFBTransform> *transformNode, const SBound &localBound,
	uint16_t objectFlags, int32_t flags)
	: localBound(localBound), effectNode(effectNode), transformNode(transformNode), objectFlags(objectFlags), flags(flags)
{
}

CParticleEffect *CParticles::GetEffect()
{
	if (!IsValid(effectNode))
		return nullptr;
	effectNode->Refresh();
	effectVersion = effectNode->GetVersion();
	CParticleEffect *effect = effectNode->GetValue();
	return IsValid(effect) ? effect : nullptr;
}

bool CParticles::Place(CVolumeNode *root)
{
	if (IsValid(transformNode) && root)
	{
		transformNode->Refresh();
		// The bound and the cell are worked out again only when the version moved, so a set at
		// rest costs one refresh and one comparison.
		if (transformNode->GetVersion() != transformVersion)
		{
			transformVersion = transformNode->GetVersion();
			const SHMatrix &m = transformNode->GetValue().forward;
			// Centre moved; radius and half sizes the distance to the farthest corner.
			const float reach = std::sqrt(GetBoxCornerDist2(localBound, m));
			worldBound.centre = m.TransformPoint(localBound.centre).GetXYZ();
			worldBound.radius = reach;
			worldBound.halfSize = CVec3(reach, reach, reach);
			CVolumeNode *next = root->FindCellForBound(transformNode, localBound);
			if (next != cell.GetPtr())
			{
				// FindCellForBound may give null; the set then leaves its old cell and is listed
				// in none.
				if (next)
					next->particles.push_back(CPtr<IParticles>(this));
				if (IsValid(cell))
					cell->particles.remove(CPtr<IParticles>(this));
				cell = next;
			}
		}
	}
	// A node that yields no effect (yet) has no finished flag to read: the
	// set stays and is skipped while drawing.
	CParticleEffect *effect = GetEffect();
	return effect == nullptr || effect->finished == 0;
}

int CParticles::Serialize(IBinSaver &saver)
{
	saver.Add(2, &localBound);
	saver.AddObj(3, &effectNode);
	saver.AddObj(4, &transformNode);
	saver.AddPtr(5, &cell);
	// Two 16-bit fields share one saved word, flags on top: flags 0x0003 with reserved 0 make
	// 0x00030000.
	int32_t word = static_cast<uint16_t>(reserved) | (static_cast<int32_t>(objectFlags) << 16);
	saver.Add(6, &word);
	reserved = static_cast<int16_t>(word & 0xFFFF);
	objectFlags = static_cast<uint16_t>(static_cast<uint32_t>(word) >> 16);
	saver.Add(7, &flags);
	saver.Add(8, &worldBound);
	return 0;
}

void SLitParticlesAdder::OnRecord(CBaseParticlesGeometry *geometry, CParticlesTriList *triList, int32_t boundIndex, int32_t quads, const CVec4 &sphere)
{
	if (quads == 0)
		return;
	SBound bound;
	bound.centre = CVec3(sphere.x, sphere.y, sphere.z);
	bound.radius = sphere.w;
	bound.halfSize = CVec3(sphere.w, sphere.w, sphere.w);
	if (!lists || !clip || !clip->IsBoundVisible(bound))
		return;
	lists->AddLitParticles(geometry, triList, boundIndex, bound);
}

bool IsParticleSetDrawn(const CParticles &set, uint16_t any, uint16_t all, bool movingWalk, bool stillWalk)
{
	const uint16_t bits = set.GetObjectFlags();
	// One bit of any must match, so any = 0 draws nothing, while all = 0 demands nothing. Flags 6
	// pass any 2 with all 4, but fail all 5 because bit 0 is missing.
	if ((bits & any) == 0 || (bits & all) != all)
		return false;
	return (set.GetFlags() & CParticles::FLAG_MOVING) ? movingWalk : stillWalk;
}
} // namespace NGScene
