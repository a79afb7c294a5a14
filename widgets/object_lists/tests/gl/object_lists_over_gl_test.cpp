// Object lists of demo map 46 drawn through the 2D game view, headless on EGL
// (llvmpipe), into a 640 x 480 frame compared with a stored reference PNG: the
// heroes in a featured hero list (the first wide with its name, the others
// narrow, all with their movement and spell-point bars) and in a row of
// narrow cells, the towns in
// wide cells with their names, a hero's army with counts on slot backgrounds
// (the first slot selected), artifact slots and a row of town heroes; the
// lists stand in a window screen whose game view holds the items' models
// (the heroes' figures, the unselected artifact), drawn over the windows by
// the orthographic view of the window plane as a screen draws them. Skips
// where no EGL context can be made. With OBJECT_LISTS_WRITE=1 in the environment the reference is
// written again (and the test fails, so that it is looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/data_storage.h"
#include "gfx/frame.h"
#include "gfx/render_context.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "misc/class_registry.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "scene2d/scene_2d.h"
#include "ui/text/ml_font_table.h"
#include "ui/text/ui_text_visitor.h"
#include "ui/virtual_screen.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/artifact_item.h"
#include "widgets/object_lists/tests/object_list_fixture.h"
#include "widgets/object_lists/town_creature_item.h"
#include "widgets/object_lists/town_hero_item.h"
#include "widgets/window_3d_object.h"
#include "scene/records/light_records.h"
#include "scene/view/game_view.h"
#include "ui/window_screen.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/hero.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ObjectLists)
// The material classes the models' material records are made with.
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;
using namespace NWidgets;
using NObjectListTest::MakeList;
using NObjectListTest::MakeListRecord;

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/widgets/object_lists/tests/data/";

// The window-objects view's ambient light, as the screens make it.
constexpr int32_t WINDOW_OBJECTS_AMBIENT = 4;

std::vector<uint32_t> DrawFrame(NGScene::C2DGameView *view, NGScene::CGameView *objects, const std::vector<NUI::IWindow *> &windows)
{
	AdvanceFrameRing();
	{
		NGfx::SRenderContext context;
		NGfx::ClearTarget(context, 0xFF203040u);
	}
	view->BeginScreen(0);
	NUIText::CLayoutViewVisitor visitor(view);
	for (NUI::IWindow *window : windows)
		window->Draw(&visitor);
	view->Flush();
	// The models over the windows that hold them.
	NWidgets::DrawWin3DObjects(objects, view->GetScreenSize());
	EXPECT_EQ(GFX_OK, NGfx::EndFrame());
	return NGfxTest::CaptureFrame(WIDTH, HEIGHT);
}

SObjectListEntry HeroEntry(NWorld::IAdvMapHero *hero)
{
	const NWorld::SHeroInfo &info = hero->GetHero()->GetInfo();
	SObjectListEntry entry;
	entry.object = hero;
	entry.largePicture = info.pFirstPortrait;
	entry.smallPicture = info.pSecondPortrait;
	entry.text = info.wszName;
	return entry;
}
} // namespace

TEST(ObjectListsOverGl, HeroesTownsArmyAndArtifactsOfTheDemoMap)
{
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	ASSERT_TRUE(NDemoWorldTest::MountDemoDatabase(NDemoWorldTest::DEMO_MAP));
	NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
	NUI::SetScreenOriginGlobal(0, 0);
	std::vector<uint32_t> frame;
	{
		NDemoWorldTest::SDemoGame game;
		CObj<NGScene::C2DGameView> view = new NGScene::C2DGameView;
		NUIText::CMLFontTable table(view->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&table);
		CObj<NGScene::CGameView> objects = new NGScene::CGameView;
		objects->SetAmbientLight(NDb::Get<NDb::SAmbientLight>(WINDOW_OBJECTS_AMBIENT), nullptr);
		// A screen over the whole virtual screen holds the lists.
		CObj<NDb::SWindowScreen> screenRecord = new NDb::SWindowScreen;
		screenRecord->placement.size.Set(CVec2(1024, 768));
		CObj<NUI::CWindowScreen> screen = new NUI::CWindowScreen;
		screen->Init(screenRecord, nullptr);
		screen->SetViews(view, nullptr, objects);

		const nstl::vector<CPtr<NWorld::IAdvMapHero>> &heroes = game.world->GetHeroesOnMap();
		ASSERT_EQ(heroes.size(), 3u);
		for (const CPtr<NWorld::IAdvMapHero> &hero : heroes)
		{
			// Full movement, half the spell points: the bars differ.
			NWorld::CHero *record = hero->GetHero();
			record->RecomputeMaxMovement(0);
			record->SetMovementPoints(record->GetMaxMovementPoints());
			record->SetSpellPoints(record->GetMaxSpellPoints() / 2);
		}
		CObj<NDb::SWindow1LineList> featuredRecord = MakeListRecord(40, 40, 200, 500, 5, false);
		CObj<CWindowHeroTownList> featured = MakeList<CWindowHeroTownList>(featuredRecord, 1);
		screen->AddChild(featured, false);
		CObj<NDb::SWindow1LineList> rowRecord = MakeListRecord(300, 40, 174, 58, 3, true);
		CObj<CWindowHeroTownList> row = MakeList<CWindowHeroTownList>(rowRecord, 0);
		screen->AddChild(row, false);
		for (const CPtr<NWorld::IAdvMapHero> &hero : heroes)
		{
			featured->AddItem(HeroEntry(hero));
			row->AddItem(HeroEntry(hero));
		}

		CObj<NDb::SWindow1LineList> townRecord = MakeListRecord(300, 200, 660, 120, 3, true);
		CObj<CWindowHeroTownList> towns = MakeList<CWindowHeroTownList>(townRecord, 0);
		screen->AddChild(towns, false);
		for (const CObj<CObjectBase> &object : game.world->GetFloor(0)->GetObjects())
			if (NWorld::IAdvMapTown *town = dynamic_cast<NWorld::IAdvMapTown *>(object.GetPtr()))
			{
				SObjectListEntry entry;
				entry.object = object;
				entry.largePicture = NDb::Get<NDb::STexture>(3101);
				entry.text = town->GetName();
				towns->AddItem(entry);
			}

		NWorld::CHero *first = heroes[0]->GetHero();
		CObj<NDb::SWindow1LineList> armyRecord = MakeListRecord(300, 400, 630, 90, 7, true);
		CObj<CWindowCreatureList> army = MakeList<CWindowCreatureList>(armyRecord, 0);
		screen->AddChild(army, false);
		army->SetFixedSlots(true);
		for (int32_t slot = 0; slot < NWorld::CHero::ARMY_SLOTS; ++slot)
		{
			SCreatureListEntry entry;
			entry.object = first->GetStack(slot);
			army->SetEntryAt(slot, entry);
		}
		army->SetSelected(0);
		army->UpdateSelection();

		CObj<NDb::SWindow1LineList> artifactRecord = MakeListRecord(300, 540, 330, 110, 3, true);
		CObj<CWindowArtifactList> artifacts = MakeList<CWindowArtifactList>(artifactRecord, 0);
		screen->AddChild(artifacts, false);
		for (int32_t number = 1; number <= 2; ++number)
		{
			SArtifactListEntry entry;
			entry.object = new NWorld::CArtifact(game.tracker, NDb::Get<NDb::SArtifact>(number));
			artifacts->AddItem(entry);
		}
		artifacts->SetSelected(1);
		artifacts->UpdateSelection();

		CObj<NDb::SWindow1LineList> figureRecord = MakeListRecord(660, 540, 330, 142, 3, true);
		CObj<CWindowTownHeroList> figures = MakeList<CWindowTownHeroList>(figureRecord, 0);
		screen->AddChild(figures, false);
		for (const CPtr<NWorld::IAdvMapHero> &hero : heroes)
			figures->AddItem(STownHeroEntry{hero->GetHero()});
		for (int32_t index = 0; index < 3; ++index)
			EXPECT_NE(figures->GetItem(index)->GetModel(), nullptr) << index;
		EXPECT_NE(artifacts->GetItem(0)->GetModel(), nullptr);

		// A model's mesh comes at the loader's second asking: the first frame
		// places the artifact, the second shows it.
		DrawFrame(view, objects, {featured, row, towns, army, artifacts, figures});
		frame = DrawFrame(view, objects, {featured, row, towns, army, artifacts, figures});
		NUI::SetMLFontTable(previous);
	}
	NDemoWorldTest::UnmountDemoDatabase();
	ClearFrameRing();
	NUI::SetScreenSizeGlobal(1024, 768);
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(
		frame, {REFERENCES + "object_lists.png", "object_lists_actual.png", "OBJECT_LISTS_WRITE", WIDTH, HEIGHT}));
	NGfxTest::CloseHeadlessGlDevice();
}
