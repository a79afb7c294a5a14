#pragma once
// A local game on demo map 149 for the adventure screen's tests: the demo
// database mounted, the recording graphics device started (no window), a
// UI factory, a throw-away game folder for the replay and save files, and a
// transceiver that counts the commands the screen posts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/resource_db.h"
#include "gfx/tests/gfx_test_support.h"
#include "main/game_messages.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "screens/adventure/adv_screen_command.h"
#include "screens/adventure/adventure_screen.h"
#include "transport/adv_screen_command.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/state/world_cmd.h"
#include "world/kingdom/world_log.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/adv_map_commands.h"

namespace NAdvTest
{
constexpr int32_t DEMO_MAP = 149;
// The screen record of the game window, used for the adventure screen's
// record where the demo database has none.
constexpr int32_t FULL_SCREEN_RECORD = 1950;

// Forwards everything to the game's transceiver and notes the class of
// every command posted; commands of the dropped classes are noted only.
class CSpyTransceiver : public NWorld::ITransceiver
{
	OBJECT_NOCOPY_METHODS(CSpyTransceiver);

public:
	CSpyTransceiver() = default;
	explicit CSpyTransceiver(NWorld::ITransceiver *inner) : target(inner) {}

	void AddCommand(NWorld::CWorldCmd *command) override
	{
		const CObj<NWorld::CWorldCmd> hold(command);
		const std::string name = typeid(*command).name();
		posted.push_back(name);
		for (const std::string &dropped : droppedClasses)
			if (name.find(dropped) != std::string::npos)
				return;
		target->AddCommand(command);
	}
	bool ExecuteNow(NWorld::CWorldCmd *command) override { return target->ExecuteNow(command); }
	void ProcessNetwork() override { target->ProcessNetwork(); }
	void RunSegment() override
	{
		++segments;
		target->RunSegment();
	}
	void AdvanceClock(bool running, uint32_t now) override { target->AdvanceClock(running, now); }
	bool CanRunSegment(uint32_t *end) override { return target->CanRunSegment(end); }
	void ResetClock() override
	{
		++resets;
		target->ResetClock();
	}
	uint32_t GetDisplayTime() override { return target->GetDisplayTime(); }
	// Claims to be a network game when networkGame is set.
	bool IsNetworkGame() const override { return networkGame; }

	// The posted commands whose class name holds the text.
	int Count(const char *className) const
	{
		int count = 0;
		for (const std::string &name : posted)
			count += name.find(className) != std::string::npos ? 1 : 0;
		return count;
	}

	CObj<NWorld::ITransceiver> target;
	std::vector<std::string> posted;
	std::vector<std::string> droppedClasses;
	int segments = 0;
	int resets = 0;
	bool networkGame = false;
};

class CAdventureGameTest : public NGfxTest::CGfxDeviceTest
{
protected:
	void SetUp() override
	{
		NGfxTest::CGfxDeviceTest::SetUp();
		if (!NDemoWorldTest::MountDemoDatabase(DEMO_MAP))
			GTEST_SKIP() << "the demo database is not built";
		UseProfile(NGfxDevice::SRecordingProfile::Default());
		ASSERT_TRUE(Start());
		NUI::SetScreenOriginGlobal(0, 0);
		SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
		EnsureScreenRecord();
		PopAllScreens();
		GetInterfaceCommandQueue().clear();
		folder = std::make_unique<NTransportTest::CGameFolder>();
		ASSERT_TRUE(NWorld::CreateLocalGame(DEMO_MAP, 1, true, &game));
		spy = new CSpyTransceiver(game.pTransceiver);
	}
	void TearDown() override
	{
		PopAllScreens();
		GetInterfaceCommandQueue().clear();
		spy = nullptr;
		game = NWorld::SLocalGame();
		folder.reset();
		SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
		NDemoWorldTest::UnmountDemoDatabase();
		NGfxTest::CGfxDeviceTest::TearDown();
	}

	// The demo's adventure screen record, or a plain full-screen window of the
	// same number when the demo has none yet.
	static void EnsureScreenRecord()
	{
		if (NDb::Get<NDb::SWindowScreen>(NUI::CAdventureScreen::SCREEN_RECORD) != nullptr)
			return;
		NDb::SWindowScreen *record = NDb::GetOrCreate<NDb::SWindowScreen>(NUI::CAdventureScreen::SCREEN_RECORD);
		const NDb::SWindowScreen *model = NDb::Get<NDb::SWindowScreen>(FULL_SCREEN_RECORD);
		ASSERT_NE(model, nullptr);
		record->shared = model->shared;
		record->placement = model->placement;
		record->szName = "AdventureScreen";
	}

	NWorld::IPlayer *Human() const { return game.setup.players[0]; }
	NWorld::IPlayer *Computer() const { return game.setup.players[1]; }
	NWorld::IWorld *World() const { return game.setup.pWorld; }

	// A screen over the spy, initialised.
	CObj<NUI::CAdventureScreen> MakeScreen()
	{
		CObj<NUI::CAdventureScreen> screen = new NUI::CAdventureScreen(game.setup.pMap);
		EXPECT_TRUE(screen->Init(spy, World(), Human()));
		return screen;
	}

	// One frame at real time now: the idle message, then the step. The
	// world log's dialogs are answered by removing them and closing the boxes
	// they opened, as the player who closes each would.
	void Frame(NUI::CAdventureScreen *screen, uint32_t now, bool active = true)
	{
		if (answerLog && IsValid(World()))
		{
			if (CObjectBase *entry = World()->GetWorldLog()->GetFirst(); entry != nullptr && entry != answered)
			{
				answered = entry;
				game.pTransceiver->AddCommand(new NWorld::CRemoveLogEntry(World(), entry));
			}
			if (closeBoxes)
				CloseBoxes(screen);
		}
		SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
		tick.time = now;
		screen->ProcessMessage(tick);
		screen->Step(active);
	}
	static void CloseBoxes(NUI::CAdventureScreen *screen)
	{
		NUI::IWindow *root = screen->GetScreenWindow();
		if (root == nullptr)
			return;
		for (const char *name : {"AdventureDialog", "MessageBox", "LevelUpBox", "ChestBox"})
			for (int closed = 0; closed < 16; ++closed)
			{
				NUI::IWindow *box = root->GetChild(name, true);
				if (box == nullptr || box->GetParent() == nullptr)
					break;
				box->GetParent()->RemoveChild(box);
			}
	}
	// Frames every 50 ms from the time on; answers the time after them.
	uint32_t Frames(NUI::CAdventureScreen *screen, uint32_t from, int count)
	{
		for (int i = 0; i < count; ++i, from += 50)
			Frame(screen, from);
		return from;
	}

	// Frames until the screen makes a full step (the start's dialogs answered).
	uint32_t Settle(NUI::CAdventureScreen *screen, uint32_t from)
	{
		const int32_t frames = screen->GetFrameCount();
		for (int i = 0; i < 200 && screen->GetFrameCount() == frames; ++i)
			from = Frames(screen, from, 1);
		EXPECT_GT(screen->GetFrameCount(), frames);
		return from;
	}

	std::unique_ptr<NTransportTest::CGameFolder> folder;
	NWorld::SLocalGame game;
	CObj<CSpyTransceiver> spy;
	bool answerLog = true;
	// Whether the boxes found open are closed with the entries answered.
	bool closeBoxes = true;
	CPtr<CObjectBase> answered;
};
} // namespace NAdvTest
