// The awards the end dialog shows, for the battle's outcomes against a
// computer player's hero: a victory names the experience the player's hero
// gained (the enemy hero's +500 included), a retreat and a surrender name the
// enemy hero's gain, and a surrender the gold it cost; nothing before the end.
#include "screens/combat/tests/combat_screen_test_support.h"

#include <string>

#include "screens/combat/combat_end_dialog.h"
#include "world/combat/combat_commands.h"
#include "world/kingdom/hero.h"

namespace
{
using namespace NCombatScreenTest;

// Each UTF-16 unit is cut to one char, so this suits only ASCII text such as the phrases searched
// for below.
std::string Narrow(const nstl::wstring &text) { return std::string(text.begin(), text.end()); }

class CombatEndTextTest : public CCombatScreenTest
{
protected:
	// The army must have a hero, as neither this nor NameOf checks for one; the test asserts both
	// heroes before its first call.
	static int32_t ExperienceOf(NWorld::ICombatArmy *army)
	{
		NWorld::ICombatHero *hero = army->GetHero();
		return hero->GetHero()->GetInfo().nExperience;
	}
	static std::string NameOf(NWorld::ICombatArmy *army) { return Narrow(army->GetHero()->GetName()); }
};

TEST_F(CombatEndTextTest, EachOutcomeNamesItsAwards)
{
	struct SCase
	{
		const char *what;
		// Chooses the army handed to CFinishCombat as the beaten one; the other army is then the
		// winner whose name and gain the text must give.
		bool ownLoses;
		int32_t result;
		const char *title;
	};
	const SCase cases[] = {
		{"a victory over a hero", false, 1, "Victory!"},
		{"a retreat", true, 2, "You have retreated"},
		{"a surrender", true, 3, "You have surrendered"},
	};
	for (const SCase &test : cases)
	{
		StartBattle({{FOOTMAN, 5}}, true, {{FOOTMAN, 4}});
		NWorld::ICombatArmy *own = screen->GetOwnArmy();
		NWorld::ICombatArmy *enemy = screen->GetEnemyArmy();
		ASSERT_TRUE(own != nullptr && enemy != nullptr && own->GetHero() != nullptr && enemy->GetHero() != nullptr) << test.what;
		// Asked while the battle still runs, the text must be empty, so the titles found later
		// come from the finished battle.
		EXPECT_TRUE(NUI::MakeCombatEndText(combat, battle->red).empty()) << "the battle is not over";
		NWorld::ICombatArmy *winner = test.ownLoses ? enemy : own;
		// Taken before the finishing command is posted: the difference afterwards is the gain, and
		// the text must show that same number.
		const int32_t before = ExperienceOf(winner);
		NWorld::SResources resources = battle->red->GetResources();
		// A known purse makes the payment checkable: after a surrender exactly 5000 - price must
		// be left.
		resources.nGold = 5000;
		battle->red->SetResources(resources);
		const int32_t price = own->GetSurrenderCost();
		transceiver->AddCommand(new NWorld::CFinishCombat(battle->world, combat, test.ownLoses ? own : enemy, test.result));
		// Six frames at times 1000 to 1250 span 250 ms, more than the 200 ms segment that the test
		// transceiver needs before it runs the posted command.
		Frames(1000, 6);
		ASSERT_TRUE(combat->IsFinished()) << test.what;

		const std::string text = Narrow(NUI::MakeCombatEndText(combat, battle->red));
		const int32_t gained = ExperienceOf(winner) - before;
		EXPECT_NE(text.find(test.title), std::string::npos) << test.what << ": " << text;
		EXPECT_NE(text.find(NameOf(winner) + " gains " + std::to_string(gained) + " experience."), std::string::npos)
			<< test.what << ": " << text;
		if (test.result == 1)
		{
			EXPECT_GE(gained, 500) << "a beaten hero is worth 500 more";
		}
		if (test.result == 3)
		{
			EXPECT_NE(text.find("You paid " + std::to_string(price) + " gold"), std::string::npos) << text;
			EXPECT_EQ(battle->red->GetResources().nGold, 5000 - price);
		}
		else
		{
			EXPECT_EQ(text.find("You paid"), std::string::npos) << test.what;
		}
		// The same release order as in TearDown, screen and transceiver before the world they work
		// on, so that the next case starts its battle afresh.
		screen = nullptr;
		transceiver = nullptr;
		battle.reset();
	}
}
} // namespace
