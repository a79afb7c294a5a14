#pragma once
// Key bindings: the player's key combinations attached to input commands,
// normally read from the profile's "input.cfg" as console lines:
//
//     bind jump 'CTRL' + 'J'       Ctrl (left or right) with J triggers "jump"
//     bind !menu 'ESC'             fires when ESC is released
//     bind +zoom 'MOUSE_AXIS_Z'    slider: the wheel moves "zoom" up...
//     bind -zoom 'PG_DOWN'         ...and a held key moves it down
//     bindsection adventure_screen bindings after this line work only there
//     bindconfigure MOUSE_AXIS_Z 2 the wheel counts double
//
// Console commands: "bind", "unbind", "unbindall", "bindsection",
// "bindconfigure", "bind_update" and "showbind". A binding belongs to the
// section current when it was added ("" for all sections); screens switch
// the section while they process input, which disables the bindings of
// other sections. Main thread only.
#include "main/input_commands.h"
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"

namespace NInput
{
// Adds a binding of the key names to the command (created when missing)
// unless an identical one is there. No key names: nothing.
void Bind(EBindPrefix prefix, const nstl::string &bindId, const nstl::string &section,
	const nstl::vector<nstl::string> &keyNames);
// With the current section "": every binding of the command; otherwise only
// those of the current section.
void Unbind(const nstl::string &bindId);
void UnbindAll();

struct SBindDescription
{
	EBindMode mode = BIND_PRESS;
	EBindPrefix prefix = BIND_PREFIX_NONE;
	nstl::string section;
	nstl::vector<nstl::string> keyNames;
};
// Empty when no command has that name.
nstl::list<SBindDescription> GetBinds(const nstl::string &bindId);

// Enables the bindings of the current section (and of all sections),
// disables the others, and finds for every binding the larger combinations
// of other commands that suppress it.
void UpdateBinds();
const nstl::string &GetBindSection();
// Makes the section current when it differs; apply runs UpdateBinds then.
void SetBindSection(const nstl::string &section, bool apply);

// Executes a bindings file ("input.cfg") as console lines that change no
// stored level, then applies the bindings it made.
void LoadKeyBindings(const char *path);

// Registers the console commands and hooks the bindings into the profile's
// loading; runs once, also before the program's entry.
void RegisterKeyBindings();
} // namespace NInput
