#pragma once
// The town screen: the open town's scene seen through a town camera, with a
// panel of buttons, the player's resource bar, the town's visiting and
// garrison heroes and the player's towns. From it the player enters the
// town hall, the fort and the mage guild, hires the tavern's hero, buys a
// ballista at the blacksmith or shipyard, swaps the two heroes of the town
// and builds. Build mode dims the scene and shows every building that could
// rise at its next level; pointing at one names it and shows its price, a
// click asks for confirmation and "MB_Yes" posts the build command.
//
// The screen reads the world only; every change is a world command posted
// on the transceiver. It closes itself once the player's open town is gone.
#include <cstdint>
#include <memory>

#include "console/console_registry.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "scene/decals/post_colorer.h"
#include "scene2d/icon_outliner.h"
#include "screens/base/base_screen.h"
#include "screens/dialogs/resource_bar.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/child_notify.h"
#include "widgets/object_lists/object_list_entries.h"
#include "widgets/object_lists/window_object_list.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"
#include "screens/fort/build_in_town_notify.h"
#include "world/kingdom/hero.h"

namespace NUI
{
// The brightness fade of the town view (saved raw, 20 bytes).
struct SDimFade
{
	uint32_t nReserved = 0;
	// Milliseconds of the display clock; 0 starts at the next evaluation.
	float fStart = 0;
	float fDuration = 1;
	float fFrom = 1;
	float fTo = 1;

	void Restart(float duration, float from, float to);
	// The value at the time; fixes the start on its first evaluation.
	float GetValue(uint32_t time);
};
static_assert(sizeof(SDimFade) == 20, "a word and four floats");

// A building shown at its next level in build mode: its model in the preview
// view, and a red-tinted copy when it cannot be built now.
struct SBuildingPreview
{
	CObj<CObjectBase> object;
	CObj<CObjectBase> tinted;
	// Chunks 2 object, 3 tinted copy.
	int Serialize(IBinSaver &saver);
};

class CTownScreen : public CBaseScreen, public NWidgets::IChildNotify, public IBuildInTownNotify
{
	OBJECT_NOCOPY_METHODS(CTownScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x21118401;
	static constexpr int32_t SCREEN_RECORD = 6;
	static constexpr int32_t BUILD_BOX_ID = 0x1616E440;
	// With and without the Yes answer.
	static constexpr int32_t BUILD_BOX_BUTTONS = 3;
	static constexpr int32_t REFUSED_BOX_BUTTONS = 2;
	static constexpr int32_t PANEL_BUTTON_STATE = 1200;
	static constexpr float BUILD_FADE_SECONDS = 0.6f;
	static constexpr float BUILD_DIM = 0.2f;
	static constexpr int CURSOR_OVER_WINDOW = 4;
	static constexpr int CURSOR_ELSEWHERE = 1;
	static constexpr int32_t TOWN_SCREEN_CURSOR = 71;
	// Texts and pictures of the hero lists.
	static constexpr int32_t VISITING_HERO_TEXT = 1174;
	static constexpr int32_t GARRISON_HERO_TEXT = 1173;
	static constexpr int32_t EMPTY_GARRISON_TEXT = 1161;
	static constexpr int32_t EMPTY_GARRISON_PICTURE = 1530;

	CTownScreen();
	~CTownScreen() override;

	// False when the screen window cannot be built.
	bool Init(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver);

	void Activate(bool) override {}
	void Step(bool active) override;
	void UpdateInterface() override;
	void UpdateCursorMode() override { cursorShape = TOWN_SCREEN_CURSOR; }
	void Draw(bool active) override;
	bool IsModal() override { return true; }
	void AfterLoad() override {}

	// IChildNotify: clicks of the hero, garrison and town lists.
	bool OnChildClick(IWindow *list, int32_t index, int32_t position) override;
	bool OnChildDoubleClick(IWindow *, int32_t, int32_t) override { return false; }
	// IBuildInTownNotify.
	void BuyBalista(NWorld::CHero *hero, int32_t price) override;
	void HireHero(NWorld::CHero *hero) override;

	// The building under the screen point (pixels), empty for none. In build
	// mode only previewed buildings count, and the one found sets the price
	// and the description shown.
	nstl::string PickBuilding(const CVec2 &point);
	void EnterBuildMode();
	void LeaveBuildMode();
	// The developer's "build_all": every missing level of every building.
	void BuildAll();
	void HireTavernHero();
	void RefreshHeroLists();
	void RefreshTownList();

	bool IsBuildMode() const { return bBuildMode != 0; }
	const NWorld::SResources &GetCost() const { return cost; }
	const nstl::wstring &GetDescription() const { return wszDescription; }
	const nstl::string &GetSelectedBuilding() const { return szSelected; }
	const SDimFade &GetFade() const { return fade; }
	// Level each previewed building had when build mode began.
	const nstl::hash_map<nstl::string, int32_t> &GetShownLevels() const { return shownLevels; }
	bool IsPreviewed(const nstl::string &key) const;
	bool IsTinted(const nstl::string &key) const;
	// The second view that holds build mode's previews, drawn undimmed over
	// the dimmed town; a building's preview there (null for none).
	NGScene::CGameView *GetPreviewView() const { return pPreviewView; }
	const SBuildingPreview *FindPreview(const nstl::string &key) const;
	NWidgets::CWindowHeroTownList *GetHeroList() const { return heroList; }
	NWidgets::CWindowHeroTownList *GetGarrisonList() const { return garrisonList; }
	NWidgets::CWindowHeroTownList *GetTownList() const { return townList; }
	NWorld::IPlayer *GetPlayer() const { return pPlayer; }
	CObjectBase *GetMusic() const { return pMusic; }

	// Chunks 1 base part, 2 world, 3 player, 4 transceiver, 5 resource bar,
	// 6 cost bar, 7 cost (raw), 8-10 the lists, 11 build mode, 12 fade (raw),
	// 13 preview view, 14 previewed buildings (tint flag), 15 previews,
	// 16 shown levels, 17 tint filter, 18 description outliner, 19 description
	// rectangle (raw), 20 description window, 21 music, 22 selected building,
	// 23 last fort level, 24 description text.
	int Serialize(IBinSaver &saver) override;

private:
	static void OnBuildAllCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *context);

	bool OnRightButtonUp(const SGameMessage &message);
	bool OnRightButtonDown(const SGameMessage &message);
	bool OnEnterHall(const SGameMessage &message);
	bool OnEnterOldHall(const SGameMessage &message);
	bool OnEnterFort(const SGameMessage &message);
	bool OnEnterMagicGuild(const SGameMessage &message);
	bool OnNothing(const SGameMessage &message);
	bool OnHireAll(const SGameMessage &message);
	bool OnEnterTavern(const SGameMessage &message);
	bool OnLeftButtonDown(const SGameMessage &message);
	bool OnMouseMove(const SGameMessage &message);
	bool OnCloseWindow(const SGameMessage &message);
	bool OnYes(const SGameMessage &message);

	bool IsButtonEnabled(const char *name) const;
	void EnableButton(const char *name, bool enable);
	NWorld::ITown *GetTown() const;
	NWorld::IAdvMapTown *GetMapTown() const;
	IWindow *FindMessageBox() const;
	void SetDescription(const nstl::wstring &text);
	void RunSegments();
	void SetupViews();
	// The scene shown anew when the player's open town is no longer the one it shows.
	void FollowOpenTown();
	// The building's model at the level in the preview view, tinted red when asked.
	void MakePreview(const nstl::string &key, int32_t level, bool tinted);

	std::unique_ptr<NGlobal::CCommandHolder> cmdBuildAll;
	int32_t nLastFortLevel = -1;
	nstl::string szSelected;
	CPtr<NWorld::IWorld> pWorld;
	CPtr<NWorld::IPlayer> pPlayer;
	CObj<NWorld::ITransceiver> pTransceiver;
	TResourceBar resourceBar;
	TResourceBar costBar;
	NWorld::SResources cost;
	CObj<NWidgets::CWindowHeroTownList> heroList;
	CObj<NWidgets::CWindowHeroTownList> garrisonList;
	CObj<NWidgets::CWindowHeroTownList> townList;
	uint8_t bBuildMode = 0;
	SDimFade fade;
	CObj<NGScene::CGameView> pPreviewView;
	// Buildings shown at their next level in build mode: 1 when tinted (they
	// cannot be built now), 0 when they can.
	nstl::hash_map<nstl::string, uint8_t> previewed;
	nstl::hash_map<nstl::string, int32_t> shownLevels;
	nstl::hash_map<nstl::string, SBuildingPreview> previews;
	CObj<NGScene::CPostColorer> pTint;
	CObj<NGScene::CIconOutliner> pDescription;
	nstl::wstring wszDescription;
	CTRect<int32_t> descriptionRect;
	CObj<IWindow> pDescriptionView;
	CObj<CObjectBase> pMusic;
};
} // namespace NUI
