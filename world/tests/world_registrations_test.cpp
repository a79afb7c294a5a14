// The world model's class registrations: every listed id creates an object of
// its class, whose id lookup answers the same id; no two classes share an id.
#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

#include "misc/class_registry.h"
#include "world/world_registrations.h"

LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace
{
TEST(WorldRegistrations, EveryClassIsCreatedByItsIdAndAnswersIt)
{
	const auto classes = NWorld::GetWorldModelClasses();
	EXPECT_GE(classes.size(), 40u);
	for (const NWorld::SWorldClass &entry : classes)
	{
		SCOPED_TRACE(entry.name);
		ASSERT_TRUE(NClassRegistry::IsClassRegistered(entry.classId));
		CObj<CObjectBase> object = NClassRegistry::CreateObjectById(entry.classId);
		ASSERT_TRUE(IsValid(object));
		const CObjectBase &made = *object;
		EXPECT_TRUE(typeid(made) == *entry.type);
		EXPECT_EQ(NClassRegistry::GetClassId(object), entry.classId);
	}
}

TEST(WorldRegistrations, NoTwoClassesShareAnId)
{
	std::set<uint32_t> ids;
	for (const NWorld::SWorldClass &entry : NWorld::GetWorldModelClasses())
		EXPECT_TRUE(ids.insert(entry.classId).second) << entry.name;
	// The ids the file formats fix for the world and its floors, terrain and objectives.
	for (uint32_t id : {0x200C2C12u, 0x16125D00u, 0x200C2C0Cu, 0x7516D580u, 0x200C2C13u, 0x160C4300u})
		EXPECT_EQ(ids.count(id), 1u) << std::hex << id;
}
} // namespace
