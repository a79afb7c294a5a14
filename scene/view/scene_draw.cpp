// The scene's frame drawing: one walk of the oc-tree fills the render lists,
// then the opaque pass of the draw's pass type turns them into draw calls.
#include <algorithm>
#include <cstring>

#include "gfx/device_state.h"
#include "gfx/gfx_device.h"
#include "gfx/quads_renderer.h"
#include "gfx/render_target_sets.h"
#include "gfx/resource_stats.h"
#include "gfx/texture.h"
#include "scene/scene_registration.h"
#include "scene/culling.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/fill_rate_overlay.h"
#include "scene/view/frame_statistics.h"
#include "scene/view/game_view.h"
#include "scene/view/light_passes.h"
#include "scene/view/render_wrapper.h"

namespace NGScene
{
namespace
{
// Fog far away without a height fog is not worth its cost.
constexpr int FOG_DISTANCE_CONSTANT = 14;
constexpr int HEIGHT_FOG_CONSTANT = 5;
constexpr int CAMERA_DEPTH_CONSTANT = 9;
// The light pass lights lit particles in blocks of this target.
NGfx::SNamedTexture particleLightTarget{CObj<NGfx::CTexture>(), nstl::string("ParticleLight")};
constexpr int32_t PARTICLE_LIGHT_SIDE = 512;

// Only solid parts cast shadows and occlude a bake.
constexpr uint16_t SOLID_PASS_BIT = 0x8000;

SFBTransform CurrentPair(const CTransformStack &stack)
{
	SFBTransform pair;
	pair.forward = stack.Get();
	pair.backward = stack.GetBackward();
	return pair;
}

// The camera's eye in world space: the point the view-projection sends to
// w = 0 on the axis (the clip-space direction (0, 0, 1, 0) taken back);
// w stays 0 for a camera at infinity (an orthographic one).
CVec4 CameraPosition(const CTransformStack &camera)
{
	CVec4 eye = camera.GetBackward().TransformVec4(CVec4(0, 0, 1, 0));
	if (eye.w != 0)
		eye = CVec4(eye.x / eye.w, eye.y / eye.w, eye.z / eye.w, 1.0f);
	return eye;
}

// The centre of a camera's depth-0 plane in world space.
CVec3 StackOrigin(const CTransformStack &stack)
{
	const CVec4 origin = stack.GetBackward().TransformVec4(CVec4(0, 0, 0, 1));
	return origin.w != 0 ? CVec3(origin.x / origin.w, origin.y / origin.w, origin.z / origin.w) : CVec3(0, 0, 0);
}

// The debug displays of the texture pages ("gfx_showcache_*") over the frame.
void DrawCacheDisplays(const NGfx::SRenderContext &context, int32_t passType)
{
	const SSceneFlags &flags = GetSceneFlags();
	const auto show = [&](NGfx::CTexture *page, const CVec2 &size) {
		if (!IsValid(page))
			return;
		const CTRect<float> whole(0, 0, float(page->GetWidth()), float(page->GetHeight()));
		NGfx::DrawTexturedRect(context, size, whole, page, whole, CVec4(1, 1, 1, 1), nullptr);
	};
	if (flags.showCache2D)
		show(NGfx::Get2DPageTexture(), CVec2(1600, 1200));
	if (flags.showCacheTransp)
		show(NGfx::GetPageTexture(), CVec2(1600, 1200));
	if (flags.showCacheTranspLM && passType == PASS_LIGHT)
		show(NGfx::GetNamedTexture(&particleLightTarget), CVec2(800, 600));
	// Mode 1 shows the still geometry's linear buffer, mode 2 the dynamic one's.
	if (flags.showCacheLinear == 1 || flags.showCacheLinear == 2)
		show(NGfx::GetCacheViewTexture(flags.showCacheLinear == 2), CVec2(1024, 768));
}
} // namespace

void ClearTarget(NGfx::SRenderContext &context, const SClearInfo &clear)
{
	if (clear.mode == 2)
		NGfx::ClearTarget(context, clear.colour);
	else if (clear.mode == 1)
		NGfx::ClearDepth(context);
}

void CGScene::WalkVisible(CTransformStack &clip, SRenderLists &lists, const SSelectionMask &selection, CVolumeNode *cell,
	CTransparentRenderer *transparentRenderer, int32_t walkFlags)
{
	const bool stamp = (walkFlags & WALK_LIGHT_ALL_PARTICLES) == 0;
	// The moving set first, then the still set, each when the flags ask for it.
	const auto sets = [walkFlags](CVolumeNode *visible, int index) -> SPartHolder * {
		if (index == 0)
			return (walkFlags & WALK_MOVING) ? &visible->movingParts : nullptr;
		return (walkFlags & WALK_STILL) ? &visible->staticParts : nullptr;
	};
	// Each live combined part of one vector of the chosen sets, updated and stamped.
	const auto eachCombined = [&](CVolumeNode *visible, nstl::vector<CObj<CCombinedPart>> SPartHolder::*parts, auto &&add) {
		for (int index = 0; index < 2; ++index)
			if (SPartHolder *holder = sets(visible, index))
				for (auto &combined : holder->*parts)
				{
					CMeshCombiner *c = dynamic_cast<CMeshCombiner *>(combined.GetPtr());
					if (!c || !c->HoldsParts())
						continue;
					c->Update(lightState.GetPtr());
					if (stamp)
						c->lastDrawnFrame = frameNumber;
					drawnParts += add(c);
					drawnCombined += c->GetBlockCount();
				}
	};
	WalkVisibleCells(cell, clip, [&](CVolumeNode *visible) {
		if (stamp)
			visible->lastDrawnFrame = frameNumber;
		eachCombined(visible, &SPartHolder::otherParts, [&](CMeshCombiner *c) { return c->AddToRenderLists(lists, clip, selection, material.GetPtr()); });
		// Alpha-tested parts are blended after the opaque passes, sorted with the particles.
		if (transparentRenderer)
			eachCombined(visible, &SPartHolder::alphaTestedParts,
				[&](CMeshCombiner *c) { return c->AddToTransparent(transparentRenderer, clip, selection, material.GetPtr()); });
		transparent.AddCellParticles(visible, transparentRenderer, &lists, clip, selection.any, selection.all, walkFlags, GetParticleMaterial());
	});
}

int32_t CGScene::RenderGeometry(CTransformStack &clip, const CVec3 &point, SRenderLists &lists, int32_t kind)
{
	static constexpr int32_t KIND_WALK_FLAGS[3] = {WALK_LIGHT_ALL_PARTICLES | WALK_STILL, WALK_LIGHT_ALL_PARTICLES | WALK_MOVING,
		WALK_LIGHT_ALL_PARTICLES | WALK_STILL | WALK_MOVING};
	if (kind < 0 || kind > 2 || !root)
		return 0;
	// The particles' quads face a small orthographic camera at the point.
	CTransformStack particleCamera;
	particleCamera.SetOrthographic(1.0f, 1.0f, -1000.0f, 1000.0f);
	SHMatrix placement = SHMatrix::Identity();
	placement.m[0][3] = point.x;
	placement.m[1][3] = point.y;
	placement.m[2][3] = point.z;
	particleCamera.SetCamera(placement);
	CObj<CTransparentRenderer> renderer = transparent.MakeRenderer(particleCamera, &lightState->GetValue());
	SSelectionMask solid;
	solid.any = SOLID_PASS_BIT;
	solid.all = 0;
	const int drawn = drawnParts, combined = drawnCombined;
	WalkVisible(clip, lists, solid, root.GetPtr(), renderer, KIND_WALK_FLAGS[kind]);
	renderer->CloseGeometry();
	const int32_t found = drawnParts - drawn;
	drawnParts = drawn;
	drawnCombined = combined;
	return found;
}

void CGScene::RenderView(const SFBTransform &camera, NGfx::SRenderContext &context)
{
	// Outside a draw every part is taken as in view.
	CTransformStack everything;
	RunPostProcesses(context, camera, drawClip ? *drawClip : everything, lastSelection);
	if (context.targetKind == NGfx::TARGET_REGISTER)
		context.SetTargetSlot(0);
	context.SetTransform(camera);
	transparent.DrawPolylines(context);
}

// After the opaque pass and the view's post processes and polylines: what
// the transparent renderer collected (premultiplied, back to front, lit by
// the fake particle light texture); the overdraw pass counts the
// transparent elements into the stencil.
void CGScene::DrawTransparent(NGfx::SRenderContext &context, const CTransformStack &camera, CTransparentRenderer *renderer, const SSceneDraw &draw)
{
	if (draw.passType == PASS_LIGHTMAP || draw.drawOption == 0 || !renderer)
		return;
	context.SetTransform(CurrentPair(camera));
	STranspDrawParams params;
	params.context = &context;
	params.fixedFunction = NGfx::IsFixedFunctionOnly();
	params.lightState = &lightState->GetValue();
	// The sun as the light pass hands it to the materials, for the sorted parts.
	SLightSetup light;
	if (draw.passType == PASS_LIGHT && IsValid(sun))
	{
		sun->GetPassLight(light.words);
		light.words[24] = lightState->GetValue().GetShadeBlend();
		params.lightSetup = &light;
	}
	if (draw.passType == PASS_OVERDRAW)
		params.passMode = TRANSP_PASS_STENCIL;
	else if (draw.passType == PASS_LIGHT && IsValid(particleLight))
		params.particleLightTexture = particleLight;
	else
		params.particleLightTexture = transparent.GetLightTexture();
	renderer->Draw(params);
}

bool CGScene::IsNothingToDraw(SRenderLists &lists, const CTransparentRenderer &renderer) const
{
	if (renderer.GetParticleSystemCount() != 0 || transparent.GetPolylineCount() != 0 || !postProcessBinders.empty())
		return false;
	for (int32_t b = 0; b < lists.GetBucketCount(); ++b)
		if (!lists.GetBucket(b).items.empty())
			return false;
	return true;
}

void CGScene::Draw(const SSceneDraw &draw)
{
	if (!draw.camera || !draw.clip || !draw.context)
		return;
	NGfx::SRenderContext &context = *draw.context;
	WaitForPrecache();
	lastSelection = draw.selection;

	float constants[16] = {};
	if (draw.sceneConstants)
		std::memcpy(constants, draw.sceneConstants, sizeof(constants));
	const CVec4 eye = CameraPosition(*draw.camera);
	if (!cameraPosition)
		cameraPosition = new CCVec4;
	cameraPosition->SetValue(eye);
	cameraPosition->IncrementVersion();
	constants[CAMERA_DEPTH_CONSTANT] = eye.w != 0 ? eye.z / eye.w : 100.0f;
	bool fog = draw.fog;
	if (constants[FOG_DISTANCE_CONSTANT] > 500.0f && constants[HEIGHT_FOG_CONSTANT] == 0.0f)
		fog = false;

	AdvanceFrameRing();
	lightState->SetClipVolume(*draw.clip);
	lightState->Refresh();

	UpdateParts();
	SRenderLists lists;
	++frameNumber;
	drawnCombined = 0;
	drawnParts = 0;
	shadowCasters = 0;
	// The light pass lights lit particles in the particle light target; a
	// mode without it draws them with the fake light texture.
	particleLight = draw.passType == PASS_LIGHT ? NGfx::GetNamedTexture(&particleLightTarget) : nullptr;
	const int32_t lightSide = IsValid(particleLight) ? PARTICLE_LIGHT_SIDE : 0;
	CObj<CTransparentRenderer> transparentRenderer = transparent.MakeRenderer(*draw.camera, &lightState->GetValue(), lightSide, lightSide);
	CRenderWrapper render(this);
	drawClip = draw.clip;
	WalkVisible(*draw.clip, lists, draw.selection, root.GetPtr(), transparentRenderer);
	transparentRenderer->CloseGeometry();
	// The box of the lists takes in the particle systems' box; an empty box
	// of particles adds the zero bound, so the origin.
	CVec3 particlesMin = transparentRenderer->GetBoundMin(), particlesMax = transparentRenderer->GetBoundMax();
	if (particlesMin.x > particlesMax.x)
		particlesMin = particlesMax = CVec3(0, 0, 0);
	lists.boundMin = CVec3(std::min(lists.boundMin.x, particlesMin.x), std::min(lists.boundMin.y, particlesMin.y), std::min(lists.boundMin.z, particlesMin.z));
	lists.boundMax = CVec3(std::max(lists.boundMax.x, particlesMax.x), std::max(lists.boundMax.y, particlesMax.y), std::max(lists.boundMax.z, particlesMax.z));

	NGfx::SetFillMode(GetWireframeMode());
	const bool clearFirst = draw.passType != PASS_LIGHT || draw.drawOption == 2;
	if (clearFirst)
		ClearTarget(context, draw.clear);

	CDirectionalLight *light = sun.GetPtr();
	// A frame that found nothing to draw (the empty view of the models over
	// a screen's windows) keeps only the clear its pass would make: its
	// shadow map and particle light target would be cleared for nothing.
	const bool nothingToDraw = IsValid(light) && IsNothingToDraw(lists, *transparentRenderer);
	if (nothingToDraw && !clearFirst)
		ClearTarget(context, draw.clear);
	if (IsValid(light) && !nothingToDraw)
	{
		const SFBTransform camera = CurrentPair(*draw.camera);
		switch (draw.passType)
		{
		case PASS_FIXED_FUNCTION:
			DrawFixedFunctionPass(context, camera, lists, draw.drawOption);
			// Without programs nothing darkens by the fog of war (it says so once).
			if (draw.fogOfWar && draw.drawOption != 2 && draw.fogOfWar->HasMask())
				CanDrawFogOfWar();
			break;
		case PASS_LIGHT:
		{
			SLightPassInput input;
			input.camera = camera;
			input.view = draw.clip;
			input.lists = &lists;
			input.sun = light;
			input.shadeBlend = lightState->GetValue().GetShadeBlend();
			input.fog = fog;
			input.sceneConstants = constants;
			input.clearColour = draw.clear.colour;
			input.clearMode = draw.clear.mode;
			input.drawOption = draw.drawOption;
			input.coveredPixels = draw.coveredPixels;
			if (draw.fogOfWar && draw.drawOption != 2)
			{
				input.fogOfWar = draw.fogOfWar->GetLayer();
				input.fogOfWarGrid = draw.fogOfWar;
			}
			for (int i = 0; i < 4; ++i)
				input.shadowParams[i] = light->GetShadowParams()[i];
			input.shadowDirection = light->GetShadowDirection();
			input.shadowRange = light->GetShadowRange();
			// The casters: what the shadow camera sees of both sets, solid only.
			input.shadowGeometry = [this, &render](const CTransformStack &shadowCamera, SRenderLists &casters) {
				CTransformStack clip = shadowCamera;
				render.RenderGeometry(clip, StackOrigin(shadowCamera), casters, 2);
				shadowCasters = render.GetLastGeometryParts();
			};
			// The sun's cloud shadows: its texture node's value under the cloud mover's matrix.
			if (auto *cloud = dynamic_cast<CPtrFuncBase<NGfx::CTexture> *>(light->RefreshCloudTexture()))
			{
				input.cloudTexture = cloud->GetValue();
				light->GetCloudMatrix(&input.cloudMatrix);
			}
			// Only the particles' quads (and the target's cache display) read
			// the particle light target: a frame without a particle system
			// would clear and light it for nothing.
			if (IsValid(particleLight) && (transparentRenderer->GetParticleSystemCount() != 0 || GetSceneFlags().showCacheTranspLM))
			{
				input.particleLight = particleLight;
				input.particleLightWidth = input.particleLightHeight = PARTICLE_LIGHT_SIDE;
				input.unlitBlockWidth = transparentRenderer->GetUnlitCursor().blockWidth;
				input.unlitBlockHeight = transparentRenderer->GetUnlitCursor().blockHeight;
			}
			DrawLightPass(context, input);
			break;
		}
		case PASS_OVERDRAW:
			DrawOverdrawPass(context, camera, lists);
			break;
		case PASS_LIGHTMAP:
			DrawLightmapPass(context, camera, lists);
			break;
		default:
			break;
		}
		render.RenderView(camera, context);
		DrawTransparent(context, *draw.camera, transparentRenderer, draw);
	}
	NGfx::SetFillMode(false);
	particleQuads = transparentRenderer->GetTotalQuads();
	// The sun flares over the scene, seen through a trace of the solid still parts.
	drawnFlares = 0;
	if (draw.drawOption != 2 && sunFlares && IsValid(light))
	{
		SSunFlareFrame flares;
		flares.viewProjection = draw.camera->Get();
		flares.cameraPosition = CVec3(eye.x, eye.y, eye.z);
		flares.sunDirection = light->GetDirection();
		SSelectionMask solid = lastSelection;
		solid.all |= 0x8000;
		flares.blocked = [this, solid](const CVec3 &from, const CVec3 &to) { return TraceSolid(from, to, solid, nullptr); };
		drawnFlares = DrawSunFlares(sunFlares, flareClock, &flareState, flares);
	}
	if (draw.passType == PASS_OVERDRAW)
		DrawFillRateOverlay(context);
	// The covered rectangles get the far depth back: what is drawn over the
	// interface later without a clear of its own (models in windows) is not
	// hidden by them.
	if (draw.passType == PASS_LIGHT && draw.clear.mode != 0 && draw.coveredPixels && IsValid(light))
		MaskCoveredPixels(context, *draw.coveredPixels, 1.0f);
	particleLight = nullptr;
	drawClip = nullptr;
	lastTriangles = lists.triangleCount;
	const SPerVertexLightState &lights = lightState->GetValue();
	AddSceneDrawStats(lists.triangleCount, transparentRenderer->GetParticleSystemCount(), particleQuads,
		static_cast<int32_t>(lights.staticLights.size() + lights.dynamicLights.size()));
	context.SetStencil(0, 0, -1);
	DrawCacheDisplays(context, draw.passType);
}
} // namespace NGScene
