#pragma once
// The main menu, the program's first screen: the scenery of an arena
// description under a slowly orbiting camera, with one of the arena's
// ambient lights and its music, and the menu window whose buttons post game
// messages. "single" starts the single-player scenario; "close_window" asks
// before the program ends; "multi", "options", "high_score" and "credits"
// are taken and do nothing. A right-button press shows the tooltip of the
// window under the cursor and its release hides it.
#include <cstdint>

#include "fileio/text_records.h"
#include "screens/base/base_screen.h"
#include "world/state/arena_town_interface.h"
#include "world/state/version_tracker.h"

namespace NUI
{
class CMainMenuScreen : public CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CMainMenuScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x2D121B40;
	static constexpr int32_t SCREEN_RECORD = 20;
	static constexpr int32_t ARENA_RECORD = 38;
	static constexpr int32_t SINGLE_PLAYER_MAP = 149;
	static constexpr int32_t SINGLE_PLAYER_DIFFICULTY = 1;
	static constexpr int32_t QUIT_BOX_ID = 0x1616ECC0;
	// OK and Cancel.
	static constexpr int32_t QUIT_BOX_BUTTONS = 3;
	// The cursor over a window, and elsewhere.
	static constexpr int CURSOR_OVER_WINDOW = 4;
	static constexpr int CURSOR_ELSEWHERE = 1;

	CMainMenuScreen() : CMainMenuScreen(false) {}
	explicit CMainMenuScreen(bool skipCutscene);

	// False only when the menu window cannot be built.
	bool Init();

	void Step(bool active) override;
	void UpdateInterface() override;
	void Draw(bool active) override;
	bool IsModal() override { return true; }

	// Chunks 1 base part, 2 last time, 3 ticker, 4 scene, 5 version tracker,
	// 6 skip cut-scene flag (one byte), 7 music handle.
	int Serialize(IBinSaver &saver) override;

	bool SkipsCutscene() const { return bSkipCutscene != 0; }
	uint32_t GetBackdropTime() const;
	NWorld::IArenaTownBase *GetScene() const { return pScene; }
	// The handle of the backdrop's music, null without music.
	CObjectBase *GetMusic() const { return pMusic; }

private:
	bool OnRightButtonUp(const SGameMessage &message);
	bool OnRightButtonDown(const SGameMessage &message);
	bool OnSingle(const SGameMessage &message);
	bool OnNothing(const SGameMessage &message);
	bool OnCloseWindow(const SGameMessage &message);
	bool OnYes(const SGameMessage &message);

	int32_t nLastTime = 0;
	STimeTicker ticker;
	CObj<NWorld::IArenaTownBase> pScene;
	CObj<NWorld::CRMVersionTracker> pTracker;
	uint8_t bSkipCutscene = 0;
	CObj<CObjectBase> pMusic;
};
} // namespace NUI
