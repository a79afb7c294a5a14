// The hero screen and the spell book drawn headless on EGL (llvmpipe) at
// 640 x 480 from the demo data for the human hero of demo map 149, held
// against stored reference pictures: the hero screen with its figure on the
// backdrop, and the book model turned from its first tab to its school tab
// and at rest again (that tab's bookmark lifted, its spells on the pages).
// Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "anim/model_file_loaders.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "screens/hero/hero_screen.h"
#include "screens/hero/spell_book.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "world/advmap/adv_map_hero.h"
#include "world/game/world.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/hero.h"
#include "world/records/db_artifact.h"
#include "world/game/world_population.h"
#include "world/kingdom/player.h"
#include "world/state/version_tracker.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int32_t HUMAN_HERO = 14903;
// The hero's equipment slot of the main hand.
constexpr int PRIMARY_SLOT = 7;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/screens/hero/tests/data/";

// Makes the screen for the hero, steps it a few frames and captures it.
using TMakeScreen = std::function<CObj<NUI::CBaseScreen>(NWorld::CAdvMapHero *hero)>;

void DrawScreen(const TMakeScreen &make, const std::string &reference, const std::vector<uint32_t> &frameTimes,
	std::vector<uint32_t> *captured = nullptr)
{
	setenv("LP_NUM_THREADS", "2", 1);
	TGfxPtr<IGfxSystem> system;
	const NGfxTest::EDeviceOpen opened = NGfxTest::OpenHeadlessGlDevice(&system, "640x480", NGfxTest::EShaders::PROGRAMMABLE);
	if (opened == NGfxTest::EDeviceOpen::NO_CONTEXT)
		GTEST_SKIP() << NGfxTest::NO_GL_CONTEXT;
	ASSERT_EQ(opened, NGfxTest::EDeviceOpen::OPENED);
	NAnimation::InstallModelFileReaders();
	NDb::ClearCache();
	ASSERT_TRUE(NDataStorage::Mount(ENGINE_BINARY_DIR "/data"));
	NDb::PostLoadAll();
	NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
	NUI::SetScreenOriginGlobal(0, 0);
	SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
	std::vector<uint32_t> frame;
	{
		CObj<NWorld::CRMVersionTracker> tracker = NWorld::CreateVersionTracker();
		CObj<NWorld::CWorld> world = NWorld::CreateWorld(tracker, 3, 0);
		NWorld::CreatePlayer(world, 1, NWorld::PLAYER_HUMAN);
		NWorld::CreatePlayer(world, 2, NWorld::PLAYER_COMPUTER);
		NWorld::PopulateWorldFromMap(world, 149, false);
		NWorld::CAdvMapHero *hero = nullptr;
		for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
			if (auto *found = dynamic_cast<NWorld::CAdvMapHero *>(object.GetPtr()))
				if (found->GetRecordNumber() == HUMAN_HERO)
					hero = found;
		ASSERT_NE(hero, nullptr);
		CObj<NUI::CBaseScreen> screen = make(hero);
		ASSERT_TRUE(screen);
		NUIText::CMLFontTable fonts(screen->GetView2D()->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);
		for (uint32_t now : frameTimes)
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			tick.time = now;
			screen->ProcessMessage(tick);
			screen->Step(true);
		}
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		NUI::SetMLFontTable(previous);
	}
	NDataStorage::Shutdown();
	NDb::ClearCache();
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(
		frame, {REFERENCES + reference + ".png", reference + "_actual.png", "HERO_SCREENS_WRITE", WIDTH, HEIGHT}));
	if (captured != nullptr)
		*captured = frame;
}

// A small part of the frame against a stored picture of its own, almost
// exactly: a model a few pixels wide is what it must show.
::testing::AssertionResult PartMatches(const std::vector<uint32_t> &frame, int left, int top, int right, int bottom,
	const std::string &reference)
{
	std::vector<uint32_t> part;
	for (int y = top; y < bottom; ++y)
		for (int x = left; x < right; ++x)
			part.push_back(frame[size_t(y * WIDTH + x)]);
	NGfxTest::SPictureCheck check{REFERENCES + reference + ".png", reference + "_actual.png", "HERO_SCREENS_WRITE",
		uint32_t(right - left), uint32_t(bottom - top)};
	check.nShareDivisor = 100;
	return NGfxTest::MatchesReference(part, check);
}

TEST(HeroScreensOverGl, TheHeroScreen)
{
	DrawScreen(
		[](NWorld::CAdvMapHero *hero) {
			CObj<NUI::CHeroScreen> screen = new NUI::CHeroScreen(nullptr);
			nstl::vector<CPtr<CObjectBase>> heroes;
			heroes.push_back(hero);
			EXPECT_TRUE(screen->Init(heroes, hero->GetHero()));
			return CObj<NUI::CBaseScreen>(screen.GetPtr());
		},
		"hero_screen", {1000u, 2000u, 3000u});
}

// The cudgel worn in the main hand, the charm in the backpack: both models
// lie on their windows (the windows' depth mask keeps them over the slot
// pictures), each held in a close picture of its own.
TEST(HeroScreensOverGl, TheHeroScreenWithAnArtifactWornAndOneInTheBackpack)
{
	std::vector<uint32_t> frame;
	DrawScreen(
		[](NWorld::CAdvMapHero *hero) {
			NWorld::CHero *carrier = hero->GetHero();
			NWorld::CRMVersionTracker *tracker = carrier->GetVersionTracker();
			carrier->EquipArtifact(new NWorld::CArtifact(tracker, NDb::Get<NDb::SArtifact>(1)), PRIMARY_SLOT);
			carrier->EquipArtifact(new NWorld::CArtifact(tracker, NDb::Get<NDb::SArtifact>(3)), -1);
			CObj<NUI::CHeroScreen> screen = new NUI::CHeroScreen(nullptr);
			nstl::vector<CPtr<CObjectBase>> heroes;
			heroes.push_back(hero);
			EXPECT_TRUE(screen->Init(heroes, carrier));
			return CObj<NUI::CBaseScreen>(screen.GetPtr());
		},
		"hero_screen_artifacts", {1000u, 2000u, 3000u}, &frame);
	if (frame.size() != size_t(WIDTH * HEIGHT))
		return;
	EXPECT_TRUE(PartMatches(frame, 50, 195, 90, 225, "hero_screen_primary_slot"));
	EXPECT_TRUE(PartMatches(frame, 40, 440, 75, 465, "hero_screen_backpack_place"));
}

TEST(HeroScreensOverGl, TheSpellBookTurnedToItsSchoolTab)
{
	DrawScreen(
		[](NWorld::CAdvMapHero *hero) {
			CObj<NUI::CSpellBook> book = new NUI::CSpellBook(hero, nullptr, nullptr);
			EXPECT_TRUE(book->Init(false));
			book->ProcessMessage(NInput::MakeMessage("MB_Button_School", 2, 0, GMK_KEY_WINDOW_EVENT));
			return CObj<NUI::CBaseScreen>(book.GetPtr());
		},
		"spell_book", {1000u, 2000u, 3000u, 4000u, 5000u, 6000u});
}
} // namespace
