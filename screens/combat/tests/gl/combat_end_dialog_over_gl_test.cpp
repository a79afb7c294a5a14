// The end of a battle drawn headless on EGL (llvmpipe) at 640 x 480 from the
// demo data: the first hero of demo map 149 has beaten the first monster band
// of the map, and the end dialog with the awards (victory, the hero's
// experience, the losses of both sides) and its button back to the map stands
// in the middle of the arena, held against a stored reference picture. Skips
// where no EGL context can be made.
#include "screens/combat/combat_end_dialog.h"
#include "screens/combat/tests/gl/arena_picture_fixture.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_mode_commands.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(CombatArena)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)

namespace
{
using CombatEndDialogOverGl = NCombatPictureTest::CArenaPictureTest;

TEST_F(CombatEndDialogOverGl, TheAwardsOverTheArena)
{
	ASSERT_NO_FATAL_FAILURE(OpenArena());
	// The band dies at once; out of turn-based play the battle runs to its end.
	game.pTransceiver->AddCommand(new NWorld::CKillCombatEnemyCmd(combat, screen->GetEnemyArmy()));
	game.pTransceiver->AddCommand(new NWorld::CSetCombatTurnBased(combat, false));
	NUI::CCombatEndDialog *dialog = nullptr;
	uint32_t now = 1000;
	for (int i = 0; i < 400 && dialog == nullptr; ++i, now += 100)
	{
		Frames(now, now);
		dialog = dynamic_cast<NUI::CCombatEndDialog *>(screen->GetScreenWindow()->GetChild("Options", true));
	}
	ASSERT_NE(dialog, nullptr) << "the end dialog opens";
	// Frames past the fade, with the dialog up.
	Frames(now, now + 1100);
	ExpectMatchesReference("screens/combat/tests/data", "combat_end_dialog", "COMBAT_END_DIALOG_WRITE");
}
} // namespace
