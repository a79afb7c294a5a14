// The game view's materials without a device: its colour, record and
// parameter operations reach the view's one share and colour tables, and a
// view saved with the parts that hold its materials answers the loaded
// materials again instead of building new ones.
#include <gtest/gtest.h>

#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "scene/view/game_view.h"

using namespace NGScene;

namespace
{
// A material that only counts as made.
class CCountedMaterial : public IMaterial
{
	OBJECT_NOCOPY_METHODS(CCountedMaterial);
};
} // namespace
REGISTER_CLASS(0x7E5700C1, CCountedMaterial)

namespace
{
int madeCount = 0;
IMaterial *MakeCountedMaterial(const SMaterialParams &)
{
	++madeCount;
	return new CCountedMaterial;
}

class GameViewMaterialsTest : public testing::Test
{
protected:
	TMaterialFactory oldFactory = nullptr;
	void SetUp() override
	{
		NDb::ClearCache();
		oldFactory = SetMaterialFactory(&MakeCountedMaterial);
		madeCount = 0;
	}
	void TearDown() override
	{
		SetMaterialFactory(oldFactory);
		NDb::ClearCache();
	}
};

TEST_F(GameViewMaterialsTest, OneMaterialPerColourAndRecordWhileItLives)
{
	CObj<CGameView> view = new CGameView;
	// The scene's particle material is the one made with the view.
	EXPECT_EQ(madeCount, 1);
	const NDb::SMaterial *record = NDb::GetOrCreate<NDb::SMaterial>(42);
	CObj<IMaterial> grey = view->GetColorMaterial(CVec4(0.5f, 0.5f, 0.5f, 1.0f));
	CObj<IMaterial> glass = view->GetColorMaterial(CVec4(0.5f, 0.5f, 0.5f, 0.999f));
	CObj<IMaterial> rock = view->GetMaterial(record);
	ASSERT_TRUE(grey && glass && rock);
	EXPECT_NE(grey, glass);
	EXPECT_EQ(view->GetColorMaterial(CVec4(0.5f, 0.5f, 0.5f, 1.0f)), grey.GetPtr());
	EXPECT_EQ(view->GetColorMaterial(CVec4(0.5f, 0.5f, 0.5f, 0.999f)), glass.GetPtr());
	EXPECT_EQ(view->GetMaterial(record), rock.GetPtr());
	EXPECT_EQ(view->GetMaterial(nullptr), nullptr);
	EXPECT_EQ(madeCount, 4);

	// Parameters are filled with the view's own sky adapter.
	NDb::SMaterial water;
	water.MaterialKind = 1;
	SMaterialParams params;
	view->SetupMaterial(water, &params);
	EXPECT_EQ(params.GetKind(), MATERIAL_WATER);
	ASSERT_NE(view->GetSkyAdapter(), nullptr);
	EXPECT_EQ(params.skyAdapter.GetPtr(), view->GetSkyAdapter());
}

TEST_F(GameViewMaterialsTest, SavedAndLoadedWithItsMaterials)
{
	CObj<CGameView> view = new CGameView;
	SFBTransform placement;
	MakeFBTransformPos(&placement, CVec3(10, 10, 1));
	view->CreateShape(CShapeGeometry::BOX, CVec3(1, 1, 1), placement, 0xFFFFFFFFu);
	const NDb::SMaterial *record = NDb::GetOrCreate<NDb::SMaterial>(42);
	// What keeps a view's materials alive in a saved game: the parts that use them.
	nstl::vector<CObj<IMaterial>> parts{view->GetMaterial(record), view->GetColorMaterial(CVec4(0.2f, 0.4f, 0.6f, 0.5f)),
										view->GetColorMaterial(CVec4(0.8f, 0, 0, 1.0f))};
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObjVector(1, &parts);
		saver->AddObj(2, &view);
	}
	stream.Seek(0);
	nstl::vector<CObj<IMaterial>> loadedParts;
	CObj<CGameView> loaded;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->AddObjVector(1, &loadedParts);
		saver->AddObj(2, &loaded);
	}
	ASSERT_TRUE(loaded);
	ASSERT_EQ(loadedParts.size(), 3u);
	EXPECT_EQ(loaded->GetScene()->GetPartCount(), 1);
	ASSERT_NE(loaded->GetSkyAdapter(), nullptr);
	EXPECT_NE(loaded->GetSkyAdapter(), view->GetSkyAdapter());
	madeCount = 0;
	EXPECT_EQ(loaded->GetMaterial(record), loadedParts[0].GetPtr());
	EXPECT_EQ(loaded->GetColorMaterial(CVec4(0.2f, 0.4f, 0.6f, 0.5f)), loadedParts[1].GetPtr());
	EXPECT_EQ(loaded->GetColorMaterial(CVec4(0.8f, 0, 0, 1.0f)), loadedParts[2].GetPtr());
	EXPECT_EQ(madeCount, 0);
}
} // namespace
