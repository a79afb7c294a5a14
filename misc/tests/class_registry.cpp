// Class registry: creation by id, id of an object's dynamic type, and the
// lookup of a type through a second descriptor of the same class.
#include "misc/class_registry.h"
#include <gtest/gtest.h>

#include <cstring>

// Named namespace: types of an anonymous namespace compare by address only.
namespace NRegistryTest
{
class CFirstRecord : public CObjectBase
{
	OBJECT_BASIC_METHODS(CFirstRecord);

public:
	int value = 17;
};

class CDerivedRecord : public CFirstRecord
{
	OBJECT_BASIC_METHODS(CDerivedRecord);

public:
	int extra = 5;
};

class CUnregistered : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CUnregistered);
};

class CReRegistered : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CReRegistered);
};

// Reached only through a virtual base: the factory still yields its single
// CObjectBase part.
class IThing : virtual public CObjectBase
{
};
class CThing : public IThing
{
	OBJECT_NOCOPY_METHODS(CThing);
};

// A second descriptor for a type, as another shared object would carry.
class CForeignTypeInfo : public std::type_info
{
public:
	explicit CForeignTypeInfo(const char *name) : std::type_info(name) {}
};
} // namespace NRegistryTest
using namespace NRegistryTest;

REGISTER_CLASS(0x100A0C00, CFirstRecord)
REGISTER_CLASS(0x2D139B00, CDerivedRecord)
REGISTER_CLASS(0x80000001u, CThing)

TEST(ClassRegistry, CreatesByIdAndIdentifiesDynamicType)
{
	ASSERT_TRUE(NClassRegistry::IsClassRegistered(0x100A0C00));
	CObj<CObjectBase> obj(NClassRegistry::CreateObjectById(0x2D139B00));
	ASSERT_NE(obj.GetPtr(), nullptr);
	EXPECT_EQ(obj->GetOwningWord(), 1u);
	EXPECT_EQ(obj->GetPlainCount(), 0);
	CDerivedRecord *derived = dynamic_cast<CDerivedRecord *>(obj.GetPtr());
	ASSERT_NE(derived, nullptr);
	EXPECT_EQ(derived->value, 17);
	EXPECT_EQ(derived->extra, 5);
	// The most derived class decides, whatever the pointer's static type.
	const CFirstRecord *asBase = derived;
	EXPECT_EQ(NClassRegistry::GetClassId(asBase), 0x2D139B00u);

	CObj<CObjectBase> thing(NClassRegistry::CreateObjectById(0x80000001u));
	ASSERT_NE(dynamic_cast<CThing *>(thing.GetPtr()), nullptr);
	EXPECT_EQ(NClassRegistry::GetClassId(thing), 0x80000001u);
}

TEST(ClassRegistry, UnknownIdAndUnknownType)
{
	EXPECT_FALSE(NClassRegistry::IsClassRegistered(0x12345678));
	EXPECT_EQ(NClassRegistry::CreateObjectById(0x12345678), nullptr);
	const size_t known = NClassRegistry::GetKnownTypeCount();
	CUnregistered loose;
	EXPECT_EQ(NClassRegistry::GetClassId(&loose), 0xFFFFFFFFu);
	EXPECT_EQ(NClassRegistry::GetKnownTypeCount(), known);
}

TEST(ClassRegistry, SecondDescriptorOfSameClassIsFoundAndRemembered)
{
	const CForeignTypeInfo foreign(typeid(CFirstRecord).name());
	ASSERT_NE(static_cast<const std::type_info *>(&foreign), &typeid(CFirstRecord));
	ASSERT_TRUE(foreign == typeid(CFirstRecord));
	const size_t known = NClassRegistry::GetKnownTypeCount();
	EXPECT_EQ(NClassRegistry::GetClassIdByType(foreign), 0x100A0C00u);
	EXPECT_EQ(NClassRegistry::GetKnownTypeCount(), known + 1);
	EXPECT_EQ(NClassRegistry::GetClassIdByType(foreign), 0x100A0C00u);
	EXPECT_EQ(NClassRegistry::GetKnownTypeCount(), known + 1);
}

TEST(ClassRegistry, ReRegistrationReplaces)
{
	using NClassRegistry::CreateDefaultObject;
	NClassRegistry::RegisterClassId(0x7F000001u, &CreateDefaultObject<CFirstRecord>, typeid(CReRegistered));
	NClassRegistry::RegisterClassId(0x7F000002u, &CreateDefaultObject<CReRegistered>, typeid(CReRegistered));
	NClassRegistry::RegisterClassId(0x7F000001u, &CreateDefaultObject<CReRegistered>, typeid(CReRegistered));
	CReRegistered probe;
	EXPECT_EQ(NClassRegistry::GetClassId(&probe), 0x7F000001u);
	CObj<CObjectBase> obj(NClassRegistry::CreateObjectById(0x7F000001u));
	EXPECT_NE(dynamic_cast<CReRegistered *>(obj.GetPtr()), nullptr);
}

// The pair of macros that keeps a registrations-only file linked compiles and links.
DEFINE_REGISTRATION_UNIT(RegistryTestUnit)
LINK_REGISTRATION_UNIT(RegistryTestUnit)
