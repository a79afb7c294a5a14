#pragma once
// The native functions the interface gives its scripts: "_ERRORMESSAGE"
// writes the script engine's error text to the console, "OutputStringValue"
// takes a text and a number and does nothing more. They give scripts no file
// or system access.
#include "script/script_host.h"

namespace NUI
{
const NScript::SScriptFunction *GetUIScriptFunctions();
} // namespace NUI
