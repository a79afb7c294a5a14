// Feeds the bytes as a script file to the host's chunk loading (lua_dobuffer,
// as RunFile and RunBuffer call it): lexer, parser and code generator on a
// fresh state. A chunk that compiles is listed, and the state holding it must
// pass the check a saved state gets, since a game saved right after loading
// the chunk would otherwise be refused. Then the chunk runs under a step
// budget and a short longest string, so that endless loops and endlessly
// doubled strings end.
// Seeds: small scripts of script/tests/corpus and script/tests/differential,
// and the two scripts of the demo data (data/records/scripts.xml).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/console_buffer.h"
#include "platform/debug_output.h"
#include "script/code_listing.h"
#include "script/script_chunk.h"
#include "script/script_heap_check.h"
#include "script/script_host.h"
#include "script/script_state.h"
#include "script/script_vm.h"

namespace
{
void DrainConsole()
{
	IConsoleBuffer *console = GetConsoleBuffer();
	for (int channel : {CONSOLE_CHANNEL_SCRIPT, CONSOLE_CHANNEL_GENERAL})
		while (console->ReadA(channel) != nullptr)
		{
		}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Compile errors go to the debugger output through the default handler.
	static const bool silenced = [] {
		NPlatform::SetDebugSink([](const char *) {});
		return true;
	}();
	(void)silenced;

	{
		NScript::Script script;
		NScript::lua_State *L = script.GetState();
		const int32_t status = NScript::lua_dobuffer(L, reinterpret_cast<const char *>(data), size, "Script");
		const NScript::CLuaThread *loaded = L->threads.empty() ? nullptr : L->threads.back().GetPtr();
		if (status == 0 && loaded != nullptr && !loaded->frames.empty())
		{
			const nstl::string listing = NScript::ListCode(L, loaded->frames.back().protoIndex);
			(void)listing;
			nstl::string reason;
			if (!NScript::CheckLoadedState(L, &reason))
			{
				fprintf(stderr, "a compiled chunk fails the saved-state check: %s\n", reason.c_str());
				abort();
			}
			L->stepBudget = 20000;
			L->maxStringLength = 1 << 16;
			CObj<NScript::CLuaThread> kept = L->currentThread;
			NScript::MakeCurrent(L, L->threads.back());
			NScript::RunInterpreter(L);
			NScript::MakeCurrent(L, kept);
		}
	}
	DrainConsole();
	return 0;
}
