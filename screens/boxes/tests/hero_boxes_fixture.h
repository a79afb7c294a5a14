#pragma once
// The fixture of the hero's boxes: the demo boxes screen (see
// boxes_screen_fixture.h) and demo map 149 populated for a human player 1
// and a computer player 2, with the human hero of the map at hand. The
// boxes report to a notify target that records each call and runs the world
// command the adventure screen would post for it, so that a test sees both
// the values passed and the world they change.
#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "screens/boxes/hero_upgrade_notify.h"
#include "screens/boxes/tests/boxes_screen_fixture.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/adv_map_hero.h"
#include "world/advmap/visit_commands.h"
#include "world/game/world.h"
#include "world/game/world_population.h"
#include "world/kingdom/player.h"
#include "widgets/static_text.h"
#include "world/state/version_tracker.h"

LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(WorldModelClasses)

namespace NBoxesTest
{
// The text a static text child of the window shows (empty for none).
inline nstl::wstring TextOf(NUI::IWindow *window, const char *name)
{
	auto *text = dynamic_cast<NWidgets::CWindowStaticText *>(window->GetChild(name, false));
	return text != nullptr ? text->GetTextRef() : nstl::wstring();
}

inline nstl::wstring Wide(const std::string &text)
{
	nstl::wstring wide;
	for (char c : text)
		wide += static_cast<char16_t>(static_cast<unsigned char>(c));
	return wide;
}

class CHeroUpgradeLog : public NUI::IHeroUpgradeNotify
{
	OBJECT_BASIC_METHODS(CHeroUpgradeLog);

public:
	static constexpr uint32_t CLASS_ID = 0x7E57B0C1;

	struct SUpgrade
	{
		NWorld::CHero *hero;
		int32_t level;
		int32_t skill;
		int32_t stat;
	};
	struct SChest
	{
		CObjectBase *hero;
		int32_t gold;
		int32_t experience;
	};

	CHeroUpgradeLog() = default;
	explicit CHeroUpgradeLog(NWorld::IWorld *world) : pWorld(world) {}

	void Upgrade(NWorld::CHero *hero, int32_t level, int32_t skill, int32_t stat) override
	{
		upgrades.push_back(SUpgrade{hero, level, skill, stat});
		CObj<NWorld::CLevelUpCmd> command = new NWorld::CLevelUpCmd(pWorld, hero, skill, stat, level);
		bCommandsRan = command->Execute() && bCommandsRan;
	}
	bool ServeNetwork(int32_t, int32_t) override { return true; }
	void TakeChest(CObjectBase *hero, int32_t gold, int32_t experience) override
	{
		chests.push_back(SChest{hero, gold, experience});
		CObj<NWorld::CTakeChestCmd> command =
			new NWorld::CTakeChestCmd(pWorld, dynamic_cast<NWorld::IAdvMapHero *>(hero), gold, experience);
		bCommandsRan = command->Execute() && bCommandsRan;
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddPtr(1, &pWorld);
		return 0;
	}

	std::vector<SUpgrade> upgrades;
	std::vector<SChest> chests;
	bool bCommandsRan = true;

private:
	CPtr<NWorld::IWorld> pWorld;
};

class HeroBoxesTest : public BoxesScreenTest
{
protected:
	static constexpr int32_t MAP = 149;
	static constexpr int32_t HUMAN_HERO = 14903;

	void SetUp() override
	{
		BoxesScreenTest::SetUp();
		if (HasFatalFailure())
			return;
		tracker = NWorld::CreateVersionTracker();
		world = NWorld::CreateWorld(tracker, 3, 0);
		NWorld::CreatePlayer(world, 1, NWorld::PLAYER_HUMAN);
		NWorld::CreatePlayer(world, 2, NWorld::PLAYER_COMPUTER);
		NWorld::PopulateWorldFromMap(world, MAP, false);
		for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
			if (auto *found = dynamic_cast<NWorld::CAdvMapHero *>(object.GetPtr()))
				if (found->GetRecordNumber() == HUMAN_HERO)
					mapHero = found;
		ASSERT_TRUE(mapHero);
		tracker->CommitVersion();
		notify = new CHeroUpgradeLog(world);
	}
	void TearDown() override
	{
		notify = nullptr;
		mapHero = nullptr;
		world = nullptr;
		tracker = nullptr;
		BoxesScreenTest::TearDown();
	}

	NWorld::CHero *Hero() const { return mapHero->GetHero(); }
	// What a message of the frame's input does: posted, then pumped.
	void Post(const char *message)
	{
		NInput::CGMOBinding ensureCommand(message);
		NInput::PostEvent(message, 0, 0);
		Pump();
	}
	// A click on the box's OK button: its reaction posts "MB_Button_Ok",
	// which the box answers in the next pass; a frame then ends the button's
	// states, so that a later box's OK button can run them again.
	void ClickOk(NUI::IWindow *ok)
	{
		ClickCentre(ok);
		Pump();
		screen->Segment(40);
	}
	// A press and release of the button (true: the left one) on the window's centre.
	void Press(NUI::IWindow *window, bool left)
	{
		const CTRect<float> rect = window->GetAbsoluteRect();
		const float x = (rect.left + rect.right) / 2;
		const float y = (rect.top + rect.bottom) / 2;
		Mouse("win_mouse_move", x, y);
		Mouse(left ? "win_left_button_down" : "win_right_button_down", x, y);
		Mouse(left ? "win_left_button_up" : "win_right_button_up", x, y);
	}

	CObj<NWorld::CRMVersionTracker> tracker;
	CObj<NWorld::CWorld> world;
	CPtr<NWorld::CAdvMapHero> mapHero;
	CObj<CHeroUpgradeLog> notify;
};
} // namespace NBoxesTest

REGISTER_CLASS(NBoxesTest::CHeroUpgradeLog::CLASS_ID, NBoxesTest::CHeroUpgradeLog)
