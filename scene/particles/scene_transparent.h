#pragma once
// What the scene keeps for its transparent objects: plain references to its
// particle sets and polylines (the creators hold them), and the fake particle
// light texture over the ambient and sun colours. The scene's frame drawing
// places the sets every frame, hands the visible ones of each visible cell
// to the frame's transparent renderer, and draws the polylines.
#include <cstdint>
#include <vector>

#include "misc/nstl/vector.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/particles/ambient_animator.h"
#include "scene/particles/particle_light_texture.h"
#include "scene/particles/particle_set.h"
#include "scene/particles/polyline.h"
#include "scene/particles/transparent_renderer.h"

namespace NGScene
{
class CSceneTransparent
{
public:
	CSceneTransparent();

	CParticles *CreateParticles(CPtrFuncBase<CParticleEffect> *effectNode, CFuncBase<SFBTransform> *transformNode, const SBound &localBound,
		uint16_t objectFlags, int32_t flags);
	CPolyline *CreatePolyline(CPtrFuncBase<NGfx::CGeometry> *geometryNode, const std::vector<int16_t> &indices, const CVec4 &color, uint8_t depthTest);
	// A new sun: the fake light texture's lit texel follows its diffuse node,
	// and a new ambient animator over its ambient node keeps the light
	// animation of the one it replaces.
	void SetSunAndAmbient(CFuncBase<CVec3> *diffuse, CFuncBase<CVec3> *ambient);
	// The animated light the ambient follows while it plays (null: none).
	void SetLightAnimator(CPtrFuncBase<CAnimLight> *animator);
	CAmbientAnimator *GetAmbientAnimator() const { return ambientAnimator.GetPtr(); }
	CFakeParticleLMTexture *GetLightTextureNode() const { return lightTexture.GetPtr(); }

	// Once per frame before the walk: every live set placed, the dead and
	// finished ones dropped.
	void Update(CVolumeNode *root);
	// The particle sets of one visible cell (walk flags 1 still, 2 moving,
	// 8 every set lit). Lit sets give their records to the render lists
	// through the adder, drawn there with the particle material.
	void AddCellParticles(CVolumeNode *cell, CTransparentRenderer *renderer, SRenderLists *lists, const CTransformStack &clip, uint16_t any,
		uint16_t all, int32_t walkFlags, IMaterial *particleMaterial);
	// A renderer for a frame, lit by the fake light texture's colours; with a
	// light target of lightWidth x lightHeight (the light pass) its lit
	// particles read their own blocks of it instead.
	CObj<CTransparentRenderer> MakeRenderer(const CTransformStack &camera, const SPerVertexLightState *lightState, int32_t lightWidth = 0,
		int32_t lightHeight = 0);
	// The fake light texture (made when missing).
	NGfx::CTexture *GetLightTexture();
	void DrawPolylines(NGfx::SRenderContext &context) { NGScene::DrawPolylines(context, &polylines); }

	int GetParticleCount() const { return static_cast<int>(particles.size()); }
	int GetPolylineCount() const { return static_cast<int>(polylines.size()); }
	// Chunks: the polylines, the particle sets, the light texture, the ambient animator.
	void SerializeChunks(IBinSaver &saver, uint8_t polylineChunk, uint8_t particleChunk, uint8_t textureChunk, uint8_t ambientChunk);

private:
	nstl::vector<CPtr<CPolyline>> polylines;
	nstl::vector<CPtr<CParticles>> particles;
	CObj<CAmbientAnimator> ambientAnimator;
	CObj<CFakeParticleLMTexture> lightTexture;
	// The ambient of the fake light texture is the ambient animator's colour,
	// so an animated ambient shows on the particles too.
	void MakeDefaultLighting();
};
} // namespace NGScene
