// Feeds the bytes as a saved game holding a script host (object 1, read by
// the structure saver as a saved game is), so the whole saved script heap is
// read into a fresh state. A host that loads is used as the game first uses
// it: the state is checked (a damaged one is refused and replaced), then
// collected, and a few globals are read. Script code is never run (a saved
// script may loop for ever or recurse to the stack limit, which is running
// the script, not reading it): only native "gc" methods are kept and the
// error handler is cleared, so the collection and the close call nothing else
// and the global reads are plain.
// Seeds: hosts saved by the program after running a few small scripts
// (tables, closures, sleeping threads, strings, references and a tag with a
// native "gc" method, two hosts in one file, a compressed save); thread
// stacks were cut to the slots in use before saving to keep the files small.
#include <cstdint>

#include "console/console_buffer.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "platform/debug_output.h"
#include "script/script_api.h"
#include "script/script_collector.h"
#include "script/script_globals.h"
#include "script/script_host.h"
#include "script/script_state.h"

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

int32_t Twice(NScript::lua_State *L)
{
	(void)L;
	return 0;
}

void KeepOnlyNativeGcMethods(NScript::lua_State *L)
{
	for (NScript::TMEntry &entry : L->tagMethods)
		for (int32_t event = 0; event < NScript::TM_N; ++event)
		{
			int32_t &method = entry.methods[event];
			if (method == -1)
				continue;
			const NScript::Closure *closure = L->closures.Find(method);
			if (event != NScript::TM_GC || closure == nullptr || !closure->isNative)
				method = -1;
		}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// The game registers its native functions before a saved game is read, so
	// saved native closures bind again by name.
	static const bool prepared = [] {
		NPlatform::SetDebugSink([](const char *) {});
		NScript::Script::RegisterFunctionNames(NScript::GetScriptGlobals());
		const NScript::SScriptFunction seedFunctions[] = {{"Twice", Twice}, {nullptr, nullptr}};
		NScript::Script::RegisterFunctionNames(seedFunctions);
		return true;
	}();
	(void)prepared;

	{
		CMemoryStream file;
		file.Write(data, static_cast<int>(size));
		file.Seek(0);
		CObj<NScript::CScriptWrapper> host;
		{
			CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_READ);
			saver->AddObj(1, &host);
		}
		if (IsValid(host))
		{
			NScript::lua_State *L = host->GetState();
			KeepOnlyNativeGcMethods(L);
			// A native gc method that fails reports through the saved error
			// handler, which is script code.
			NScript::lua_pushnil(L);
			NScript::lua_setglobal(L, "_ERRORMESSAGE");
			NScript::CollectGarbage(L);
			// A few global reads; the full dump of the globals is left out, as
			// its text (tables within tables) costs more than the load itself.
			NScript::Script &script = host->GetScript();
			(void)script.GetNumber("G", "n", 0);
			(void)script.GetString("G", "s", "");
		}
	}
	DrainConsole();
	return 0;
}
