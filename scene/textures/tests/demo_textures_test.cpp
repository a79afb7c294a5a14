// The demo data's textures: every texture record of the compiled demo
// database loads its ImageMagick-made file on the recording device (none
// falls back to the missing-texture pattern, nothing is reported), and the
// sky cube assembles from its six faces.
#include <gtest/gtest.h>

#include "gfx/tests/texture_test_support.h"

#include "fileio/data_storage.h"
#include "misc/class_registry.h"
#include "scene/textures/file_cube_texture.h"
#include "scene/textures/file_texture.h"

LINK_REGISTRATION_UNIT(SurfaceRecords)

using namespace NGScene;

namespace
{
class DemoTexturesTest : public NGfxTest::CTextureTest
{
protected:
	void SetUp() override
	{
		CTextureTest::SetUp();
		ASSERT_TRUE(StartWith());
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
		ASSERT_NE(NDb::FindRecordSlot(NDb::STexture::typeID, 3001), nullptr) << "demo.gdb was not loaded";
		NDb::PostLoadAll();
		TakeConsoleLines();
	}
	void TearDown() override
	{
		GetFileTextureShare().Clear();
		GetFileCubeTextureShare().Clear();
		NDb::ClearCache();
		NDataStorage::Shutdown();
		CTextureTest::TearDown();
	}
};

TEST_F(DemoTexturesTest, EveryTextureRecordLoadsItsFile)
{
	int count = 0;
	CObj<NDb::IDBIterator> it = NDb::CreateIterator(NDb::STexture::typeID);
	for (it->Begin(); !it->IsEnd(); it->Next())
	{
		NDb::STexture *record = dynamic_cast<NDb::STexture *>(it->Get());
		if (record == nullptr)
			continue;
		SCOPED_TRACE(record->FileName.c_str());
		++count;
		CObj<CFileTexture> loader = GetTextureLoader(record);
		NGfx::CTexture *texture = loader->GetValue();
		ASSERT_NE(texture, nullptr);
		// The pattern is 128 x 128 with one level; no demo texture is.
		EXPECT_FALSE(texture->GetWidth() == 128 && texture->GetHeight() == 128 && texture->GetLevels() == 1);
		EXPECT_EQ(texture->GetClamp(), record->AddressMode == 1 ? 0 : 1);
	}
	EXPECT_GE(count, 23); // one record per file of the texture list
	EXPECT_TRUE(TakeConsoleLines().empty());
}

TEST_F(DemoTexturesTest, SkyCubeAssemblesFromItsFaces)
{
	CObj<CFileCubeTexture> sky = GetCubeTextureLoader(1);
	NGfx::CCubeTexture *cube = sky->GetValue();
	ASSERT_NE(cube, nullptr);
	EXPECT_EQ(cube->GetSize(), 64);
	EXPECT_EQ(cube->GetLevels(), 6);
	EXPECT_TRUE(TakeConsoleLines().empty());
}
} // namespace
