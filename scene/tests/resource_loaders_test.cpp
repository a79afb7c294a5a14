// Resource loaders and their shares: one loader per key, the lazy loader's
// two steps over a file request, and the share's saved table, which keeps
// the objects of loaders alive before a load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "scene/resource_loaders.h"

namespace
{
// The object a test loader builds: the bytes of its file as text.
class CText : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CText);

public:
	std::string text;
};

int filesRead = 0;

class CTextLoader : public NGScene::CLazyResourceLoader<int32_t, CText>
{
	RESOURCE_LOADER_METHODS(CTextLoader);

protected:
	NGScene::CFileRequest *CreateRequest() override
	{
		++filesRead;
		return NGScene::CreateFileRequest("Texts", key);
	}
	void CreateFromRequest(NGScene::CFileRequest *request) override
	{
		CText *text = new CText;
		CMemoryStream &stream = request->GetStream();
		text->text.assign(stream.GetBuffer(), static_cast<size_t>(stream.GetSize()));
		pValue = text;
	}
};
REGISTER_CLASS(0x7E5700A1, CTextLoader)
REGISTER_CLASS(0x7E5700A2, NGScene::CResourcePrecache<CTextLoader>)

constexpr int32_t SHARE_CHUNK = 97;
NGScene::CResourceShare<int32_t, CTextLoader> share(SHARE_CHUNK);

// A data folder with "bin\Texts\1" and "bin\Texts\2", mounted for one test.
class CResourceLoadersTest : public testing::Test
{
protected:
	std::filesystem::path folder;

	void SetUp() override
	{
		folder = std::filesystem::temp_directory_path() / ("loaders_test_" + std::to_string(getpid()));
		std::filesystem::create_directories(folder / "bin" / "Texts");
		std::ofstream(folder / "bin" / "Texts" / "1") << "first";
		std::ofstream(folder / "bin" / "Texts" / "2") << "second";
		ASSERT_TRUE(NDataStorage::Mount((folder.string() + "/").c_str()));
		filesRead = 0;
		share.Clear();
	}
	void TearDown() override
	{
		share.Clear();
		ClearFrameRing();
		NDataStorage::Shutdown();
		std::filesystem::remove_all(folder);
	}
};

std::vector<uint8_t> SaveShare()
{
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		share.Serialize(*saver);
	}
	return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

void LoadShare(const std::vector<uint8_t> &file)
{
	CMemoryStream stream;
	stream.Write(file.data(), static_cast<int>(file.size()));
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	share.Serialize(*saver);
}

TEST_F(CResourceLoadersTest, OneLoaderPerKeyUntilItIsDestroyed)
{
	CObj<CTextLoader> first = share.Get(1);
	EXPECT_EQ(share.Get(1), first.GetPtr());
	EXPECT_NE(share.Get(2), first.GetPtr());
	EXPECT_EQ(first->GetKey(), 1);
	EXPECT_EQ(filesRead, 0); // a miss builds nothing
	first = nullptr;         // the last owner lets go: destroyed
	CObj<CTextLoader> again = share.Get(1);
	EXPECT_FALSE(again->IsContentsDestroyed());
	EXPECT_EQ(again->GetKey(), 1);
}

TEST_F(CResourceLoadersTest, LazyLoaderBuildsOnItsSecondRecalculation)
{
	CObj<CTextLoader> loader = share.Get(1);
	EXPECT_EQ(loader->GetValue(), nullptr); // the request is made and read
	EXPECT_EQ(filesRead, 1);
	CText *text = loader->GetValue();
	ASSERT_NE(text, nullptr);
	EXPECT_EQ(text->text, "first");
	EXPECT_EQ(loader->GetValue(), text);

	// The frame's refresh builds it too once its request is read.
	CObj<CTextLoader> other = share.Get(2);
	other->GetValue();
	AdvanceFrameRing();
	other->Refresh();
	ASSERT_NE(other->GetValue(), nullptr);
	EXPECT_EQ(other->GetValue()->text, "second");

	// Destroying the contents keeps the key and builds again on demand.
	loader->DestroyContents();
	EXPECT_EQ(loader->GetKey(), 1);
	loader->GetValue();
	EXPECT_EQ(loader->GetValue()->text, "first");
}

TEST_F(CResourceLoadersTest, MissingFileBuildsFromNoBytes)
{
	CObj<CTextLoader> loader = share.Get(3);
	loader->GetValue();
	ASSERT_NE(loader->GetValue(), nullptr);
	EXPECT_EQ(loader->GetValue()->text, "");
}

TEST_F(CResourceLoadersTest, LoadingASaveKeepsWhatLiveLoadersBuilt)
{
	CObj<CTextLoader> live = share.Get(1);
	live->GetValue();
	CText *built = live->GetValue();
	CObj<CTextLoader> dropped = share.Get(2);
	dropped->GetValue();
	dropped->GetValue();
	const std::vector<uint8_t> file = SaveShare();
	ASSERT_FALSE(file.empty());
	dropped = nullptr;
	filesRead = 0;

	LoadShare(file);
	CTextLoader *loaded = share.Get(1);
	EXPECT_EQ(loaded->GetKey(), 1);
	EXPECT_EQ(loaded->GetValue(), built);
	CTextLoader *empty = share.Get(2);
	EXPECT_EQ(empty->GetKey(), 2);
	EXPECT_EQ(empty->GetValue(), nullptr);
	EXPECT_EQ(filesRead, 1); // only the loader whose old one was gone reads its file
	EXPECT_EQ(empty->GetValue()->text, "second");
}
TEST_F(CResourceLoadersTest, UnusedLoaderExpiresAfterTheFrameRing)
{
	CObj<CTextLoader> loader = share.Get(1);
	AdvanceFrameRing();
	loader->Refresh(); // renews its place in the ring
	loader->GetValue();
	ASSERT_NE(loader->GetValue(), nullptr);
	CTextLoader *raw = share.Get(1);
	EXPECT_EQ(raw, loader.GetPtr());
	loader = nullptr; // the ring still holds it
	EXPECT_FALSE(share.Get(1)->IsContentsDestroyed());
	EXPECT_EQ(share.Get(1), raw);
	for (int i = 0; i < FRAME_RING_SLOTS; ++i)
		AdvanceFrameRing();
	// 4,096 frames without a refresh: the ring let go; the key gets a new, empty loader.
	CObj<CTextLoader> fresh = share.Get(1);
	EXPECT_FALSE(fresh->IsContentsDestroyed());
	filesRead = 0;
	EXPECT_EQ(fresh->GetValue(), nullptr);
	EXPECT_EQ(filesRead, 1);
}

TEST_F(CResourceLoadersTest, LoaderRefreshedEveryFewFramesStaysAlive)
{
	CObj<CTextLoader> loader = share.Get(1);
	loader->GetValue();
	loader->GetValue();
	CTextLoader *raw = loader.GetPtr();
	AdvanceFrameRing();
	loader->Refresh();
	loader = nullptr;
	for (int i = 0; i < 2 * FRAME_RING_SLOTS; ++i)
	{
		AdvanceFrameRing();
		if (i % 50 == 0)
			share.Get(1)->Refresh();
	}
	EXPECT_EQ(share.Get(1), raw);
	EXPECT_NE(raw->GetValue(), nullptr);
}

// A resource node that never yields its object.
class CNever : public NGScene::CHoldedPtrFuncBase<CText>
{
	OBJECT_NOCOPY_METHODS(CNever);

public:
	int recalcs = 0;
	void Recalc() override { ++recalcs; }
};

TEST_F(CResourceLoadersTest, PrecacheWaitsBoundedAndStepsThroughTheList)
{
	CObj<CTextLoader> loader = share.Get(2);
	CObj<NGScene::CResourcePrecache<CTextLoader>> precache = new NGScene::CResourcePrecache<CTextLoader>(loader);
	EXPECT_EQ(filesRead, 1); // the first step made the request
	EXPECT_TRUE(precache->Wait());
	EXPECT_EQ(loader->GetValue()->text, "second");

	// A node that never yields an object: Wait recalculates once more and reports it unavailable.
	CObj<CNever> never = new CNever;
	CObj<NGScene::CResourcePrecache<CNever>> stuck = new NGScene::CResourcePrecache<CNever>(never);
	never->recalcs = 0;
	EXPECT_FALSE(stuck->Wait());
	EXPECT_EQ(never->recalcs, 2);

	// The per-frame list: a destroyed precache is skipped and the list emptied.
	NGScene::AddPrecache(stuck);
	NGScene::AddPrecache(precache);
	precache->DestroyContents();
	NGScene::StepPrecaches();
	EXPECT_EQ(NGScene::GetPrecacheCount(), 0);
}

TEST_F(CResourceLoadersTest, SavedPrecacheJoinsTheListWhenLoaded)
{
	CObj<CTextLoader> loader = share.Get(1);
	CObj<NGScene::CResourcePrecache<CTextLoader>> precache = new NGScene::CResourcePrecache<CTextLoader>(loader);
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &precache);
	}
	stream.Seek(0);
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	CObj<NGScene::CResourcePrecache<CTextLoader>> loaded;
	saver->AddObj(1, &loaded);
	ASSERT_TRUE(loaded);
	EXPECT_EQ(NGScene::GetPrecacheCount(), 1);
	NGScene::StepPrecaches();
	EXPECT_EQ(NGScene::GetPrecacheCount(), 0);
	ASSERT_TRUE(loaded->GetNode());
	EXPECT_NE(loaded->GetNode()->GetValue(), nullptr);
}

TEST_F(CResourceLoadersTest, SaverRegistrantsWriteOneChunkPerCache)
{
	int caches = 0;
	for (CBasicShareBase *s = CBasicShareBase::GetFirstShare(); s; s = s->GetNextShare())
		++caches;
	EXPECT_GE(caches, 1);
	share.Get(1)->GetValue();
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		NGScene::SerializeSaverRegistrants(*saver);
	}
	EXPECT_GT(stream.GetSize(), 0);
	stream.Seek(0);
	share.Clear();
	CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
	NGScene::SerializeSaverRegistrants(*saver);
	EXPECT_EQ(share.GetEntryCount(), 1u);
	EXPECT_EQ(share.Get(1)->GetKey(), 1);
}

TEST(ResourceKeys, HashesAndEquality)
{
	nstl::hash<NGScene::STextureKey> textureHash;
	EXPECT_EQ(textureHash(NGScene::STextureKey{77, 3}), 77u);
	EXPECT_NE((NGScene::STextureKey{77, 3}), (NGScene::STextureKey{77, 1}));
	nstl::hash<NGScene::SPartAndSkeletonKey> meshHash;
	const NGScene::SPartAndSkeletonKey key{5, 3, 9, 6, 0};
	EXPECT_EQ(meshHash(key), 5u ^ 3u ^ 6u);
	NGScene::SPartAndSkeletonKey other = key;
	other.model = -1;
	EXPECT_NE(key, other);
	EXPECT_EQ(key, (NGScene::SPartAndSkeletonKey{5, 3, 9, 6, 0}));
}
} // namespace
