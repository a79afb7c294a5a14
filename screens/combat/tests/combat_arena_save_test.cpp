// The arena screen saved with the world in the middle of a battle and read
// back: the loaded screen holds the loaded battle, player and world, its
// question, auto combat and fade, and the battle's checksum is the saved one.
#include "screens/combat/tests/combat_screen_test_support.h"

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/state/version_tracker.h"

LINK_REGISTRATION_UNIT(CombatArena)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)

// The test's transceiver travels with the screen.
REGISTER_CLASS(0x7E57C0DE, NCombatScreenTest::CTestTransceiver)

namespace
{
using namespace NCombatScreenTest;

class CombatArenaSaveTest : public CCombatScreenTest
{
};

TEST_F(CombatArenaSaveTest, AScreenSavedInTheBattleLoadsBackWithItsBattleAndState)
{
	StartBattle({{FOOTMAN, 5}}, false);
	UntilOwnTurn(1000);
	Send("Combat_Retreat");
	Send("MB_No", NUI::CCombatArenaScreen::RETREAT_BOX_ID);
	Send("Combat_AutoCombat");
	screen->TurnFade();
	battle->tracker->CommitVersion();
	const int32_t checksum = battle->tracker->GetCRC();

	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddObj(1, &battle->tracker);
		saver->AddObj(2, &battle->world);
		saver->AddObj(3, &screen);
	}
	stream.Seek(0);
	CObj<NWorld::CRMVersionTracker> tracker;
	CObj<NWorld::CWorld> world;
	CObj<NUI::CCombatArenaScreen> loaded;
	{
		CObj<IBinSaver> loader = CreateStructureSaver(&stream, SAVER_READ);
		loader->AddObj(1, &tracker);
		loader->AddObj(2, &world);
		loader->AddObj(3, &loaded);
	}
	ASSERT_TRUE(IsValid(loaded));
	ASSERT_TRUE(IsValid(world));
	EXPECT_NE(loaded.GetPtr(), screen.GetPtr());
	EXPECT_EQ(tracker->GetCRC(), checksum);
	NWorld::IPlayer *player = loaded->GetPlayer();
	ASSERT_TRUE(IsValid(player));
	EXPECT_EQ(player->GetID(), battle->red->GetID());
	EXPECT_EQ(loaded->GetCombat(), player->GetCombat()) << "the loaded player's own battle";
	EXPECT_NE(loaded->GetCombat(), combat.GetPtr());
	EXPECT_EQ(loaded->GetPendingQuestion(), NUI::CCombatArenaScreen::QUESTION_DECLINED);
	EXPECT_TRUE(loaded->IsAutoCombat());
	EXPECT_EQ(loaded->GetFadeFramesLeft(), screen->GetFadeFramesLeft());
	EXPECT_GT(loaded->GetFadeFramesLeft(), 0);
	ASSERT_TRUE(IsValid(loaded->GetActiveUnit()));
	EXPECT_EQ(loaded->GetActiveUnit()->GetArmy(), loaded->GetOwnArmy());
	EXPECT_TRUE(IsValid(loaded->GetTransceiver()));
}
} // namespace
