// The model file loaders read "bin\<folder>\<record>" of the data storage:
// a skeleton file gives its model's skeleton and name; a missing or damaged
// file gives an object without contents and no skeleton for any model; an
// animation file loaded through fileio's animation share gives the same
// text markers to the world's lookups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "anim/model_file_loaders.h"
#include "anim/model_file_writer.h"
#include "anim/tests/arm_fixture.h"
#include "fileio/animation_file_share.h"
#include "fileio/animation_lookups.h"
#include "fileio/data_storage.h"
#include "fileio/file_requests.h"

namespace
{
using namespace NAnimation;
namespace fs = std::filesystem;

void WriteFile(const fs::path &path, const nstl::vector<uint8_t> &bytes)
{
	fs::create_directories(path.parent_path());
	std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ModelFileLoadersTest : public ::testing::Test
{
protected:
	fs::path tmp;

	void SetUp() override
	{
		char pattern[] = "/tmp/model_loaders_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		tmp = pattern;
		nstl::vector<uint8_t> arm;
		WriteModelFile(MakeArmFile(), &arm);
		WriteFile(tmp / "bin" / "Skeletons" / "5", arm);
		WriteFile(tmp / "bin" / "Animations" / "9", arm);
		nstl::vector<uint8_t> damaged = arm;
		damaged.resize(damaged.size() / 2);
		WriteFile(tmp / "bin" / "Skeletons" / "6", damaged);
		ASSERT_TRUE(NDataStorage::Mount(tmp.string().c_str()));
	}
	void TearDown() override
	{
		GetSkeletonFileShare().Clear();
		GetAnimFileShare().Clear();
		NGScene::StepPrecaches();
		NDataStorage::Shutdown();
		fs::remove_all(tmp);
	}
};

TEST_F(ModelFileLoadersTest, SkeletonFileGivesItsModelsSkeleton)
{
	CModelFile *file = GetSkeletonFile(5);
	ASSERT_NE(file, nullptr);
	ASSERT_NE(file->GetInfo(), nullptr);
	const SSkeleton *skeleton = GetModelSkeleton(file, 0);
	ASSERT_NE(skeleton, nullptr);
	EXPECT_EQ(skeleton->bones.size(), 2u);
	EXPECT_EQ(FindBone(*skeleton, "lower"), 1);
	EXPECT_EQ(FindBone(*skeleton, "Lower"), -1);
	EXPECT_STREQ(GetModelName(file, 0), "arm");
	EXPECT_EQ(GetModelSkeleton(file, 1), nullptr);
	EXPECT_EQ(GetModelSkeleton(file, -1), nullptr);
	// Read once: the cache's loader keeps the same object.
	EXPECT_EQ(GetSkeletonFile(5), file);
}

TEST_F(ModelFileLoadersTest, MissingOrDamagedFilesGiveNoSkeleton)
{
	for (int32_t record : {6, 7})
	{
		CModelFile *file = GetSkeletonFile(record);
		ASSERT_NE(file, nullptr) << record;
		EXPECT_EQ(file->GetInfo(), nullptr) << record;
		for (int32_t model : {-1, 0, 1})
		{
			EXPECT_EQ(GetModelSkeleton(file, model), nullptr) << record;
			EXPECT_EQ(GetModelName(file, model), nullptr) << record;
		}
	}
}

TEST_F(ModelFileLoadersTest, AnimationFileFeedsTheWorldsMarkerLookups)
{
	CModelFile *file = GetAnimationFile(9);
	ASSERT_NE(file, nullptr);
	ASSERT_NE(file->GetInfo(), nullptr);
	EXPECT_STREQ(file->GetInfo()->animations[0].name.c_str(), "bend");
	nstl::vector<SAnimTextEntry> entries;
	GetAnimationTextEntries(SAnimationKey{9, 0}, u"action", &entries);
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_FLOAT_EQ(entries[0].time, 0.5f);
	EXPECT_EQ(GetAnimation(SAnimationKey{9, 1}), nullptr);
}
} // namespace
