/*
 * Sends fader requests through one shared table of function pointers, dropping a request whose
 * object is not valid or whose entry is empty.
 */
#include "render/fader_control.h"

namespace NRender
{
namespace
{
SFaderControl &Installed()
{
	static SFaderControl control;
	return control;
}
} // namespace

SFaderControl SetFaderControl(const SFaderControl &control)
{
	// Copied before the overwrite because Installed() returns a reference; passing the copy back
	// restores the earlier table.
	const SFaderControl previous = Installed();
	Installed() = control;
	return previous;
}

const SFaderControl &GetFaderControl() { return Installed(); }

void StartFader(CObjectBase *fader, CFuncBase<uint32_t> *time)
{
	if (IsValidObject(fader) && Installed().start)
		Installed().start(fader, time);
}

void FadeIn(CObjectBase *fader)
{
	if (IsValidObject(fader) && Installed().fadeIn)
		Installed().fadeIn(fader);
}

void FadeOut(CObjectBase *fader)
{
	if (IsValidObject(fader) && Installed().fadeOut)
		Installed().fadeOut(fader);
}

CObjectBase *GetFaderObject(CObjectBase *fader)
{
	if (IsValidObject(fader) && Installed().getObject)
		return Installed().getObject(fader);
	return nullptr;
}
} // namespace NRender
