// The registry of class ids. Filled single-threaded before the program's
// entry, read on the main thread afterwards; no lock.
#include "misc/class_registry.h"
#include "misc/nstl/hash_map.h"

namespace
{
struct SClassRegistry
{
	// Keyed by the address of the type descriptor.
	nstl::hash_map<const std::type_info *, uint32_t> typeIds{10};
	nstl::hash_map<uint32_t, NClassRegistry::TObjectFactory> factories{10};
};

// Created on the first registration and never destroyed: static destructors
// of other units may still create or identify objects.
SClassRegistry *registry = nullptr;
} // namespace

namespace NClassRegistry
{
void InitClassRegistry()
{
	if (registry == nullptr)
		registry = new SClassRegistry;
}

void RegisterClassId(uint32_t classId, TObjectFactory factory, const std::type_info &type)
{
	InitClassRegistry();
	registry->typeIds[&type] = classId;
	registry->factories[classId] = factory;
}

CObjectBase *CreateObjectById(uint32_t classId)
{
	if (registry == nullptr)
		return nullptr;
	auto it = registry->factories.find(classId);
	if (it == registry->factories.end() || it->second == nullptr)
		return nullptr;
	return it->second();
}

bool IsClassRegistered(uint32_t classId)
{
	return registry != nullptr && registry->factories.find(classId) != registry->factories.end();
}

uint32_t GetClassIdByType(const std::type_info &type)
{
	if (registry == nullptr)
		return UNKNOWN_CLASS_ID;
	auto &typeIds = registry->typeIds;
	auto direct = typeIds.find(&type);
	if (direct != typeIds.end())
		return direct->second;
	// The same class may have several descriptors (one per shared object);
	// they compare equal by name.
	for (const auto &entry : typeIds)
	{
		if (*entry.first == type)
		{
			const uint32_t classId = entry.second;
			typeIds[&type] = classId;
			return classId;
		}
	}
	return UNKNOWN_CLASS_ID;
}

uint32_t GetClassId(const CObjectBase *obj) { return GetClassIdByType(typeid(*obj)); }

size_t GetKnownTypeCount() { return registry == nullptr ? 0 : registry->typeIds.size(); }
} // namespace NClassRegistry
