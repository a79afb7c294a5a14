#pragma once
// The arena screen's tests over a small world of made-up records: a red
// (human) hero fights a band of monsters or a blue hero; the recording
// graphics device lets the screen step; a transceiver of the test runs the
// posted commands in 200 ms segments on the world's tracker and notes their
// classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/tests/gfx_test_support.h"
#include "main/game_messages.h"
#include "main/interface_commands.h"
#include "screens/cameras/camera_factory.h"
#include "screens/combat/combat_arena_screen.h"
#include "transport/transceiver_common.h"
#include "world/game/tests/battle_test_world.h"

namespace NCombatScreenTest
{
using namespace NBattleTest;

class CTestTransceiver : public NWorld::ITransceiver
{
	OBJECT_NOCOPY_METHODS(CTestTransceiver);

public:
	CTestTransceiver() = default;
	explicit CTestTransceiver(NWorld::IRMVersionTracker *worldTracker) : tracker(worldTracker) {}

	void AddCommand(NWorld::CWorldCmd *command) override
	{
		const CObj<NWorld::CWorldCmd> hold(command);
		posted.push_back(typeid(*command).name());
		queue.push_back(hold);
	}
	bool ExecuteNow(NWorld::CWorldCmd *command) override { return NWorld::TrialExecute(tracker, command); }
	void RunSegment() override
	{
		nstl::vector<CObj<NWorld::CWorldCmd>> taken;
		taken.swap(queue);
		lastCRC = NWorld::RunWorldSegment(tracker, [&taken](int32_t) { return taken; });
		segmentTime += SEGMENT;
	}
	void AdvanceClock(bool, uint32_t now) override
	{
		if (started)
			clock += now - lastNow;
		started = true;
		lastNow = now;
	}
	bool CanRunSegment(uint32_t *end) override
	{
		if (clock < segmentTime + SEGMENT)
			return false;
		*end = segmentTime + SEGMENT;
		return true;
	}
	void ResetClock() override
	{
		started = false;
		++resets;
	}
	uint32_t GetDisplayTime() override { return clock >= SEGMENT ? clock - SEGMENT : 0; }

	// The posted commands whose class name holds the text.
	int Count(const char *className) const
	{
		int count = 0;
		for (const std::string &name : posted)
			count += name.find(className) != std::string::npos ? 1 : 0;
		return count;
	}
	// The position of the first such command, -1 when none.
	int Find(const char *className) const
	{
		for (size_t i = 0; i < posted.size(); ++i)
			if (posted[i].find(className) != std::string::npos)
				return static_cast<int>(i);
		return -1;
	}

	static constexpr uint32_t SEGMENT = 200;
	CPtr<NWorld::IRMVersionTracker> tracker;
	nstl::vector<CObj<NWorld::CWorldCmd>> queue;
	std::vector<std::string> posted;
	uint32_t clock = 0;
	uint32_t lastNow = 0;
	bool started = false;
	uint32_t segmentTime = 0;
	int32_t lastCRC = 0;
	int resets = 0;
};

class CCombatScreenTest : public NGfxTest::CGfxDeviceTest
{
protected:
	void SetUp() override
	{
		NGfxTest::CGfxDeviceTest::SetUp();
		NDb::ClearCache();
		InstallBattleRecords();
		UseProfile(NGfxDevice::SRecordingProfile::Default());
		ASSERT_TRUE(Start());
		GetInterfaceCommandQueue().clear();
	}
	void TearDown() override
	{
		GetInterfaceCommandQueue().clear();
		screen = nullptr;
		transceiver = nullptr;
		battle.reset();
		NDb::ClearCache();
		NGfxTest::CGfxDeviceTest::TearDown();
	}

	// The red hero's army against a band of monsters (no enemy hero), or
	// against the army of a computer player's hero.
	void StartBattle(std::initializer_list<std::pair<int32_t, int32_t>> redArmy, bool againstHero,
		std::initializer_list<std::pair<int32_t, int32_t>> blueArmy = {{FOOTMAN, 3}})
	{
		battle = std::make_unique<SBattleWorld>();
		CAdvMapHero *red = battle->AddHero(battle->MakeHero(battle->red, redArmy), TCell(4, 4));
		CObjectBase *target = againstHero ? static_cast<CObjectBase *>(battle->AddHero(battle->MakeHero(battle->computer, blueArmy), TCell(5, 4)))
										  : static_cast<CObjectBase *>(battle->AddMonster(TCell(5, 4), 3, 1));
		ASSERT_TRUE(StartAdventureCombat(battle->world, target, red));
		combat = BattleOf(battle->red);
		ASSERT_NE(combat, nullptr);
		battle->tracker->CommitVersion();
		transceiver = new CTestTransceiver(battle->tracker);
		screen = new NUI::CCombatArenaScreen();
		// Without the demo's window records the window is not built; the
		// battle, the camera and the views are there all the same.
		screen->Init(battle->world, combat, battle->red, transceiver);
		screen->SetCamera(CreateCamera(CAMERA_STRATEGY, 1.0f));
		screen->SetCameraLimits(true);
	}

	// Frames every 50 ms from the time on; answers the time after them.
	uint32_t Frames(uint32_t from, int count)
	{
		for (int i = 0; i < count; ++i, from += 50)
		{
			SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
			tick.time = from;
			screen->ProcessMessage(tick);
			screen->Step(true);
		}
		return from;
	}
	// Frames until an own unit may act (or the limit).
	uint32_t UntilOwnTurn(uint32_t from)
	{
		for (int i = 0; i < 400 && !IsValid(screen->GetActiveUnit()); ++i)
			from = Frames(from, 1);
		return from;
	}
	// Frames until the battle has finished (and before it is closed).
	uint32_t UntilFinished(uint32_t from)
	{
		for (int i = 0; i < 400 && IsValid(combat) && !combat->IsFinished(); ++i)
			from = Frames(from, 1);
		return from;
	}
	bool Send(const char *name, int32_t value = 0, int32_t parameter = 0)
	{
		SGameMessage message = NInput::MakeMessage(name, value, parameter, GMK_MOUSE_WINDOW_EVENT);
		return screen->ProcessMessage(message);
	}

	std::unique_ptr<SBattleWorld> battle;
	CPtr<CCombat> combat;
	CObj<CTestTransceiver> transceiver;
	CObj<NUI::CCombatArenaScreen> screen;
};
} // namespace NCombatScreenTest
