/*
 * Holds a scene's parts and lights and draws them for a view. Parts enter through the Add methods;
 * queued ones wait until UpdateParts finds their geometry and files them into the cell tree, and
 * the same update moves the placed ones and drops those that are gone. CGameView::Draw waits for
 * files on its first call, then gathers camera, context and covered area into one SSceneDraw,
 * hands it to the scene and blends the post-process texture on top. Both classes save themselves
 * as numbered chunks.
 */
#include "scene/view/game_view.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "gfx/quads_renderer.h"
#include "gfx/device_state.h"
#include "fileio/file_requests.h"
#include "platform/clock.h"
#include "misc/class_registry.h"
#include "scene/culling.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/scene_registration.h"
#include "scene/view/light_passes.h"

REGISTER_CLASS(0x0251100B, NGScene::CGScene)
REGISTER_CLASS(0x01741140, NGScene::CGameView)
REGISTER_CLASS(0x01741141, NGScene::CRenderNode)
// Our own id: the transparency channels a fader of a created object keeps.
REGISTER_CLASS(0x7E5C0003, NGScene::CObjectSet<CFuncBase<float>>)
LINK_REGISTRATION_UNIT(SceneParts)
LINK_REGISTRATION_UNIT(SceneStaticAnimatedPart)
LINK_REGISTRATION_UNIT(SceneSunFlares)
LINK_REGISTRATION_UNIT(SceneCloudMover)

namespace NGScene
{
namespace
{
// A damaged save can link a cell below itself, twice, or with an edge that
// is not half its parent's: such links are cut, so that every descent and
// walk of the tree ends.
void CutDamagedCells(CVolumeNode *cell, std::unordered_set<const CVolumeNode *> *seen)
{
	// The cell is marked before its children are looked at, so a link back to it or to any cell
	// above it is found in the set and cut.
	seen->insert(cell);
	for (CObj<CVolumeNode> &child : cell->children)
	{
		if (!child)
			continue;
		if (seen->count(child.GetPtr()) || child->edge != cell->edge / 2)
			child = nullptr;
		else
			CutDamagedCells(child.GetPtr(), seen);
	}
}

// The rectangles cut to the bound; those left empty go.
void KeepInside(std::vector<CTRect<float>> *rectangles, const CTRect<int32_t> &bound)
{
	// With a bound of (0, 0, 100, 50), the rectangle (80, -10, 120, 30) becomes (80, 0, 100, 30).
	// One that only touches the bound's edge has no width or height left and is dropped.
	std::vector<CTRect<float>> kept;
	for (const CTRect<float> &r : *rectangles)
	{
		const CTRect<float> cut(std::max(r.left, float(bound.left)), std::max(r.top, float(bound.top)), std::min(r.right, float(bound.right)),
			std::min(r.bottom, float(bound.bottom)));
		if (cut.left < cut.right && cut.top < cut.bottom)
			kept.push_back(cut);
	}
	rectangles->swap(kept);
}

// Goes depth first, a cell before its children. The visitor is passed by reference, so what it
// gathers is kept across the whole walk.
template <class TVisit> void WalkLiveCells(CVolumeNode *cell, TVisit &visit)
{
	if (!IsValid(cell))
		return;
	visit(cell);
	for (const CObj<CVolumeNode> &child : cell->children)
		WalkLiveCells(child.GetPtr(), visit);
}
} // namespace

CGScene::CGScene() : root(CreateRootCell()), lightState(new CLightStateNode), material(new CShapeMaterial), cameraPosition(new CCVec4)
{
	GetParticleMaterial();
}

// Replaces the sun as a whole and gives the new one to the light state; the transparent side takes
// only the diffuse and ambient nodes. The unnamed float is ignored.
void CGScene::SetSunAndAmbient(CFuncBase<CVec3> *diffuse, CFuncBase<CVec3> *sunColor, const CVec3 &direction, const CVec3 &shadowDirection,
	float shadowRange, float, CFuncBase<CVec3> *ambient, CFuncBase<CVec3> *backLight, CFuncBase<CVec3> *secondDiffuse,
	CPtrFuncBase<NGfx::CTexture> *cloudTexture, CFuncBase<SHMatrix> *cloudTransform)
{
	sun = new CDirectionalLight(diffuse, sunColor, direction, shadowDirection, shadowRange, ambient, backLight, secondDiffuse, cloudTexture,
		cloudTransform);
	lightState->SetDirectionalLight(sun);
	transparent.SetSunAndAmbient(diffuse, ambient);
}

void CGScene::SetSun(const CVec3 &ambient, const CVec3 &diffuse, const CVec3 &shadowed, const CVec3 &direction)
{
	// One constant node serves as both the diffuse and the sun colour. The shadow direction is the
	// light's own, the back light is black, and there are no clouds.
	CObj<CFuncBase<CVec3>> diffuseNode = new CCVec3(diffuse);
	SetSunAndAmbient(diffuseNode, diffuseNode, direction, direction, 20.0f, 1.0f, new CCVec3(ambient), new CCVec3(CVec3(0, 0, 0)),
		new CCVec3(shadowed), nullptr, nullptr);
}

void CGScene::SetLightAnimator(CVersioningBase *animator)
{
	lightAnimator = animator;
	// The cast gives null for an animator that yields no CAnimLight; the scene still keeps and
	// saves the animator itself.
	transparent.SetLightAnimator(dynamic_cast<CPtrFuncBase<CAnimLight> *>(animator));
}

CPtrFuncBase<NGfx::CTexture> *CGScene::GetCloudTexture() const
{
	return IsValid(sun) ? dynamic_cast<CPtrFuncBase<NGfx::CTexture> *>(sun->GetCloudTextureNode()) : nullptr;
}

CFuncBase<SHMatrix> *CGScene::GetCloudMatrix() const { return IsValid(sun) ? sun->GetCloudTransformNode() : nullptr; }

CPointLight *CGScene::AddPointLight(const CVec3 &position, float radius, const CVec3 &colour)
{
	// Written as a negated test so that a NaN radius is refused along with zero and negative ones.
	// Callers must expect null.
	if (!(radius > 0))
		return nullptr;
	CPointLight *light = new CPointLight(position, radius, colour);
	lightState->AddPointLight(light);
	return light;
}

CDynamicPointLight *CGScene::AddAnimatedLight(CDynamicPointLight *light)
{
	if (IsValid(light))
		lightState->AddDynamicLight(light);
	return light;
}

void CGScene::AddDynamicPart(CDynamicPart *part)
{
	if (!IsValid(part))
		return;
	dynamicParts.push_back(part);
	// Decals set later do not learn of this part here; only a decal object already present gets it
	// as a target.
	if (IsValid(decals))
		decals->AddTarget(part);
}

// Runs its checks once after construction and once after each load, as Serialize clears the flag.
// It has to come before any descent of the tree, so both UpdateParts and AddStaticPart call it
// first.
void CGScene::CheckCells()
{
	if (cellsChecked)
		return;
	cellsChecked = true;
	// The negated comparison also catches a NaN edge. One sum tests all three corner coordinates,
	// since an infinity or NaN in any of them leaves the sum not finite.
	if (!root || !(root->edge > 0) || !std::isfinite(root->edge) || !std::isfinite(root->corner.x + root->corner.y + root->corner.z))
		root = CreateRootCell();
	std::unordered_set<const CVolumeNode *> seen;
	CutDamagedCells(root.GetPtr(), &seen);
}

// The tree is checked first because every later step searches or changes it. Static parts come
// next, then skinned, animated and dynamic ones; the transparent side is updated last, after any
// pruning.
void CGScene::UpdateParts()
{
	CheckCells();
	InsertLoadedParts();
	PlacePendingSkinned();
	UpdateAnimatedParts();
	for (size_t i = 0; i < dynamicParts.size();)
	{
		if (!IsValid(dynamicParts[i]))
		{
			// The next entry moves into this index, so i is not advanced.
			dynamicParts.erase(dynamicParts.begin() + static_cast<long>(i));
			continue;
		}
		dynamicParts[i]->UpdatePlacement(root.GetPtr(), lightState.GetPtr());
		++i;
	}
	// After a pass the counter restarts at 30 and reaches -1 on the 31st call, so the clean-up of
	// cells, static parts and decals runs once in 31 updates.
	if (--maintenanceCountdown < 0)
	{
		maintenanceCountdown = 30;
		// Cells whose parts and particle sets are all gone leave the tree.
		root->PruneEmpty();
		for (size_t i = 0; i < parts.size();)
			if (IsValid(parts[i]))
				++i;
			else
				parts.erase(parts.begin() + static_cast<long>(i));
		if (IsValid(decals))
			decals->Refresh();
	}
	transparent.Update(root.GetPtr());
}

// A skinned part waits until its geometry is there, then goes once into the
// moving holder of the cell its fixed bound chooses: its vertices follow its
// bones in every frame they move.
void CGScene::PlacePendingSkinned()
{
	for (size_t i = 0; i < pendingSkinned.size();)
	{
		CStaticAnimatedPart *part = pendingSkinned[i].GetPtr();
		if (!IsValid(part))
		{
			pendingSkinned.erase(pendingSkinned.begin() + static_cast<long>(i));
			continue;
		}
		// The geometry is still loading: the part keeps its place in the queue and is looked at
		// again in the next update.
		if (!IsValidObject(part->GetGeometry()))
		{
			++i;
			continue;
		}
		// A part made without a bound is placed by its skinned vertices.
		const SBound bound = part->GetBound().radius > 0 ? part->GetBound() : part->GetWorldBound();
		CMeshCombiner::FindOrCreate(root->FindCell(bound.centre, bound.radius)->movingParts, part, lightState.GetPtr(), false)->AddPart(part);
		pendingSkinned.erase(pendingSkinned.begin() + static_cast<long>(i));
	}
}

void CGScene::AddAnimatedPart(CAnimatedPart *part)
{
	if (!IsValid(part))
		return;
	animatedParts.push_back(part);
	if (IsValid(decals))
		decals->AddTarget(part);
}

void CGScene::UpdateAnimatedParts()
{
	for (size_t i = 0; i < animatedParts.size();)
	{
		// The local reference keeps the part alive while its placement is updated.
		CObj<CAnimatedPart> part = animatedParts[i].GetPtr();
		if (!IsValid(part))
		{
			animatedParts.erase(animatedParts.begin() + static_cast<long>(i));
			continue;
		}
		part->UpdatePlacement(root.GetPtr(), lightState.GetPtr());
		++i;
	}
}

void CGScene::InsertLoadedParts()
{
	for (size_t i = 0; i < pendingStatic.size();)
	{
		CStaticPart *part = pendingStatic[i].GetPtr();
		// Only a living part without geometry stays queued. One that is gone falls through, is
		// erased and is not added.
		if (IsValid(part) && !IsValidObject(part->GetGeometry()))
		{
			++i;
			continue;
		}
		// Holds the part across the erase, so that the pointer is still good for AddStaticPart
		// even if the queue had the last reference.
		CObj<CStaticPart> hold = part;
		pendingStatic.erase(pendingStatic.begin() + static_cast<long>(i));
		if (IsValid(part))
			AddStaticPart(part);
	}
}

// Asks every part for its geometry, which brings loading under way, and returns how many parts
// were touched. The counter, when given, hears one report per part, including parts that have no
// geometry node.
int32_t CGScene::CountLoading(ILoadingCounter *counter)
{
	int32_t count = 0;
	auto touch = [&](CStaticPart *part) {
		if (!IsValid(part))
			return;
		if (CPtrFuncBase<CObjectInfo> *geometry = part->GetGeometryNode(); IsValid(geometry))
		{
			geometry->Refresh();
			geometry->GetValue();
		}
		if (counter)
			counter->Report();
		++count;
	};
	// Moving parts that settled among the still ones are counted with their list.
	auto visit = [&](CVolumeNode *cell) {
		// Placed static parts are reached through the combiners of the cells, not through the
		// parts list; the queues and the moving parts follow below.
		for (const CPtr<CCombinedPart> &combined : cell->staticParts.allParts)
			if (CMeshCombiner *c = dynamic_cast<CMeshCombiner *>(combined.GetPtr()); IsValid(c))
				for (int p = 0; p < c->GetPartCount(); ++p)
					if (!dynamic_cast<CDynamicPart *>(c->GetPart(p)))
						touch(c->GetPart(p));
	};
	WalkLiveCells(root.GetPtr(), visit);
	for (const auto &part : pendingStatic)
		touch(part);
	for (const auto &part : dynamicParts)
		touch(part);
	for (const auto &part : animatedParts)
		touch(part);
	for (const auto &part : pendingSkinned)
		touch(part);
	return count;
}

void CGScene::AddStaticAnimatedPart(CStaticAnimatedPart *part)
{
	// Only queued here; PlacePendingSkinned files it into a cell once its geometry is there.
	if (IsValid(part))
		pendingSkinned.push_back(part);
}

// Files the part into the tree at once, without waiting for geometry; a part without any is placed
// by a default bound. A part without a transform is refused, as the search for its cell needs one.
void CGScene::AddStaticPart(CStaticPart *part)
{
	if (!IsValid(part) || !part->GetTransform())
		return;
	// A part may be added before the first update, when a loaded tree has not been checked yet.
	CheckCells();
	parts.push_back(part);
	CObjectInfo *info = part->GetGeometry();
	const SBound local = info ? info->GetBound() : SBound();
	CVolumeNode *cell = root->FindCellForBound(part->GetTransform(), local);
	CMeshCombiner::FindOrCreate(cell->staticParts, part, lightState.GetPtr(), true)->AddPart(part);
	if (IsValid(decals))
		decals->AddTarget(part);
}

void CGScene::SetSunFlares(CSunFlares *flares, CFuncBase<uint32_t> *clock)
{
	sunFlares = flares;
	flareClock = clock;
}

int CGScene::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &root);
	saver.AddObj(2, &lightState);
	saver.AddObj(3, &sun);
	saver.AddPtrVector(5, &parts);
	saver.AddPtrVector(24, &pendingSkinned);
	saver.AddPtrVector(20, &pendingStatic);
	saver.AddPtrVector(29, &animatedParts);
	saver.AddPtrVector(6, &dynamicParts);
	saver.AddPtrVector(19, &postProcessBinders);
	saver.AddObj(21, &decals);
	transparent.SerializeChunks(saver, 7, 8, 17, 12);
	saver.AddObj(9, &lightAnimator);
	saver.AddObj(16, &particleMaterial);
	saver.AddObj(25, &sunFlares);
	saver.AddObj(26, &flareClock);
	// These two are written as 4 raw bytes each, so their types must keep that size.
	saver.DataChunk(27, &flareState.lastTime, 4, 1);
	saver.DataChunk(28, &flareState.visibility, 4, 1);
	if (saver.IsReading())
	{
		// The tree just read has not been checked, so the next CheckCells must go over it again.
		// The objects below are replaced when absent, because other methods use them without a
		// test; material and cameraPosition have no chunk of their own here.
		cellsChecked = false;
		if (!root)
			root = CreateRootCell();
		if (!lightState)
			lightState = new CLightStateNode;
		if (!material)
			material = new CShapeMaterial;
		if (!cameraPosition)
			cameraPosition = new CCVec4;
	}
	return 0;
}

int32_t GetPassType(int32_t renderMode)
{
	// The device's limit outranks the render mode: without programs the overdraw and lightmap
	// modes have no effect on the pass.
	if (NGfx::IsFixedFunctionOnly())
		return PASS_FIXED_FUNCTION;
	if (renderMode == RENDER_MODE_OVERDRAW)
		return PASS_OVERDRAW;
	if (renderMode == RENDER_MODE_LIGHTMAPS)
		return PASS_LIGHTMAP;
	return PASS_LIGHT;
}

SSelectionMask MakeSelectionMask(int32_t detailLevel, bool particles)
{
	SSelectionMask mask;
	// Sets the lowest detailLevel + 4 bits: level 0 gives 0x000F and level 2 gives 0x003F. The
	// result has 16 bits, so levels above 12 would add nothing.
	mask.any = static_cast<uint16_t>((1u << (detailLevel + 4)) - 1);
	mask.all = particles ? 0 : 0x4000;
	return mask;
}

void CGameView::SetDetailLevel(int32_t level) { detailLevel = std::clamp(level, DETAIL_LEVEL_LOWEST, DETAIL_LEVEL_HIGHEST); }

void CycleViewRenderMode(CGameView *view)
{
	if (IsValid(view))
		view->SetRenderMode((view->GetRenderMode() + 1) % 3);
}

void ToggleViewFlag(CGameView *view)
{
	if (IsValid(view))
		view->SetFogSwitch(view->GetFogSwitch() == 0 ? 1 : 0);
}

CGameView::CGameView() : scene(new CGScene), fixedPlacement(new CCFBTransform(SFBTransform()))
{
	InitSceneEngine();
	// The fog and hsrMode flags are copied once, when the view is made, whereas Draw reads the
	// particles flag anew for each frame.
	fogSwitch = GetSceneFlags().fog ? 1 : 0;
	hsrMode = GetSceneFlags().hsrMode;
	sceneConstants[0] = 10000.0f;
	sceneConstants[14] = 100.0f;
}

void CGameView::SetAmbient(const CVec3 &ambient, const CVec3 &sunColour, const CVec3 &sunDirection)
{
	// The shadowed colour is 35% of the sun's: a sun of (1, 0.8, 0.6) gives (0.35, 0.28, 0.21).
	scene->SetSun(ambient, sunColour, sunColour * 0.35f, sunDirection);
}

CStaticPart *CGameView::CreateShape(int32_t kind, const CVec3 &size, const SFBTransform &placement, uint32_t colour)
{
	CStaticPart *part = new CStaticPart(new CShapeGeometry(kind, size), new CCFBTransform(placement), colour);
	scene->AddStaticPart(part);
	return part;
}

void CGameView::SetRenderMode(int32_t mode)
{
	// Stored before the ambient light is applied again, so that the call already finds the new
	// mode in the view. SetDistanceOffset keeps the same order.
	renderMode = mode;
	if (ambient)
		ApplyAmbientLight(ambient.GetPtr(), false, timeNode);
}

void CGameView::SetDistanceOffset(float offset)
{
	distanceOffset = offset;
	if (ambient)
		ApplyAmbientLight(ambient.GetPtr(), false, timeNode);
}

// The three receivers hear of different stages: load gets the count of file requests, terrain gets
// the part reports of the second count in WaitForFirstLoads, and precache goes to the scene.
void CGameView::SetLoadingProgress(ILoadingProgress *load, ILoadingProgress *terrain, ILoadingProgress *precache)
{
	loadProgress = load;
	terrainProgress = terrain;
	scene->SetLoadingProgress(precache);
}

bool CGameView::Trace(const CVec3 &from, const CVec3 &to, float *fraction, CVec3 *normal, int32_t listBits, SPartInfo *info, CObjectBase **hitPart,
	bool solidOnly)
{
	SSelectionMask mask;
	// This mask is fixed and equals the one for detail level 4, so what a trace can hit does not
	// change with the view's detail setting.
	mask.any = 0x00FF;
	mask.all = solidOnly ? 0x8000 : 0;
	SPartInfo hit;
	// The upper 16 bits are set for the scene's trace only and are stripped before the caller sees
	// the flags. The info is filled in even when nothing was hit, so callers must go by the
	// returned value.
	hit.flags = 0xFFFF0000u;
	const bool found = scene->Trace(mask, from, to - from, fraction, normal, listBits, &hit, hitPart);
	if (info)
	{
		*info = hit;
		info->flags &= 0xFFFFu;
	}
	return found;
}

namespace
{
// Tells the load receiver how many file requests remain.
class CFileLoadReceiver : public IFileLoadProgress
{
public:
	explicit CFileLoadReceiver(ILoadingProgress *receiver) : receiver(receiver) {}
	void SetPendingCount(int count) override
	{
		if (IsValid(receiver))
			receiver->SetRemaining(count);
	}

private:
	// Not owned; it has to outlive this object, which WaitForFirstLoads keeps on its stack for the
	// length of the wait.
	ILoadingProgress *receiver;
};
} // namespace

// The first draw after making or loading the view waits for the files its
// objects asked for, so that it shows them loaded.
void CGameView::WaitForFirstLoads()
{
	// The parts are counted twice. The first pass makes them ask for their files, so the request
	// count taken after it is the total to wait for; the second runs once the files are in, with
	// the counter attached to the terrain receiver.
	CObj<CCountCalcTerrain> counter = new CCountCalcTerrain;
	scene->CountLoading(counter);
	DropReadyPrecacheGroups();
	if (IsValid(loadProgress))
		loadProgress->SetTotal(GetFileRequestCount());
	// Requests no loading thread serves are not waited for.
	CFileLoadReceiver receiver(loadProgress);
	WaitForPendingFileLoads(&receiver);
	AdvanceFrameRing();
	if (IsValid(terrainProgress))
		counter->Attach(terrainProgress);
	scene->CountLoading(counter);
	DropReadyPrecacheGroups();
	// Cleared last, so that later draws go straight on without waiting.
	firstDrawPending = false;
}

void CGameView::DrawPostProcessOverlay(NGfx::SRenderContext &context)
{
	if (!IsValid(postProcessTexture))
		return;
	postProcessTexture->Refresh();
	NGfx::CTexture *texture = postProcessTexture->GetValue();
	if (!IsValid(texture))
		return;
	// A copy, so that the blend and stencil settings made here do not reach the caller's context.
	// The target and any scissor set in Draw carry over.
	NGfx::SRenderContext overlay = context;
	overlay.SetBlendMode(NGfx::BLEND_PREMULTIPLIED);
	overlay.SetStencil(0, 0, -1);
	// The whole target in its own pixels.
	float width = 0, height = 0;
	if (NGfx::CTexture *target = overlay.targetKind == NGfx::TARGET_TEXTURE ? overlay.targetTexture.GetPtr() : nullptr)
		width = float(target->GetWidth()), height = float(target->GetHeight());
	else
		NGfx::GetScreenSize(&width, &height);
	const CVec2 screen(width, height);
	NGfx::C2DQuadsRenderer quads(overlay, screen, NGfx::QUADS_DEPTH_OFF | NGfx::QUADS_TEXTURE_COLOR);
	// The source rectangle spans the whole texture in its own texels, so a texture of another size
	// is stretched over the target.
	quads.AddRect(CTRect<float>(0, 0, width, height), texture, CTRect<float>(0, 0, float(texture->GetWidth()), float(texture->GetHeight())), 0xFFFFFFFFu, 0);
}

// Gives null when there is no sky adapter or it has no source; Draw passes that on as it is.
NGfx::CCubeTexture *CGameView::RefreshSkyTexture()
{
	CSkyAdapter *sky = materials.GetSkyAdapter();
	if (!IsValid(sky) || !sky->GetSource())
		return nullptr;
	sky->Refresh();
	return sky->GetValue();
}

void CGameView::Draw(const SDrawRequest &request)
{
	if (firstDrawPending)
		WaitForFirstLoads();
	CTransformStack camera;
	// The orthographic case takes its extent from the request's plane and leaves the request's
	// camera placement unused.
	if (request.orthographic)
		camera.SetOrthographic(request.plane.x, request.plane.y, request.nearZ, request.farZ);
	else
	{
		camera.SetPerspectiveForScreen(request.screen, request.fovDegrees, request.nearZ, request.farZ, CVec2(0, 0));
		camera.SetCamera(request.camera);
	}
	camera.BuildClipPlanes();
	// The view's part of the target: the camera's projection cropped to it.
	CTransformStack cropped;
	// The viewport is given in fractions of the target: origin (0, 0) with size (1, 1) is all of
	// it and needs no cropping.
	const bool whole = request.viewportOrigin.x == 0 && request.viewportOrigin.y == 0 && request.viewportSize.x == 1 && request.viewportSize.y == 1;
	if (!whole)
	{
		cropped.SetSubRectProjection(camera, request.viewportOrigin, request.viewportSize);
		cropped.BuildClipPlanes();
	}
	// A reference to one of the two locals above. The draw record keeps pointers to it, to the
	// context and to the covered rectangles, so all of them must live until scene->Draw returns.
	CTransformStack &view = whole ? camera : cropped;
	// A default context: faces turned away are culled; a two-sided material's
	// parts bring their triangles reversed as well.
	NGfx::SRenderContext context;
	if (request.target)
		context.SetTargetTexture(request.target, 0);
	// The time the scene's shaders animate by, in units of 1024 ms.
	sceneConstants[13] = float(NPlatform::GetTickCountMs()) * (1.0f / 1024.0f);
	SSceneDraw draw;
	draw.camera = &view;
	draw.clip = &view;
	draw.context = &context;
	draw.selection = MakeSelectionMask(detailLevel, GetSceneFlags().particles);
	draw.passType = GetPassType(renderMode);
	draw.sceneConstants = sceneConstants;
	draw.drawOption = drawOption;
	// Null when the switch is off, so the scene gets no fog grid at all.
	draw.fogOfWar = fogSwitch != 0 ? &fogOfWar : nullptr;
	draw.clear.mode = request.clearMode;
	draw.clear.colour = request.useViewColour ? NGfx::PackColor(CVec4(backgroundColour, 1.0f)) : request.clearColour;
	// The covered rectangles in target pixels, shrunk to whole pixels inside.
	std::vector<CTRect<float>> coveredPixels;
	float width = 0, height = 0;
	NGfx::GetScreenSize(&width, &height);
	// Guards the divisions below; without a screen size the covered rectangles are left out.
	if (request.screen.x > 0 && request.screen.y > 0)
	{
		const float sx = width / request.screen.x, sy = height / request.screen.y;
		for (const CTRect<float> &rectangle : request.covered)
		{
			// Rounding inward keeps a partly covered pixel drawn. At a scale of 2, a rectangle
			// from 10.3 to 50.3 spans 20.6 to 100.6 and is taken as 21 to 100.
			const CTRect<float> pixels(std::ceil(rectangle.left * sx), std::ceil(rectangle.top * sy), std::floor(rectangle.right * sx),
				std::floor(rectangle.bottom * sy));
			if (pixels.left < pixels.right && pixels.top < pixels.bottom)
				coveredPixels.push_back(pixels);
		}
	}
	draw.coveredPixels = &coveredPixels;
	// Nothing is shaded beyond what the covered rectangles leave of the screen.
	if (!request.target && !coveredPixels.empty())
	{
		const CTRect<int32_t> whole(0, 0, int32_t(width), int32_t(height));
		const CTRect<int32_t> shown = GetUncoveredBound(whole.right, whole.bottom, coveredPixels);
		// The draw record points at this context, so a scissor set now still applies to the
		// scene's draw.
		if (shown != whole)
			context.SetScissor(shown);
		// Only what lies inside it needs the masked depth: no draw reaches
		// beyond, where the clear's far depth stays as the mask would leave it.
		KeepInside(&coveredPixels, shown);
	}
	draw.skyTexture = RefreshSkyTexture();
	DropReadyPrecacheGroups();
	// Every live fader carries its fade onto its parts before drawing; those
	// gone or done leave the list.
	const TFaderUpdater updateFader = GetObjectCreators().faderUpdate;
	for (size_t i = 0; i < faders.size();)
	{
		// Without an updater, living faders simply stay in the list.
		if (IsValid(faders[i]) && (!updateFader || updateFader(faders[i].GetPtr())))
			++i;
		else
			faders.erase(faders.begin() + static_cast<long>(i));
	}
	frameNodes.clear();
	scene->Draw(draw);
	// Comes after the scene because it blends over the finished picture.
	DrawPostProcessOverlay(context);
}

int CGameView::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &scene);
	// Replaced at once, since other methods use the scene without testing it.
	if (saver.IsReading() && !scene)
		scene = new CGScene;
	saver.AddPtrVector(3, &frameNodes);
	materials.SerializeChunks(saver, 5, 6, 7);
	saver.DataChunk(9, sceneConstants, sizeof(sceneConstants), 1);
	// Three floats written as 12 raw bytes, as is lightColour below, so neither may change its
	// layout.
	saver.DataChunk(13, &backgroundColour, 12, 1);
	saver.AddObj(15, &fixedPlacement);
	saver.AddRecordRef(16, &ambient);
	saver.AddPtrVector(22, &precacheGroups);
	saver.AddObj(23, &timeNode);
	saver.AddPtrVector(24, &faders);
	saver.AddObj(25, &rain);
	saver.Add(8, &detailLevel);
	saver.Add(10, &fogSwitch);
	saver.Add(11, &hsrMode);
	saver.DataChunk(12, &lightColour, 12, 1);
	saver.Add(14, &drawOption);
	saver.AddObj(17, &postProcessTexture);
	saver.Add(18, &distanceOffset);
	saver.Add(20, &reserved);
	saver.Add(19, &renderMode);
	if (saver.IsReading() && !fixedPlacement)
		fixedPlacement = new CCFBTransform(SFBTransform());
	// A saved level may lie outside the range that SetDetailLevel enforces, and MakeSelectionMask
	// uses it as a shift count. The fog grid and the progress receivers have no chunk here, so
	// they must be set again after a load.
	if (saver.IsReading())
		detailLevel = std::clamp(detailLevel, DETAIL_LEVEL_LOWEST, DETAIL_LEVEL_HIGHEST);
	return 0;
}
} // namespace NGScene
