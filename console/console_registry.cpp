/*
 * Keeps the process-wide table of named commands and variables and lets static objects use it at
 * start-up and exit. Registration appends numbered entries to a name's record; executing a line
 * runs the record's handlers or ends in SetVar, which runs the change callbacks before it stores
 * the value. Each function takes a counted reference from GetRecordsMap and holds it for the whole
 * call, which also keeps an exit-time throw-away map alive while it is used.
 */
#include "console/console_registry.h"

#include <cmath>
#include <cstring>

namespace NGlobal
{
namespace
{
// Incremented before each use, so the first registration gets 2.
constinit int lastRegistrationNumber = 1;
// Set once the registry has been released at process exit.
constinit bool registryReleased = false;

// Owns the registry from its first use to process exit. Objects built
// earlier than the registry (and never touching it) are destroyed after it;
// they then get throw-away maps.
struct SRegistryHolder
{
	CObj<CRecordsMap> map = new CRecordsMap();
	~SRegistryHolder()
	{
		// Raised before the map goes, so a call to GetRecordsMap made during the release gets a
		// fresh map and not the one being destroyed.
		registryReleased = true;
		map.Reset();
	}
};

CObj<CRecordsMap> &GetHeldMap()
{
	// A function-local static is built on the first call, so static initialisers of other files
	// can register in whatever order they run.
	static SRegistryHolder holder;
	return holder.map;
}

int NextRegistrationNumber()
{
	return ++lastRegistrationNumber;
}

// The built-in commands exist before the program's entry.
const bool builtinsRegistered = (RegisterBuiltinCommands(), true);
} // namespace

void FloatIsOne(const nstl::string &, const CValue &value, void *data)
{
	*static_cast<bool *>(data) = value.GetFloat() == 1.0f;
}

void FloatToInt(const nstl::string &, const CValue &value, void *data)
{
	// lrint rounds in the current mode, which the program leaves at
	// round-to-nearest-even.
	*static_cast<int32_t *>(data) = static_cast<int32_t>(std::lrint(value.GetFloat()));
}

void CopyDword(const nstl::string &, const CValue &value, void *data)
{
	*static_cast<float *>(data) = value.GetFloat();
}

CObj<CRecordsMap> GetRecordsMap()
{
	(void)builtinsRegistered;
	if (registryReleased)
		return new CRecordsMap();
	return GetHeldMap();
}

int RegisterCommand(const char *name, TCommandHandler handler, void *context)
{
	CObj<CRecordsMap> map = GetRecordsMap();
	SRegistration registration;
	registration.data = context;
	registration.handler = handler;
	registration.number = NextRegistrationNumber();
	map->records[name].registrations.push_back(registration);
	return registration.number;
}

// The callback is not run here, so the bound data must already start out matching defaultValue.
// The data pointer is kept as it is and must stay valid as long as the registration.
int RegisterVar(const char *name, TChangeCallback callback, void *data, const CValue &defaultValue, int storeLevel)
{
	CObj<CRecordsMap> map = GetRecordsMap();
	SRecord &record = map->records[name];
	// A record made earlier by SetVar has no registrations yet, so its value is replaced by the
	// default too.
	if (record.registrations.empty())
	{
		record.value = defaultValue;
		record.defaultValue = defaultValue;
	}
	record.isVariable = true;
	if (storeLevel > record.storeLevel)
		record.storeLevel = storeLevel;
	SRegistration registration;
	registration.data = data;
	registration.callback = callback;
	registration.number = NextRegistrationNumber();
	record.registrations.push_back(registration);
	return registration.number;
}

void UnregisterCommand(const char *name, int number)
{
	CObj<CRecordsMap> map = GetRecordsMap();
	auto it = map->records.find(name);
	if (it == map->records.end())
		return;
	nstl::vector<SRegistration> &registrations = it->second.registrations;
	for (size_t i = 0; i < registrations.size(); ++i)
	{
		if (registrations[i].number == number)
		{
			registrations.erase(registrations.begin() + i);
			return;
		}
	}
}

void RemoveVar(const char *name)
{
	CObj<CRecordsMap> map = GetRecordsMap();
	map->records.erase(name);
}

CValue GetVar(const char *name, const CValue &defaultValue)
{
	CObj<CRecordsMap> map = GetRecordsMap();
	auto it = map->records.find(name);
	return it == map->records.end() ? defaultValue : it->second.value;
}

void SetVar(const char *name, const CValue &value, int storeLevel)
{
	CObj<CRecordsMap> map = GetRecordsMap();
	const nstl::string key(name);
	// Must be tested before the lookup below creates the record. Example: a line in a file run at
	// level 1 sets a new name with STORE_KEEP (-1), and the record gets level 1; a name that
	// already exists keeps its level.
	if (map->records.count(key) == 0 && GetExecutionStoreLevel() > storeLevel)
		storeLevel = GetExecutionStoreLevel();
	SRecord &record = map->records[key];
	if (storeLevel > record.storeLevel)
		record.storeLevel = storeLevel;

	// A callback may register or remove names: work on a copy of the list
	// and look the record up again afterwards.
	const nstl::vector<SRegistration> registrations = record.registrations;
	for (const SRegistration &registration : registrations)
	{
		if (registration.callback != nullptr)
			registration.callback(key, value, registration.data);
	}
	// When a callback removed the name, the value is dropped and the record is not created again.
	auto it = map->records.find(key);
	if (it != map->records.end())
		it->second.value = value;
}

void ListNames(nstl::vector<nstl::string> *names)
{
	CObj<CRecordsMap> map = GetRecordsMap();
	names->clear();
	names->reserve(map->records.size());
	for (auto it = map->records.begin(); it != map->records.end(); ++it)
		names->push_back(it->first);
}

void ResetStoreLevel(int storeLevel)
{
	CObj<CRecordsMap> map = GetRecordsMap();
	for (auto it = map->records.begin(); it != map->records.end();)
	{
		SRecord &record = it->second;
		if (record.storeLevel != storeLevel)
		{
			++it;
			continue;
		}
		record.value = record.defaultValue;
		if (record.isVariable)
			++it;
		else
			it = map->records.erase(it);
	}
}

bool IsNameLess(const nstl::string &a, const nstl::string &b)
{
	// Example: "cam" and "cam_speed" agree in their 3 common bytes, so the sizes 3 < 9 put "cam"
	// first.
	const size_t common = a.size() < b.size() ? a.size() : b.size();
	const int order = std::memcmp(a.data(), b.data(), common);
	return order != 0 ? order < 0 : a.size() < b.size();
}

CCommandHolder::CCommandHolder(const char *commandName, TCommandHandler commandHandler, void *commandContext)
	: name(commandName),
	  number(RegisterCommand(commandName, commandHandler, commandContext))
{
}

// Removes by number, so other handlers registered under the same name stay.
CCommandHolder::~CCommandHolder()
{
	UnregisterCommand(name.c_str(), number);
}
} // namespace NGlobal
