// The render commands of the world objects: listed when recorded, run once
// their start time has come, emptied once their end time has passed.
#include <algorithm>

#include "render/fader_control.h"
#include "render/object_builders.h"
#include "render/post_colorer.h"
#include "render/render_world.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"

namespace NRender
{
namespace
{
void AppendAll(const nstl::vector<CObj<CObjectBase>> &from, nstl::vector<CObj<CObjectBase>> *to)
{
	for (const CObj<CObjectBase> &object : from)
		to->push_back(object);
}

// A model along keys through its own transform node.
void BuildMeshAlongKeys(CSetRender *world, NVisit::CRenderCmdMesh *command, CObjectBase *fader, nstl::vector<CObj<CObjectBase>> *out)
{
	const CObj<CSimpleAnimator> animator = world->CreateAnimator(command->GetParts());
	const SObjectTag tag{command->GetTag(), command->GetSource(), command->GetPartId()};
	if (fader != nullptr)
		world->AddFadeRecord(SFadeRecord(GetFaderObject(fader), fader, animator, SFBTransform(), command->GetModel()));
	out->push_back(animator.GetPtr());
	nstl::vector<NGScene::SGeometryPart> parts;
	world->GetView()->CreateGeometryParts(command->GetModel(), &parts, 0, 0);
	if (parts.empty())
	{
		world->ReportMissingModel(command->GetSource());
		out->push_back(BuildPlaceholder(world, animator, tag));
		return;
	}
	out->push_back(BuildFollowingMesh(world, parts, animator, tag, fader));
}

void BuildEffectAlongKeys(CSetRender *world, NVisit::CRenderCmdEffect *command, CObjectBase *fader, nstl::vector<CObj<CObjectBase>> *out)
{
	const CObj<CSimpleAnimator> animator = world->CreateAnimator(command->GetParts());
	out->push_back(animator.GetPtr());
	const NGScene::SCreateInfo info = MakeCreateInfo(SObjectTag{command->GetTag(), nullptr, 0});
	out->push_back(world->GetView()->CreateObject(command->GetEffect(), int32_t(command->GetEffectStart()), world->GetTime(), animator, info, fader,
		nullptr, NAnimation::SSkeletonKey(), nullptr));
}

void BuildStaticMesh(CSetRender *world, NVisit::CRenderCmdMeshStatic *command, CObjectBase *fader, nstl::vector<CObj<CObjectBase>> *out)
{
	NDb::SModel *model = command->GetModel();
	const SObjectTag tag{command->GetTag(), command->GetSource(), command->GetPartId()};
	if (fader != nullptr)
		world->AddFadeRecord(SFadeRecord(GetFaderObject(fader), fader, nullptr, command->GetTransform(), model));
	nstl::vector<NGScene::SGeometryPart> parts;
	world->GetView()->CreateGeometryParts(model, &parts, 0, command->GetOwnerId());
	if (parts.empty())
	{
		world->ReportMissingModel(command->GetSource());
		const CObj<NGScene::CCFBTransform> placement = new NGScene::CCFBTransform(command->GetTransform());
		out->push_back(BuildPlaceholder(world, placement, tag));
		return;
	}
	if (!command->GetCells().empty())
		if (CTerrainTracker *tracker = world->GetTerrainTracker(command->GetObject()))
			out->push_back(new CTerraObjMesh(command->GetTransform(), tracker, command->GetCells(), command->GetFlag(), command->GetTag()));
	out->push_back(BuildFixedMesh(world, parts, command->GetTransform(), tag, fader));
}

void BuildAnimMesh(CSetRender *world, NVisit::CRenderCmdAnimMesh *command, CObjectBase *fader, nstl::vector<CObj<CObjectBase>> *out)
{
	SAnimatedObjectDesc desc;
	desc.model = command->GetModel();
	desc.animSet = command->GetAnimSet();
	desc.keys = command->GetParts();
	desc.footprint = command->GetCells();
	desc.gridSelector = command->GetFlag();
	desc.terrain = command->GetObject();
	desc.tag = SObjectTag{command->GetTag(), command->GetSource(), command->GetPartId()};
	desc.geometrySelector = command->GetOwnerId();
	BuildAnimatedObject(world, desc, out, fader);
}

// The colour filter over what the commands recorded before it built.
void BuildPostFilter(CSetRender *world, NVisit::CRenderCmdPostFilter *command, nstl::vector<CObj<CObjectBase>> *out)
{
	nstl::vector<CObj<CObjectBase>> targets;
	for (const CPtr<NVisit::CRenderCmd> &target : command->GetCollected())
		if (IsValidObject(target.GetPtr()))
			AppendAll(target->GetSceneObjects(), &targets);
	BuildColorFilter(world->GetView(), command->GetFilter(), targets, out);
}
} // namespace

void CSetRender::AddRenderCmd(NVisit::CRenderCmd *command)
{
	if (!IsValidObject(command))
		return;
	if (auto *filter = dynamic_cast<NVisit::CRenderCmdPostFilter *>(command); filter != nullptr && pCurrentEntry != nullptr)
		for (const CObj<CObjectBase> &object : *pCurrentEntry)
			if (auto *target = dynamic_cast<NVisit::CRenderCmd *>(object.GetPtr()))
				filter->AddCollected(target);
	command->SetSource(pCurrentObject);
	commands.push_back(command);
	AddToCurrentEntry(command);
}

void CSetRender::RunRenderCommands(uint32_t time)
{
	commands.erase(std::remove_if(commands.begin(), commands.end(),
					   [](const CPtr<NVisit::CRenderCmd> &command) { return !IsValidObject(command.GetPtr()); }),
		commands.end());
	for (size_t i = 0; i < commands.size(); ++i)
	{
		NVisit::CRenderCmd *command = commands[i];
		if (!command->IsExecuted() && command->GetStartTime() <= time)
			ExecuteCommand(command);
		if (command->GetEndTime() != 0 && command->GetEndTime() < time && !command->GetSceneObjects().empty())
			command->GetSceneObjects().clear();
	}
}

void CSetRender::ExecuteCommand(NVisit::CRenderCmd *command)
{
	CObjectBase *fader = command->GetFader();
	StartFader(fader, pWorldTime);
	nstl::vector<CObj<CObjectBase>> built;
	if (IsValid(pView))
	{
		if (auto *mesh = dynamic_cast<NVisit::CRenderCmdMesh *>(command))
			BuildMeshAlongKeys(this, mesh, fader, &built);
		else if (auto *effect = dynamic_cast<NVisit::CRenderCmdEffect *>(command))
			BuildEffectAlongKeys(this, effect, fader, &built);
		else if (auto *animated = dynamic_cast<NVisit::CRenderCmdAnimMesh *>(command))
			BuildAnimMesh(this, animated, fader, &built);
		else if (auto *fixed = dynamic_cast<NVisit::CRenderCmdMeshStatic *>(command))
			BuildStaticMesh(this, fixed, fader, &built);
		else if (auto *filter = dynamic_cast<NVisit::CRenderCmdPostFilter *>(command))
			BuildPostFilter(this, filter, &built);
		// Lightmaps are applied by the lightmap code once the scene has them; the command is only marked done here.
	}
	command->SetExecuted(true);
	command->GetSceneObjects() = built;
}
} // namespace NRender
