/*
 * Multiplies an overall fade value by optional per-part values and writes the products onto the
 * parts of a render node. The creator hooks at the end build this wrapper from generic object
 * pointers and later drive its update. Values are pulled from the fader nodes during an update
 * rather than pushed by them.
 */
#include "effects/faders/object_fader.h"

#include "effects/faders/simple_fader.h"
#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "scene/view/object_creators.h"
#include "scene/view/render_node.h"
#include "scene/view/scene_parts.h"

REGISTER_CLASS(0x13168B80, NGScene::CObjectFader)
// Programs that build scenes link this unit: their views make faders.
DEFINE_REGISTRATION_UNIT(EffectsFaders)

namespace NGScene
{
float CObjectFader::SWatch::Refresh()
{
	node->Refresh();
	version = node->GetVersion();
	return node->GetValue();
}

int CObjectFader::SWatch::Serialize(IBinSaver &saver)
{
	saver.AddObj(1, &node);
	if (saver.IsReading())
		version = 0;
	return 0;
}

CObjectFader::CObjectFader(CObjectBase *object, CFuncBase<float> *faderNode, const nstl::vector<CFuncBase<float> *> &parts) : object(object)
{
	fader.node = faderNode;
	for (CFuncBase<float> *part : parts)
	{
		SWatch watch;
		watch.node = part;
		// Null entries are stored too, so that index i here stays matched to part i of the render
		// node.
		partFaders.push_back(watch);
	}
}

bool CObjectFader::Update()
{
	if (!IsValid(fader.node) || !IsValid(object))
		return false;
	// Refreshed once ahead of the loop, so one overall value scales every part in this pass.
	const float overall = fader.Refresh();
	CRenderNode *node = dynamic_cast<CRenderNode *>(object.GetPtr());
	if (!node)
		return false;
	for (int i = 0; i < node->GetCount(); ++i)
	{
		float fade = overall;
		// A part past the end of the list, or whose node is invalid, keeps the overall fade. With
		// 0.5 overall and 0.4 from the part's fader, the part gets 0.2.
		if (static_cast<size_t>(i) < partFaders.size() && IsValid(partFaders[static_cast<size_t>(i)].node))
			fade *= partFaders[static_cast<size_t>(i)].Refresh();
		SetPartFade(node->Get(i), fade);
	}
	return true;
}

int CObjectFader::Serialize(IBinSaver &saver)
{
	saver.AddStruct(2, &fader);
	saver.AddObj(3, &object);
	saver.AddVector(4, &partFaders);
	return 0;
}

namespace
{
CObjectBase *MakeObjectFader(CObjectBase *object, CObjectBase *fader, CObjectBase *channels)
{
	CFuncBase<float> *faderNode = dynamic_cast<CFuncBase<float> *>(fader);
	// A null or non-float fader is replaced by an unstarted simple fader holding 1.0, which leaves
	// part faders unscaled.
	if (!faderNode)
		faderNode = CSimpleFader::Create();
	nstl::vector<CFuncBase<float> *> parts;
	if (auto *set = dynamic_cast<CObjectSet<CFuncBase<float>> *>(channels))
		for (int i = 0; i < set->GetCount(); ++i)
			parts.push_back(set->Get(i));
	return new CObjectFader(object, faderNode, parts);
}

bool UpdateObjectFader(CObjectBase *faded)
{
	CObjectFader *objectFader = dynamic_cast<CObjectFader *>(faded);
	return objectFader && objectFader->Update();
}

// Linked with the class: a program that can load faders also makes them.
const bool installed = (InstallFaders(), true);
} // namespace

void InstallFaders()
{
	GetObjectCreators().fader = MakeObjectFader;
	GetObjectCreators().faderUpdate = UpdateObjectFader;
}
} // namespace NGScene
