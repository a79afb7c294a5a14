// The fort drawn headless on EGL (llvmpipe) at 640 x 480 from the demo game
// of map 149: the fort's yard, the reserve slots with their growth, the
// visiting hero's row, the town's garrison with a selected stack framed, the
// hero places, the town and the resource bar, held against a stored
// reference picture. Skips where no EGL context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "anim/model_file_loaders.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "platform/gfxdevice/gl/tests/picture_compare.h"
#include "screens/fort/fort_screen.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "world/advmap/adv_map_town.h"
#include "world/kingdom/creature.h"
#include "world/records/db_arena.h"
#include "world/state/rm_base.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(FortScreens)
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

using namespace NGfxDevice;

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
const std::string REFERENCES = std::string(ENGINE_SOURCE_DIR) + "/screens/fort/tests/data/";

// The open town as a world object of the game, as the world's own view is.
class CPictureTownView : public NWorld::CRMBase, public NWorld::ITown
{
	OBJECT_NOCOPY_METHODS(CPictureTownView);

public:
	static constexpr uint32_t CLASS_ID = 0x7F2D0141;
	CPtr<NWorld::IAdvMapTown> pTown;

	CPictureTownView() = default;
	CPictureTownView(NWorld::CRMVersionTracker *tracker, NWorld::IAdvMapTown *town) : NWorld::CRMBase(tracker), pTown(town) {}
	NWorld::IAdvMapTown *GetAdvMapTown() override { return pTown; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<NWorld::CRMBase>(this);
		saver.AddPtr(2, &pTown);
		return 0;
	}
};
} // namespace
REGISTER_CLASS(CPictureTownView::CLASS_ID, CPictureTownView)

namespace
{
TEST(FortOverGl, TheRowsTheReserveAndASelectedStack)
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
		auto folder = std::make_unique<NTransportTest::CGameFolder>();
		NWorld::SLocalGame game;
		ASSERT_TRUE(NWorld::CreateLocalGame(149, 1, true, &game));
		NWorld::IPlayer *human = game.setup.players[0];
		ASSERT_FALSE(human->GetTowns().empty());
		NWorld::IAdvMapTown *town = human->GetTowns()[0];
		NWorld::CRMVersionTracker *tracker = game.setup.pWorld->GetVersionTracker();
		CObj<CPictureTownView> view = new CPictureTownView(tracker, town);
		human->SetTown(view);
		town->SetCreature(0, NWorld::CreateCreature(tracker, 2, 25));
		town->SetCreature(2, NWorld::CreateCreature(tracker, 5, 12));
		tracker->CommitVersion();

		CObj<NUI::CFortScreen> screen = new NUI::CFortScreen();
		ASSERT_TRUE(screen->Init(game.setup.pWorld, human, game.pTransceiver));
		NUIText::CMLFontTable fonts(screen->GetView2D()->GetTextLocaleInfo());
		NUI::IMLFontTable *previous = NUI::GetMLFontTable();
		NUI::SetMLFontTable(&fonts);
		screen->Step(true);
		ASSERT_TRUE(screen->OnArmySlot(NUI::FORT_ROW_GARRISON, NUI::FORT_ROW_VISITING, 2));
		for (uint32_t now : {1000u, 2000u})
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			tick.time = now;
			screen->ProcessMessage(tick);
			// No segment runs: the picture shows the world as it was set up.
			game.pTransceiver->ResetClock();
			screen->Step(true);
		}
		frame = NGfxTest::CaptureFrame(WIDTH, HEIGHT);
		NUI::SetMLFontTable(previous);
		screen = nullptr;
		human->SetTown(nullptr);
	}
	NDataStorage::Shutdown();
	NDb::ClearCache();
	ASSERT_EQ(frame.size(), size_t(WIDTH * HEIGHT));
	EXPECT_TRUE(NGfxTest::MatchesReference(frame, {REFERENCES + "fort.png", "fort_actual.png", "FORT_WRITE", WIDTH, HEIGHT}));
}
} // namespace
