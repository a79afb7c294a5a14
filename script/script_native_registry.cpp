/*
 * Keeps two program-wide maps, from entry to name and from name to entry; registration writes
 * both, and each lookup reads one.
 */
#include "script/script_native_registry.h"

#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"

namespace NScript
{
namespace
{
struct SEntryHash
{
	// Bucket by entry address.
	uint32_t operator()(lua_CFunction entry) const
	{
		const uint64_t v = reinterpret_cast<uintptr_t>(entry);
		// Folds the upper half of a 64-bit address into the lower, so 0x100000002 gives 3.
		return static_cast<uint32_t>(v ^ (v >> 32));
	}
};
struct SNameHash
{
	uint32_t operator()(const nstl::string &name) const { return nstl::HashNarrowText(name.c_str()); }
};

using TByEntry = nstl::hash_map<lua_CFunction, nstl::string, SEntryHash, nstl::equal_to<lua_CFunction>>;
using TByName = nstl::hash_map<nstl::string, lua_CFunction, SNameHash, nstl::equal_to<nstl::string>>;

// Built on first use, so registrations from static initialisers work in any order.
TByEntry &ByEntry()
{
	static TByEntry map;
	return map;
}
TByName &ByName()
{
	static TByName map;
	return map;
}
} // namespace

void RegisterNativeName(lua_CFunction entry, const char *name)
{
	if (name == nullptr)
		return;
	// An entry registered as "A" and then as "B" reports "B", while both names still find it,
	// because the older name stays in the second map.
	ByEntry()[entry] = name;
	ByName()[nstl::string(name)] = entry;
}

const char *FindNativeName(lua_CFunction entry)
{
	auto it = ByEntry().find(entry);
	return it == ByEntry().end() ? nullptr : it->second.c_str();
}

lua_CFunction FindNativeEntry(const char *name)
{
	auto it = ByName().find(nstl::string(name));
	return it == ByName().end() ? nullptr : it->second;
}
} // namespace NScript
