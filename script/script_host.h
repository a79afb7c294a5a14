#pragma once
// The script host: one script state behind `IScriptWrapper`, which the user
// interface creates, gives its native functions, feeds script text and steps.
// Loading only compiles a chunk onto a new script thread; the chunk runs when
// Step next runs the scheduler. Also the calls from native code into scripts
// and the host's console messages.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/object_base.h"
#include "script/script_objects.h"

class IBinSaver;

namespace NScript
{
// A {name, native entry} pair of a registration table; a null name or a
// null entry ends the table.
struct SScriptFunction
{
	const char *name;
	lua_CFunction entry;
};

// Status names of the loading and running codes ("Unknow" for others).
const char *GetStatusName(int32_t status);

// Owns (or only wraps) one script state.
class Script
{
	lua_State *L = nullptr;
	uint8_t owns = 0;

public:
	// Opens a state whose "_ERRORMESSAGE" is the handler, or the default
	// handler (the text to the debugger output) when none is given.
	explicit Script(lua_CFunction errorHandler = nullptr);
	// Wraps a state without owning it (native functions get their state so).
	Script(lua_State *state, bool ownsState);
	virtual ~Script();
	Script(const Script &) = delete;
	Script &operator=(const Script &) = delete;

private:
	void CloseState();

public:

	// The state; one read from a saved game is checked first, and a damaged
	// one is refused (with a message) and replaced by a fresh state.
	lua_State *GetState();
	bool OwnsState() const { return owns != 0; }

	void RegisterFunctions(const SScriptFunction *table);
	// Enters a table in the native-function registry without creating
	// globals, so that saved closures of functions installed later load.
	static void RegisterFunctionNames(const SScriptFunction *table);
	// A new tag whose events (pairs of event name and entry) get native closures.
	int32_t NewTagWithMethods(const SScriptFunction *table);

	float GetNumber(const char *tableName, const char *key, float defaultValue);
	float GetNumber(const char *tableName, const char *key, int32_t defaultValue);
	// The string record's own text, or the default.
	const char *GetString(const char *tableName, const char *key, const char *defaultValue);
	void SetNumber(const char *tableName, const char *key, int32_t value);
	void SetNumber(const char *tableName, const char *key, double value);
	void SetString(const char *tableName, const char *key, const char *text);

	nstl::string DumpValue(const char *globalName);
	nstl::string DumpGlobals();

	// The heap save and load (the state chunks are in script_heap_save.cpp).
	int Serialize(IBinSaver &saver);
};

// The handler of a state opened without one: the text to the debugger output.
int32_t DefaultErrorHandler(lua_State *L);
} // namespace NScript

// The script host other subsystems hold.
class IScriptWrapper : public CObjectBase
{
public:
	// Registers the script globals, then creates the game-object tags 6 and 7.
	virtual void Reset() = 0;
	virtual void RegisterFunctions(const NScript::SScriptFunction *table) = 0;
	// Makes this host current and runs one scheduler pass.
	virtual void Step() = 0;
	// Loads text (named by itself); -1 when it does not compile, else the
	// number on the stack (see the implementation); prints the stack when asked.
	virtual int32_t RunString(const char *text, bool print) = 0;
	virtual bool RunFile(const char *fileName) = 0;
	virtual int32_t Reserved(int32_t value) = 0;
	virtual bool RunBuffer(const char *text) = 0;
};

namespace NScript
{
constexpr uint32_t SCRIPT_WRAPPER_CLASS_ID = 0x11061c00u;
constexpr uint32_t LUA_CALL_PARAM_CLASS_ID = 0x11061442u;

class CScriptWrapper : public IScriptWrapper
{
	OBJECT_NOCOPY_METHODS(CScriptWrapper);
	Script script;

public:
	CScriptWrapper() = default;

	Script &GetScript() { return script; }
	lua_State *GetState() { return script.GetState(); }

	void Reset() override;
	void RegisterFunctions(const SScriptFunction *table) override;
	void Step() override;
	int32_t RunString(const char *text, bool print) override;
	bool RunFile(const char *fileName) override;
	int32_t Reserved(int32_t) override { return -1; }
	bool RunBuffer(const char *text) override;
	int Serialize(IBinSaver &saver) override;
};

// One argument of a call from native code into a script.
class CLUACallParam : public CObjectBase
{
	OBJECT_BASIC_METHODS(CLUACallParam);

public:
	enum EKind : int32_t
	{
		KIND_OBJECT = 0,
		KIND_INTEGER = 1,
		KIND_FLOAT = 2,
		KIND_TEXT = 3,
		KIND_NONE = 4,
	};
	int32_t kind = KIND_NONE;
	CPtr<CObjectBase> object;
	int32_t integer = 0;
	float number = 0;
	nstl::string text;

	int Serialize(IBinSaver &saver) override;
};

// The host that ran Step or RunString last; its script while it lives, else null.
CScriptWrapper *GetCurrentHost();
void SetCurrentHost(CScriptWrapper *host);
Script *GetCurrentScript();
// Values on the current script's API stack (0 without a current script).
int32_t GetCurrentStackSize();

// Starts the global function of that name with the parameters as a new
// script thread (it runs at the next scheduler pass).
void StartScriptFunction(const char *name, const CLUACallParam *const *params, int32_t count);
// Parameters by letters: 'f' float (passed as double), 'i' int, 'p' object
// (CObjectBase *), 's' text (const char *); other letters give "none" and take no value.
void StartScriptFunctionF(const char *name, const char *letters, ...);
// Stores a live object in a global as user data of tag 6.
void SaveObjectToScript(const char *variableName, CObjectBase *object);

// Channel 2: "Script warning: " / "Script error: " in red, the text in grey.
void ScriptWarning(const char *text);
void ScriptError(const char *text);
} // namespace NScript
