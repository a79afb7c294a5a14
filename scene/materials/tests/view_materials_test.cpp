// The materials of a view on the recording device: parameters filled from a
// material record, one material per record and per colour while it lives,
// the colour tables' keys, and the sky adapter following its source.
#include <gtest/gtest.h>

#include <unistd.h>

#include "gfx/tests/texture_test_support.h"

#include "fileio/data_storage.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "gfx/device_state.h"
#include "scene/materials/material_share.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/textures/color_texture.h"
#include "scene/textures/file_cube_texture.h"
#include "scene/textures/file_texture.h"
#include "scene/textures/tests/dds_test_files.h"

using namespace NGScene;

namespace
{
namespace fs = std::filesystem;

// A material that keeps the parameters it was made from.
class CParamsMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CParamsMaterial);

public:
	SMaterialParams params;
};

} // namespace
REGISTER_CLASS(0x7E5700B1, CParamsMaterial)
namespace
{
// Counts factory calls, so a test can tell a material answered from a table from one that was
// built; SetUp sets it back to 0.
int madeCount = 0;
IMaterial *MakeParamsMaterial(const SMaterialParams &params)
{
	++madeCount;
	CParamsMaterial *material = new CParamsMaterial;
	material->params = params;
	return material;
}

// The cast is unchecked: it holds only for a non-null material made by MakeParamsMaterial. The
// reference points into the material, so the caller must keep that material alive while reading
// it.
const SMaterialParams &ParamsOf(IMaterial *material) { return static_cast<CParamsMaterial *>(material)->params; }

// Gives each test a mounted temporary folder with one texture file and puts MakeParamsMaterial in
// as the material factory. Mount, factory, record cache and texture shares are global, so TearDown
// undoes them for the next test.
class ViewMaterialsTest : public NGfxTest::CTextureTest
{
protected:
	fs::path folder;
	TMaterialFactory oldFactory = nullptr;

	void SetUp() override
	{
		CTextureTest::SetUp();
		ASSERT_TRUE(StartWith());
		// The process number keeps test processes running at the same time out of each other's
		// folder.
		folder = fs::temp_directory_path() / ("view_materials_" + std::to_string(getpid()));
		fs::create_directories(folder);
		// DXT5 stores each 4x4 block in 16 bytes, so 8x8 pixels are 2 x 2 blocks, or 4 * 16 = 64
		// bytes.
		const std::vector<uint8_t> file = NDDSTest::MakeDDS({.width = 8, .height = 8, .fourCC = "DXT5"}, 4 * 16);
		// The stream is a temporary, destroyed at the end of the statement, so the file is flushed
		// and closed before the folder is mounted.
		std::ofstream(folder / "rock.dds", std::ios::binary).write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
		ASSERT_TRUE(NDataStorage::Mount((folder.string() + "/").c_str()));
		NDb::ClearCache();
		oldFactory = SetMaterialFactory(&MakeParamsMaterial);
		madeCount = 0;
	}
	void TearDown() override
	{
		// The previous factory comes back first; the file goes only after the storage that has it
		// mounted is shut down.
		SetMaterialFactory(oldFactory);
		GetFileTextureShare().Clear();
		GetFileCubeTextureShare().Clear();
		NDb::ClearCache();
		NDataStorage::Shutdown();
		fs::remove_all(folder);
		CTextureTest::TearDown();
	}

	// Records are looked up by number, so a second call with the same number rewrites the same
	// record. Every texture made here names the one file in the folder; tests tell them apart by
	// number and address mode.
	static NDb::STexture *Texture(int32_t number, int32_t addressMode, uint32_t packedColor = 0)
	{
		NDb::STexture *texture = NDb::GetOrCreate<NDb::STexture>(number);
		texture->FileName = "rock.dds";
		texture->AddressMode = addressMode;
		texture->PackedColor = packedColor;
		return texture;
	}
};

TEST_F(ViewMaterialsTest, RecordFillsTheParameters)
{
	NDb::SMaterial *record = NDb::GetOrCreate<NDb::SMaterial>(40);
	// Packed as alpha, red, green, blue from the top byte: 0x80 is 128/255, 0xFF is 1, 0x33 is
	// 51/255 = 0.2 and 0x00 is 0, the colour expected below.
	record->MainTexture = Texture(1, 1, 0x80FF3300u);
	record->Texture15 = Texture(2, 0);
	record->Texture20 = Texture(3, 0);
	record->Texture19 = Texture(4, 1);
	record->Texture29 = Texture(5, 0);
	record->SpecularPower = 12.0f;
	record->AlphaScale = 0.5f;
	record->MaterialKind = 3;
	record->BlendMode = 2;
	record->Value32 = 1;
	record->Flag33 = 7;
	record->Value24 = 24;
	record->Value22 = 22;
	record->Flag25 = 0;
	record->Value18 = 18;
	record->Vector14 = CVec3(0.1f, 0.2f, 0.3f);
	record->Value27 = 27;
	record->Flag31 = 31;

	CViewMaterials view;
	SMaterialParams params;
	view.SetupMaterial(*record, &params);
	// Loaders are shared by key, so comparing pointers checks both the record number and the wrap
	// bit: address mode 1 gives TEXTURE_KEY_WRAP, mode 0 gives no bit.
	EXPECT_EQ(params.textures[0].GetPtr(), GetTextureLoader(STextureKey{1, TEXTURE_KEY_WRAP}));
	EXPECT_EQ(params.textures[1].GetPtr(), GetTextureLoader(STextureKey{2, 0}));
	EXPECT_EQ(params.textures[2].GetPtr(), GetTextureLoader(STextureKey{3, 0}));
	EXPECT_EQ(params.textures[3].GetPtr(), GetTextureLoader(STextureKey{4, TEXTURE_KEY_WRAP}));
	EXPECT_EQ(params.textures[4].GetPtr(), GetTextureLoader(STextureKey{5, 0}));
	EXPECT_EQ(params.color, CVec4(1.0f, 0.2f, 0.0f, 128.0f / 255.0f));
	EXPECT_EQ(params.specularPower, 12.0f);
	EXPECT_EQ(params.alphaScale, 0.5f);
	// Kind 3 sits in the low bits and blend 2 gives 0x20, together 0x23.
	EXPECT_EQ(params.flags, 0x23);
	EXPECT_EQ(params.byteG, 1);
	EXPECT_EQ(params.byteH, 7);
	EXPECT_EQ(params.valueA, 24u);
	EXPECT_EQ(params.valueB, 22u);
	EXPECT_EQ(params.byteD, 0);
	EXPECT_EQ(params.valueC, 18u);
	EXPECT_EQ(params.secondColor, CVec3(0.1f, 0.2f, 0.3f));
	EXPECT_EQ(params.valueE, 27u);
	EXPECT_EQ(params.byteF, 31);
	EXPECT_EQ(params.skyAdapter.GetPtr(), view.GetSkyAdapter());
	// The main texture loads from its file on the device.
	NGfx::CTexture *texture = params.textures[0]->GetValue();
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->GetFormat(), NGfx::TFK_DXT5);
	// Texture 1 was requested with the wrap bit, so it must not clamp.
	EXPECT_EQ(texture->GetClamp(), 0);
}

TEST_F(ViewMaterialsTest, KindAndBlendOutsideTheirValuesGiveZeroAndByteGIsKept)
{
	// Both ends of each range: kind 6 with blend 4 gives 0x06 + 0x40 = 0x46, while kinds 7, 0 and
	// -1 and blends 5 and 0 add nothing. Value32 = 1 sets byte G; 0 and 2 leave it alone.
	const struct
	{
		int32_t kind;
		int32_t blend;
		int32_t value32;
		uint8_t flags;
		uint8_t byteG;
	} cases[] = {
		{7, 5, 0, 0x00, 9}, {6, 4, 1, 0x46, 1}, {0, 1, 2, 0x10, 9}, {-1, 0, 1, 0x00, 1},
	};
	for (const auto &c : cases)
	{
		NDb::SMaterial record;
		record.MaterialKind = c.kind;
		record.BlendMode = c.blend;
		record.Value32 = c.value32;
		SMaterialParams params;
		// A value the fill never writes here, so finding 9 afterwards proves that byte G was not
		// touched.
		params.byteG = 9;
		CViewMaterials().SetupMaterial(record, &params);
		EXPECT_EQ(params.flags, c.flags) << c.kind << " " << c.blend;
		EXPECT_EQ(params.byteG, c.byteG) << c.value32;
		EXPECT_EQ(params.textures[0].GetPtr(), nullptr);
		EXPECT_EQ(params.color, CVec4(1, 1, 1, 1)); // no main texture: the default stays
	}
}

TEST_F(ViewMaterialsTest, OneMaterialPerRecordWhileItLives)
{
	NDb::SMaterial *record = NDb::GetOrCreate<NDb::SMaterial>(41);
	CViewMaterials view;
	// This is the only owning reference; the share's table holds a plain one and does not keep the
	// material alive.
	CObj<IMaterial> held = view.GetMaterial(record);
	ASSERT_NE(held.GetPtr(), nullptr);
	EXPECT_EQ(view.GetMaterial(record), held.GetPtr());
	EXPECT_EQ(madeCount, 1);
	held = nullptr; // the last part lets go
	CObj<IMaterial> again = view.GetMaterial(record);
	// The count is checked rather than the pointers, because the new material may be allocated at
	// the address the dead one had.
	EXPECT_EQ(madeCount, 2);
	EXPECT_TRUE(IsValid(again));

	// A record outside the database gets a new material every time.
	NDb::SMaterial loose;
	CObj<IMaterial> first = view.GetMaterial(&loose);
	CObj<IMaterial> second = view.GetMaterial(&loose);
	EXPECT_NE(first.GetPtr(), second.GetPtr());
	EXPECT_EQ(view.GetMaterial(nullptr), nullptr);
}

TEST_F(ViewMaterialsTest, ColourMaterialsAreKeyedByOpaqueOrPremultipliedColour)
{
	CViewMaterials view;
	CObj<IMaterial> grey = view.GetColorMaterial(CVec4(0.5f, 0.5f, 0.5f, 1.0f));
	// Points into the material held by grey, so it must not be read after grey is released further
	// down.
	const SMaterialParams &opaque = ParamsOf(grey);
	ASSERT_NE(dynamic_cast<CCVec4 *>(opaque.colorNode.GetPtr()), nullptr);
	EXPECT_EQ(opaque.colorNode->GetValue(), CVec4(0.5f, 0.5f, 0.5f, 1.0f));
	EXPECT_EQ(opaque.textures[0].GetPtr(), nullptr);
	EXPECT_EQ(opaque.flags, 0);
	EXPECT_EQ(view.GetColorMaterial(CVec4(0.5f, 0.5f, 0.5f, 1.0f)), grey.GetPtr());

	// Only the alpha differs, and by very little: anything other than exactly 1 takes the
	// translucent path.
	CObj<IMaterial> glass = view.GetColorMaterial(CVec4(0.5f, 0.5f, 0.5f, 0.999f));
	EXPECT_NE(glass.GetPtr(), grey.GetPtr());
	const SMaterialParams &translucent = ParamsOf(glass);
	// Computed with the same float products as the table's key; since keys compare exactly, a
	// rounded literal such as 0.4995 might not match.
	const CVec4 key(0.5f * 0.999f, 0.5f * 0.999f, 0.5f * 0.999f, 0.999f);
	EXPECT_EQ(translucent.color, key);
	EXPECT_EQ(translucent.flags, 0x30);
	auto *colourTexture = dynamic_cast<CColorTexture *>(translucent.textures[0].GetPtr());
	ASSERT_NE(colourTexture, nullptr);
	EXPECT_EQ(colourTexture->GetColour(), key);
	NGfx::CTexture *texture = colourTexture->GetValue();
	ASSERT_NE(texture, nullptr);
	uint32_t texel;
	// The first four bytes of level 0 are one texel; copying them out avoids reading the bits
	// through a pointer of another type.
	memcpy(&texel, Recorded(texture)->Level(0).GetBits(), 4);
	EXPECT_EQ(texel, NGfx::PackColor(key));
	// The same premultiplied colour from another request is the same material.
	EXPECT_EQ(view.GetColorMaterial(CVec4(0.5f, 0.5f, 0.5f, 0.999f)), glass.GetPtr());

	// (1, 0, 0, 0.5) is translucent, (0.5, 0, 0, 1) opaque: two materials.
	CObj<IMaterial> half = view.GetColorMaterial(CVec4(1, 0, 0, 0.5f));
	// Premultiplied, the colour of half becomes (0.5, 0, 0, 0.5), whose first three parts equal
	// this opaque key. Keeping translucent colours in a table of their own, with alpha in the key,
	// stops the two from being confused.
	CObj<IMaterial> dark = view.GetColorMaterial(CVec4(0.5f, 0, 0, 1));
	EXPECT_NE(half.GetPtr(), dark.GetPtr());
	EXPECT_EQ(ParamsOf(half).flags, 0x30);
	EXPECT_EQ(ParamsOf(dark).flags, 0);

	CObj<IMaterial> red = view.GetRedMaterial();
	EXPECT_EQ(ParamsOf(red).colorNode->GetValue(), CVec4(0.8f, 0, 0, 1));
	// Drops the last owner, so the next request for this grey has to build it again.
	grey = nullptr;
	EXPECT_NE(view.GetColorMaterial(CVec4(0.5f, 0.5f, 0.5f, 1.0f)), nullptr);
	// Six builds: grey, glass, half, dark, red, and grey again after its release. The repeated
	// requests for living colours added none.
	EXPECT_EQ(madeCount, 6);
}

// The view's materials saved and loaded: the share with its sky adapter and
// its table, and the colour tables with their keys; a material the load
// brought back is answered again, a dead one is made anew.
TEST_F(ViewMaterialsTest, SavedAndLoadedWithTheirKeys)
{
	NDb::SMaterial *record = NDb::GetOrCreate<NDb::SMaterial>(42);
	CViewMaterials view;
	CObj<IMaterial> byRecord = view.GetMaterial(record);
	CObj<IMaterial> glass = view.GetColorMaterial(CVec4(0.2f, 0.4f, 0.6f, 0.5f));
	CObj<IMaterial> grey = view.GetColorMaterial(CVec4(0.5f, 0.5f, 0.5f, 1.0f));
	CObj<IMaterial> lost = view.GetColorMaterial(CVec4(0.1f, 0.1f, 0.1f, 1.0f));
	// Leaves an entry in the opaque table whose material is already dead when the view is saved.
	lost = nullptr;
	// What keeps the materials alive in a saved game: the parts that use them.
	nstl::vector<CObj<IMaterial>> parts{byRecord, glass, grey};
	CMemoryStream stream;
	{
		// The inner scope releases the saver before the stream is rewound for reading.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObjVector(1, &parts);
		saver->AddStruct(2, &view);
	}
	stream.Seek(0);
	nstl::vector<CObj<IMaterial>> loadedParts;
	CViewMaterials loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		// Same chunk numbers as in the write. The loaded parts own the materials; the tables
		// loaded with the view only refer to them.
		saver->AddObjVector(1, &loadedParts);
		saver->AddStruct(2, &loaded);
	}
	ASSERT_EQ(loadedParts.size(), 3u);
	ASSERT_NE(loaded.GetSkyAdapter(), nullptr);
	// The first view is still alive, so a different pointer shows that the load made an adapter of
	// its own rather than finding the old one.
	EXPECT_NE(loaded.GetSkyAdapter(), view.GetSkyAdapter());
	// From here on the count shows only what the loaded view has to build.
	madeCount = 0;
	EXPECT_EQ(loaded.GetMaterial(record), loadedParts[0].GetPtr());
	EXPECT_EQ(loaded.GetColorMaterial(CVec4(0.2f, 0.4f, 0.6f, 0.5f)), loadedParts[1].GetPtr());
	EXPECT_EQ(loaded.GetColorMaterial(CVec4(0.5f, 0.5f, 0.5f, 1.0f)), loadedParts[2].GetPtr());
	// All three requests were answered from the loaded tables, so record number and both kinds of
	// colour key survived the save.
	EXPECT_EQ(madeCount, 0);
	EXPECT_NE(loaded.GetColorMaterial(CVec4(0.1f, 0.1f, 0.1f, 1.0f)), nullptr);
	EXPECT_EQ(madeCount, 1);
}

TEST_F(ViewMaterialsTest, WithoutAFactoryNullIsKeptAndAskedForAgain)
{
	// With no factory a request yields null; that null must not count as a living material, or the
	// second request would never build one. TearDown restores the factory in any case.
	SetMaterialFactory(nullptr);
	CViewMaterials view;
	EXPECT_EQ(view.GetColorMaterial(CVec4(0.1f, 0.2f, 0.3f, 1)), nullptr);
	SetMaterialFactory(&MakeParamsMaterial);
	EXPECT_NE(view.GetColorMaterial(CVec4(0.1f, 0.2f, 0.3f, 1)), nullptr);
}

TEST_F(ViewMaterialsTest, SkyAdapterFollowsItsSource)
{
	CViewMaterials view;
	CSkyAdapter *sky = view.GetSkyAdapter();
	ASSERT_NE(sky, nullptr);
	EXPECT_EQ(sky->GetValue(), nullptr); // no source: no cube
	const int before = sky->GetVersion();
	CObj<CFileCubeTexture> source = GetCubeTextureLoader(77); // no record: the pattern cube
	sky->SetSource(source);
	// SetSource moves the version at once, before anything asks for the value, which is how
	// watching readers notice the change.
	EXPECT_GT(sky->GetVersion(), before);
	NGfx::CCubeTexture *cube = sky->GetValue();
	ASSERT_NE(cube, nullptr);
	// The adapter hands on the source's own cube, not a copy.
	EXPECT_EQ(cube, source->GetValue());
	EXPECT_EQ(cube->GetSize(), 128);
	sky->SetSource(nullptr);
	EXPECT_EQ(sky->GetValue(), nullptr);
}
} // namespace
