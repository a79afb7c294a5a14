#include "scene/view/game_view.h"

#include <cmath>
#include <unordered_set>

#include "gfx/gfx_device.h"
#include "gfx/programs.h"
#include "misc/class_registry.h"
#include "scene/culling.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/scene_registration.h"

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

template <class TVisit> void WalkLiveCells(CVolumeNode *cell, TVisit &visit)
{
	if (!IsValid(cell))
		return;
	visit(cell);
	for (const CObj<CVolumeNode> &child : cell->children)
		WalkLiveCells(child.GetPtr(), visit);
}
} // namespace

CGScene::CGScene() : root(CreateRootCell()), lightState(new CLightStateNode), material(new CShapeMaterial), cameraPosition(new CCVec4) {}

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
	CObj<CFuncBase<CVec3>> diffuseNode = new CCVec3(diffuse);
	SetSunAndAmbient(diffuseNode, diffuseNode, direction, direction, 20.0f, 1.0f, new CCVec3(ambient), new CCVec3(CVec3(0, 0, 0)),
		new CCVec3(shadowed), nullptr, nullptr);
}

void CGScene::SetLightAnimator(CVersioningBase *animator)
{
	lightAnimator = animator;
	transparent.SetLightAnimator(dynamic_cast<CPtrFuncBase<CAnimLight> *>(animator));
}

CPtrFuncBase<NGfx::CTexture> *CGScene::GetCloudTexture() const
{
	return IsValid(sun) ? dynamic_cast<CPtrFuncBase<NGfx::CTexture> *>(sun->GetCloudTextureNode()) : nullptr;
}

CFuncBase<SHMatrix> *CGScene::GetCloudMatrix() const { return IsValid(sun) ? sun->GetCloudTransformNode() : nullptr; }

CPointLight *CGScene::AddPointLight(const CVec3 &position, float radius, const CVec3 &colour)
{
	CPointLight *light = new CPointLight(position, radius, colour);
	lights.push_back(light);
	lightState->AddPointLight(light);
	return light;
}

void CGScene::AddDynamicPart(CDynamicPart *part)
{
	if (!IsValid(part))
		return;
	dynamicParts.push_back(part);
	if (IsValid(decals))
		decals->AddTarget(part);
}

void CGScene::CheckCells()
{
	if (cellsChecked)
		return;
	cellsChecked = true;
	if (!root || !(root->edge > 0) || !std::isfinite(root->edge) || !std::isfinite(root->corner.x + root->corner.y + root->corner.z))
		root = CreateRootCell();
	std::unordered_set<const CVolumeNode *> seen;
	CutDamagedCells(root.GetPtr(), &seen);
}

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
			dynamicParts.erase(dynamicParts.begin() + static_cast<long>(i));
			continue;
		}
		dynamicParts[i]->UpdatePlacement(root.GetPtr());
		++i;
	}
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
		if (!IsValidObject(part->GetGeometry()))
		{
			++i;
			continue;
		}
		// A part made without a bound is placed by its skinned vertices.
		const SBound bound = part->GetBound().radius > 0 ? part->GetBound() : part->GetWorldBound();
		CMeshCombiner::FindOrCreate(root->FindCell(bound.centre, bound.radius)->movingParts, part)->AddPart(part);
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
		CObj<CAnimatedPart> part = animatedParts[i].GetPtr();
		if (!IsValid(part))
		{
			animatedParts.erase(animatedParts.begin() + static_cast<long>(i));
			continue;
		}
		part->UpdatePlacement(root.GetPtr());
		++i;
	}
}

void CGScene::InsertLoadedParts()
{
	for (size_t i = 0; i < pendingStatic.size();)
	{
		CStaticPart *part = pendingStatic[i].GetPtr();
		if (IsValid(part) && !IsValidObject(part->GetGeometry()))
		{
			++i;
			continue;
		}
		CObj<CStaticPart> hold = part;
		pendingStatic.erase(pendingStatic.begin() + static_cast<long>(i));
		if (IsValid(part))
			AddStaticPart(part);
	}
}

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
	auto visit = [&](CVolumeNode *cell) {
		for (const CPtr<CCombinedPart> &combined : cell->staticParts.allParts)
			if (CMeshCombiner *c = dynamic_cast<CMeshCombiner *>(combined.GetPtr()); IsValid(c))
				for (int p = 0; p < c->GetPartCount(); ++p)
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
	if (IsValid(part))
		pendingSkinned.push_back(part);
}

void CGScene::AddStaticPart(CStaticPart *part)
{
	if (!IsValid(part) || !part->GetTransform())
		return;
	CheckCells();
	parts.push_back(part);
	CObjectInfo *info = part->GetGeometry();
	const SBound local = info ? info->GetBound() : SBound();
	CVolumeNode *cell = root->FindCellForBound(part->GetTransform(), local);
	CMeshCombiner::FindOrCreate(cell->staticParts, part)->AddPart(part);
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
	saver.AddObjVector(4, &lights);
	saver.AddPtrVector(5, &parts);
	saver.AddPtrVector(24, &pendingSkinned);
	saver.AddPtrVector(20, &pendingStatic);
	saver.AddPtrVector(29, &animatedParts);
	saver.AddPtrVector(6, &dynamicParts);
	saver.AddPtrVector(19, &postProcessBinders);
	saver.AddObj(21, &decals);
	transparent.SerializeChunks(saver, 7, 8, 17, 12);
	saver.AddObj(9, &lightAnimator);
	saver.AddObj(25, &sunFlares);
	saver.AddObj(26, &flareClock);
	saver.DataChunk(27, &flareState.lastTime, 4, 1);
	saver.DataChunk(28, &flareState.visibility, 4, 1);
	if (saver.IsReading())
	{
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
	if (NGfx::IsFixedFunctionOnly())
		return PASS_FIXED_FUNCTION;
	if (renderMode == RENDER_MODE_OVERDRAW)
		return PASS_OVERDRAW;
	if (renderMode == RENDER_MODE_LIGHTMAPS)
		return PASS_LIGHTMAP;
	return PASS_LIGHT;
}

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
	fogSwitch = GetSceneFlags().fog ? 1 : 0;
	sceneConstants[0] = 10000.0f;
	sceneConstants[14] = 100.0f;
}

void CGameView::SetAmbient(const CVec3 &ambient, const CVec3 &sunColour, const CVec3 &sunDirection)
{
	scene->SetSun(ambient, sunColour, sunColour * 0.35f, sunDirection);
}

CStaticPart *CGameView::CreateShape(int32_t kind, const CVec3 &size, const SFBTransform &placement, uint32_t colour)
{
	CStaticPart *part = new CStaticPart(new CShapeGeometry(kind, size), new CCFBTransform(placement), colour);
	scene->AddStaticPart(part);
	return part;
}

void CGameView::Draw(const SDrawRequest &request)
{
	CTransformStack view;
	if (request.orthographic)
		view.SetOrthographic(request.plane.x, request.plane.y, request.nearZ, request.farZ);
	else
	{
		view.SetPerspectiveForScreen(request.screen, request.fovDegrees, request.nearZ, request.farZ, CVec2(0, 0));
		view.SetCamera(request.camera);
	}
	view.BuildClipPlanes();
	NGfx::SRenderContext context;
	context.SetCullMode(0);
	SSceneDraw draw;
	draw.camera = &view;
	draw.clip = &view;
	draw.context = &context;
	draw.selection = request.selection;
	draw.passType = GetPassType(renderMode);
	draw.sceneConstants = sceneConstants;
	draw.fogOfWar = fogSwitch != 0 ? &fogOfWar : nullptr;
	draw.clear.mode = request.clearMode;
	draw.clear.colour = request.clearColour;
	// The covered rectangles in target pixels, shrunk to whole pixels inside.
	std::vector<CTRect<float>> coveredPixels;
	float width = 0, height = 0;
	NGfx::GetScreenSize(&width, &height);
	if (request.screen.x > 0 && request.screen.y > 0)
	{
		const float sx = width / request.screen.x, sy = height / request.screen.y;
		for (const CTRect<float> &rectangle : request.covered)
		{
			const CTRect<float> pixels(std::ceil(rectangle.left * sx), std::ceil(rectangle.top * sy), std::floor(rectangle.right * sx),
				std::floor(rectangle.bottom * sy));
			if (pixels.left < pixels.right && pixels.top < pixels.bottom)
				coveredPixels.push_back(pixels);
		}
	}
	draw.coveredPixels = &coveredPixels;
	DropReadyPrecacheGroups();
	// Every live fader carries its fade onto its parts before drawing; those
	// gone or done leave the list.
	const TFaderUpdater updateFader = GetObjectCreators().faderUpdate;
	for (size_t i = 0; i < faders.size();)
	{
		if (IsValid(faders[i]) && (!updateFader || updateFader(faders[i].GetPtr())))
			++i;
		else
			faders.erase(faders.begin() + static_cast<long>(i));
	}
	frameNodes.clear();
	scene->Draw(draw);
}

int CGameView::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &scene);
	if (saver.IsReading() && !scene)
		scene = new CGScene;
	saver.AddPtrVector(3, &frameNodes);
	materials.SerializeChunks(saver, 5, 6, 7);
	saver.DataChunk(9, sceneConstants, sizeof(sceneConstants), 1);
	saver.DataChunk(13, &backgroundColour, 12, 1);
	saver.AddObj(15, &fixedPlacement);
	saver.AddRecordRef(16, &ambient);
	saver.AddPtrVector(22, &precacheGroups);
	saver.AddObj(23, &timeNode);
	saver.AddPtrVector(24, &faders);
	saver.AddObj(25, &rain);
	saver.Add(10, &fogSwitch);
	saver.Add(19, &renderMode);
	if (saver.IsReading() && !fixedPlacement)
		fixedPlacement = new CCFBTransform(SFBTransform());
	return 0;
}
} // namespace NGScene
