// The surface records: the chunk order Serialize writes, sources compiled,
// read back and dumped to the same bytes, and the defaults that absent
// chunks keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "scene/records/surface_records.h"
#include "world/records/tests/chunk_order_recorder.h"
#include "world/records/tests/db_record_test_helpers.h"

// Checks texture, cube texture, material, spot and font records from both ends: the chunks a new
// record writes, and the objects that come out of a loaded image. The round trip compiles SOURCE,
// checks the loaded fields, dumps the image to text and compiles that again. The other tests look
// at new records without any load and at a hand-written cube texture with unsuitable faces. All of
// them work on the one record cache, which the fixture clears.
LINK_REGISTRATION_UNIT(SurfaceRecords)

namespace NSurfaceRecordsTest
{
namespace
{
using namespace NDb;
using namespace NDbTest;

class SurfaceRecordsTest : public ::testing::Test
{
protected:
	void SetUp() override { ClearCache(); }
	void TearDown() override { ClearCache(); }
};

TEST_F(SurfaceRecordsTest, SerializeWritesChunksInTheRecordsOrder)
{
	// The ids are compared as whole lists, so the holes count as well: a material writes no chunk
	// 17, 23 or 28. New records are used, which means that fields still at their defaults are
	// written too.
	const struct
	{
		uint32_t classId;
		std::vector<int> order;
	} cases[] = {
		{STexture::typeID, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
		{SCubeTexture::typeID, {7, 8, 9, 10, 11, 12}},
		{SMaterial::typeID, {14, 15, 16, 18, 19, 20, 21, 22, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35}},
		{SSpot::typeID, {2}},
		{SFont::typeID, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
	};
	for (const auto &c : cases)
	{
		CObj<CObjectBase> record = NClassRegistry::CreateObjectById(c.classId);
		ASSERT_NE(record.GetPtr(), nullptr) << std::hex << c.classId;
		CChunkOrderRecorder recorder;
		record->Serialize(recorder);
		EXPECT_EQ(recorder.top, c.order) << std::hex << c.classId;
	}
}

// Texture 5 is named by the cube texture, the material and the font, so the test can check that
// all three reach one shared object. Faces 1, 2, 4 and 5 and most material fields are left out on
// purpose.
const char *const SOURCE = R"(<Base>
	<STexture ID="5">
		<FileName>Textures/ground.dds</FileName><TextureType>1</TextureType><AddressMode>1</AddressMode>
		<PackedColor>0x80FF4020</PackedColor><ReadAtOnce>1</ReadAtOnce><Flag24>2</Flag24><Value23>77</Value23>
	</STexture>
	<STexture ID="6"><FileName>Textures/sky_px.dds</FileName></STexture>
	<SCubeTexture ID="2"><Face0>STexture:6</Face0><Face3>STexture:5</Face3></SCubeTexture>
	<SMaterial ID="9">
		<MainTexture>STexture:5</MainTexture><Texture29>STexture:6</Texture29><SpecularPower>12.5</SpecularPower>
		<Vector14>0.25 0.5 1</Vector14><MaterialKind>3</MaterialKind><BlendMode>2</BlendMode><Value32>1</Value32>
	</SMaterial>
	<SSpot ID="4"><Material>SMaterial:9</Material></SSpot>
	<SFont ID="3"><Texture>STexture:5</Texture><Name>System</Name><Value10>16</Value10></SFont>
</Base>
)";

TEST_F(SurfaceRecordsTest, SourcesCompileReadBackAndDumpToTheSameBytes)
{
	nstl::vector<uint8_t> image;
	std::string errors;
	ASSERT_TRUE(CompileSource(SOURCE, &image, &errors)) << errors;
	// Emptied so that the lookups below are answered from the loaded image and not by anything the
	// compile left behind.
	ClearCache();
	LoadImage(image);
	PostLoadAll();

	const STexture *texture = Record<STexture>(5);
	ASSERT_NE(texture, nullptr);
	EXPECT_STREQ(texture->FileName.c_str(), "Textures/ground.dds");
	EXPECT_EQ(texture->TextureType, 1);
	EXPECT_EQ(texture->AddressMode, 1);
	// The value is above the largest signed 32-bit number, so the source reader must take
	// hexadecimal text as unsigned. As ARGB it is alpha 80, red FF, green 40, blue 20.
	EXPECT_EQ(texture->PackedColor, 0x80FF4020u);
	EXPECT_EQ(texture->ReadAtOnce, 1);
	// A Flag field is a plain byte, not a boolean: the 2 must not be reduced to 1.
	EXPECT_EQ(texture->Flag24, 2);
	EXPECT_EQ(texture->Value23, 77u);

	const SCubeTexture *cube = Record<SCubeTexture>(2);
	ASSERT_NE(cube, nullptr);
	EXPECT_EQ(cube->Faces[0].GetPtr(), Record<STexture>(6));
	// A face the source leaves out is null, and the faces given keep their own index instead of
	// moving up.
	EXPECT_EQ(cube->Faces[1].GetPtr(), nullptr);
	EXPECT_EQ(cube->Faces[3].GetPtr(), texture);

	const SMaterial *material = Record<SMaterial>(9);
	ASSERT_NE(material, nullptr);
	EXPECT_EQ(material->MainTexture.GetPtr(), texture);
	EXPECT_EQ(material->Texture29.GetPtr(), Record<STexture>(6));
	EXPECT_EQ(material->SpecularPower, 12.5f);
	EXPECT_EQ(material->Vector14, CVec3(0.25f, 0.5f, 1.0f));
	EXPECT_EQ(material->MaterialKind, 3);
	EXPECT_EQ(material->BlendMode, 2);
	EXPECT_EQ(material->Value32, 1);
	// Chunks 25 and 30 are absent: the defaults stay.
	EXPECT_EQ(material->Flag25, 1);
	EXPECT_EQ(material->AlphaScale, 5.0f);

	EXPECT_EQ(Record<SSpot>(4)->Material.GetPtr(), material);

	const SFont *font = Record<SFont>(3);
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(font->Texture.GetPtr(), texture);
	EXPECT_STREQ(font->Name.c_str(), "System");
	// The source's 16 replaces the default 20, while the fields it does not mention keep 400, 1
	// and the default face name.
	EXPECT_EQ(font->Value10, 16);
	EXPECT_EQ(font->Value16, 400);
	EXPECT_EQ(font->Flag13, 1);
	EXPECT_STREQ(font->FaceName.c_str(), "Times New Roman");

	std::string dumped;
	ASSERT_TRUE(DumpImage(image, &dumped, &errors)) << errors;
	ClearCache();
	nstl::vector<uint8_t> again;
	ASSERT_TRUE(CompileSource(dumped, &again, &errors)) << errors << dumped;
	// A byte comparison also catches fields that the checks above do not read, provided they reach
	// the image.
	EXPECT_TRUE(again == image) << dumped;
}

TEST_F(SurfaceRecordsTest, DefaultsOfANewRecord)
{
	// No image is involved: the defaults come from the constructor, and a load changes only the
	// fields whose chunks are present.
	const SFont font;
	EXPECT_STREQ(font.FaceName.c_str(), "Times New Roman");
	EXPECT_EQ(font.Value10, 20);
	EXPECT_EQ(font.Value16, 400);
	EXPECT_EQ(font.Flag12, 0);
	EXPECT_EQ(font.Flag13, 1);
	EXPECT_TRUE(font.Name.empty());
	const SMaterial material;
	EXPECT_EQ(material.Flag25, 1);
	EXPECT_EQ(material.AlphaScale, 5.0f);
	EXPECT_EQ(material.MainTexture.GetPtr(), nullptr);
}

TEST_F(SurfaceRecordsTest, AFaceNamingAnotherClassReadsAsNull)
{
	// Chunks 7, 8 and 9 are faces 0, 1 and 2. They cover a wrong class, the right class with
	// number 0, which means null, and a proper reference.
	LoadImage(EntryImage(SCubeTexture::typeID, 1, [](IBinSaver &s) {
		Ref(s, 7, SMaterial::typeID, 1); // not a texture
		Ref(s, 8, STexture::typeID, 0);  // null
		Ref(s, 9, STexture::typeID, 3);
	}));
	PostLoadAll();
	const SCubeTexture *cube = Record<SCubeTexture>(1);
	ASSERT_NE(cube, nullptr);
	EXPECT_EQ(cube->Faces[0].GetPtr(), nullptr);
	EXPECT_EQ(cube->Faces[1].GetPtr(), nullptr);
	ASSERT_NE(cube->Faces[2].GetPtr(), nullptr);
	// Texture 3 has no data in this image. The reference still gives an object that knows its
	// number, so a non-null face does not prove that its texture was loaded.
	EXPECT_EQ(cube->Faces[2]->GetRecordNumber(), 3);
}
} // namespace
} // namespace NSurfaceRecordsTest
