// The faders of the effects library as the render world and the world's
// render commands use them: the commands' fader factory makes simple
// faders, and the render world's fader operations reach them through their
// interface. Installed when the render world is linked.
#include "effects/faders/object_fader.h"
#include "effects/faders/simple_fader.h"
#include "render/fader_control.h"
#include "world/view/render_cmd.h"

namespace NRender
{
namespace
{
NGScene::IFader *AsFader(CObjectBase *fader) { return dynamic_cast<NGScene::IFader *>(fader); }

CFuncBase<float> *MakeCommandFader(const NVisit::SFaderParams &params)
{
	if (params.mode == NVisit::FADER_PRESENCE)
		return new NGScene::CSimpleFader(NGScene::CSimpleFader::MODE_NONE, params.owner);
	const int32_t mode = params.mode == NVisit::FADER_OUT ? NGScene::CSimpleFader::MODE_FADE_OUT : NGScene::CSimpleFader::MODE_FADE_IN;
	return new NGScene::CSimpleFader(mode, params.startTime, params.timeConstant, params.owner);
}

bool Install()
{
	SFaderControl control;
	control.start = [](CObjectBase *fader, CFuncBase<uint32_t> *time) {
		if (NGScene::IFader *simple = AsFader(fader))
			simple->Start(time);
	};
	control.fadeIn = [](CObjectBase *fader) {
		if (NGScene::IFader *simple = AsFader(fader))
			simple->FadeIn();
	};
	control.fadeOut = [](CObjectBase *fader) {
		if (NGScene::IFader *simple = AsFader(fader))
			simple->FadeOut();
	};
	control.getObject = [](CObjectBase *fader) -> CObjectBase * {
		NGScene::IFader *simple = AsFader(fader);
		return simple != nullptr ? simple->GetObject() : nullptr;
	};
	SetFaderControl(control);
	NVisit::SetFaderFactory(&MakeCommandFader);
	// The game view wraps faded objects through the faders' creator.
	NGScene::InstallFaders();
	return true;
}
} // namespace

// Called by the render world's constructor, so that a program with a render world has faders.
void InstallRenderFaders()
{
	static const bool installed = Install();
	(void)installed;
}
} // namespace NRender
