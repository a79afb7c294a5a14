#pragma once
// A local game on demo map 149 for the town's screens: the demo database
// mounted, the recording graphics device started (no window), a UI factory,
// a throw-away game folder, the human player's first town opened (its town
// view handed to the player, as entering it does), and a transceiver that
// notes the commands the screens post before the game's runs them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "gfx/tests/gfx_test_support.h"
#include "main/game_messages.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "misc/singletons.h"
#include "misc/string_utils.h"
#include "transport/game_start.h"
#include "transport/tests/replay_test_folder.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "widgets/static_text.h"
#include "world/game/tests/demo_world_test_support.h"
#include "world/kingdom/town.h"
#include "world/state/world_cmd.h"

namespace NTownTest
{
constexpr int32_t DEMO_MAP = 149;

class CNotingTransceiver : public NWorld::ITransceiver
{
	OBJECT_NOCOPY_METHODS(CNotingTransceiver);

public:
	CNotingTransceiver() = default;
	explicit CNotingTransceiver(NWorld::ITransceiver *inner) : target(inner) {}

	void AddCommand(NWorld::CWorldCmd *command) override
	{
		const CObj<NWorld::CWorldCmd> hold(command);
		posted.push_back(typeid(*command).name());
		if (forward)
			target->AddCommand(command);
	}
	bool ExecuteNow(NWorld::CWorldCmd *command) override { return target->ExecuteNow(command); }
	void ProcessNetwork() override { target->ProcessNetwork(); }
	void RunSegment() override { target->RunSegment(); }
	void AdvanceClock(bool running, uint32_t now) override { target->AdvanceClock(running, now); }
	bool CanRunSegment(uint32_t *end) override { return target->CanRunSegment(end); }
	void ResetClock() override
	{
		++resets;
		target->ResetClock();
	}
	uint32_t GetDisplayTime() override { return target->GetDisplayTime(); }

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
	bool forward = true;
	int resets = 0;
};

class CTownGameTest : public NGfxTest::CGfxDeviceTest
{
protected:
	void SetUp() override
	{
		NGfxTest::CGfxDeviceTest::SetUp();
		if (!NDemoWorldTest::MountDemoDatabase(DEMO_MAP))
			GTEST_SKIP() << "the demo database is not built";
		UseProfile(NGfxDevice::SRecordingProfile::Default());
		ASSERT_TRUE(Start());
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
		NInput::ClearMessages();
		PopAllScreens();
		GetInterfaceCommandQueue().clear();
		folder = std::make_unique<NTransportTest::CGameFolder>();
		ASSERT_TRUE(NWorld::CreateLocalGame(DEMO_MAP, 1, true, &game));
		noting = new CNotingTransceiver(game.pTransceiver);
		ASSERT_FALSE(Human()->GetTowns().empty());
		mapTown = Human()->GetTowns()[0].GetPtr();
		town = new NWorld::CTown(World()->GetVersionTracker(), mapTown);
		Human()->SetTown(town);
	}
	void TearDown() override
	{
		NInput::ClearMessages();
		PopAllScreens();
		GetInterfaceCommandQueue().clear();
		town = nullptr;
		noting = nullptr;
		game = NWorld::SLocalGame();
		folder.reset();
		SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
		NDemoWorldTest::UnmountDemoDatabase();
		NGfxTest::CGfxDeviceTest::TearDown();
	}

	NWorld::IPlayer *Human() const { return game.setup.players[0]; }
	NWorld::IWorld *World() const { return game.setup.pWorld; }
	const NWorld::STownBuilding &Building(const char *key) const
	{
		const auto found = mapTown->GetBuildings().find(key);
		EXPECT_TRUE(found != mapTown->GetBuildings().end()) << key;
		return found->second;
	}
	void SetGold(int32_t gold, int32_t other = 100)
	{
		Human()->SetResources(NWorld::SResources(other, other, other, other, other, other, gold));
	}
	// Runs the world's segments for about two seconds of its clock (the
	// clock moves at most 150 ms a call), so that every posted command runs.
	void RunSegments()
	{
		for (int step = 0; step < 20; ++step)
		{
			clock += 100;
			game.pTransceiver->AdvanceClock(true, clock);
			uint32_t end = 0;
			while (game.pTransceiver->CanRunSegment(&end))
				game.pTransceiver->RunSegment();
		}
	}
	// Every message the tests give a screen carries the tests' own clock: a
	// screen takes its time from each message, and the world's clock must
	// never see time run backwards.
	SGameMessage Message(const char *name, int32_t value = 0, EInputKind kind = GMK_KEY_WINDOW_EVENT) const
	{
		SGameMessage message = NInput::MakeMessage(name, value, 0, kind);
		message.time = clock;
		return message;
	}
	SGameMessage MouseAt(const char *name, const CVec2 &point) const
	{
		return Message(name, NInput::PackMousePosition(int32_t(point.x), int32_t(point.y)), GMK_MOUSE_WINDOW_EVENT);
	}
	// What a window shows: a static text's own text, else the window's.
	static std::string Shown(NUI::IWindow *window)
	{
		if (window == nullptr)
			return "<no window>";
		nstl::string narrow;
		if (auto *text = dynamic_cast<NWidgets::CWindowStaticText *>(window))
			NStr::ToNarrow(narrow, text->GetTextRef());
		else
			NStr::ToNarrow(narrow, window->GetText());
		return narrow.c_str();
	}
	static CVec2 Centre(NUI::IWindow *window)
	{
		const CTRect<float> rect = window->GetAbsoluteRect();
		return CVec2((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
	}
	// The events the windows posted, in order.
	static std::vector<SGameMessage> TakePosted()
	{
		NInput::ProcessWindowEvents();
		std::vector<SGameMessage> posted;
		SGameMessage message;
		while (NInput::GetMessage(&message))
			posted.push_back(message);
		return posted;
	}
	// The posted events that trigger the command of the name.
	static std::vector<SGameMessage> Named(const std::vector<SGameMessage> &posted, const char *name)
	{
		std::vector<SGameMessage> found;
		for (const SGameMessage &message : posted)
			if (NInput::MessageTriggersCommand(message, name))
				found.push_back(message);
		return found;
	}

	std::unique_ptr<NTransportTest::CGameFolder> folder;
	NWorld::SLocalGame game;
	CObj<CNotingTransceiver> noting;
	CPtr<NWorld::IAdvMapTown> mapTown;
	CObj<NWorld::ITown> town;
	uint32_t clock = 1000;
};
// The loaded world holds itself and its version tracker through counted cycles
// that no game owns here: their contents are destroyed at the end of the test.
struct SLoadedGraphRelease
{
	const CStructureSaver &reader;
	~SLoadedGraphRelease()
	{
		nstl::vector<CPtr<CObjectBase>> graph;
		reader.GetLoadedObjects(&graph);
		for (const CPtr<CObjectBase> &obj : graph)
			if (IsValid(obj))
				obj->ForceDestroyContents();
	}
};

} // namespace NTownTest
