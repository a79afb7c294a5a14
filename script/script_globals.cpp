/*
 * Supplies the native functions that scripts call and turns script values into checked C++
 * arguments. The functions that take a signature go through CheckArguments, which fills one record
 * per signature letter; the rest read the stack of the state directly. A function pushes its
 * results and returns their number, so 0 means the script gets nothing. Game objects cross as
 * tagged user data: the tag is tested before the pointer is used as an object, and liveness is
 * tested again whenever one is pushed or checked. lua_error may return to its caller, so a failed
 * check also returns false and the function gives up.
 */
#include "script/script_globals.h"

#include <cmath>
#include <cstdlib>

#include "console/console_buffer.h"
#include "console/console_registry.h"
#include "console/console_stream.h"
#include "misc/random_gen.h"
#include "script/script_api.h"
#include "script/script_error.h"
#include "script/script_scheduler.h"
#include "script/script_state.h"

namespace NScript
{
namespace
{
// RunErrorHandler looks up the global "_ERRORMESSAGE" by name and does nothing when it is not a
// function, so the first entry is what carries raised messages to LuaErrorMessage.
const SScriptFunction SCRIPT_GLOBALS[] = {
	{"_ERRORMESSAGE", LuaErrorMessage},
	{"out", LuaOut},
	{"Sleep", LuaSleep},
	{"StartThread", LuaStartThread},
	{"random", LuaRandom},
	{"Ptr", LuaPtr},
	{"ObjPtr", LuaObjPtr},
	{"IsValid", LuaIsValid},
	{"IsEqual", LuaIsEqual},
	{"SetGlobalVar", LuaSetGlobalVar},
	{"GetGlobalVar", LuaGetGlobalVar},
	{"LuaTest", LuaTest},
	{nullptr, nullptr},
};

// A double truncated toward zero into int32 (saturating outside the range).
int32_t TruncateToInt(double value)
{
	// The negated test also catches NaN, which fails every comparison and gives 0. The cast below
	// would be undefined for NaN or a value out of range, so both ends are settled first: 3e9
	// gives INT32_MAX, -3.7 gives -3.
	if (!(value > -2147483648.0))
		return value != value ? 0 : INT32_MIN;
	if (value >= 2147483647.0)
		return INT32_MAX;
	return static_cast<int32_t>(std::trunc(value));
}

bool IsGameObjectTag(int32_t tag)
{
	return tag == TAG_CPTR || tag == TAG_COBJ;
}

// Applies a letter's default to the record of an absent argument.
void ApplyDefault(char letter, const nstl::string &text, SScriptArg *arg)
{
	switch (letter)
	{
	case 'b':
		// Any text but exactly "false" sets the flag, the empty default "[]" included.
		arg->flag = text == "false" ? 0 : 1;
		break;
	case 'n':
	{
		// atof gives 0 for text that does not start with a number, so "n[]" defaults to 0.
		const double value = atof(text.c_str());
		arg->number = static_cast<float>(value);
		arg->integer = TruncateToInt(value);
		break;
	}
	case 's':
		arg->text = text;
		break;
	default:
		break;
	}
}

// With k = 2 and "IsEqual" the message reads "Wrong type of argument 2, when calling function
// IsEqual."; with k = 0 the number and the joining words are left out.
void RaiseArgumentError(lua_State *L, const char *what, int32_t k, const char *functionName)
{
	nstl::string message = what;
	if (k > 0)
	{
		message += static_cast<char>('0' + k);
		message += ", when calling function ";
	}
	message += functionName != nullptr ? functionName : "";
	message += ".\n";
	lua_error(L, message.c_str());
}

// Works on the last argument, not the first. Anything but tagged user data gives no result at all,
// while a tagged object that is no longer valid gives nil through the push functions.
int32_t PushGameObjectOfLast(lua_State *L, int32_t tag)
{
	const int32_t n = lua_gettop(L);
	if (n < 1 || !IsScriptObject(L, n))
		return 0;
	CObjectBase *object = GetScriptObject(L, n);
	if (tag == TAG_CPTR)
		PushCPtr(L, object);
	else
		PushCObj(L, object);
	return 1;
}
} // namespace

const SScriptFunction *GetScriptGlobals()
{
	return SCRIPT_GLOBALS;
}

// Walks the signature with k as the 1-based argument number, so args[k - 1] belongs to stack index
// k. Arguments beyond the signature are ignored. When it returns false the records may be partly
// filled and must not be used.
bool CheckArguments(lua_State *L, const char *functionName, const char *signature, Script **script,
	nstl::vector<SScriptArg> *args)
{
	if (L == nullptr)
		return false;
	// Only the state of the script now running is accepted; another state fails without a script
	// error.
	Script *current = GetCurrentScript();
	if (current == nullptr || current->GetState() != L)
		return false;
	if (script != nullptr)
		*script = current;
	// An empty signature succeeds before args is touched, so the caller's vector keeps what it
	// held; the script pointer is already set by then.
	if (signature == nullptr || signature[0] == 0)
		return true;
	args->clear();
	const int32_t n = lua_gettop(L);
	int32_t k = 0;
	for (const char *c = signature; *c != 0;)
	{
		const char letter = *c++;
		++k;
		bool hasDefault = false;
		nstl::string defaultText;
		// Takes the text between the brackets as the default. "ss[]" gives two letters, the second
		// with an empty default, which still counts as one: hasDefault, not the text, decides
		// whether the argument may be absent.
		if (*c == '[')
		{
			hasDefault = true;
			++c;
			while (*c != 0 && *c != ']')
				defaultText += *c++;
			if (*c == ']')
				++c;
		}
		// The record is added before the argument is looked at, so defaulted arguments and tables,
		// which fill no field, still keep the positions in step. The reference holds only until
		// the next push_back.
		args->push_back(SScriptArg());
		SScriptArg &arg = args->back();
		if (k > n)
		{
			if (!hasDefault)
			{
				nstl::string message = "Not enough arguments when calling function ";
				message += functionName != nullptr ? functionName : "";
				message += ".\n";
				lua_error(L, message.c_str());
				return false;
			}
			ApplyDefault(letter, defaultText, &arg);
			continue;
		}
		bool accepted = true;
		switch (letter)
		{
		// Ends the check with success; the remaining arguments are left for the caller to read
		// from the stack.
		case '.':
			return true;
		case 'b':
			// A flag is nil or a number, and any number sets it, 0 included.
			accepted = lua_type(L, k) == LUA_TNUMBER || lua_isnil(L, k);
			arg.flag = lua_isnil(L, k) ? 0 : 1;
			break;
		case 'n':
			accepted = lua_isnumber(L, k) != 0;
			if (accepted)
			{
				const double value = lua_tonumber(L, k);
				arg.number = static_cast<float>(value);
				arg.integer = TruncateToInt(value);
			}
			break;
		case 's':
			accepted = lua_isstring(L, k) != 0;
			if (accepted)
			{
				// Converting a number to text changes the stack slot in place, so a copy is
				// converted and popped; the caller's argument keeps its type. The explicit length
				// keeps text with embedded zero bytes whole.
				lua_pushvalue(L, k);
				arg.text.assign(lua_tostring(L, -1), lua_strlen(L, -1));
				lua_pop(L, 1);
			}
			break;
		case 't':
			accepted = lua_istable(L, k);
			break;
		case 'u':
			accepted = lua_isuserdata(L, k);
			if (accepted)
			{
				// A dead object is not an error: the check warns, stores null and goes on, so
				// callers must expect a null object after success. User data with another tag also
				// ends up as null.
				CObjectBase *object = GetScriptObject(L, k);
				if (!IsValidObject(object))
				{
					arg.object = nullptr;
					nstl::string line = "Script warning: Argument ";
					line += static_cast<char>('0' + k);
					line += " is no more valid, when calling function ";
					line += functionName != nullptr ? functionName : "";
					GetConsoleStream(CONSOLE_CHANNEL_GENERAL) << line << CConsoleStream::EndLine;
				}
				else
					arg.object = object;
			}
			break;
		default:
			break;
		}
		if (!accepted)
		{
			RaiseArgumentError(L, "Wrong type of argument ", k, functionName);
			return false;
		}
	}
	return true;
}

void PushCPtr(lua_State *L, CObjectBase *object)
{
	if (IsValidObject(object))
		lua_pushusertag(L, object, TAG_CPTR);
	else
		lua_pushnil(L);
}

void PushCObj(lua_State *L, CObjectBase *object)
{
	if (IsValidObject(object))
		lua_pushusertag(L, object, TAG_COBJ);
	else
		lua_pushnil(L);
}

// The tag test keeps foreign user data from being returned as a game object. The result may still
// be a dead object, so test it with IsValidObject before use.
CObjectBase *GetScriptObject(lua_State *L, int32_t index)
{
	if (!IsScriptObject(L, index))
		return nullptr;
	return lua_touserdata(L, index);
}

bool IsScriptObject(lua_State *L, int32_t index)
{
	return lua_isuserdata(L, index) && IsGameObjectTag(lua_tag(L, index));
}

bool IsLiveScriptObject(lua_State *L, int32_t index)
{
	return lua_isuserdata(L, index) && IsValidObject(GetScriptObject(L, index));
}

// Reports the last argument; a call with no arguments, or with one that has no text form, reports
// an empty message.
int32_t LuaErrorMessage(lua_State *L)
{
	const int32_t n = lua_gettop(L);
	const char *text = n > 0 ? lua_tostring(L, n) : nullptr;
	ScriptError(text != nullptr ? text : "");
	return 0;
}

int32_t LuaOut(lua_State *L)
{
	CConsoleStream &out = GetConsoleStream(CONSOLE_CHANNEL_SCRIPT);
	const int32_t n = lua_gettop(L);
	for (int32_t i = 1; i <= n; ++i)
	{
		const int32_t type = lua_type(L, i);
		const int32_t tag = lua_tag(L, i);
		// Tested before the plain user data case, which would otherwise catch game objects and end
		// the call.
		if ((type == LUA_TUSERDATA || type == LUA_TTABLE) && IsGameObjectTag(tag))
		{
			out << (tag == TAG_CPTR ? " CPtr -> " : " CObj -> ");
			if (GetCurrentScript() != nullptr)
				out << EConsoleColor::Red << "[Script] error: Unregistered CPtr or CObj target";
			out << CConsoleStream::EndLine;
		}
		else if (tag > TAG_COBJ)
			out << EConsoleColor::Red << "[Script] error: Incorrect user tag ( " << tag << " )" << CConsoleStream::EndLine;
		else if (type == LUA_TUSERDATA)
		{
			// Plain user data ends the output here: later arguments are not printed.
			out << EConsoleColor::Red << "[Script] error: User data" << CConsoleStream::EndLine;
			return 0;
		}
		else if (type == LUA_TNIL)
			out << "NIL";
		else if (type == LUA_TNUMBER || type == LUA_TSTRING)
		{
			lua_pushvalue(L, i);
			out << lua_tostring(L, -1);
			lua_pop(L, 1);
		}
	}
	out << CConsoleStream::EndLine;
	return 0;
}

int32_t LuaRandom(lua_State *L)
{
	const int32_t n = lua_gettop(L);
	if (n < 1 || !lua_isnumber(L, 1))
	{
		lua_pushnumber(L, 0);
		return 1;
	}
	if (n == 1)
		return 1;
	const int32_t lo = TruncateToInt(lua_tonumber(L, 1));
	const int32_t hi = TruncateToInt(lua_tonumber(L, 2));
	// Both bounds count, so random(3, 7) has range 5, offsets 0 to 4 and results 3 to 7. Unsigned
	// arithmetic keeps wide bounds from overflowing: -2000000000 to 2000000000 gives 4000000001.
	const uint32_t range = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
	// An empty range (hi = lo - 1) has no modulo: it gives the low bound.
	const uint32_t offset = range == 0 ? 0 : NextRandom() % range;
	lua_pushnumber(L, static_cast<int32_t>(static_cast<uint32_t>(lo) + offset));
	return 1;
}

int32_t LuaPtr(lua_State *L)
{
	return PushGameObjectOfLast(L, TAG_CPTR);
}

int32_t LuaObjPtr(lua_State *L)
{
	return PushGameObjectOfLast(L, TAG_COBJ);
}

int32_t LuaIsValid(lua_State *L)
{
	if (IsLiveScriptObject(L, 1))
		lua_pushnumber(L, 1);
	else
		lua_pushnil(L);
	return 1;
}

int32_t LuaIsEqual(lua_State *L)
{
	Script *script = nullptr;
	nstl::vector<SScriptArg> args;
	if (!CheckArguments(L, "IsEqual", "uu", &script, &args))
		return 0;
	// Compares the objects, not the user data, so a tag 6 and a tag 7 reference to one object are
	// equal.
	if (args[0].object.GetPtr() == args[1].object.GetPtr())
		lua_pushnumber(L, 1);
	else
		lua_pushnil(L);
	return 1;
}

int32_t LuaSetGlobalVar(lua_State *L)
{
	Script *script = nullptr;
	nstl::vector<SScriptArg> args;
	if (!CheckArguments(L, "SetGlobalVar", "ss", &script, &args))
		return 0;
	NGlobal::SetVar(args[0].text.c_str(), NGlobal::CValue(args[1].text), NGlobal::STORE_KEEP);
	return 0;
}

int32_t LuaGetGlobalVar(lua_State *L)
{
	Script *script = nullptr;
	nstl::vector<SScriptArg> args;
	// The name is required, while the second text is the value handed to GetVar as its default;
	// left out, it is empty.
	if (!CheckArguments(L, "GetGlobalVar", "ss[]", &script, &args))
		return 0;
	const NGlobal::CValue value = NGlobal::GetVar(args[0].text.c_str(), NGlobal::CValue(args[1].text));
	const nstl::wstring &wide = value.GetString();
	// Empty text becomes nil, so a script cannot tell a variable holding empty text from one that
	// falls back to the empty default.
	if (wide.empty())
	{
		lua_pushnil(L);
		return 1;
	}
	nstl::string narrow;
	for (char16_t c : wide)
		narrow += static_cast<char>(c);
	lua_pushstring(L, narrow.c_str());
	return 1;
}

int32_t LuaTest(lua_State *L)
{
	Script *script = nullptr;
	nstl::vector<SScriptArg> args;
	// The empty signature only confirms that the state belongs to the running script; arguments
	// are not examined.
	if (!CheckArguments(L, "LuaTest", "", &script, &args))
		return 0;
	StartScriptFunctionF("UnexistentFunction", "ii", 100, 200);
	return 0;
}
} // namespace NScript
