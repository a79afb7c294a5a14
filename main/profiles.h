#pragma once
// Player profiles. Every player has a folder under the profiles folder
// holding the player's settings ("user.cfg", console variables of store
// level 2), key bindings ("input.cfg") and saved games ("Saves\"). The
// console variable "profile_name" (kept in "global.cfg") names the current
// profile. A profile folder is named after the player when the name can
// serve as a file name, otherwise after a new GUID with the name written to
// its "name.txt". Looking a profile up creates it from the templates in the
// folder "default".
//
// Console: "change_profile <user name>", "remove_profile <user name>".
// Main thread only.
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"

extern const char PROFILE_NAME_VAR[];      // "profile_name"
extern const char DEFAULT_PROFILE_NAME[];  // "default", also the template folder
extern const char PROFILE_NAME_FILE[];     // "name.txt"
extern const char PROFILE_INPUT_FILE[];    // "input.cfg"

// "..\Profiles\": the profiles folder seen from the working folder.
nstl::string GetProfilesFolder();
// The text of "profile_name"; "default" when it is unset or empty.
nstl::wstring GetProfileName();
// The folder of the player's profile, ending in `\`; creates the profile
// (folder, "name.txt", copies of the templates) when it does not exist.
nstl::string FindProfileFolder(const nstl::wstring &name);
nstl::string GetCurrentProfileFolder();
// Creates the profile when missing; always true.
bool EnsureProfile(const nstl::wstring &name);
// The display name of every folder in the profiles folder, in enumeration
// order: the text of its "name.txt", or else the folder name.
void ListProfiles(nstl::list<nstl::wstring> *names);
// The display name of the profile folder with that entry name.
nstl::wstring GetProfileDisplayName(const nstl::string &entryName);

// Executes the current profile's "user.cfg" (store level 2), then loads its
// key bindings from "input.cfg".
void LoadProfile();
// Start-up: "global.cfg" (store level 1), "gfx_autodetect", then LoadProfile.
void LoadGlobalConfig();
// Shutdown: writes "global.cfg" and the current profile's "user.cfg", then
// hands "input.cfg" to the key bindings. True when both files were written.
bool SaveConfig();

// What "change_profile" does: switches "profile_name", resets the store
// level 2 variables to their defaults and loads the new profile.
void ChangeProfile(const nstl::wstring &name);
// What "remove_profile" does: deletes the profile's folder with everything
// in it. Refuses "default" and its template folder, ".", "..", names with
// separators or wildcards, and anything that is not a direct child of the
// profiles folder; prints why on the general console channel. True when a
// folder was removed.
bool RemoveProfile(const nstl::wstring &name);

// The key bindings live in "input.cfg" but are owned by the input layer,
// which installs these hooks. Without it, loading runs "unbindall" (when
// some code registered it) and executes the file as console lines with
// store level -1, and saving writes nothing.
struct SKeyBindingFileHooks
{
	void (*load)(const char *path) = nullptr;
	void (*save)(const char *path) = nullptr;
};
// Installs the hooks (null members give the defaults); returns the previous ones.
SKeyBindingFileHooks SetKeyBindingFileHooks(const SKeyBindingFileHooks &hooks);
