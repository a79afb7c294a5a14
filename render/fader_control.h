#pragma once
// What the render world does with the faders that render commands and
// builders carry: it starts them on the world clock, forces them out and
// back in (occluder fading) and asks which world object each belongs to.
// The faders themselves live with the effects (fader_install.cpp installs
// their operations here); tests install their own.
#include <cstdint>

#include "fileio/value_nodes.h"

namespace NRender
{
struct SFaderControl
{
	// Runs the fader's timed fade from the node's current time on.
	void (*start)(CObjectBase *fader, CFuncBase<uint32_t> *time) = nullptr;
	void (*fadeIn)(CObjectBase *fader) = nullptr;
	void (*fadeOut)(CObjectBase *fader) = nullptr;
	// The world object the fader was made for (null: none).
	CObjectBase *(*getObject)(CObjectBase *fader) = nullptr;
};

// Installs the operations; answers the ones replaced.
SFaderControl SetFaderControl(const SFaderControl &control);
const SFaderControl &GetFaderControl();

// The installed operation, or nothing when there is none or no fader.
void StartFader(CObjectBase *fader, CFuncBase<uint32_t> *time);
void FadeIn(CObjectBase *fader);
void FadeOut(CObjectBase *fader);
CObjectBase *GetFaderObject(CObjectBase *fader);

// Installs the effects library's faders: these operations, the world's
// command fader factory and the game view's faded objects. Idempotent.
void InstallRenderFaders();
} // namespace NRender
