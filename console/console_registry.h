#pragma once
// The console: one process-wide registry of names through which every
// subsystem publishes its developer commands and tunable variables. A name
// can carry command handlers, a variable value, or both. Console lines typed
// in the console window, read from configuration files or built by code are
// executed against it; scripts and the interface read and set variables by
// name. Names are case-sensitive.
//
// Every variable has a store level that decides which configuration file
// keeps it between runs: 0 none, 1 "global.cfg", 2 the profile's "user.cfg".
// While a file is executed with a level, a variable that one of its lines
// creates takes that level, so it is written back to the same file.
//
// Main thread only.
#include <cstdint>

#include "console/console_value.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NGlobal
{
// Store levels.
constexpr int STORE_NONE = 0;
constexpr int STORE_GLOBAL = 1; // "global.cfg"
constexpr int STORE_USER = 2;   // the profile's "user.cfg"
// Sets from the console and from files read without a level: never raise a
// record's level.
constexpr int STORE_KEEP = -1;

// A command handler gets the name as typed, the argument words (quotes kept)
// and the context it was registered with.
using TCommandHandler = void (*)(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *context);
// A change callback gets the name, the new value and the bound data. The
// variable still holds its old value during the call.
using TChangeCallback = void (*)(const nstl::string &name, const CValue &value, void *data);

// Ready-made change callbacks for variables bound to plain data.
// bool: true exactly when the number is 1.0.
void FloatIsOne(const nstl::string &name, const CValue &value, void *data);
// int32_t: the number rounded to the nearest integer, ties to even.
void FloatToInt(const nstl::string &name, const CValue &value, void *data);
// float: the number.
void CopyDword(const nstl::string &name, const CValue &value, void *data);

struct SRegistration
{
	void *data = nullptr; // bound data of a variable, context of a command
	TCommandHandler handler = nullptr;
	TChangeCallback callback = nullptr;
	int number = 0;
};

struct SRecord
{
	nstl::vector<SRegistration> registrations; // in registration order
	int storeLevel = STORE_NONE;
	CValue value;
	CValue defaultValue;
	bool isVariable = false; // registered as a variable by code
};

class CRecordsMap : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CRecordsMap);

public:
	nstl::hash_map<nstl::string, SRecord> records{10};
};

// The registry, created on first use. After the exit-time clean-up every
// call gives a new empty map that lives only while the caller holds it, so
// static destructors that unregister find something harmless.
CObj<CRecordsMap> GetRecordsMap();

// Appends a command handler to the name's record (created when missing);
// returns the registration number.
int RegisterCommand(const char *name, TCommandHandler handler, void *context);
// Registers a variable bound to data. The first registration of a name sets
// its value and default; later ones keep them. The record's store level
// becomes the larger of its own and storeLevel. Returns the registration number.
int RegisterVar(const char *name, TChangeCallback callback, void *data, const CValue &defaultValue, int storeLevel);
// Removes the registration with that number; the record stays.
void UnregisterCommand(const char *name, int number);
// Removes the name's record with all its registrations.
void RemoveVar(const char *name);

// The name's value when it has a record, otherwise defaultValue.
CValue GetVar(const char *name, const CValue &defaultValue);
// Creates the record when missing (taking the level of the file being
// executed when that is larger), raises its store level to storeLevel, calls
// the change callbacks in registration order and stores the value.
void SetVar(const char *name, const CValue &value, int storeLevel);
// Every registered name, in the registry's order.
void ListNames(nstl::vector<nstl::string> *names);
// Ascending byte order, case-sensitive, a prefix first: the order of "help"
// and of configuration files.
bool IsNameLess(const nstl::string &a, const nstl::string &b);
// Every record of that store level gets its default value back; those that
// no code registered as variables are removed.
void ResetStoreLevel(int storeLevel);

// Splits a console line into words at spaces, tabs and carriage returns;
// inside double quotes separators do not split, and the quotes stay part of
// the word. Two separators in a row give an empty word.
void SplitCommandLine(const nstl::wstring &line, nstl::vector<nstl::wstring> *words);
// The word without one pair of enclosing double quotes, when it has them.
nstl::wstring Unquote(const nstl::wstring &word);
// Executes one console line: empty words are dropped and a word starting
// with "//" ends the line; the first word names the command or variable.
void ProcessCommandLine(const nstl::wstring &line);
// What a name with no command handlers does with its arguments: sets the
// variable from the first, or prints its value without one.
void VarCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args);
// Executes every line of a file, with that store level for the variables its
// lines create. Lines starting with ";" or "//" are comments. A file that
// cannot be read prints "Can't open " and its path; returns whether it was read.
bool ExecuteFile(const char *path, int storeLevel);
// The level of the file being executed; STORE_KEEP outside ExecuteFile.
int GetExecutionStoreLevel();

// Registers "help", "exec" and "setvar". Runs before the program's entry.
void RegisterBuiltinCommands();

// Registers a command for the holder's lifetime (screens hold their
// developer commands this way).
class CCommandHolder
{
	nstl::string name;
	int number;

public:
	CCommandHolder(const char *commandName, TCommandHandler commandHandler, void *commandContext);
	~CCommandHolder();
	CCommandHolder(const CCommandHolder &) = delete;
	CCommandHolder &operator=(const CCommandHolder &) = delete;

	int GetNumber() const { return number; }
};
} // namespace NGlobal
