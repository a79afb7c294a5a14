#pragma once
// Class ids: a fixed 32-bit number per class whose objects are stored in
// files, sent over the network, read from the resource database or created by
// id. The registry maps each id to a factory of default-constructed objects,
// and each run-time type to its id. It is filled by static initialisers, one
// REGISTER_CLASS line next to each class's definition.
#include "misc/object_base.h"
#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>

namespace NClassRegistry
{
// Makes a new default-constructed object with zero counts; null when out of memory.
using TObjectFactory = CObjectBase *(*)();

constexpr uint32_t UNKNOWN_CLASS_ID = 0xFFFFFFFFu;

// Creates the registry when it does not exist yet; every registration calls
// it first, so the order of static initialisers does not matter.
void InitClassRegistry();
// Maps type to id and id to factory; a second registration of a key replaces its value.
void RegisterClassId(uint32_t classId, TObjectFactory factory, const std::type_info &type);
// A new object of the class, or null when no factory is registered. The
// caller takes the first reference.
CObjectBase *CreateObjectById(uint32_t classId);
bool IsClassRegistered(uint32_t classId);
// The id of the object's dynamic type (the object must not be null), or
// UNKNOWN_CLASS_ID when that type is not registered.
uint32_t GetClassId(const CObjectBase *obj);
// The same lookup by type descriptor. A descriptor that is not the registered
// one but denotes the same type (equal names) is found by a walk over the
// known types and remembered, so its next lookup is direct.
uint32_t GetClassIdByType(const std::type_info &type);
// How many type descriptors the registry knows, for diagnostics.
size_t GetKnownTypeCount();

template <class T> CObjectBase *CreateDefaultObject() { return new (std::nothrow) T(); }

// Registers one class during static initialisation.
struct SClassRegistration
{
	SClassRegistration(uint32_t classId, TObjectFactory factory, const std::type_info &type)
	{
		InitClassRegistry();
		RegisterClassId(classId, factory, type);
	}
};
} // namespace NClassRegistry

#define CLASS_REGISTRY_JOIN2(a, b) a##b
#define CLASS_REGISTRY_JOIN(a, b) CLASS_REGISTRY_JOIN2(a, b)

// One line next to a class's definition, in a .cpp file at namespace scope:
//     REGISTER_CLASS(0x100A0C00, CMemFile)
// The linker takes an object file from a static library only when something
// else in it is referenced; a .cpp holding nothing but registrations must
// therefore be pulled in with DEFINE_REGISTRATION_UNIT / LINK_REGISTRATION_UNIT.
#define REGISTER_CLASS(classId, ClassName)                                                        \
	namespace                                                                                     \
	{                                                                                             \
	const NClassRegistry::SClassRegistration CLASS_REGISTRY_JOIN(classRegistration, __COUNTER__)( \
		static_cast<uint32_t>(classId), &NClassRegistry::CreateDefaultObject<ClassName>, typeid(ClassName)); \
	}

// In a .cpp of registrations: defines a symbol that keeps the file linked.
#define DEFINE_REGISTRATION_UNIT(UnitName)                                                        \
	void CLASS_REGISTRY_JOIN(LinkRegistrationUnit_, UnitName)() {}

// In code that is linked anyway (an executable's main file, a test): refers to
// that symbol so the linker keeps the unit and its registrations.
#define LINK_REGISTRATION_UNIT(UnitName)                                                          \
	void CLASS_REGISTRY_JOIN(LinkRegistrationUnit_, UnitName)();                                  \
	namespace                                                                                     \
	{                                                                                             \
	[[maybe_unused]] const bool CLASS_REGISTRY_JOIN(linkedUnit_, __COUNTER__) =                   \
		(CLASS_REGISTRY_JOIN(LinkRegistrationUnit_, UnitName)(), true);                           \
	}
