/*
 * Owns the scene's lists of particle sets and polylines and the fallback lighting for transparent
 * drawing. Update places the sets and drops dead or finished ones; AddCellParticles then feeds the
 * visible sets of one cell to a renderer that MakeRenderer has set up. The ambient animator feeds
 * the light texture, so the two are replaced or rewired together.
 */
#include "scene/particles/scene_transparent.h"

namespace NGScene
{
CSceneTransparent::CSceneTransparent() { MakeDefaultLighting(); }

void CSceneTransparent::MakeDefaultLighting()
{
	// The animator comes first because the texture is built on it. Only missing nodes are filled
	// in, so loaded ones are kept.
	if (!ambientAnimator)
		ambientAnimator = new CAmbientAnimator(new CCVec3(CVec3(0.25f, 0.25f, 0.25f)), nullptr);
	if (!lightTexture)
		lightTexture = new CFakeParticleLMTexture(ambientAnimator, new CCVec3(CVec3(0, 0, 0)));
}

void CSceneTransparent::SetSunAndAmbient(CFuncBase<CVec3> *diffuse, CFuncBase<CVec3> *ambient)
{
	// The running light animation is carried over to the new animator, and this reference holds it
	// while the old one is replaced.
	CObj<CPtrFuncBase<CAnimLight>> animation = ambientAnimator ? ambientAnimator->GetLightAnimation() : nullptr;
	ambientAnimator = new CAmbientAnimator(ambient, animation);
	lightTexture->SetSunNode(diffuse);
	// Without this the texture would go on watching the replaced animator.
	lightTexture->SetAmbientNode(ambientAnimator);
}

void CSceneTransparent::SetLightAnimator(CPtrFuncBase<CAnimLight> *animator) { ambientAnimator->SetLightAnimation(animator); }

CParticles *CSceneTransparent::CreateParticles(CPtrFuncBase<CParticleEffect> *effectNode, CFuncBase<SFBTransform> *transformNode,
	const SBound &localBound, uint16_t objectFlags, int32_t flags)
{
	CParticles *set = new CParticles(effectNode, transformNode, localBound, objectFlags, flags);
	particles.push_back(set);
	return set;
}

CPolyline *CSceneTransparent::CreatePolyline(CPtrFuncBase<NGfx::CGeometry> *geometryNode, const std::vector<int16_t> &indices, const CVec4 &color,
	uint8_t depthTest)
{
	CPolyline *polyline = new CPolyline(geometryNode, indices, color, depthTest);
	polylines.push_back(polyline);
	return polyline;
}


void CSceneTransparent::Update(CVolumeNode *root)
{
	nstl::vector<CPtr<CParticles>> alive;
	for (CPtr<CParticles> &set : particles)
	{
		if (!IsValid(set))
			continue;
		// Place may move the set to another cell in the same call that reports it finished, so the
		// cell is asked for afterwards.
		if (set->Place(root))
			alive.push_back(set);
		else if (IsValid(set->GetCell()))
			set->GetCell()->particles.remove(CPtr<IParticles>(set.GetPtr()));
	}
	particles.swap(alive);
}

void CSceneTransparent::AddCellParticles(CVolumeNode *cell, CTransparentRenderer *renderer, SRenderLists *lists, const CTransformStack &clip,
	uint16_t any, uint16_t all, int32_t walkFlags, IMaterial *particleMaterial)
{
	if (!cell || !renderer)
		return;
	for (CPtr<IParticles> &entry : cell->particles)
	{
		CParticles *set = dynamic_cast<CParticles *>(entry.GetPtr());
		// Bit 1 of walkFlags admits moving sets, bit 0 still ones, and bit 3 makes every set lit:
		// 11 draws both kinds, all lit.
		if (!IsValid(set) || !IsParticleSetDrawn(*set, any, all, (walkFlags & 2) != 0, (walkFlags & 1) != 0))
			continue;
		const SBound &bound = set->GetWorldBound();
		if (!clip.IsSphereVisible(CVec4(bound.centre.x, bound.centre.y, bound.centre.z, bound.radius)))
			continue;
		if ((walkFlags & 8) || (set->GetFlags() & CParticles::FLAG_LIT))
		{
			if (lists)
				lists->SetParticleMaterial(particleMaterial);
			// The adder lives on the stack for this one call, so the renderer must not keep its
			// address.
			SLitParticlesAdder adder(lists, &clip);
			renderer->AddParticles(set, true, bound, lists ? &adder : nullptr);
		}
		else
			renderer->AddParticles(set, false, bound, nullptr);
	}
}

CObj<CTransparentRenderer> CSceneTransparent::MakeRenderer(const CTransformStack &camera, const SPerVertexLightState *lightState, int32_t lightWidth,
	int32_t lightHeight)
{
	// Brings the texture node up to date before its packed colours are read below.
	lightTexture->Refresh();
	lightTexture->GetValue();
	// One missing dimension is enough: 0 x 256 falls back to the 2 x 1 layout.
	const bool fake = lightWidth <= 0 || lightHeight <= 0;
	return new CTransparentRenderer(camera, fake ? 2 : lightWidth, fake ? 1 : lightHeight, fake, lightTexture->GetLitColor(),
		lightTexture->GetUnlitColor(), lightState);
}

NGfx::CTexture *CSceneTransparent::GetLightTexture() { return lightTexture->GetValue(); }

void CSceneTransparent::SerializeChunks(IBinSaver &saver, uint8_t polylineChunk, uint8_t particleChunk, uint8_t textureChunk, uint8_t ambientChunk)
{
	saver.AddPtrVector(polylineChunk, &polylines);
	saver.AddPtrVector(particleChunk, &particles);
	saver.AddObj(textureChunk, &lightTexture);
	saver.AddObj(ambientChunk, &ambientAnimator);
	if (saver.IsReading())
		MakeDefaultLighting();
}
} // namespace NGScene
