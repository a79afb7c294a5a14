/*
 * Keeps, per tag, the closure index of the method for each event, and words the errors raised when
 * a value takes no operation. Setting and getting share one path: the event name becomes a column
 * number, the tag is checked against the state's tag list, and only then is the entry touched.
 * Error calls return here, so each refusal is followed by an explicit return or a -1 or false
 * result that callers must test.
 */
#include "script/script_tagmethods.h"

#include <cstring>

#include "script/script_error.h"

namespace NScript
{
const char *const TAG_EVENT_NAMES[TM_N] = {"gettable", "settable", "index", "getglobal", "setglobal", "add", "sub",
	"mul", "div", "pow", "unm", "lt", "concat", "gc", "function"};

namespace
{
const char *const DEPRECATED_EVENT_NAMES[] = {"le", "gt", "ge"};

// Which events the basic tags accept (rows: userdata, nil, number, string,
// table, function; columns in event order). User tags accept every event.
const uint8_t VALID_EVENTS[NUM_BASIC_TAGS][TM_N] = {
	{1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1},
	{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
	{1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
	{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
	{0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1},
	{1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
};

bool IsValidEvent(int32_t tag, int32_t event)
{
	// User tags pass before the table is read, as it has rows for basic tags only. The tag must
	// not be negative and the event must be below TM_N.
	return tag >= NUM_BASIC_TAGS || VALID_EVENTS[tag][event] != 0;
}

// The event of a name, or -1 after raising the refusal.
int32_t CheckedEvent(lua_State *L, int32_t tag, const char *name)
{
	const int32_t event = EventByName(name);
	if (event >= TM_DEPRECATED_FIRST)
	{
		FormatError(L, "event `%.50s' is deprecated", name);
		return -1;
	}
	// Tested on the tag number alone, so a table carrying a user tag is not refused here.
	if (event == TM_GC && tag == LUA_TTABLE)
	{
		FormatError(L, "event `gc' for tables is deprecated");
		return -1;
	}
	if (event < 0)
	{
		FormatError(L, "`%.50s' is not a valid event name", name);
		return -1;
	}
	return event;
}
} // namespace

int32_t EventByName(const char *name)
{
	if (name == nullptr)
		return -1;
	for (int32_t i = 0; i < TM_N; ++i)
		if (strcmp(name, TAG_EVENT_NAMES[i]) == 0)
			return i;
	// These results are not negative: "gt" gives TM_DEPRECATED_FIRST + 1, which must be filtered
	// out before indexing methods.
	for (int32_t i = 0; i < 3; ++i)
		if (strcmp(name, DEPRECATED_EVENT_NAMES[i]) == 0)
			return TM_DEPRECATED_FIRST + i;
	return -1;
}

int32_t lua_newtag(lua_State *L)
{
	L->tagMethods.push_back(TMEntry());
	return static_cast<int32_t>(L->tagMethods.size() - 1);
}

bool CheckTag(lua_State *L, int32_t tag)
{
	if (tag < 0 || static_cast<size_t>(tag) >= L->tagMethods.size())
	{
		FormatError(L, "%d is not a valid tag", tag);
		return false;
	}
	return true;
}

bool CheckUserTag(lua_State *L, int32_t tag)
{
	if (tag < NUM_BASIC_TAGS || static_cast<size_t>(tag) >= L->tagMethods.size())
	{
		FormatError(L, "tag %d was not created by `newtag'", tag);
		return false;
	}
	return true;
}

void lua_settagmethod(lua_State *L, int32_t tag, const char *eventName)
{
	CLuaThread *thread = L->Thread();
	const int32_t event = CheckedEvent(L, tag, eventName);
	// CheckTag has to pass before IsValidEvent, which indexes by tag.
	if (event < 0 || !CheckTag(L, tag))
		return;
	if (!IsValidEvent(tag, event))
	{
		FormatError(L, "cannot change `%.20s' tag method for type `%.20s'%.20s", TAG_EVENT_NAMES[event],
			TypeName(tag), (tag == LUA_TTABLE || tag == LUA_TUSERDATA) ? " with default tag" : "");
		return;
	}
	// With no value in the current frame, nothing is changed and no error is raised.
	if (thread->top <= thread->base)
		return;
	const TObject &method = thread->stack[thread->top - 1];
	if (method.tt == LUA_TNIL)
		L->tagMethods[tag].methods[event] = -1;
	else if (method.tt == LUA_TFUNCTION)
		L->tagMethods[tag].methods[event] = method.value.index;
	else
	{
		FormatError(L, "tag method must be a function (or nil)");
		return;
	}
	// Counted afresh, so replacing or removing a method cannot make the count drift.
	CountGetGlobalMethods(L);
	--thread->top;
}

void CountGetGlobalMethods(lua_State *L)
{
	int32_t count = 0;
	for (const TMEntry &entry : L->tagMethods)
		count += entry.methods[TM_GETGLOBAL] >= 0 ? 1 : 0;
	L->getGlobalMethods = count;
}

void lua_gettagmethod(lua_State *L, int32_t tag, const char *eventName)
{
	const int32_t event = CheckedEvent(L, tag, eventName);
	const int32_t method = (event >= 0 && CheckTag(L, tag)) ? L->tagMethods[tag].methods[event] : -1;
	// A refusal pushes nil too, so the stack grows alike on every path.
	PushValue(L, method >= 0 ? MakeIndexed(LUA_TFUNCTION, method) : NilObject);
}

void TypeError(lua_State *L, const TObject *value, const char *operation)
{
	FormatError(L, "attempt to %.30s a %.10s value", operation, TypeName(value->tt));
}

void OperandError(lua_State *L, const TObject *first, const TObject *second, int32_t expectedType,
	const char *operation)
{
	// With a number expected, number and nil blames the nil; nil and table blames the first.
	TypeError(L, first->tt == expectedType ? second : first, operation);
}

void OrderError(lua_State *L, const TObject *a, const TObject *b)
{
	const char *t1 = TypeName(a->tt);
	const char *t2 = TypeName(b->tt);
	// Only the third letters are compared, so type names must differ there.
	if (t1[2] == t2[2])
		FormatError(L, "attempt to compare two %.10s values", t1);
	else
		FormatError(L, "attempt to compare %.10s with %.10s", t1, t2);
}
} // namespace NScript
