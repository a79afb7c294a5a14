// With the texture cache handed to the 2D code, the demo fonts' atlases load
// through their texture records from the data build: the 2D nodes are the
// cache's loaders, their textures have the sizes the DDS files declare, and
// an absent record gives the missing-texture pattern instead of nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/tests/texture_test_support.h"

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "scene/records/surface_records.h"
#include "scene/textures/file_texture.h"
#include "scene2d/text_locale_info.h"
#include "scene2d/texture_source.h"

LINK_REGISTRATION_UNIT(SurfaceRecords)
LINK_REGISTRATION_UNIT(TextureRecordSource2D)

namespace
{
using namespace NGScene;

const int32_t ATLAS_RECORDS[] = {9001, 9002, 9003};

// Width and height from a DDS file's header, read here without our reader.
std::pair<int32_t, int32_t> ReadDDSSize(int32_t record)
{
	std::ifstream in(std::string(ENGINE_BINARY_DIR) + "/data/bin/Textures/" + std::to_string(record), std::ios::binary);
	const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (bytes.size() < 20)
		return {0, 0};
	auto word = [&](size_t at) { return int32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24); };
	return {word(16), word(12)};
}

class TextureRecordsSourceTest : public NGfxTest::CTextureTest
{
protected:
	void SetUp() override
	{
		CTextureTest::SetUp();
		ASSERT_TRUE(StartWith());
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		NDb::PostLoadAll();
	}
	void TearDown() override
	{
		GetFileTextureShare().Clear();
		NDataStorage::Shutdown();
		NDb::ClearCache();
		CTextureTest::TearDown();
	}
};

TEST_F(TextureRecordsSourceTest, TheFontAtlasesLoadThroughTheirRecords)
{
	for (int32_t record : ATLAS_RECORDS)
	{
		const STextureKey key{record, 0};
		CTextureNode *node = GetTextureNode(key);
		ASSERT_NE(node, nullptr) << record;
		EXPECT_EQ(node, GetTextureLoader(key)) << record;
		EXPECT_EQ(FindTextureRecord(node), record);
		NGfx::CTexture *texture = node->GetValue();
		ASSERT_NE(texture, nullptr) << record;
		const auto [width, height] = ReadDDSSize(record);
		EXPECT_GT(width, 0);
		EXPECT_EQ(texture->GetWidth(), width) << record;
		EXPECT_EQ(texture->GetHeight(), height) << record;
	}
	EXPECT_EQ(GetTextureNode(STextureKey{0, 0}), nullptr);
	EXPECT_TRUE(TakeConsoleLines().empty());
}

TEST_F(TextureRecordsSourceTest, AnAbsentRecordGivesTheMissingPattern)
{
	CTextureNode *node = GetTextureNode(STextureKey{8999, 0});
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(FindTextureRecord(node), 8999);
	NGfx::CTexture *texture = node->GetValue();
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->GetWidth(), 128);
	EXPECT_EQ(texture->GetHeight(), 128);
}

TEST_F(TextureRecordsSourceTest, TheLocaleTableDrawsWithTheCachedAtlases)
{
	CObj<CTextLocaleInfo> table = new CTextLocaleInfo;
	ASSERT_EQ(table->GetEntries().size(), 3u);
	for (const CObj<CFontInfo> &entry : table->GetEntries())
	{
		const int32_t record = FindTextureRecord(entry->GetTextureNode());
		EXPECT_NE(record, 0) << entry->GetKey().face.c_str();
		EXPECT_EQ(entry->GetTextureNode(), GetTextureLoader(STextureKey{record, 0}));
	}
}

// Taking the source away brings back the 2D code's own reader, which still
// knows the record of every node it gives out.
TEST_F(TextureRecordsSourceTest, WithoutTheCacheTheOwnReaderLoads)
{
	const TTextureNodeSource cache = SetTextureNodeSource(nullptr);
	ASSERT_NE(cache, nullptr);
	CTextureNode *own = GetTextureNode(STextureKey{9001, 0});
	EXPECT_NE(own, GetTextureLoader(STextureKey{9001, 0}));
	EXPECT_EQ(FindTextureRecord(own), 9001);
	ASSERT_NE(own->GetValue(), nullptr);
	EXPECT_EQ(own->GetValue()->GetWidth(), ReadDDSSize(9001).first);
	SetTextureNodeSource(cache);
	EXPECT_EQ(GetTextureNode(STextureKey{9001, 0}), GetTextureLoader(STextureKey{9001, 0}));
}
} // namespace
