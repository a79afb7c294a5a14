// The model, geometry, skeleton, AI geometry and character records: every
// field compiled from a source and read back, the defaults of absent chunks,
// references of the wrong class read as null, lists of references keeping a
// null element, and the demo models naming their geometries and skeletons.
#include <gtest/gtest.h>

#include "fileio/data_storage.h"
#include "misc/class_registry.h"
#include "scene/records/animation_records.h"
#include "scene/records/model_records.h"
#include "world/records/tests/db_record_test_helpers.h"

// Loads model, geometry, skeleton and character records in three ways and looks them up by class
// and number. The first test compiles a source text, the second writes chunks by hand to produce
// references a source would not normally hold, and the third mounts the built demo data. In each
// case PostLoadAll runs before the first lookup, and most checks compare a reference with the
// record found by number.
LINK_REGISTRATION_UNIT(SceneRecords)

namespace
{
using namespace NDb;
using namespace NDbTest;

class ModelRecordsTest : public ::testing::Test
{
protected:
	// SModel 1 and SGeometry 2 are defined by two of the tests with different contents, so a
	// record left in the cache by one could answer the lookups of the other.
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

TEST_F(ModelRecordsTest, SourcesCompileWithEveryField)
{
	// References are written as class and number, and numbers count per class. The empty Animation
	// in SModel 1 is a null reference in the middle of the list. SModel 7 gives only a geometry,
	// to show what the absent fields become.
	const std::string source = R"(<Base>
	<SBasicSkelAnim ID="5" /><SBasicSkelAnim ID="6" />
	<SAIGeometry ID="3"><Value7>7</Value7><Vector8>1 2 3</Vector8><Vector9>4 5 6</Vector9><Value10>-10</Value10></SAIGeometry>
	<SGeometry ID="2"><AIGeometry>SAIGeometry:3</AIGeometry><PartCount>2</PartCount><Size>2 4 6</Size><PiecesPerPart><Item>1</Item><Item>3</Item></PiecesPerPart>
		<Center>0 0 3</Center><PartNames><Name>body</Name><Name>cloak</Name></PartNames><SkinnedParts><Item>1</Item><Item>0</Item></SkinnedParts><Values19><Item>1</Item></Values19></SGeometry>
	<SSkeleton ID="4"><Animations><Animation>SBasicSkelAnim:5</Animation></Animations></SSkeleton>
	<SModel ID="1"><Animations><Animation>SBasicSkelAnim:5</Animation><Animation></Animation><Animation>SBasicSkelAnim:6</Animation></Animations>
		<Geometry>SGeometry:2</Geometry><Skeleton>SSkeleton:4</Skeleton><ModelScale>1.5</ModelScale></SModel>
	<SModel ID="7"><Geometry>SGeometry:2</Geometry></SModel>
	<SAnimSet ID="8" /><SAnimSet ID="9" />
	<SCharacter ID="10"><AnimSet>SAnimSet:8</AnimSet><Model>SModel:1</Model><CorpseAnimSet>SAnimSet:9</CorpseAnimSet><CorpseModel>SModel:7</CorpseModel></SCharacter>
</Base>)";
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(CompileSource(source, &image, &errors)) << errors;
	LoadImage(image);
	PostLoadAll();

	const SModel *model = Record<SModel>(1);
	ASSERT_NE(model, nullptr);
	EXPECT_EQ(model->Geometry.GetPtr(), Record<SGeometry>(2));
	EXPECT_EQ(model->Skeleton.GetPtr(), Record<SSkeleton>(4));
	// Three, not two: the empty element keeps its place, so SBasicSkelAnim 6 stays at index 2.
	// Dropping nulls would shift the index of every animation after them.
	ASSERT_EQ(model->Animations.size(), 3u);
	EXPECT_EQ(model->Animations[0].GetPtr(), Record<SBasicSkelAnim>(5));
	EXPECT_EQ(model->Animations[1].GetPtr(), nullptr);
	EXPECT_EQ(model->Animations[2].GetPtr(), Record<SBasicSkelAnim>(6));
	EXPECT_FLOAT_EQ(model->ModelScale, 1.5f);
	// Without chunk 10 the scale stays 1.
	EXPECT_FLOAT_EQ(Record<SModel>(7)->ModelScale, 1.0f);
	// An absent skeleton chunk leaves a null reference, so code that uses a model's skeleton must
	// allow for null.
	EXPECT_EQ(Record<SModel>(7)->Skeleton.GetPtr(), nullptr);

	const SGeometry *geometry = Record<SGeometry>(2);
	EXPECT_EQ(geometry->AIGeometry.GetPtr(), Record<SAIGeometry>(3));
	EXPECT_EQ(geometry->PartCount, 2);
	EXPECT_EQ(geometry->Size, CVec3(2, 4, 6));
	EXPECT_EQ(geometry->Center, CVec3(0, 0, 3));
	ASSERT_EQ(geometry->PiecesPerPart.size(), 2u);
	// The counts run parallel to the parts: part 0 has one piece and part 1 has three.
	EXPECT_EQ(geometry->PiecesPerPart[1], 3);
	ASSERT_EQ(geometry->PartNames.size(), 2u);
	EXPECT_STREQ(geometry->PartNames[1].c_str(), "cloak");
	EXPECT_EQ(geometry->SkinnedParts.size(), 2u);
	EXPECT_EQ(geometry->Values19.size(), 1u);

	const SAIGeometry *shape = Record<SAIGeometry>(3);
	EXPECT_EQ(shape->Value7, 7);
	EXPECT_EQ(shape->Value10, -10);
	EXPECT_EQ(shape->Vector8, CVec3(1, 2, 3));
	EXPECT_EQ(shape->Vector9, CVec3(4, 5, 6));
	EXPECT_EQ(Record<SSkeleton>(4)->Animations.size(), 1u);

	const SCharacter *character = Record<SCharacter>(10);
	EXPECT_EQ(character->animSet.GetPtr(), Record<SAnimSet>(8));
	EXPECT_EQ(character->model.GetPtr(), Record<SModel>(1));
	EXPECT_EQ(character->corpseAnimSet.GetPtr(), Record<SAnimSet>(9));
	EXPECT_EQ(character->corpseModel.GetPtr(), Record<SModel>(7));
}

TEST_F(ModelRecordsTest, ReferencesOfAnotherClassReadAsNull)
{
	// Materials: the second names nothing, the third a texture where a material belongs.
	LoadImage(EntryImage(SModel::typeID, 1, [](IBinSaver &s) {
		// A list of references is a chunk of its own: inner chunk 2 holds the count, here 3, and
		// each element is an inner chunk 1 numbered from 1. Element 1 becomes Materials[0].
		s.StartChunk(8, 1);
		Int(s, 2, 3);
		Ref(s, 1, SMaterial::typeID, 40, 1);
		Ref(s, 1, 0, 0, 2);
		Ref(s, 1, STexture::typeID, 41, 3);
		s.FinishChunk();
		Ref(s, 6, SModel::typeID, 1); // a model where a geometry belongs
	}));
	PostLoadAll();
	const SModel *model = Record<SModel>(1);
	ASSERT_NE(model, nullptr);
	ASSERT_EQ(model->Materials.size(), 3u);
	// Material 40 is not in this image, yet the reference is not null: a reference of the right
	// class yields an object even when no data for it was loaded. Only its class can be checked
	// here.
	ASSERT_NE(model->Materials[0].GetPtr(), nullptr);
	EXPECT_EQ(model->Materials[0].GetPtr()->GetTypeID(), SMaterial::typeID);
	EXPECT_EQ(model->Materials[1].GetPtr(), nullptr);
	// The texture is rejected for its class alone. It leaves a null at its index and does not
	// shorten the list.
	EXPECT_EQ(model->Materials[2].GetPtr(), nullptr);
	EXPECT_EQ(model->Geometry.GetPtr(), nullptr);
	// A geometry without chunk 9: no piece counts, every part one piece.
	LoadImage(EntryImage(SGeometry::typeID, 2, [](IBinSaver &s) { Int(s, 7, 4); }));
	PostLoadAll();
	EXPECT_EQ(Record<SGeometry>(2)->PartCount, 4);
	EXPECT_TRUE(Record<SGeometry>(2)->PiecesPerPart.empty());
}

TEST_F(ModelRecordsTest, DemoModelsNameTheirGeometriesAndSkeletons)
{
	// The path is fixed at build time, so the demo data must have been built into that directory
	// before this test runs.
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	PostLoadAll();
	for (int32_t number : {17001, 17002, 17016, 20001, 20016, 15001})
	{
		const SModel *model = Record<SModel>(number);
		ASSERT_NE(model, nullptr) << number;
		ASSERT_NE(model->Geometry.GetPtr(), nullptr) << number;
		// In the demo data a model and its geometry share one number, so 17001 must lead to
		// geometry 17001.
		EXPECT_EQ(model->Geometry->GetRecordNumber(), number);
		EXPECT_GE(model->Geometry->PartCount, 1) << number;
	}
	// No null check is needed: 15001 is also in the list above, where a missing model already ends
	// the test.
	const SModel *birds = Record<SModel>(15001);
	ASSERT_NE(birds->Skeleton.GetPtr(), nullptr);
	const SAnimSet *set = Record<SAnimSet>(15001);
	ASSERT_NE(set, nullptr);
	ASSERT_FALSE(set->animations.empty());
	EXPECT_STREQ(set->animations[0].name.c_str(), "idle00");
	// The fixture only clears the cache, so the test has to undo its own mount.
	NDataStorage::Shutdown();
}
} // namespace
