// The demo data's materials that the terrain names, read from the compiled
// database through a view's material share and the installed factory: the
// terrain-textured parts' material (3759), the shores' animated water (5603)
// and their surf (5449), each of its class with textures that load.
#include <gtest/gtest.h>

#include "gfx/tests/texture_test_support.h"

#include "fileio/data_storage.h"
#include "misc/class_registry.h"
#include "render/materials/ground_materials.h"
#include "render/materials/material_passes.h"
#include "render/materials/water_materials.h"
#include "scene/materials/material_share.h"
#include "scene/textures/file_texture.h"

LINK_REGISTRATION_UNIT(SurfaceRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGScene;

namespace
{
class DemoMaterialsTest : public NGfxTest::CTextureTest
{
protected:
	void SetUp() override
	{
		CTextureTest::SetUp();
		ASSERT_TRUE(StartWith());
		NDb::ClearCache();
		ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data/"));
		ASSERT_NE(NDb::FindRecordSlot(NDb::SMaterial::typeID, 5603), nullptr) << "demo.gdb was not loaded";
		NDb::PostLoadAll();
		TakeConsoleLines();
	}
	void TearDown() override
	{
		GetFileTextureShare().Clear();
		NDb::ClearCache();
		NDataStorage::Shutdown();
		CTextureTest::TearDown();
	}
};

// The textures a material's passes would bind, from one lit collection.
std::vector<const void *> PassTextures(IMaterial *material)
{
	SRenderBucket bucket;
	std::vector<SEffectBatch> batches;
	SRenderPass request;
	request.batches = &batches;
	request.bucket = &bucket;
	SPassLighting lighting;
	float transform[16] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
	lighting.shadowTransform = transform;
	CObj<CFileTexture> any = GetTextureLoader(NDb::Get<NDb::STexture>(298));
	lighting.shadowMap = any->GetValue();
	material->AddBatches(request, lighting);
	std::vector<const void *> textures;
	for (const SEffectBatch &batch : batches)
		if (batch.kind >= 100)
		{
			const SPassData *data = static_cast<const SPassData *>(batch.parameters[1]);
			textures.push_back(data->texture0);
			textures.push_back(data->texture2);
		}
	return textures;
}
} // namespace

TEST_F(DemoMaterialsTest, TheTerrainsMaterialsAreMadeOfTheirRecords)
{
	CViewMaterials view;
	const struct
	{
		int32_t record;
		uint32_t classId;
		size_t textures;
	} CASES[] = {{3759, CTerrainMaterial::CLASS_ID, 1}, {5603, CAnimWaterMaterial::CLASS_ID, 2}, {5449, CSurfMaterial::CLASS_ID, 2}};
	for (const auto &c : CASES)
	{
		SCOPED_TRACE(c.record);
		const NDb::SMaterial *record = NDb::Get<NDb::SMaterial>(c.record);
		ASSERT_NE(record, nullptr);
		CObj<IMaterial> held(view.GetMaterial(record));
		IMaterial *material = held.GetPtr();
		ASSERT_NE(material, nullptr);
		EXPECT_EQ(NClassRegistry::GetClassId(material), c.classId);
		// One object per record while it lives.
		EXPECT_EQ(view.GetMaterial(record), material);
		const std::vector<const void *> textures = PassTextures(material);
		ASSERT_EQ(textures.size(), 2u);
		for (size_t i = 0; i < c.textures; ++i)
			EXPECT_NE(textures[i], nullptr) << i;
	}
	EXPECT_TRUE(TakeConsoleLines().empty());
}
