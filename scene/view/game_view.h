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
#include <vector>

#include "gfx/render_context.h"
#include "fileio/resource_db.h"
#include "misc/transform_stack.h"
#include "scene/decals/decals_manager.h"
#include "scene/decals/hz_buffer.h"
#include "scene/decals/post_process.h"
#include "scene/light_state.h"
#include "scene/materials/material_share.h"
#include "scene/particles/scene_transparent.h"
#include "scene/records/effect_records.h"
#include "scene/records/light_records.h"
#include "scene/sky/sun_flare_pass.h"
#include "scene/sky/sun_flares.h"
#include "scene/animation/skeleton_animator.h"
#include "scene/view/fog_of_war.h"
#include "scene/view/loading_progress.h"
#include "scene/view/object_creators.h"
#include "scene/view/render_node.h"
#include "scene/view/view_objects.h"
#include "scene/view/scene_parts.h"
#include "scene/view/shape_material.h"
#include "scene/view/static_animated_part.h"
#include "scene/volume_node.h"

namespace NGScene
{
using TGeometryNode = CPtrFuncBase<CObjectInfo>;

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
	// What the lit passes darken by when set (the view's fog switch on).
	CFogOfWar *fogOfWar = nullptr;
	// Rectangles of the target in pixels that something opaque covers after
	// the view is drawn (null: none).
	const std::vector<CTRect<float>> *coveredPixels = nullptr;
	// The environment cube of the view's sky, refreshed for this frame before
	// any material reads it (null without a sky).
	NGfx::CCubeTexture *skyTexture = nullptr;
};

class CGScene : public CObjectBase, public IDecalQuery
{
	OBJECT_NOCOPY_METHODS(CGScene);

public:
	CGScene();
	// The sun from colour nodes: the diffuse colour, the sun's own colour
	// (the light pass's first colour), the direction the light travels, the
	// shadow projection's direction and range, a value the scene does not
	// use, the ambient, back-light and second-diffuse colours, and the cloud
	// shadows (a texture node and the cloud mover's matrix; both may be
	// null). It replaces the sun as a whole, makes a new ambient animator
	// over the ambient node and lights the fake particle light texture by
	// the diffuse node.
	void SetSunAndAmbient(CFuncBase<CVec3> *diffuse, CFuncBase<CVec3> *sunColor, const CVec3 &direction, const CVec3 &shadowDirection,
		float shadowRange, float unused, CFuncBase<CVec3> *ambient, CFuncBase<CVec3> *backLight, CFuncBase<CVec3> *secondDiffuse,
		CPtrFuncBase<NGfx::CTexture> *cloudTexture, CFuncBase<SHMatrix> *cloudTransform);
	// A sun of constant colours: ambient, diffuse (also the sun's colour),
	// the shadowed second diffuse and the direction the light travels.
	void SetSun(const CVec3 &ambient, const CVec3 &diffuse, const CVec3 &shadowed, const CVec3 &direction);
	CDirectionalLight *GetSun() const { return sun.GetPtr(); }
	CAmbientAnimator *GetAmbientAnimator() const { return transparent.GetAmbientAnimator(); }
	// A static point light (null for a radius not above 0). The caller holds
	// the only reference: the light state lists it plainly, so a light let
	// go leaves the lighting at its next check.
	CPointLight *AddPointLight(const CVec3 &position, float radius, const CVec3 &colour);
	// An animated point light lit while its animation shines; held by the
	// caller as the static ones are (null stays null).
	CDynamicPointLight *AddAnimatedLight(CDynamicPointLight *light);
	// Places the part in the oc-tree cell its bound chooses, in a combined part with room.
	void AddStaticPart(CStaticPart *part);
	// Placed again every frame its transform moves.
	void AddDynamicPart(CDynamicPart *part);
	// Kept pending (and saved) until its geometry is there; the next frame's
	// update then places it in the moving holder of its bound's cell.
	void AddStaticAnimatedPart(CStaticAnimatedPart *part);
	int GetPendingSkinnedCount() const { return static_cast<int>(pendingSkinned.size()); }
	// Placed by every frame's update from the next one on; a decal target.
	void AddAnimatedPart(CAnimatedPart *part);
	int GetAnimatedPartCount() const { return static_cast<int>(animatedParts.size()); }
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
	// What the render lists draw lit particles with (their bucket 0): the
	// generic material, alpha-tested, over the transparency cache page. Made
	// again while missing: the render world installs the material factory,
	// and a scene made before it has none yet.
	IMaterial *GetParticleMaterial();
	// Particle quads the last frame drew.
	int32_t GetParticleQuads() const { return particleQuads; }

	// One frame: the frame stamp advances once, one walk fills the render
	// lists and the pass type's opaque pass draws them.
	void Draw(const SSceneDraw &draw);
	// Walk flags: the still set, the moving set, every particle set lit.
	static constexpr int32_t WALK_STILL = 1;
	static constexpr int32_t WALK_MOVING = 2;
	static constexpr int32_t WALK_LIGHT_ALL_PARTICLES = 8;
	// The draw walk from a cell: the selected visible elements of every
	// combined part of the flags' sets in the cells the clip volume sees go
	// to the lists. With a transparent renderer the particle sets of those
	// cells go to it. Only the frame's walk (no flag 8) stamps what it saw.
	void WalkVisible(CTransformStack &clip, SRenderLists &lists, const SSelectionMask &selection, CVolumeNode *cell,
		CTransparentRenderer *transparentRenderer = nullptr, int32_t walkFlags = WALK_STILL | WALK_MOVING);
	// What a camera other than the view's sees (the sun's shadow camera, a
	// lightmap bake's height-map and cube-face cameras): the solid parts of
	// the still set (kind 0), the moving set (1) or both (2), and the solid
	// particle sets lit into the lists, their quads facing a camera at the
	// point; the last frame's figures stay as they were. Answers how many
	// parts went to the lists.
	int32_t RenderGeometry(CTransformStack &clip, const CVec3 &point, SRenderLists &lists, int32_t kind);
	// The live parts of the scene's lists that no combined part holds yet.
	void CollectUnplacedParts(std::vector<CObjectBase *> *parts) const;
	// After the opaque pass: the post processes with the last draw's
	// selection, then the polylines.
	void RenderView(const SFBTransform &camera, NGfx::SRenderContext &context);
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
	CObjectBase *BuildDecalGeometry(CObjectBase *target, const std::vector<CVec3> &captured, const SDecalDesc &desc, IMaterial *material) override;
	void FindPartsInVolume(const SDecalDesc &desc, const TDecalCandidates &candidates, std::vector<CPtr<CObjectBase>> *parts) override;
	// Post processes: a binding of a post process to a scene part (null when
	// the object is not one), run after the main passes of every frame.
	CPostProcessBinder *CreatePostProcess(CObjectBase *object, IPostProcess *postProcess);
	void RunPostProcesses(NGfx::SRenderContext &context, const SFBTransform &camera, CTransformStack &clip, const SSelectionMask &selection);
	int GetPostProcessBinderCount() const { return static_cast<int>(postProcessBinders.size()); }
	// Object creation (what the game view asks for). A part needs a
	// material: without one (or without geometry where noted) the answer is
	// null. Parts join the scene's lists by plain reference; the caller's
	// render node keeps them.
	// A skinned part fixed in place by its bound (pending until skinning places it).
	CStaticAnimatedPart *CreateStaticAnimatedPart(TGeometryNode *geometry, IMaterial *material, CFuncBase<nstl::vector<SHMatrix>> *bind,
		CVersioningBase *matrices, const SBound &bound, const SPartInfo &info);
	// A skinned part whose bound follows a bound node (its value now places it).
	CStaticAnimatedPart *CreateAnimatedPart(TGeometryNode *geometry, IMaterial *material, CFuncBase<nstl::vector<SHMatrix>> *bind,
		CVersioningBase *matrices, CFuncBase<SBound> *bound, const SPartInfo &info);
	// A part moved by a transform node.
	CDynamicPart *CreateDynamicPart(TGeometryNode *geometry, IMaterial *material, CFuncBase<SFBTransform> *transform, const SPartInfo &info);
	// A part at a fixed placement (null also for empty geometry); one whose
	// geometry is still loading waits until a frame finds it loaded.
	CStaticPart *CreateSimplePart(TGeometryNode *geometry, IMaterial *material, const SFBTransform &placement, const SPartInfo &info);
	// The same for a geometry in world space.
	CStaticPart *CreateNonePart(TGeometryNode *geometry, IMaterial *material, const SPartInfo &info);
	int GetPendingStaticCount() const { return static_cast<int>(pendingStatic.size()); }
	// Asks every part of the tree's still set and of the scene's lists for
	// its geometry (starting its loading), reporting each to the counter
	// (may be null); answers how many were counted.
	int32_t CountLoading(ILoadingCounter *counter);
	// Set by construction and by a device reset; the draw's precache wait clears it.
	void SetPrecachePending(bool pending) { precachePending = pending; }
	// The start of a frame: a new device sets the precache pending; pending
	// parts whose geometry arrived are placed; while the precache is pending,
	// waits until every part's geometry is loaded, telling the loading
	// progress receiver the total and what remains.
	void WaitForPrecache();
	bool IsPrecachePending() const { return precachePending; }
	// The receiver told about the precache wait's files (null: none).
	void SetLoadingProgress(ILoadingProgress *progress) { loadingProgress = progress; }
	ILoadingProgress *GetLoadingProgress() const { return loadingProgress.GetPtr(); }
	// A part whose geometry itself changes, at a transform node or at the
	// identity, placed by its bound node (null: its geometry's world bound).
	CDynamicPart *CreateDynamicGeometryPart(TGeometryNode *geometry, CFuncBase<SFBTransform> *transform, IMaterial *material, CFuncBase<SBound> *bound,
		const SPartInfo &info);
	// Particle sets.
	CObjectBase *CreateParticles(const SParticlesRequest &request);
	// The light animator of the scene's ambient (null: none): while its
	// animated light plays, the ambient animator yields the light's colour.
	void SetLightAnimator(CVersioningBase *animator);
	CVersioningBase *GetLightAnimator() const { return lightAnimator.GetPtr(); }
	int GetDynamicPartCount() const { return static_cast<int>(dynamicParts.size()); }
	CDynamicPart *GetDynamicPart(int index) const { return dynamicParts[static_cast<size_t>(index)].GetPtr(); }
	CStaticPart *GetPart(int index) const { return parts[static_cast<size_t>(index)].GetPtr(); }

	// The sun's moving cloud shadows: the texture node and the matrix node
	// (null without a sun or without clouds).
	CPtrFuncBase<NGfx::CTexture> *GetCloudTexture() const;
	CFuncBase<SHMatrix> *GetCloudMatrix() const;

	// The sun flares and the clock they fade by (both may be null: no flares).
	void SetSunFlares(CSunFlares *flares, CFuncBase<uint32_t> *clock);
	CSunFlares *GetSunFlares() const { return sunFlares.GetPtr(); }
	CFuncBase<uint32_t> *GetFlareClock() const { return flareClock.GetPtr(); }
	const SSunFlareState &GetFlareState() const { return flareState; }
	int GetDrawnFlares() const { return drawnFlares; }
	// The segment start + t x delta (0 < t < 1) against the triangles of the
	// selected parts of the still (list bit 0) and moving (bit 1) sets, each
	// seen only from the side its corners run counter-clockwise: true on a
	// hit, with the nearest one's fraction, unit normal, part info and part
	// (outputs may be null; they are left alone on a miss, the fraction 1).
	bool Trace(const SSelectionMask &selection, const CVec3 &start, const CVec3 &delta, float *fraction, CVec3 *normal, int32_t listBits,
		SPartInfo *hitInfo, CObjectBase **hitPart);
	// A trace of the still set from one point to another.
	bool TraceSolid(const CVec3 &from, const CVec3 &to, const SSelectionMask &selection, float *fraction);
	int Serialize(IBinSaver &saver) override;

private:
	CObj<CDecalsManager> decals;
	nstl::vector<CPtr<CPostProcessBinder>> postProcessBinders;
	// Decal maintenance runs on every 31st per-frame update.
	int32_t maintenanceCountdown = 30;
	// The cells of a loaded tree are checked once before their first use.
	bool cellsChecked = false;
	void CheckCells();
	void PlacePendingSkinned();
	void UpdateAnimatedParts();
	CObj<CVolumeNode> root;
	CObj<CLightStateNode> lightState;
	CObj<CDirectionalLight> sun;
	// The parts' owners (the objects the view made) hold them: the scene's
	// lists and combined parts refer to them plainly, so an object let go
	// is no longer drawn.
	nstl::vector<CPtr<CStaticPart>> parts;
	nstl::vector<CPtr<CStaticAnimatedPart>> pendingSkinned;
	// Simple and none parts whose geometry was still loading when made.
	nstl::vector<CPtr<CStaticPart>> pendingStatic;
	bool precachePending = true;
	// The device generation the last frame drew on (not saved: a loaded
	// scene waits for its parts at its first frame).
	int32_t deviceGenerationSeen = -1;
	CObj<ILoadingProgress> loadingProgress;
	// Places what arrived and answers how many parts still wait for their geometry.
	int32_t CountPrecacheRemaining();
	// Places the pending static parts whose geometry arrived; drops dead ones.
	void InsertLoadedParts();
	CStaticPart *AddLoadingPart(CStaticPart *part, TGeometryNode *geometry, IMaterial *material, const SPartInfo &info);
	// Skinned parts whose bound follows a node, placed every frame.
	nstl::vector<CPtr<CAnimatedPart>> animatedParts;
	nstl::vector<CPtr<CDynamicPart>> dynamicParts;
	CObj<CShapeMaterial> material;
	CObj<IMaterial> particleMaterial;
	// The clip volume of the draw in progress (null between draws).
	CTransformStack *drawClip = nullptr;
	CObj<CFuncBase<CVec4>> cameraPosition;
	SSelectionMask lastSelection;
	int32_t frameNumber = 0;
	int drawnCombined = 0;
	int drawnParts = 0;
	int shadowCasters = 0;
	int32_t lastTriangles = 0;
	CSceneTransparent transparent;
	int32_t particleQuads = 0;
	// The particle light target while a light pass draws (not saved).
	CObj<NGfx::CTexture> particleLight;

	void DrawTransparent(NGfx::SRenderContext &context, const CTransformStack &camera, CTransparentRenderer *renderer, const SSceneDraw &draw);
	// Whether the walk found nothing any pass would draw: no element, particle
	// system, polyline or post process.
	bool IsNothingToDraw(SRenderLists &lists, const CTransparentRenderer &renderer) const;
	CObj<CVersioningBase> lightAnimator;
	CObj<CSunFlares> sunFlares;
	CObj<CFuncBase<uint32_t>> flareClock;
	SSunFlareState flareState;
	int drawnFlares = 0;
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
	// 2 clears colour, depth and stencil; 1 depth and stencil; 0 nothing.
	int32_t clearMode = 2;
	// An orthographic view of a plane this wide and high instead of the
	// perspective: eye space is the world itself (x right, y up, looking
	// down the z axis from nearZ towards farZ); the camera is not used.
	bool orthographic = false;
	CVec2 plane{40, 48};
	// Rectangles of the screen (in the units of screen) that the caller
	// covers with something opaque after the view is drawn: no pixel of the
	// scene can show there, so the scene spends no shading on them.
	std::vector<CTRect<float>> covered;
	// A texture to draw into (null: the back buffer), and the part of the
	// target the view fills (origin and size as fractions of it).
	NGfx::CTexture *target = nullptr;
	CVec2 viewportOrigin{0, 0};
	CVec2 viewportSize{1, 1};
	// Clears with the background colour of the view's ambient instead.
	bool useViewColour = false;
};

// Render modes of a view: 2 the normal drawing; on a device with shaders 0
// shows the overdraw and 1 the lightmaps alone.
constexpr int32_t RENDER_MODE_OVERDRAW = 0;
constexpr int32_t RENDER_MODE_LIGHTMAPS = 1;
constexpr int32_t RENDER_MODE_NORMAL = 2;
// The pass type a render mode draws with on this device.
int32_t GetPassType(int32_t renderMode);

// Detail levels of a view: objects made with a detail above the view's
// level are not drawn (those of -3 or below at every level).
constexpr int32_t DETAIL_LEVEL_LOWEST = -3;
constexpr int32_t DETAIL_LEVEL_HIGHEST = 4;
// What a view at a detail level draws: the objects whose detail bit is at
// most the level's, and with particles off only those not optional.
SSelectionMask MakeSelectionMask(int32_t detailLevel, bool particles);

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

	// Object creation from records. Every answer is new with no reference
	// taken (the caller holds it; releasing it removes what it made), or null.
	// The pieces of a model: its geometry's parts with their materials.
	void CreateGeometryParts(const NDb::SModel *model, nstl::vector<SGeometryPart> *parts, int32_t skinnedDefault, int32_t variant);
	// Parts skinned by the animator, moved by the placement node or fixed at
	// its value; wrapped in a fader when one is given or the model has
	// transparency channels. Null for no entries.
	CObjectBase *CreateAnimatedObject(const nstl::vector<SGeometryPart> &parts, const SFixedPlacement &placement, const SObjectBound &bound,
		const SAnimatedModel *animated, const SCreateInfo &info, CObjectBase *fader);
	CRenderNode *CreateDynamicObject(const nstl::vector<SGeometryPart> &parts, CFuncBase<SFBTransform> *transform, CFuncBase<SBound> *bound,
		const SCreateInfo &info);
	// An effect's particle, light and model instances at a fixed placement,
	// or (CreateObject) under a moving one, optionally on a bone of the bone
	// source ("Effect%d" by the instance's bone number).
	CObjectBase *CreatePlacedObject(const NDb::SEffect *effect, int32_t startTime, CFuncBase<uint32_t> *time, const SFBTransform &placement,
		const SCreateInfo &info, CObjectBase *fader, CObjectBase *particleFilter);
	CObjectBase *CreateObject(const NDb::SEffect *effect, int32_t startTime, CFuncBase<uint32_t> *time, CFuncBase<SFBTransform> *placement,
		const SCreateInfo &info, CObjectBase *fader, CObjectBase *boneSource, const NAnimation::SSkeletonKey &boneFilter, CObjectBase *particleFilter);
	// The rain of a particle instance (null without its particle record).
	CObjectBase *CreateRain(const NDb::SParticleInstance *instance, CFuncBase<uint32_t> *time, CObjectBase *animatorArgument, const SCreateInfo &info);
	// A polyline through the points: triangles of the indices in one colour,
	// with or without depth test.
	CPolyline *CreatePolyline(const nstl::vector<CVec3> &points, const std::vector<int16_t> &indices, const CVec4 &colour, uint8_t depthTest);
	// Precache objects of the model's meshes; the view drops the group once loaded.
	CRenderNode *CreatePrecacheGroup(const NDb::SModel *model);
	CObjectBase *CreatePointGlow(CFuncBase<CVec3> *position, CFuncBase<uint32_t> *time, int32_t detail, float size, const NDb::STexture *texture,
		float valueA, float valueB);
	CObjectBase *CreateSprite(CFuncBase<CVec3> *position, CFuncBase<CVec3> *axis, const CVec2 *size, const NDb::STexture *texture, int32_t detail);
	// Binds the post process to every part of the objects (a render node gives its members).
	CRenderNode *ApplyPostProcess(const nstl::vector<CObj<CObjectBase>> &objects, IPostProcess *postProcess);
	// A static point light of the scene, held by the caller (null for a radius not above 0).
	CPointLight *AddPointLight(const CVec3 &colour, const CVec3 &position, float radius) { return scene->AddPointLight(position, radius, colour); }
	// The scene keeps no lights of this kind: nothing is made and the answer is null.
	CObjectBase *AddLight(const CVec3 &position, const CVec4 &values, const NDb::STexture *texture, float last);
	// The ambient light animator from the effect's first light instance.
	void SetLightAnimator(const NDb::SEffect *effect, int32_t startTime, CFuncBase<uint32_t> *time);
	// The ambient of a record (null: the default sun) and the animation time
	// of its clouds, sun flares and rain.
	void SetAmbientLight(const NDb::SAmbientLight *record, CFuncBase<uint32_t> *time);

	// The debug keys' switches: the render mode (0 to 2) and the fog switch
	// (0 or 1; it starts as the gfx_fog flag) that lays the fog of war over
	// the opaque parts.
	int32_t GetRenderMode() const { return renderMode; }
	// The ambient applied is applied again: its fallback follows the mode.
	void SetRenderMode(int32_t mode);
	int32_t GetFogSwitch() const { return fogSwitch; }
	// -3 to 4; a value outside is clamped.
	int32_t GetDetailLevel() const { return detailLevel; }
	void SetDetailLevel(int32_t level);
	// The hidden-surface mode (0 to 2, from gfx_hsr when made) and the draw
	// option (0 opaque only, 1 everything, 2 no opaque materials).
	int32_t GetHsrMode() const { return hsrMode; }
	void SetHsrMode(int32_t mode) { hsrMode = mode; }
	int32_t GetDrawOption() const { return drawOption; }
	void SetDrawOption(int32_t option) { drawOption = option; }
	// Added to the fog distances of the ambient (applied again at once).
	void SetDistanceOffset(float offset);
	float GetDistanceOffset() const { return distanceOffset; }
	const CVec3 &GetLightColour() const { return lightColour; }
	const float *GetSceneConstants() const { return sceneConstants; }
	CPtrFuncBase<NGfx::CTexture> *GetPostProcessTexture() const { return postProcessTexture.GetPtr(); }
	// Whether the next draw is the first after making or loading the view,
	// which waits for the files being loaded.
	bool IsFirstDrawPending() const { return firstDrawPending; }
	// Told about the files the first draw waits for, about its second count
	// and about the scene's precache wait (each may be null).
	void SetLoadingProgress(ILoadingProgress *load, ILoadingProgress *terrain, ILoadingProgress *precache = nullptr);
	// The scene's next draw waits until its parts are loaded.
	void SetPrecachePending(bool pending) { scene->SetPrecachePending(pending); }
	// The nearest solid hit (solidOnly) or any hit of the segment among the
	// parts of every detail level in the scene's lists of listBits (bit 0
	// still, bit 1 moving): the fraction (1 without a hit), the unit normal
	// of the triangle hit, the part's info without its pass bits (all 0
	// without a hit) and the part (outputs may be null).
	bool Trace(const CVec3 &from, const CVec3 &to, float *fraction, CVec3 *normal, int32_t listBits, SPartInfo *info, CObjectBase **hitPart,
		bool solidOnly);
	void SetFogSwitch(int32_t value) { fogSwitch = value; }
	// The fog of war: a new corner grid (kept with the previous one for the
	// cross-fade) with the strength it darkens by, and the blend between the
	// previous (0) and the current grid (1).
	void SetFogMask(const CArray2D<uint8_t> &mask, float value) { fogOfWar.SetMask(mask, value); }
	void SetFogBlend(float blend) { fogOfWar.SetBlend(blend); }
	const CFogOfWar &GetFogOfWar() const { return fogOfWar; }

	CFuncBase<SFBTransform> *GetFixedPlacement() const { return fixedPlacement.GetPtr(); }
	CObjectBase *GetRain() const { return rain.GetPtr(); }
	int GetFaderCount() const { return static_cast<int>(faders.size()); }
	int GetPrecacheGroupCount() const { return static_cast<int>(precacheGroups.size()); }
	int GetFrameNodeCount() const { return static_cast<int>(frameNodes.size()); }
	const CVec3 &GetBackgroundColour() const { return backgroundColour; }
	// Drops the precache groups whose members are all loaded (or that are gone).
	void DropReadyPrecacheGroups();

	// Chunk 2 the scene, 3 the frame nodes, 5 the material share, 6 and 7 the
	// opaque and translucent colour tables, 8 the detail level, 9 the scene
	// constants, 10 the fog switch, 11 the hidden-surface mode, 12 the light
	// colour, 13 the background colour, 14 the draw option, 15 the fixed
	// placement, 16 the ambient record, 17 the post-process texture, 18 the
	// distance offset, 19 the render mode, 20 a reserved byte, 22 the
	// precache groups, 23 the time node, 24 the faders, 25 the rain. The fog
	// grids are not saved: their owner hands them again after loading.
	int Serialize(IBinSaver &saver) override;

private:
	void ApplyAmbientLight(const NDb::SAmbientLight *record, bool fallbackApplication, CFuncBase<uint32_t> *time);
	// The placement node of an effect's instance; null when it must be skipped.
	CFuncBase<SFBTransform> *MakeInstancePlacement(CFuncBase<SFBTransform> *parent, CObjectBase *boneSource, const NAnimation::SSkeletonKey &boneFilter,
		int32_t bone, const CVec3 &position, const CQuat &rotation, float scale, bool parentRequired);
	CObjectBase *RunObjectRoad(const NDb::SEffect *effect, int32_t startTime, CFuncBase<uint32_t> *time, CFuncBase<SFBTransform> *placement,
		const SCreateInfo &info, CObjectBase *fader, CObjectBase *boneSource, const NAnimation::SSkeletonKey &boneFilter, CObjectBase *particleFilter,
		bool moving);
	CObjectBase *MakeFaded(CObjectBase *object, CObjectBase *fader, CObjectBase *channels);

	CObj<CGScene> scene;
	CViewMaterials materials;
	// The scene constants handed to every draw (fog and camera entries).
	float sceneConstants[16] = {};
	nstl::vector<CPtr<CRenderNode>> frameNodes;
	CVec3 backgroundColour{0.25f, 0.25f, 0.25f};
	CObj<CFuncBase<SFBTransform>> fixedPlacement;
	NDb::CRecordRef<NDb::SAmbientLight> ambient;
	nstl::vector<CPtr<CRenderNode>> precacheGroups;
	CObj<CFuncBase<uint32_t>> timeNode;
	nstl::vector<CPtr<CObjectBase>> faders;
	CObj<CObjectBase> rain;
	int32_t renderMode = RENDER_MODE_NORMAL;
	int32_t fogSwitch = 1;
	int32_t detailLevel = DETAIL_LEVEL_HIGHEST;
	int32_t hsrMode = 0;
	int32_t drawOption = 1;
	float distanceOffset = 0;
	CVec3 lightColour{0.25f, 0.25f, 0.25f};
	// Saved and copied, read by nothing.
	uint8_t reserved = 0;
	CObj<CPtrFuncBase<NGfx::CTexture>> postProcessTexture;
	// Not saved: a loaded view waits again at its first draw.
	bool firstDrawPending = true;
	CObj<ILoadingProgress> loadProgress;
	CObj<ILoadingProgress> terrainProgress;
	void WaitForFirstLoads();
	void DrawPostProcessOverlay(NGfx::SRenderContext &context);
	// The sky adapter's cube by the value-node rule (null without a sky).
	NGfx::CCubeTexture *RefreshSkyTexture();
	CFogOfWar fogOfWar;
};

// The debug keys: the render mode advances 0, 1, 2, 0; the fog switch alternates 0, 1.
void CycleViewRenderMode(CGameView *view);
void ToggleViewFlag(CGameView *view);
} // namespace NGScene
