#pragma once
// The cut-scene screen: while the player's cut-scene plays it lies over the
// adventure screen and shows the scene's world through a camera flying along
// the scene's camera animation. It runs the world's segments as the
// adventure screen does (the scene's world clock moves with them), plays the
// scene's music, shows the subtitles at their times in the window
// "SubtitlesArea", and posts the leave command once the scene is over or
// the player asks to leave ("cutscene_leave"). It closes itself when the
// cut-scene is gone from the player.
#include <cstdint>
#include <memory>

#include "console/console_registry.h"
#include "fileio/value_nodes.h"
#include "screens/adventure/adventure_base_screen.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NUI
{
class CCutsceneScreen : public CAdventureBaseScreen
{
	OBJECT_NOCOPY_METHODS(CCutsceneScreen);

public:
	// Our own id, so that a saved game with the screen on its stack loads.
	static constexpr uint32_t CLASS_ID = 0x5016D300;
	static constexpr int32_t SCREEN_RECORD = 19;
	// The camera's view cone over the scene's map.
	static constexpr float CAMERA_NEAR = 0.1f;
	static constexpr float CAMERA_FAR_PER_TILE = 2.4f;
	static constexpr float CAMERA_FOV = 54.43f;

	// Empty, for loading.
	CCutsceneScreen();
	CCutsceneScreen(NWorld::ITransceiver *transceiver, NWorld::ICutscene *cutscene, NWorld::IPlayer *player);
	~CCutsceneScreen() override;

	// The views of the scene's world, its camera and its subtitle clock;
	// false when the screen's window cannot be built.
	bool Init();

	void Step(bool active) override;
	bool ProcessMessage(const SGameMessage &message) override;
	void Draw(bool active) override;
	bool IsModal() override { return true; }

	NWorld::ICutscene *GetCutscene() const { return cutscene.GetPtr(); }
	NWorld::IPlayer *GetPlayer() const { return player.GetPtr(); }
	NWorld::ITransceiver *GetTransceiver() const { return transceiver.GetPtr(); }
	CFuncBase<int32_t> *GetSubtitleAnimator() const { return subtitles.GetNode(); }
	int32_t GetShownSubtitle() const { return shownSubtitle; }
	bool IsLeaving() const { return leaving; }
	bool IsFirstStep() const { return firstStep; }
	CObjectBase *GetMusic() const { return music.GetPtr(); }
	// The eye of the last drawn frame; false before the camera gave one.
	bool GetLastEye(SHMatrix *eye) const
	{
		*eye = lastEye;
		return hasEye;
	}

	// The text of subtitle n: the scene's header (or the default one) and
	// line n; empty for n < 0 or without a scene.
	static nstl::wstring MakeSubtitleText(const NDb::SAnimScene *scene, int32_t n);

	// 1 the adventure base part, 2 transceiver, 3 cut-scene, 4 player,
	// 5 subtitle animator, 6 shown subtitle, 7 leaving, 8 first step, 9 music.
	int Serialize(IBinSaver &saver) override;

private:
	static void OnLeaveCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *context);
	// Posts the leave command unless it was posted already.
	bool Leave();
	void RunSegments();
	void StartMusic();
	void ShowSubtitle(int32_t n);

	std::unique_ptr<NGlobal::CCommandHolder> leaveCommand;
	// Plain references: the adventure screen below keeps the transceiver and
	// the player; the cut-scene lives while the player holds it, so the
	// screen sees it destroyed once the leave command has run.
	CPtr<NWorld::ITransceiver> transceiver;
	CPtr<NWorld::ICutscene> cutscene;
	CPtr<NWorld::IPlayer> player;
	CNodeWatch<CFuncBase<int32_t>> subtitles;
	int32_t shownSubtitle = -1;
	bool leaving = false;
	bool firstStep = true;
	CObj<CObjectBase> music;
	// The eye the view was last drawn from (not saved: the next frame reads it again).
	SHMatrix lastEye;
	bool hasEye = false;
};

// Makes the cut-scene command open this screen from now on. The program
// calls it once at start-up.
void InstallCutsceneScreen();
} // namespace NUI
