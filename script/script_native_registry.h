#pragma once
// The program-wide registry of native functions by name. A saved script heap
// refers to native closures by the name their entry was registered under and
// binds them again by name when read, so every entry a script can hold is
// registered: global registrations, function tables a host installs later,
// tag methods and the "no function" pair.
#include "script/script_objects.h"

namespace NScript
{
// Name written for a null entry.
constexpr const char *NATIVE_NONE_NAME = "NOFUNC";

// Sets both directions, replacing earlier values of the entry and of the name.
void RegisterNativeName(lua_CFunction entry, const char *name);
// The name of an entry, or null when it was never registered.
const char *FindNativeName(lua_CFunction entry);
// The entry registered under a name, or null.
lua_CFunction FindNativeEntry(const char *name);
} // namespace NScript
