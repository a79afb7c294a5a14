// scriptrun [--test-lib] [--save-each-pass] FILE [MAX_PASSES]: runs a script file as the user interface's
// script host would (globals, game-object tags, one chunk on a new thread),
// stepping the scheduler until no thread has work left or the pass limit is
// reached, and prints every line of the script channels (the "out" channel
// and the script error and warning lines) to stdout in the order they were
// written, without colour tags. --test-lib also registers a few functions
// that tests of the language need and the game does not give scripts (tags
// and tag methods, getn, type, a full collection); --save-each-pass saves
// the host into memory after every pass and carries on with the host read
// back from it, which must not change what the script does. Exits 0 when the file was read, whatever the
// script did, and 1 when it could not be read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console_buffer.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/object_base.h"
#include "platform/debug_output.h"
#include "script/script_api.h"
#include "script/script_collector.h"
#include "script/script_host.h"
#include "script/script_state.h"
#include "script/script_tagmethods.h"

namespace
{
// Both script channels are duplicated into this one, which keeps their order.
constexpr int MERGED_CHANNEL = 9;
constexpr long DEFAULT_MAX_PASSES = 10000000;

bool ReadWholeFile(const char *path, std::string *text)
{
	FILE *file = fopen(path, "rb");
	if (file == nullptr)
		return false;
	char buffer[65536];
	size_t n = 0;
	while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
		text->append(buffer, n);
	const bool ok = ferror(file) == 0;
	fclose(file);
	return ok;
}

// Drops the "<color=...>" tags the console streams insert.
std::string WithoutColourTags(const char *line)
{
	std::string out;
	for (const char *c = line; *c != 0;)
	{
		if (strncmp(c, "<color=", 7) == 0)
		{
			const char *end = c;
			while (*end != 0 && *end != '>')
				++end;
			if (*end == '>')
			{
				c = end + 1;
				continue;
			}
		}
		out += *c++;
	}
	return out;
}

void PrintPendingLines(IConsoleBuffer *console)
{
	while (const char *line = console->ReadA(MERGED_CHANNEL))
	{
		const std::string text = WithoutColourTags(line);
		fwrite(text.data(), 1, text.size(), stdout);
		fputc('\n', stdout);
	}
}

using NScript::lua_State;

int32_t TestNewTag(lua_State *L)
{
	NScript::lua_pushnumber(L, NScript::lua_newtag(L));
	return 1;
}

int32_t TestSetTag(lua_State *L)
{
	NScript::lua_pushvalue(L, 1);
	NScript::lua_settag(L, static_cast<int32_t>(NScript::lua_tonumber(L, 2)));
	return 1;
}

int32_t TestTag(lua_State *L)
{
	NScript::lua_pushnumber(L, NScript::lua_tag(L, 1));
	return 1;
}

int32_t TestSetTagMethod(lua_State *L)
{
	const char *event = NScript::lua_tostring(L, 2);
	NScript::lua_pushvalue(L, 3);
	NScript::lua_settagmethod(L, static_cast<int32_t>(NScript::lua_tonumber(L, 1)), event != nullptr ? event : "");
	return 0;
}

int32_t TestType(lua_State *L)
{
	NScript::lua_pushstring(L, NScript::lua_typename(L, NScript::lua_type(L, 1)));
	return 1;
}

// User data of a user tag that carries no game object.
int32_t TestNewUserData(lua_State *L)
{
	NScript::lua_pushusertag(L, nullptr, static_cast<int32_t>(NScript::lua_tonumber(L, 1)));
	return 1;
}

int32_t TestCollect(lua_State *L)
{
	NScript::CollectGarbage(L);
	return 0;
}

const NScript::SScriptFunction TEST_LIBRARY[] = {
	{"newtag", TestNewTag},
	{"settag", TestSetTag},
	{"tag", TestTag},
	{"settagmethod", TestSetTagMethod},
	{"getn", NScript::GetnNative},
	{"type", TestType},
	{"collectgarbage", TestCollect},
	{"newuserdata", TestNewUserData},
	{nullptr, nullptr},
};

// The host saved and read back as a saved game holds it.
CObj<NScript::CScriptWrapper> SaveAndLoad(CObj<NScript::CScriptWrapper> host)
{
	CMemoryStream file;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_WRITE);
		saver->AddObj(1, &host);
	}
	host = nullptr;
	file.Seek(0);
	CObj<NScript::CScriptWrapper> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&file, SAVER_READ);
		saver->AddObj(1, &loaded);
	}
	return loaded;
}

bool HasWork(NScript::lua_State *L)
{
	for (const CObj<NScript::CLuaThread> &thread : L->threads)
		if (IsValid(thread) && !thread->failed && !thread->frames.empty())
			return true;
	return false;
}
} // namespace

int Usage(FILE *to, int status)
{
	fprintf(to, "usage: scriptrun [--test-lib] [--save-each-pass] FILE [MAX_PASSES]\n"
				"Runs the script FILE through a script host and prints what it writes with out(...),\n"
				"and its error and warning lines, without colour tags.\n"
				"  --test-lib        also registers the functions the language tests need\n"
				"  --save-each-pass  saves and reloads the host after every pass\n"
				"Exits 0 when FILE was read, whatever the script did, and 1 when it could not be read.\n");
	return status;
}

int main(int argc, char **argv)
{
	int first = 1;
	bool testLibrary = false;
	bool savePasses = false;
	for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first)
	{
		const std::string option = argv[first];
		if (option == "--test-lib")
			testLibrary = true;
		else if (option == "--save-each-pass")
			savePasses = true;
		else if (option == "--help")
			return Usage(stdout, 0);
		else
		{
			fprintf(stderr, "scriptrun: unknown option %s\n", argv[first]);
			return 2;
		}
	}
	if (argc <= first)
		return Usage(stderr, 2);
	std::string text;
	if (!ReadWholeFile(argv[first], &text))
	{
		fprintf(stderr, "scriptrun: cannot read %s\n", argv[first]);
		return 1;
	}
	const long maxPasses = argc > first + 1 ? strtol(argv[first + 1], nullptr, 10) : DEFAULT_MAX_PASSES;
	NPlatform::SetDebugSink([](const char *) {});
	IConsoleBuffer *console = GetConsoleBuffer();
	console->Configure("dublicate;1;9");
	console->Configure("dublicate;2;9");

	CObj<NScript::CScriptWrapper> host = new NScript::CScriptWrapper;
	host->Reset();
	if (testLibrary)
		host->RegisterFunctions(TEST_LIBRARY);
	// RunBuffer refuses empty text; an empty file is a script that does nothing.
	if (!text.empty())
		host->RunBuffer(text.c_str());
	for (long pass = 0; pass < maxPasses; ++pass)
	{
		host->Step();
		PrintPendingLines(console);
		if (!HasWork(host->GetState()))
			break;
		if (savePasses)
		{
			host = SaveAndLoad(host);
			if (!IsValid(host))
			{
				fprintf(stderr, "scriptrun: the saved host did not load\n");
				return 1;
			}
		}
	}
	PrintPendingLines(console);
	host = nullptr;
	fflush(stdout);
	return 0;
}
