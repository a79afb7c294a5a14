#pragma once
// A slice of the scene, its frame drawing and the game view: a scene keeps
// static parts in its oc-tree with one light-state node (a sun with its
// ambient, and point lights). A frame advances the frame stamp, walks the
// visible cells into render lists (combined parts rebuilt when their lights
// or parts changed, lit per vertex) and draws them through the opaque pass
// of its pass type: the light pass casts the parts into the sun's shadow
// map and draws them under it. The game view owns one scene and the
// materials of the view (its material share and colour tables), sets its
// ambient and draws it for a request.
#include <cstdint>

#include "gfx/render_context.h"
#include "misc/transform_stack.h"
#include "scene/decals/decals_manager.h"
#include "scene/decals/hz_buffer.h"
#include "scene/decals/post_process.h"
#include "scene/light_state.h"
#include "scene/materials/material_share.h"
#include "scene/particles/scene_transparent.h"
#include "scene/view/scene_parts.h"
#include "scene/view/shape_material.h"
#include "scene/view/static_animated_part.h"
#include "scene/volume_node.h"

namespace NGScene
{
// The opaque pass a frame is drawn with.
enum EScenePassType : int32_t
{
	PASS_FIXED_FUNCTION = 0,
	PASS_LIGHT = 1,
	PASS_OVERDRAW = 2,
	PASS_LIGHTMAP = 3,
};

// Clear mode 2 clears colour, depth and stencil; 1 depth and stencil; any other nothing.
struct SClearInfo
{
	int32_t mode = 2;
	uint32_t colour = 0xFF000000u;
};
void ClearTarget(NGfx::SRenderContext &context, const SClearInfo &clear);

// What one frame of the scene is drawn with.
struct SSceneDraw
{
	// The camera's stack (its current pair the view) and the volume culled by
	// (the camera's projection cropped to the viewport); often the same stack.
	const CTransformStack *camera = nullptr;
	CTransformStack *clip = nullptr;
	NGfx::SRenderContext *context = nullptr;
	SSelectionMask selection;
	int32_t passType = PASS_LIGHT;
	bool fog = false;
	// The view's 16 scene constants (null: all 0).
	const float *sceneConstants = nullptr;
	SClearInfo clear;
	// 0: opaque only; 2: no opaque materials and a clear before the pass.
	int32_t drawOption = 1;
};

class CGScene : public CObjectBase, public IDecalQuery
{
	OBJECT_NOCOPY_METHODS(CGScene);

public:
	CGScene();
	// The sun: ambient, diffuse and shadowed colours and the direction the light travels.
	void SetSun(const CVec3 &ambient, const CVec3 &diffuse, const CVec3 &shadowed, const CVec3 &direction);
	CPointLight *AddPointLight(const CVec3 &position, float radius, const CVec3 &colour);
	// Places the part in the oc-tree cell its bound chooses, in a combined part with room.
	void AddStaticPart(CStaticPart *part);
	// Placed again every frame its transform moves.
	void AddDynamicPart(CDynamicPart *part);
	// Kept pending (and saved) until skinning can place it; not drawn yet.
	void AddStaticAnimatedPart(CStaticAnimatedPart *part);
	int GetPendingSkinnedCount() const { return static_cast<int>(pendingSkinned.size()); }
	CStaticAnimatedPart *GetPendingSkinned(int index) const { return pendingSkinned[index].GetPtr(); }
	void SetShadeMap(const CArray2D<uint8_t> &map, float cellsPerUnit) { lightState->SetShadeMap(map, cellsPerUnit); }
	// A particle set and a polyline: the scene keeps plain references, the caller holds the object.
	CParticles *CreateParticles(CPtrFuncBase<CParticleEffect> *effectNode, CFuncBase<SFBTransform> *transformNode, const SBound &localBound,
		uint16_t objectFlags, int32_t flags)
	{
		return transparent.CreateParticles(effectNode, transformNode, localBound, objectFlags, flags);
	}
	CPolyline *CreatePolyline(CPtrFuncBase<NGfx::CGeometry> *geometryNode, const std::vector<int16_t> &indices, const CVec4 &color, uint8_t depthTest)
	{
		return transparent.CreatePolyline(geometryNode, indices, color, depthTest);
	}
	CSceneTransparent &GetTransparent() { return transparent; }
	// Particle quads the last frame drew.
	int32_t GetParticleQuads() const { return particleQuads; }

	// One frame: the frame stamp advances once, one walk fills the render
	// lists and the pass type's opaque pass draws them.
	void Draw(const SSceneDraw &draw);
	// The draw walk from a cell: the selected visible elements of every
	// combined part of the cells the clip volume sees go to the lists.
	// With a transparent renderer the particle sets of those cells go to it.
	void WalkVisible(CTransformStack &clip, SRenderLists &lists, const SSelectionMask &selection, CVolumeNode *cell,
		CTransparentRenderer *transparentRenderer = nullptr);
	// The per-frame update before the walk: dynamic parts placed again, dead ones dropped.
	void UpdateParts();

	CVolumeNode *GetRoot() const { return root.GetPtr(); }
	CLightStateNode *GetLightState() const { return lightState.GetPtr(); }
	int GetPartCount() const { return static_cast<int>(parts.size()); }
	// Combined parts (groups) and visible parts the last frame's walk found.
	int GetDrawnCombinedParts() const { return drawnCombined; }
	int GetDrawnParts() const { return drawnParts; }
	int GetShadowCasterParts() const { return shadowCasters; }
	int32_t GetFrameNumber() const { return frameNumber; }
	const SSelectionMask &GetSelectionMask() const { return lastSelection; }
	// The camera position of the last frame (w 0 for a camera at infinity).
	CFuncBase<CVec4> *GetCameraPositionNode() const { return cameraPosition.GetPtr(); }
	int32_t GetLastTriangleCount() const { return lastTriangles; }

	// Decals (scene_decals_query.cpp): the parts a volume touches among the
	// candidates' parts, and a decal of a material on them.
	CDecalTarget *CreateDecalTarget(const std::vector<CObjectBase *> &candidates, const SDecalDesc &desc);
	CDecal *CreateDecal(CDecalTarget *target, IMaterial *material);
	// Made with the first decal target: it holds a plain reference back to the
	// scene, which a scene reset by its constructor must not be left with.
	CDecalsManager *GetDecalsManager() const { return decals.GetPtr(); }
	CObjectBase *BuildDecalGeometry(CObjectBase *target, const std::vector<CVec3> &partVertices, const SDecalDesc &desc, IMaterial *material) override;
	void FindPartsInVolume(const SDecalDesc &desc, const TDecalCandidates &candidates, std::vector<CPtr<CObjectBase>> *parts) override;
	// Post processes: a binding of a post process to a scene part (null when
	// the object is not one), run after the main passes of every frame.
	CPostProcessBinder *CreatePostProcess(CObjectBase *object, IPostProcess *postProcess);
	void RunPostProcesses(NGfx::SRenderContext &context, const SFBTransform &camera, CTransformStack &clip, const SSelectionMask &selection);
	int GetPostProcessBinderCount() const { return static_cast<int>(postProcessBinders.size()); }
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CDecalsManager> decals;
	nstl::vector<CPtr<CPostProcessBinder>> postProcessBinders;
	// Decal maintenance runs on every 31st per-frame update.
	int32_t maintenanceCountdown = 30;
	// The cells of a loaded tree are checked once before their first use.
	bool cellsChecked = false;
	void CheckCells();
	CObj<CVolumeNode> root;
	CObj<CLightStateNode> lightState;
	CObj<CDirectionalLight> sun;
	nstl::vector<CObj<CPointLight>> lights;
	nstl::vector<CObj<CStaticPart>> parts;
	nstl::vector<CObj<CStaticAnimatedPart>> pendingSkinned;
	nstl::vector<CPtr<CDynamicPart>> dynamicParts;
	CObj<CShapeMaterial> material;
	CObj<CFuncBase<CVec4>> cameraPosition;
	SSelectionMask lastSelection;
	int32_t frameNumber = 0;
	int drawnCombined = 0;
	int drawnParts = 0;
	int shadowCasters = 0;
	int32_t lastTriangles = 0;
	CSceneTransparent transparent;
	int32_t particleQuads = 0;

	void DrawTransparent(NGfx::SRenderContext &context, const CTransformStack &camera, CTransparentRenderer *renderer, const SSceneDraw &draw);
};

// What a frame is drawn with: the camera placement (world habit: x right,
// y forward, z up), the horizontal field of view, the depth range, the
// target size and the clear colour.
struct SDrawRequest
{
	SHMatrix camera = SHMatrix::Identity();
	float fovDegrees = 60;
	float nearZ = 1;
	float farZ = 1000;
	CVec2 screen{320, 240};
	uint32_t clearColour = 0xFF000000u;
	SSelectionMask selection;
};

class CGameView : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CGameView);

public:
	CGameView();
	CGScene *GetScene() const { return scene.GetPtr(); }
	// The ambient of an NDb::SAmbientLight record, given as values.
	void SetAmbient(const CVec3 &ambient, const CVec3 &sunColour, const CVec3 &sunDirection);
	// A shape at a placement in one colour; the scene keeps the part.
	CStaticPart *CreateShape(int32_t kind, const CVec3 &size, const SFBTransform &placement, uint32_t colour);
	void Draw(const SDrawRequest &request);

	// The view's materials: one per colour and one per material record while
	// the first lives (see CViewMaterials).
	IMaterial *GetColorMaterial(const CVec4 &colour) { return materials.GetColorMaterial(colour); }
	IMaterial *GetMaterial(const NDb::SMaterial *record) { return materials.GetMaterial(record); }
	void SetupMaterial(const NDb::SMaterial &record, SMaterialParams *params) { materials.SetupMaterial(record, params); }
	CSkyAdapter *GetSkyAdapter() const { return materials.GetSkyAdapter(); }

	// Chunk 2 the scene, 5 the material share, 6 and 7 the opaque and
	// translucent colour tables.
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CGScene> scene;
	CViewMaterials materials;
	// The scene constants handed to every draw (fog and camera entries).
	float sceneConstants[16] = {};
};
} // namespace NGScene
