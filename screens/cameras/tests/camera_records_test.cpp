// The camera and cursor records: the demo's, compiled from their sources by
// the record compiler and read back from the mounted data folder, and the
// reading rules of their references.
#include <gtest/gtest.h>

#include "fileio/data_storage.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "screens/cameras/camera_records.h"

LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(CameraRecords)

namespace
{
using namespace NDb;

// A failed assertion in SetUp keeps the test body from running, but TearDown still runs, so
// neither the mount nor its records reach the next test.
class DemoCameraRecordsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Records cached by an earlier test could otherwise be found in place of the mounted ones.
		ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
		ASSERT_NE(FindRecordSlot(SCamerasSet::typeID, 1), nullptr) << "demo.gdb was not loaded";
		PostLoadAll();
	}
	void TearDown() override
	{
		NDataStorage::Shutdown();
		ClearCache();
	}
};

TEST_F(DemoCameraRecordsTest, TheShotRulesOfTheArenasWithoutASetOfTheirOwn)
{
	const SCamerasSet *set = Get<SCamerasSet>(1);
	ASSERT_NE(set, nullptr);
	ASSERT_NE(set->defaultCamera.GetPtr(), nullptr);
	EXPECT_EQ(set->defaultCamera->GetRecordNumber(), 1);
	// The sizes are asserted, not just expected, because the lines after them index into the
	// vectors.
	ASSERT_EQ(set->angleRules.size(), 2u);
	EXPECT_EQ(set->angleRules[0].range, CVec2(-45, 45));
	EXPECT_EQ(set->angleRules[1].camera->GetRecordNumber(), 1);
	ASSERT_EQ(set->areaRules.size(), 1u);
	EXPECT_EQ(set->areaRules[0].area, CVec4(0, 0, 1, 8));
	ASSERT_EQ(set->unitRules.size(), 1u);
	EXPECT_EQ(set->unitRules[0].eventKey, 2);
	// A unit rule may name neither a spell nor a creature; both references then read back as null.
	EXPECT_EQ(set->unitRules[0].spell.GetPtr(), nullptr);
	EXPECT_EQ(set->unitRules[0].creature.GetPtr(), nullptr);

	const SCamera *shot = Get<SCamera>(1);
	ASSERT_NE(shot, nullptr);
	EXPECT_EQ(shot->position, CVec3(-3, 4, -6));
	EXPECT_EQ(shot->rotation, CVec3(-20, 0, 0));
	EXPECT_EQ(shot->fov, 45.0f);
	EXPECT_EQ(shot->anchor, CAMERA_ANCHOR_UNIT);
	ASSERT_NE(Get<SCamera>(31), nullptr);
}

TEST_F(DemoCameraRecordsTest, TheCursorsOfTheScreens)
{
	const SUICursor *pointer = Get<SUICursor>(1);
	ASSERT_NE(pointer, nullptr);
	ASSERT_NE(pointer->image.GetPtr(), nullptr);
	EXPECT_EQ(pointer->image->FileName, nstl::string("Textures/UI/Cursors/arrow.dds"));
	EXPECT_EQ(pointer->GetHotSpotX(), 1);
	EXPECT_TRUE(pointer->fileName.empty());
	for (int32_t kind = 11; kind <= 18; ++kind)
	{
		const SUICursor *scroll = Get<SUICursor>(kind);
		ASSERT_NE(scroll, nullptr) << kind;
		EXPECT_EQ(scroll->GetHotSpotX(), 16);
		EXPECT_EQ(scroll->GetHotSpotY(), 16);
	}
	// Get returns null for a number without a record, where the GetOrCreate of the tests below
	// makes one.
	EXPECT_EQ(Get<SUICursor>(5), nullptr);
}

// The layout of a set's default camera with any record behind it.
struct SAnySetDefault
{
	CRecordRef<CResource> camera;
	int Serialize(IBinSaver &saver)
	{
		// The id must be the one under which SCamerasSet reads its default camera, or the
		// reference would not arrive there.
		saver.AddRecordRef(2, &camera);
		return 0;
	}
};

template <class TFrom, class TTo> void Transfer(TFrom *from, TTo *to)
{
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddStruct(1, from);
	}
	stream.Seek(0);
	CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
	saver.AddStruct(1, to);
}

// No data folder is mounted here: the records are those that GetOrCreate makes, and they are
// cleared again after each test.
class CameraRecordsTest : public ::testing::Test
{
protected:
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

TEST_F(CameraRecordsTest, AReferenceToARecordOfAnotherClassLoadsAsNull)
{
	// Both records have the number 5, so only their class can tell a right reference from a wrong
	// one.
	SCamera *shot = GetOrCreate<SCamera>(5);
	STexture *texture = GetOrCreate<STexture>(5);
	ASSERT_TRUE(shot && texture);
	SAnySetDefault written;
	written.camera = shot;
	SCamerasSet set;
	Transfer(&written, &set);
	EXPECT_EQ(set.defaultCamera.GetPtr(), shot);
	// The set still holds the shot from the first transfer, so a null afterwards shows that
	// loading overwrote the reference and did not just skip it.
	written.camera = texture;
	Transfer(&written, &set);
	EXPECT_EQ(set.defaultCamera.GetPtr(), nullptr);
}

TEST_F(CameraRecordsTest, AnEmptySetLoadsWithThreeEmptyVectors)
{
	SCamerasSet empty;
	SCamerasSet loaded;
	// The target is filled first, so that empty vectors and a null camera can only come from the
	// load.
	loaded.areaRules.resize(2);
	loaded.angleRules.resize(1);
	loaded.unitRules.resize(3);
	loaded.defaultCamera = GetOrCreate<SCamera>(2);
	Transfer(&empty, &loaded);
	EXPECT_EQ(loaded.defaultCamera.GetPtr(), nullptr);
	EXPECT_TRUE(loaded.areaRules.empty());
	EXPECT_TRUE(loaded.angleRules.empty());
	EXPECT_TRUE(loaded.unitRules.empty());
	// A set made on the stack has no record number, and loading fields into it gives it none.
	EXPECT_EQ(loaded.GetRecordNumber(), -1);
}

TEST_F(CameraRecordsTest, RulesAndCursorsKeepEveryField)
{
	SCamerasSet set;
	set.unitRules.resize(1);
	set.unitRules[0].camera = GetOrCreate<SCamera>(3);
	set.unitRules[0].spell = GetOrCreate<SSpell>(4);
	set.unitRules[0].eventKey = 2;
	set.areaRules.resize(1);
	set.areaRules[0].area = CVec4(1, 2, 3, 4);
	SCamerasSet loaded;
	Transfer(&set, &loaded);
	ASSERT_EQ(loaded.unitRules.size(), 1u);
	EXPECT_EQ(loaded.unitRules[0].camera.GetPtr(), set.unitRules[0].camera.GetPtr());
	EXPECT_EQ(loaded.unitRules[0].spell.GetPtr(), set.unitRules[0].spell.GetPtr());
	EXPECT_EQ(loaded.unitRules[0].eventKey, 2);
	ASSERT_EQ(loaded.areaRules.size(), 1u);
	// A rule without a camera is kept as such: it never matches.
	EXPECT_EQ(loaded.areaRules[0].camera.GetPtr(), nullptr);
	EXPECT_EQ(loaded.areaRules[0].area, CVec4(1, 2, 3, 4));

	SUICursor cursor;
	cursor.image = GetOrCreate<STexture>(9);
	// Chosen to tell the roundings apart: the nearest pixel to 7.9 would be 8, and rounding -0.5
	// down would give -1.
	cursor.hotSpot = CVec2(7.9f, -0.5f);
	cursor.secondPair = CVec2(3, 4);
	cursor.fileName = "busy.ani";
	SUICursor back;
	Transfer(&cursor, &back);
	EXPECT_EQ(back.image.GetPtr(), cursor.image.GetPtr());
	EXPECT_EQ(back.fileName, nstl::string("busy.ani"));
	EXPECT_EQ(back.secondPair, CVec2(3, 4));
	// Whole pixels toward zero.
	EXPECT_EQ(back.GetHotSpotX(), 7);
	EXPECT_EQ(back.GetHotSpotY(), 0);
}
} // namespace
