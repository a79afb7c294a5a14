// The process-wide text locale table: made and registered on first use only.
#include <gtest/gtest.h>

#include "scene2d/text_locale_info.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"

namespace
{
class COtherService : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(COtherService);
};

TEST(TextLocaleInfoTest, MadeAndRegisteredOnce)
{
	ClearSingletons();
	EXPECT_EQ(GetSingleton(0x2016EB40), nullptr);
	NGScene::CTextLocaleInfo *info = GetTextLocaleInfo();
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(GetSingleton(0x2016EB40), info);
	// The registry's reference is the only one.
	EXPECT_EQ(info->GetOwningWord(), 1u);
	EXPECT_EQ(GetTextLocaleInfo(), info);
	EXPECT_EQ(info->GetOwningWord(), 1u);
	EXPECT_EQ(NClassRegistry::GetClassId(info), 0x02931162u);

	// After the registry is cleared the next request makes a new table.
	CPtr<NGScene::CTextLocaleInfo> old = info;
	ClearSingletons();
	EXPECT_FALSE(IsValid(old));
	EXPECT_NE(GetTextLocaleInfo(), old.GetPtr());
	ClearSingletons();
}

TEST(TextLocaleInfoTest, AnotherServiceUnderTheIdIsReplaced)
{
	ClearSingletons();
	SetSingleton(new COtherService, 0x2016EB40);
	NGScene::CTextLocaleInfo *info = GetTextLocaleInfo();
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(GetSingleton(0x2016EB40), info);
	ClearSingletons();
}

TEST(TextLocaleInfoTest, UpdateKeepsTheScreenSize)
{
	NGScene::CTextLocaleInfo info;
	info.Update(CVec2(1024, 768));
	EXPECT_EQ(info.GetScreenSize(), CVec2(1024, 768));
	CObj<NGScene::CTextLocaleInfo> copy = static_cast<NGScene::CTextLocaleInfo *>(info.Clone());
	EXPECT_EQ(copy->GetScreenSize(), CVec2(1024, 768));
}
} // namespace
