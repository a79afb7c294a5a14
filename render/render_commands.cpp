// The render commands of the world objects: listed when recorded, run once
// their start time has come, emptied once their end time has passed.
#include <algorithm>
#include <cctype>

#include "lightmaps/lightmap_apply.h"
#include "lightmaps/lightmap_files.h"
#include "console/console_stream.h"
#include "render/fader_control.h"
#include "render/object_builders.h"
#include "render/post_colorer.h"
#include "render/render_world.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/records/effect_records.h"
#include "scene/view/game_view.h"
#include "terrain/ambience/wind.h"

namespace NRender
{
namespace
{
void AppendAll(const nstl::vector<CObj<CObjectBase>> &from, nstl::vector<CObj<CObjectBase>> *to)
{
	// The scene objects become shared: they stay alive while either list holds them.
	for (const CObj<CObjectBase> &object : from)
		to->push_back(object);
}

// A model along keys through its own transform node.
void BuildMeshAlongKeys(CSetRender *world, NVisit::CRenderCmdMesh *command, CObjectBase *fader, nstl::vector<CObj<CObjectBase>> *out)
{
	const CObj<CSimpleAnimator> animator = world->CreateAnimator(command->GetParts());
	const SObjectTag tag{command->GetTag(), command->GetSource(), command->GetPartId(), ModelWindParameter(command->GetModel())};
	// The placement is left at its default because the record reads its position from the
	// animator. The record is added before the parts are known, so a model without parts has one
	// too.
	if (fader != nullptr)
		world->AddFadeRecord(SFadeRecord(GetFaderObject(fader), fader, animator, SFBTransform(), command->GetModel()));
	// The list keeps the animator alive after this function returns, together with the mesh that
	// follows it.
	out->push_back(animator.GetPtr());
	nstl::vector<NGScene::SGeometryPart> parts;
	world->GetView()->CreateGeometryParts(command->GetModel(), &parts, 0, 0);
	if (parts.empty())
	{
		world->ReportMissingModel(command->GetSource());
		// The placeholder gets no fader, so it does not fade with the command.
		out->push_back(BuildPlaceholder(world, animator, tag));
		return;
	}
	out->push_back(BuildFollowingMesh(world, parts, animator, tag, fader));
}

void BuildEffectAlongKeys(CSetRender *world, NVisit::CRenderCmdEffect *command, CObjectBase *fader, nstl::vector<CObj<CObjectBase>> *out)
{
	const CObj<CSimpleAnimator> animator = world->CreateAnimator(command->GetParts());
	out->push_back(animator.GetPtr());
	// An effect marked for the wind sways over its keys under the current wind.
	CFuncBase<SFBTransform> *placement = animator;
	const NDb::SEffect *effect = command->GetEffect();
	if (effect != nullptr && effect->Flag7 != 0 && IsValid(world->GetWind()))
	{
		const CObj<CWindTransformer> transformer = CreateFollowingWindTransformer(world->GetWind(), world->GetEffectClock(), animator, effect->Value8);
		// Stored before the block ends: placement is a plain pointer, and the local reference to
		// the transformer goes away at the closing brace.
		out->push_back(transformer.GetPtr());
		placement = transformer;
	}
	const NGScene::SCreateInfo info = MakeCreateInfo(SObjectTag{command->GetTag(), nullptr, 0});
	out->push_back(world->GetView()->CreateObject(command->GetEffect(), int32_t(command->GetEffectStart()), world->GetTime(), placement, info, fader,
		nullptr, NAnimation::SSkeletonKey(), nullptr));
}

void BuildStaticMesh(CSetRender *world, NVisit::CRenderCmdMeshStatic *command, CObjectBase *fader, nstl::vector<CObj<CObjectBase>> *out)
{
	NDb::SModel *model = command->GetModel();
	const SObjectTag tag{command->GetTag(), command->GetSource(), command->GetPartId(), ModelWindParameter(model)};
	// Without a transform node the record takes its position from the command's fixed transform.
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
	// With false no part counts as moving, so split.still holds all of them and the split serves
	// to find out whether any part is terrain-bound.
	const SSplitParts split = SplitParts(world, parts, false);
	// Either ground parts or a footprint make the model terrain-bound: a building with four cells
	// and no ground part is still registered, so the ground beneath it can be left out.
	BuildStillParts(world, split.still, command->GetTransform(), split.terrainParts || !command->GetCells().empty(), command->GetObject(),
		command->GetCells(), command->GetFlag(), tag, fader, out);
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
	desc.tag = SObjectTag{command->GetTag(), command->GetSource(), command->GetPartId(), ModelWindParameter(command->GetModel())};
	desc.geometrySelector = command->GetOwnerId();
	BuildAnimatedObject(world, desc, out, fader);
}

// The stored lightmaps of the owner's still parts. The name comes from the
// world (and so from a saved game): only a plain file of the lightmap folder
// is read. Every failure leaves the parts as they are.
void ApplyLightmaps(CSetRender *world, NVisit::CRenderCmdApplyLightmaps *command)
{
	const nstl::string &name = command->GetFileName();
	if (!IsLightmapFileName(name))
	{
		GetConsoleOut() << "render: lightmaps not applied: \"" << name.c_str() << "\" is not a file of the lightmap folder"
						<< CConsoleStream::EndLine;
		return;
	}
	const CObj<NGScene::CLightmapsHolder> holder = NGScene::LoadLightmapsFile(name);
	if (holder)
		NGScene::RunViewLightmapPasses(world->GetView(), command->GetSource(), holder);
}

// The colour filter over what the commands recorded before it built.
void BuildPostFilter(CSetRender *world, NVisit::CRenderCmdPostFilter *command, nstl::vector<CObj<CObjectBase>> *out)
{
	nstl::vector<CObj<CObjectBase>> targets;
	// The targets were collected at recording, but their scene objects are read now. A target that
	// has not run yet, or was already emptied, adds nothing, and one that starts later is not
	// covered by this filter.
	for (const CPtr<NVisit::CRenderCmd> &target : command->GetCollected())
		if (IsValidObject(target.GetPtr()))
			AppendAll(target->GetSceneObjects(), &targets);
	BuildColorFilter(world->GetView(), command->GetFilter(), targets, out);
}
} // namespace

bool IsLightmapFileName(const nstl::string &name)
{
	static const char FOLDER[] = "bin\\lightmaps\\";
	// Leaves out the terminating zero, which gives 14 characters. A name therefore needs 15 to 110
	// characters, at least one of them after the folder.
	const size_t folder = sizeof(FOLDER) - 1;
	if (name.size() <= folder || name.size() > folder + 96)
		return false;
	// The folder is compared without regard to case, so FOLDER itself must stay in lower case. The
	// cast matters because tolower is undefined for negative char values.
	for (size_t i = 0; i < folder; ++i)
		if (std::tolower(static_cast<unsigned char>(name[i])) != FOLDER[i])
			return false;
	for (size_t i = folder; i < name.size(); ++i)
	{
		const unsigned char c = static_cast<unsigned char>(name[i]);
		// A separator after the folder would lead into a subfolder: "bin\lightmaps\a.dat" passes,
		// "bin\lightmaps\b\a.dat" does not.
		if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':')
			return false;
	}
	// Two dots in a row are refused anywhere, even inside a plain name such as "a..b".
	return name.find("..") == nstl::string::npos;
}

void CSetRender::AddRenderCmd(NVisit::CRenderCmd *command)
{
	if (!IsValidObject(command))
		return;
	// Collects the commands already in the current entry, and must do so before this command is
	// added to it below, or the filter would be its own target. Without a current entry it has no
	// targets.
	if (auto *filter = dynamic_cast<NVisit::CRenderCmdPostFilter *>(command); filter != nullptr && pCurrentEntry != nullptr)
		for (const CObj<CObjectBase> &object : *pCurrentEntry)
			if (auto *target = dynamic_cast<NVisit::CRenderCmd *>(object.GetPtr()))
				filter->AddCollected(target);
	// The builders read the source later, as the owner of the parts and of the lightmaps, so it
	// has to be noted while the current object is still known.
	command->SetSource(pCurrentObject);
	commands.push_back(command);
	AddToCurrentEntry(command);
}

void CSetRender::RunRenderCommands(uint32_t time)
{
	// Commands that are no longer valid leave the list first, since the loop below uses the
	// entries without checking them.
	commands.erase(std::remove_if(commands.begin(), commands.end(),
					   [](const CPtr<NVisit::CRenderCmd> &command) { return !IsValidObject(command.GetPtr()); }),
		commands.end());
	// Runs in the order of recording. A post filter that starts in the same frame as its targets
	// thus finds their scene objects already built.
	for (size_t i = 0; i < commands.size(); ++i)
	{
		NVisit::CRenderCmd *command = commands[i];
		if (!command->IsExecuted() && command->GetStartTime() <= time)
			ExecuteCommand(command);
		// An end time of 0 means no end. The comparison is strict: with an end time of 500 the
		// objects still stand at 500 and go at 501. The command stays marked as executed, so this
		// loop does not build it again. One first met after its end is built and emptied in the
		// same pass.
		if (command->GetEndTime() != 0 && command->GetEndTime() < time && !command->GetSceneObjects().empty())
			command->GetSceneObjects().clear();
	}
}

void CSetRender::ExecuteCommand(NVisit::CRenderCmd *command)
{
	CObjectBase *fader = command->GetFader();
	// The fader starts with the world's time before anything is built with it.
	StartFader(fader, pWorldTime);
	nstl::vector<CObj<CObjectBase>> built;
	// Without a valid view nothing is built, yet the command is marked as executed below and is
	// not tried again once a view exists.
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
		else if (auto *lightmaps = dynamic_cast<NVisit::CRenderCmdApplyLightmaps *>(command))
			// The scene makes its parts when they are created, so the parts
			// recorded before the command are there to take their lightmaps.
			ApplyLightmaps(this, lightmaps);
		else if (auto *filter = dynamic_cast<NVisit::CRenderCmdPostFilter *>(command))
			BuildPostFilter(this, filter, &built);
	}
	command->SetExecuted(true);
	// Replaces whatever the command held before. Null entries from failed builds are kept, so a
	// list that is not empty does not prove that something is drawn.
	command->GetSceneObjects() = built;
}
} // namespace NRender
