/*
 * Gives a host object its script state: opens and closes it, runs text and files in it, reads and
 * writes its tables, dumps it as text, saves it and starts script functions on threads of their
 * own. Script wraps the lua_State, and CScriptWrapper holds one Script and makes itself the
 * current host before Step and RunString. The free functions at the end reach a state through that
 * current host, so one must be set before they can do anything. A state read from a file stays
 * unchecked until GetState is first called on it or it is closed, so code here goes through
 * GetState before touching L.
 */
#include "script/script_host.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "console/console_buffer.h"
#include "console/console_stream.h"
#include "fileio/bin_saver.h"
#include "fileio/data_storage.h"
#include "fileio/data_stream_interface.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "script/script_api.h"
#include "script/script_chunk.h"
#include "script/script_error.h"
#include "script/script_globals.h"
#include "script/script_heap_check.h"
#include "script/script_heap_save.h"
#include "script/script_native_registry.h"
#include "script/script_scheduler.h"
#include "script/script_state.h"
#include "script/script_tagmethods.h"

REGISTER_CLASS(NScript::SCRIPT_WRAPPER_CLASS_ID, NScript::CScriptWrapper)
REGISTER_CLASS(NScript::LUA_CALL_PARAM_CLASS_ID, NScript::CLUACallParam)

namespace NScript
{
namespace
{
// Never destroyed: a host it still names at exit must not be closed while
// statics and thread-local caches of the run time are being torn down.
CPtr<CScriptWrapper> &CurrentHostRef()
{
	static CPtr<CScriptWrapper> *current = new CPtr<CScriptWrapper>;
	return *current;
}

// Chunk name of text loaded by RunBuffer and RunFile.
constexpr const char *BUFFER_CHUNK_NAME = "Script";

// Restores the current thread's stack top when a host operation ends.
class CStackKeeper
{
	lua_State *L;
	int32_t top;

public:
	// The top is an absolute count taken at construction, so the keeper must be created before the
	// first push and the same thread must be current when it goes out of scope.
	explicit CStackKeeper(lua_State *state) : L(state), top(lua_gettop(state)) {}
	~CStackKeeper() { lua_settop(L, top); }
	CStackKeeper(const CStackKeeper &) = delete;
	CStackKeeper &operator=(const CStackKeeper &) = delete;
};

void AppendSpaces(nstl::string *out, int32_t depth)
{
	for (int32_t i = 0; i < depth * 2; ++i)
		*out += ' ';
}

void AppendNumber(nstl::string *out, const char *format, double n)
{
	// The longest "%.16g" output, such as -1.234567890123456e-308, takes 23 characters, 25 with
	// the brackets of a key, so 64 bytes hold either format.
	char buffer[64];
	snprintf(buffer, sizeof(buffer), format, n);
	*out += buffer;
}

// Tells whether a key was already written by the array loop. With count 3, the key 2 is, while 0,
// 2.5 and 4 are not; with count 0 no key is.
bool IsWholeIndex(double n, int32_t count)
{
	return n >= 1 && n <= count && n == std::floor(n);
}

// Values a dump writes before it stops opening tables: tables that share
// other tables (t = {u, u}, u = {v, v} ...) would otherwise be written an
// exponential number of times.
constexpr int32_t DUMP_VALUE_BUDGET = 100000;

void AppendValueText(lua_State *L, nstl::string *out, const TObject &value, const char *name, int32_t depth, int32_t nesting,
	int32_t *valuesLeft);

// Writes the array part first without keys, then the other entries as "key = value". For t = {10,
// 20, x = 5} the lines inside the braces are 10, then 20 followed by ", ;", then "x = 5,". It
// calls AppendValueText for each entry, which comes back here for nested tables.
void AppendTableText(lua_State *L, nstl::string *out, const Hash *table, int32_t depth, int32_t nesting, int32_t *valuesLeft)
{
	*out += "\n";
	AppendSpaces(out, depth);
	*out += "{\n";
	// Tables that hold themselves would recurse for ever; a bound cuts them,
	// and so does the dump's budget.
	if (nesting > 32 || *valuesLeft <= 0)
	{
		// The outermost table has nesting 0, so levels 0 to 32 are opened and the next one down is
		// written as "...".
		AppendSpaces(out, depth + 1);
		*out += "...\n";
		AppendSpaces(out, depth);
		*out += "}";
		return;
	}
	// An array part needs both 1 and 2 to be present: {10} has a count of 0 and is written as "[1]
	// = 10". Counting stops at the first nil, so with 1, 2 and 4 set the count is 2 and 4 is
	// written with its key.
	int32_t arrayCount = 0;
	if (table->map.GetNumber(1)->tt != LUA_TNIL && table->map.GetNumber(2)->tt != LUA_TNIL)
		while (table->map.GetNumber(arrayCount + 1)->tt != LUA_TNIL)
			++arrayCount;
	for (int32_t i = 1; i <= arrayCount; ++i)
	{
		if (i > 1)
			*out += "\n";
		AppendValueText(L, out, *table->map.GetNumber(i), nullptr, depth + 1, nesting + 1, valuesLeft);
	}
	// Tells whether the array part has been closed off. It starts true when there is no array
	// part; otherwise the first keyed entry that is not nil writes ", ;", or the end of the table
	// writes a plain comma.
	bool separated = arrayCount == 0;
	table->map.ForEach([&](const TObject &key, const TObject &value) {
		if (key.tt == LUA_TNUMBER && IsWholeIndex(key.value.n, arrayCount))
			return;
		if (!separated && value.tt != LUA_TNIL)
		{
			*out += ", ;\n";
			separated = true;
		}
		// Keys of other types are shown by type name alone, so two table keys in one table look
		// the same in the dump.
		nstl::string keyName;
		if (key.tt == LUA_TNUMBER)
			AppendNumber(&keyName, "[%.16g]", key.value.n);
		else if (key.tt == LUA_TSTRING)
			keyName.append(key.value.ts->GetText(), key.value.ts->GetLength());
		else
		{
			keyName = "[";
			keyName += TypeName(key.tt);
			keyName += "]";
		}
		AppendValueText(L, out, value, keyName.c_str(), depth + 1, nesting + 1, valuesLeft);
		*out += ",\n";
	});
	if (!separated)
		*out += ",\n";
	AppendSpaces(out, depth);
	*out += "}";
}

void AppendValueText(lua_State *L, nstl::string *out, const TObject &value, const char *name, int32_t depth, int32_t nesting,
	int32_t *valuesLeft)
{
	// Every value is counted, not just tables, but the budget is tested solely where a table
	// opens. The count can therefore go below zero while tables already open are written to their
	// end.
	--*valuesLeft;
	AppendSpaces(out, depth);
	if (name != nullptr)
	{
		*out += name;
		*out += " = ";
	}
	double n = 0;
	switch (value.tt)
	{
	case LUA_TFUNCTION:
		*out += "Function";
		break;
	case LUA_TNIL:
		*out += "Nil";
		break;
	case LUA_TNUMBER:
		AppendNumber(out, "%.16g", value.value.n);
		break;
	case LUA_TSTRING:
		// Text that reads as a number is written as that number without quotes, so a dump doesn't
		// tell the string "5" from the number 5.
		if (StrToNumber(value.value.ts->GetText(), &n))
			AppendNumber(out, "%.16g", n);
		else
		{
			*out += "\"";
			out->append(value.value.ts->GetText(), value.value.ts->GetLength());
			*out += "\"";
		}
		break;
	case LUA_TUSERDATA:
		*out += "UserData";
		break;
	case LUA_TTABLE:
		AppendTableText(L, out, L->tables[value.value.index], depth, nesting, valuesLeft);
		break;
	default:
		break;
	}
	// Nested values leave the line break to AppendTableText, which puts its separators before it.
	if (depth == 0)
		*out += "\n";
}

// Reads the global table of that name and its field key without tag
// methods; leaves the field on the stack (nil when there is none).
void PushField(lua_State *L, const char *tableName, const char *key)
{
	// Either branch leaves two values, the global and the field or nil above it. Callers read
	// index -1 and rely on a CStackKeeper to drop both.
	lua_getglobal(L, tableName);
	if (lua_istable(L, -1))
	{
		lua_pushstring(L, key);
		lua_rawget(L, -2);
	}
	else
		lua_pushnil(L);
}

// Pushes the global table of that name, creating it when the global is nil.
void PushTableForWrite(lua_State *L, const char *tableName)
{
	lua_getglobal(L, tableName);
	// A global holding anything but nil is left in place and pushed as it is, so existing data is
	// not replaced by an empty table.
	if (lua_isnil(L, -1))
	{
		lua_pop(L, 1);
		lua_newtable(L);
		// lua_setglobal pops the value it stores; the copy leaves the new table on the stack for
		// the caller.
		lua_pushvalue(L, -1);
		lua_setglobal(L, tableName);
	}
}

// Pushes exactly one value whatever the kind, since the caller passes a fixed argument count to
// StartThreadCore. A kind outside the four known ones becomes nil.
void PushCallParam(lua_State *L, const CLUACallParam &param)
{
	switch (param.kind)
	{
	case CLUACallParam::KIND_OBJECT:
		PushCPtr(L, param.object.GetPtr());
		break;
	case CLUACallParam::KIND_INTEGER:
		lua_pushnumber(L, param.integer);
		break;
	case CLUACallParam::KIND_FLOAT:
		lua_pushnumber(L, param.number);
		break;
	case CLUACallParam::KIND_TEXT:
		lua_pushstring(L, param.text.c_str());
		break;
	default:
		lua_pushnil(L);
		break;
	}
}
} // namespace

const char *GetStatusName(int32_t status)
{
	switch (status)
	{
	case 0:
		return "OK";
	case 1:
		return "Error while running the chunk";
	case 2:
		return "Error opening the file";
	case 3:
		return "Syntax error during pre-compilation";
	case 4:
		return "Memory allocation error";
	case 5:
		return "LUA_ERRERR";
	default:
		return "Unknow";
	}
}

int32_t DefaultErrorHandler(lua_State *L)
{
	// The message is the top value of the stack; one with no text form gives null and is written
	// as an empty line.
	const char *text = lua_tostring(L, lua_gettop(L));
	nstl::string line = text != nullptr ? text : "";
	line += "\n";
	NPlatform::OutputDebugText(line.c_str());
	return 0;
}

// ---- Script ----------------------------------------------------------------

namespace
{
// The default handler has a registry name of its own, so that opening a
// state does not take the name "_ERRORMESSAGE" from the handler a host
// installed (saved closures of that handler bind to it by that name).
void InstallDefaultHandler(lua_State *L)
{
	lua_pushcfunction(L, DefaultErrorHandler);
	lua_setglobal(L, "_ERRORMESSAGE");
	RegisterNativeName(DefaultErrorHandler, "_ERRORMESSAGE (default)");
}
} // namespace

Script::Script(lua_CFunction errorHandler) : L(lua_open()), owns(1)
{
	if (errorHandler != nullptr)
		lua_register(L, "_ERRORMESSAGE", errorHandler);
	else
		InstallDefaultHandler(L);
}

// With ownsState false the state is borrowed: CloseState drops the pointer and leaves closing it
// to its owner.
Script::Script(lua_State *state, bool ownsState) : L(state), owns(ownsState ? 1 : 0) {}

Script::~Script()
{
	CloseState();
}

namespace
{
// The check of a state read from a file, at its first use or when it closes
// unused; a damaged state is disarmed, since closing it would run its "gc"
// methods.
bool CheckReadState(lua_State *L, nstl::string *reason)
{
	// Cleared before the check, so a state is checked once per load whether it passes or is
	// refused. Forgetting it as the reading state also stops later strings from being interned
	// into it.
	L->loadCheckPending = 0;
	ForgetReadingState(L);
	if (CheckLoadedState(L, reason))
		return true;
	DisarmRefusedState(L);
	return false;
}
} // namespace

// Safe to repeat, as L is null afterwards. An owned state that was read but never used is checked
// before lua_close, because closing a damaged one must find it disarmed; the reason is not
// reported here.
void Script::CloseState()
{
	if (L != nullptr)
	{
		ForgetReadingState(L);
		if (owns)
		{
			nstl::string reason;
			if (L->loadCheckPending)
				CheckReadState(L, &reason);
			lua_close(L);
		}
	}
	L = nullptr;
}

// Returns the state, first settling a pending load check. A refused state is closed and replaced
// by an empty one with just the default error handler, so functions and tags registered before are
// gone and a lua_State pointer taken earlier must not be kept across this call.
lua_State *Script::GetState()
{
	if (L != nullptr && L->loadCheckPending)
	{
		nstl::string reason;
		if (!CheckReadState(L, &reason))
		{
			nstl::string message = "saved script state refused: ";
			message += reason;
			ScriptError(message.c_str());
			CloseState();
			L = lua_open();
			owns = 1;
			InstallDefaultHandler(L);
		}
	}
	return L;
}

// Reading replaces the current state with a freshly opened one and fills it from chunk 3. The load
// check is left for later, because the threads the state refers to are read after it.
int Script::Serialize(IBinSaver &saver)
{
	if (saver.IsReading())
	{
		CloseState();
		saver.DataChunk(2, &owns, 1, 1);
		// The state opened here is this object's whatever the flag said.
		owns = 1;
		L = lua_open();
		InstallDefaultHandler(L);
	}
	else
	{
		// Settles a pending check before writing, so a refused state is saved as the empty one
		// that replaces it.
		GetState();
		saver.DataChunk(2, &owns, 1, 1);
	}
	if (saver.StartChunk(3, 1))
	{
		SerializeState(saver, L);
		saver.FinishChunk();
	}
	else if (saver.IsReading())
		NoteDamage(L, "the state is missing");
	// SerializeState sets this flag too, but it does not run when chunk 3 is missing; setting it
	// here makes that case go through the check and be refused.
	if (saver.IsReading())
		L->loadCheckPending = 1;
	return 0;
}

// The table ends at the first entry with a null name or a null function, so such an entry in the
// middle hides those after it. A null table registers nothing.
void Script::RegisterFunctions(const SScriptFunction *table)
{
	GetState();
	for (; table != nullptr && table->name != nullptr && table->entry != nullptr; ++table)
		lua_register(L, table->name, table->entry);
}

// Records names without touching the state. Saved closures refer to native functions by name, so
// the names must be known before a state using them is read.
void Script::RegisterFunctionNames(const SScriptFunction *table)
{
	for (; table != nullptr && table->name != nullptr && table->entry != nullptr; ++table)
		RegisterNativeName(table->entry, table->name);
}

int32_t Script::NewTagWithMethods(const SScriptFunction *table)
{
	GetState();
	const int32_t tag = lua_newtag(L);
	for (; table != nullptr && table->name != nullptr && table->entry != nullptr; ++table)
	{
		lua_pushcfunction(L, table->entry);
		lua_settagmethod(L, tag, table->name);
		// The tag number is appended as one character, so the same method name under two tags gets
		// two registered names: "gc" for tag 7 is "gc" followed by the character with code 7.
		// Saved closures are looked up by that name, so tags must be created in the same order
		// when saving and loading.
		const char suffix[2] = {static_cast<char>(tag), 0};
		nstl::string name = table->name;
		name += suffix;
		RegisterNativeName(table->entry, name.c_str());
	}
	return tag;
}

// Reads a field without tag methods, and returns the default when the table or the field is
// missing or not a number. The result is narrowed to float, so 16777217 comes back as 16777216.
float Script::GetNumber(const char *tableName, const char *key, float defaultValue)
{
	GetState();
	CStackKeeper keeper(L);
	PushField(L, tableName, key);
	if (lua_isnumber(L, -1))
		return static_cast<float>(lua_tonumber(L, -1));
	return defaultValue;
}

float Script::GetNumber(const char *tableName, const char *key, int32_t defaultValue)
{
	return GetNumber(tableName, key, static_cast<float>(defaultValue));
}

const char *Script::GetString(const char *tableName, const char *key, const char *defaultValue)
{
	GetState();
	CStackKeeper keeper(L);
	PushField(L, tableName, key);
	if (lua_isstring(L, -1))
		return lua_tostring(L, -1); // interned: lives as long as the state
	return defaultValue;
}

void Script::SetNumber(const char *tableName, const char *key, int32_t value)
{
	SetNumber(tableName, key, static_cast<double>(value));
}

void Script::SetNumber(const char *tableName, const char *key, double value)
{
	GetState();
	CStackKeeper keeper(L);
	PushTableForWrite(L, tableName);
	lua_pushstring(L, key);
	lua_pushnumber(L, value);
	// Key and value lie above the table, which puts it at -3. Unlike the raw read in PushField,
	// this write can run tag methods.
	lua_settable(L, -3);
}

void Script::SetString(const char *tableName, const char *key, const char *text)
{
	GetState();
	CStackKeeper keeper(L);
	PushTableForWrite(L, tableName);
	lua_pushstring(L, key);
	lua_pushstring(L, text);
	lua_settable(L, -3);
}

nstl::string Script::DumpValue(const char *globalName)
{
	GetState();
	// Looks straight into the table of globals, so no tag method runs and the stack is left alone.
	const TObject *value = L->Globals()->map.GetString(NewString(L, globalName));
	if (value->tt == LUA_TNIL)
		return "unknow variable";
	nstl::string out;
	int32_t valuesLeft = DUMP_VALUE_BUDGET;
	AppendValueText(L, &out, *value, globalName, 0, 0, &valuesLeft);
	return out;
}

nstl::string Script::DumpGlobals()
{
	GetState();
	nstl::string out = "Globals: \n";
	// One budget serves all globals: once a large table has used it up, later globals are still
	// listed but their tables show "...".
	int32_t valuesLeft = DUMP_VALUE_BUDGET;
	L->Globals()->map.ForEach([&](const TObject &key, const TObject &value) {
		if (key.tt == LUA_TSTRING && nstl::string(key.value.ts->GetText()) == "_VERSION")
			return;
		nstl::string name;
		if (key.tt == LUA_TSTRING)
			name.append(key.value.ts->GetText(), key.value.ts->GetLength());
		else if (key.tt == LUA_TNUMBER)
			AppendNumber(&name, "[%.16g]", key.value.n);
		else
			name = TypeName(key.tt);
		AppendValueText(L, &out, value, name.c_str(), 0, 0, &valuesLeft);
	});
	char line[64];
	snprintf(line, sizeof(line), "Threads number = %d \n", static_cast<int>(L->threads.size()));
	out += line;
	int32_t number = 0;
	for (const CObj<CLuaThread> &thread : L->threads)
	{
		++number;
		// A thread that is no longer valid counts as having an empty stack, which also keeps the
		// loop below from reading through it.
		const int32_t top = IsValid(thread) ? thread->top : 0;
		snprintf(line, sizeof(line), "Thread #%d: stacksize %d", number, top);
		out += line;
		if (top > 0)
		{
			out += ", elemtypes:";
			for (int32_t i = 0; i < top; ++i)
			{
				snprintf(line, sizeof(line), " %d", thread->stack[i].tt);
				out += line;
			}
		}
		out += "\n";
	}
	return out;
}

// ---- The host --------------------------------------------------------------

void CScriptWrapper::Reset()
{
	// Adds to the state and clears nothing. The two tags created next use up two numbers, so they
	// must stay in place for later tags to keep theirs; calling this twice shifts them by two
	// more.
	script.RegisterFunctions(GetScriptGlobals());
	lua_newtag(script.GetState());
	lua_newtag(script.GetState());
}

void CScriptWrapper::RegisterFunctions(const SScriptFunction *table)
{
	script.RegisterFunctions(table);
}

void CScriptWrapper::Step()
{
	// Natives called by the scripts find their host through GetCurrentHost, so it is set before
	// any of them can run. It stays set afterwards.
	SetCurrentHost(this);
	SchedulerPass(script.GetState());
}

// Runs text and returns its number cut to a whole one: "return 3.9" gives 3 on a stack that was
// empty. Null text and failure give -1, which a script can also return itself; several values, or
// one that is not a number, give 0.
int32_t CScriptWrapper::RunString(const char *text, bool print)
{
	SetCurrentHost(this);
	lua_State *L = script.GetState();
	if (text == nullptr)
		return -1;
	const int32_t top = lua_gettop(L);
	if (lua_dostring(L, text) != LUA_OK)
		return -1;
	// This is the whole stack height, not the number of results, so values present before the call
	// are counted and printed too.
	const int32_t n = lua_gettop(L);
	int32_t result = 0;
	if (n == 1 && lua_isnumber(L, 1))
	{
		const double value = std::trunc(lua_tonumber(L, 1));
		// Converting a double outside the int32 range is undefined in C++, so such values become
		// 0. NaN fails both comparisons and ends as 0 as well.
		result = value > -2147483648.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : 0;
	}
	if (print)
	{
		// Numbers are cut to whole ones, and values other than numbers and strings add no text but
		// keep their separator: 1.9, nil, "a" prints as "1, , a".
		nstl::string line;
		for (int32_t i = 1; i <= n; ++i)
		{
			if (i > 1)
				line += ", ";
			if (lua_type(L, i) == LUA_TNUMBER)
			{
				char buffer[32];
				const double value = std::trunc(lua_tonumber(L, i));
				snprintf(buffer, sizeof(buffer), "%d",
					value > -2147483648.0 && value < 2147483648.0 ? static_cast<int>(value) : 0);
				line += buffer;
			}
			else if (lua_type(L, i) == LUA_TSTRING)
				line += lua_tostring(L, i);
		}
		if (!line.empty())
			if (IConsoleBuffer *buffer = GetConsoleBuffer())
				buffer->WriteA(CONSOLE_CHANNEL_GENERAL, line.c_str(), CONSOLE_GREEN, false);
	}
	lua_settop(L, top);
	return result;
}

// Runs a whole file as one chunk and returns false if it cannot be opened, read in full or run.
// The current host is not changed, so natives in the chunk see whichever host was set before; the
// same holds for RunBuffer.
bool CScriptWrapper::RunFile(const char *fileName)
{
	if (fileName == nullptr)
		return false;
	CObj<IDataStream> file = NFile::OpenRead(fileName, 1);
	if (!IsValid(file))
		return false;
	const int size = file->GetSize();
	if (size < 0)
		return false;
	// A short read fails instead of running a cut-off script. An empty file skips the read and is
	// still run, while RunBuffer refuses empty text.
	nstl::vector<char> bytes(static_cast<size_t>(size));
	file->Seek(0, SEEK_FROM_START);
	if (size > 0 && file->Read(bytes.data(), size) != size)
		return false;
	return lua_dobuffer(script.GetState(), bytes.data(), bytes.size(), BUFFER_CHUNK_NAME) == LUA_OK;
}

bool CScriptWrapper::RunBuffer(const char *text)
{
	if (text == nullptr || text[0] == 0)
		return false;
	return lua_dobuffer(script.GetState(), text, strlen(text), BUFFER_CHUNK_NAME) == LUA_OK;
}

int CScriptWrapper::Serialize(IBinSaver &saver)
{
	saver.AddStruct(1, &script);
	return 0;
}

int CLUACallParam::Serialize(IBinSaver &saver)
{
	// The kind is taken as read; PushCallParam turns an unknown one into nil.
	saver.Add(2, &kind);
	saver.AddPtr(3, &object);
	// Parameters carry game objects. One naming a parameter or a script host
	// (damage) could keep itself alive for ever through them once read, when
	// nothing owns it: such an object reads as none.
	if (saver.IsReading() && (dynamic_cast<CLUACallParam *>(object.GetPtr()) != nullptr ||
								 dynamic_cast<IScriptWrapper *>(object.GetPtr()) != nullptr))
		object = nullptr;
	saver.Add(4, &integer);
	saver.Add(5, &number);
	saver.AddString(6, &text);
	return 0;
}

// ---- The current host and calls into scripts --------------------------------

CScriptWrapper *GetCurrentHost()
{
	return CurrentHostRef().GetPtr();
}

void SetCurrentHost(CScriptWrapper *host)
{
	CurrentHostRef() = host;
}

// Null when no host was set or its contents are already destroyed, since the reference can still
// name such a host. Callers must test the result each time.
Script *GetCurrentScript()
{
	CScriptWrapper *host = CurrentHostRef().GetPtr();
	if (host == nullptr || host->IsContentsDestroyed())
		return nullptr;
	return &host->GetScript();
}

// Zero stands both for an empty stack and for no available script.
int32_t GetCurrentStackSize()
{
	Script *script = GetCurrentScript();
	return script != nullptr ? lua_gettop(script->GetState()) : 0;
}

// Starts the named global function on a new thread. That thread is made current first, so the
// function and its arguments land on its own stack, and the previous one is made current again at
// the end. A name that holds no function is dropped without a message.
void StartScriptFunction(const char *name, const CLUACallParam *const *params, int32_t count)
{
	Script *script = GetCurrentScript();
	if (script == nullptr)
	{
		ScriptError("script is unavailable at the moment");
		return;
	}
	lua_State *L = script->GetState();
	// An owning reference, so the interrupted thread stays alive whatever the started script does.
	CObj<CLuaThread> kept = L->currentThread;
	MakeCurrent(L, NewThread(L, name));
	lua_getglobal(L, name);
	if (!lua_isfunction(L, -1))
		lua_pop(L, 1);
	else
	{
		EnsureStack(L->Thread(), count + 1);
		// A null parameter is passed as nil, so the arguments after it keep their positions.
		for (int32_t i = 0; i < count; ++i)
			if (params[i] != nullptr)
				PushCallParam(L, *params[i]);
			else
				lua_pushnil(L);
		StartThreadCore(L, count);
	}
	MakeCurrent(L, kept);
}

// Builds one parameter per letter: f takes a double, i an int, p an object and s a text, so "is"
// expects an int and then a string. Letters and arguments must match exactly, as the compiler
// cannot check them.
void StartScriptFunctionF(const char *name, const char *letters, ...)
{
	nstl::vector<CObj<CLUACallParam>> params;
	nstl::vector<const CLUACallParam *> list;
	va_list args;
	va_start(args, letters);
	for (const char *c = letters; c != nullptr && *c != 0; ++c)
	{
		CLUACallParam *param = new CLUACallParam;
		params.push_back(CObj<CLUACallParam>(param));
		switch (*c)
		{
		case 'f':
			param->kind = CLUACallParam::KIND_FLOAT;
			// A float passed through "..." is promoted to double, so reading it as float would be
			// undefined.
			param->number = static_cast<float>(va_arg(args, double));
			break;
		case 'i':
			param->kind = CLUACallParam::KIND_INTEGER;
			param->integer = va_arg(args, int);
			break;
		case 'p':
			param->kind = CLUACallParam::KIND_OBJECT;
			// No conversion takes place through "...", so the caller must pass a CObjectBase
			// pointer, not one to a derived class.
			param->object = va_arg(args, CObjectBase *);
			break;
		case 's':
		{
			param->kind = CLUACallParam::KIND_TEXT;
			const char *text = va_arg(args, const char *);
			param->text = text != nullptr ? text : "";
			break;
		}
		// Any other letter takes no argument from the list, but its parameter is still passed and
		// holds its place.
		default:
			break;
		}
		// The list holds plain pointers; params owns the objects and must outlive the call below.
		list.push_back(param);
	}
	va_end(args);
	StartScriptFunction(name, list.data(), static_cast<int32_t>(list.size()));
}

void SaveObjectToScript(const char *variableName, CObjectBase *object)
{
	Script *script = GetCurrentScript();
	if (script == nullptr)
	{
		ScriptError("script is unavailable at the moment");
		return;
	}
	// An invalid object leaves the script variable as it was, without a message.
	if (!IsValidObject(object))
		return;
	lua_State *L = script->GetState();
	PushCPtr(L, object);
	lua_setglobal(L, variableName);
	GetConsoleStream(CONSOLE_CHANNEL_GENERAL) << EConsoleColor::Grey << "Object saved to variable " << variableName
											  << CConsoleStream::EndLine;
}

void ScriptWarning(const char *text)
{
	GetConsoleStream(CONSOLE_CHANNEL_GENERAL) << EConsoleColor::Red << "Script warning: " << EConsoleColor::Grey
											  << (text != nullptr ? text : "") << CConsoleStream::EndLine;
}

// Writes to the console and returns: it doesn't raise an error in the script or unwind, so callers
// must leave by themselves. Null text is written as empty.
void ScriptError(const char *text)
{
	GetConsoleStream(CONSOLE_CHANNEL_GENERAL) << EConsoleColor::Red << "Script error: " << EConsoleColor::Grey
											  << (text != nullptr ? text : "") << CConsoleStream::EndLine;
}
} // namespace NScript
