/*
 * Implements the native functions offered to interface scripts and lists them in a table that
 * GetUIScriptFunctions hands out.
 */
#include "ui/ui_script_functions.h"

#include "console/console_buffer.h"
#include "script/script_api.h"

namespace NUI
{
namespace
{
constexpr int GENERAL_CHANNEL = 2;
constexpr uint32_t ERROR_COLOUR = 0xFFFF0000u;

int32_t UIErrorMessage(NScript::lua_State *L)
{
	const char *text = lua_tostring(L, 1);
	nstl::string line = "Script error: ";
	// lua_tostring gives null for a value that is neither string nor number; the line then ends
	// after the prefix.
	line += text ? text : "";
	// Without a console buffer the message is dropped.
	if (IConsoleBuffer *console = GetConsoleBuffer())
		console->WriteA(GENERAL_CHANNEL, line.c_str(), ERROR_COLOUR, true);
	return 0;
}

int32_t OutputStringValue(NScript::lua_State *L)
{
	(void)lua_tostring(L, 1);
	(void)lua_tonumber(L, -1);
	return 0;
}

// The null entry marks the end, so new functions go before it.
const NScript::SScriptFunction functions[] = {
	{"_ERRORMESSAGE", &UIErrorMessage},
	{"OutputStringValue", &OutputStringValue},
	{nullptr, nullptr},
};
} // namespace

const NScript::SScriptFunction *GetUIScriptFunctions() { return functions; }
} // namespace NUI
