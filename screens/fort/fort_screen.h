#pragma once
// The fort: the army room of the player's open town. Over the fort's yard,
// where the creatures on offer stand as animated figures, it shows the
// visiting row (the visiting hero's army), the garrison row (the garrison
// hero's army, or the town's own garrison), the reserve slots with the
// creatures for hire and their weekly growth, the two hero places and the
// town. A click selects a stack, a second click moves, swaps or joins
// stacks; a reserve click asks to hire what the player can pay into the
// garrison; a click on a hero place exchanges the heroes. Every change is a
// world command, tried first and posted only when the trial succeeds. The
// rows are rebuilt in the step after the world changed; when the town is
// gone (captured or removed) the screen closes.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "screens/base/base_screen.h"
#include "screens/dialogs/resource_bar.h"
#include "screens/fort/fort_armies.h"
#include "screens/fort/fort_reserve_figures.h"
#include "screens/fort/fort_slot_icons.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/child_notify.h"
#include "widgets/object_lists/window_object_list.h"
#include "world/state/arena_town_interface.h"
#include "world/state/version_tracker.h"

namespace NDb
{
struct STexture;
}

namespace NUI
{
// One position of a row as last built.
struct SFortCachedStack
{
	CPtr<NWorld::CCreature> stack;
	int32_t nCount = 0;

	// Chunks 2 stack, 3 count.
	int Serialize(IBinSaver &saver);
};

class CFortScreen : public CBaseScreen, public NWidgets::IChildNotify
{
	OBJECT_NOCOPY_METHODS(CFortScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x2D13B340;
	static constexpr int32_t SCREEN_RECORD = 14;
	static constexpr int32_t ARENA_RECORD = 35;
	static constexpr int32_t FRAME_TEXTURE = 377;
	static constexpr int32_t NO_GARRISON_HERO_TEXTURE = 1530;
	static constexpr int32_t VISITING_HERO_TEXT = 1174;
	static constexpr int32_t GARRISON_HERO_TEXT = 1173;
	static constexpr int32_t NO_GARRISON_HERO_TEXT = 1161;
	static constexpr int32_t HIRE_BOX_ID = 0x1616DD40;
	// The outline records of the visiting and reserve icons, the garrison icons and the counts.
	static constexpr int32_t VISITING_OUTLINE = 1200;
	static constexpr int32_t GARRISON_OUTLINE = 1518;
	static constexpr int32_t COUNT_OUTLINE = 1819;
	static constexpr int CURSOR_OVER_WINDOW = 4;
	static constexpr int CURSOR_ELSEWHERE = 1;

	CFortScreen();

	// True; the world, the player and the transceiver are kept as plain references.
	bool Init(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver);

	void Activate(bool) override {}
	void Step(bool active) override;
	void AfterLoad() override {}
	bool IsModal() override { return true; }
	void UpdateInterface() override;
	void Draw(bool active) override;

	// IChildNotify: a press on one of the hero places exchanges the heroes.
	bool OnChildClick(IWindow *list, int32_t index, int32_t position) override;
	bool OnChildDoubleClick(IWindow *, int32_t, int32_t) override { return false; }

	// Chunks 1 base part, then 2 to 24 in the order of the fields.
	int Serialize(IBinSaver &saver) override;

	// What the tests and the town screen read.
	const SFortSelection &GetSelection() const { return selection; }
	CFortArmies GetArmies() const { return CFortArmies(pWorld, pPlayer, pTransceiver); }
	const TFortSlotIcons &GetVisitingIcons() const { return visitingIcons; }
	const TFortSlotIcons &GetGarrisonIcons() const { return garrisonIcons; }
	const TFortSlotIcons &GetReserveIcons() const { return reserveIcons; }
	const nstl::vector<int32_t> &GetReserveCounts() const { return reserveCounts; }
	const nstl::vector<int32_t> &GetGrowthCounts() const { return growthCounts; }
	const nstl::vector<SReserveFigure> &GetReserveFigures() const { return reserveFigures; }
	int32_t GetPendingCreature() const { return nPendingCreature; }
	int32_t GetPendingCount() const { return nPendingCount; }
	NWidgets::CWindowHeroTownList *GetHeroList() const { return heroList; }
	NWidgets::CWindowHeroTownList *GetGarrisonList() const { return garrisonList; }
	NWidgets::CWindowHeroTownList *GetTownList() const { return townList; }
	// Whether the screen asked to be closed because its town is gone.
	bool IsClosing() const { return bClosing != 0; }

	// The handlers by name, for the message tables and the tests.
	bool OnArmySlot(int32_t clickedRow, int32_t otherRow, int32_t position);
	bool OnReserveSlot(int32_t index);
	bool OnMBYes(const SGameMessage &message);
	bool OnCloseWindow(const SGameMessage &message);

private:
	bool OnWinRightButtonUp(const SGameMessage &message);
	bool OnWinRightButtonDown(const SGameMessage &message);
	bool OnWinLeftButtonDown(const SGameMessage &message);
	bool OnWinMouseMove(const SGameMessage &message);
	template <int32_t ROW, int32_t OTHER, int32_t POSITION> bool OnSlot(const SGameMessage &);
	template <int32_t INDEX> bool OnReserve(const SGameMessage &);

	bool IsMessageBoxOpen() const;
	void ShowFailure(const char16_t *text);
	bool ArmyChanged(int32_t row, const nstl::vector<SFortCachedStack> &cache) const;
	bool ReserveChanged() const;
	void RebuildArmyRow(TFortSlotIcons *icons, nstl::vector<SFortCachedStack> *cache, int32_t row, int32_t outline, const char *baseName);
	void RebuildReserveSlots();
	void RefreshHeroLists();
	void FillTownList();
	void CreateReserveFigures();
	void DrawArmyRow(TFortSlotIcons *icons, const nstl::vector<SFortCachedStack> &cache, IUIVisitor *visitor);
	void DrawReserveSlots(IUIVisitor *visitor);
	void DrawSelection(IUIVisitor *visitor);
	IWindow *FindSlotWindow(const char *baseName, int32_t number) const;

	CPtr<NWorld::IWorld> pWorld;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NWorld::ITransceiver> pTransceiver;
	CObj<NWorld::IArenaTownBase> pScene;
	CObj<NWorld::CRMVersionTracker> pTracker;
	TResourceBar resourceBar;
	CObj<NWidgets::CWindowHeroTownList> heroList;
	CObj<NWidgets::CWindowHeroTownList> garrisonList;
	CObj<NWidgets::CWindowHeroTownList> townList;
	// Never filled; kept so that the save keeps its chunk numbers.
	nstl::vector<CObj<CObjectBase>> unusedFirst;
	nstl::vector<CObj<CObjectBase>> unusedSecond;
	nstl::vector<SReserveFigure> reserveFigures;
	TFortSlotIcons visitingIcons;
	TFortSlotIcons garrisonIcons;
	TFortSlotIcons reserveIcons;
	SFortSelection selection;
	NDb::CRecordRef<NDb::STexture> framePicture;
	nstl::vector<SFortCachedStack> visitingCache;
	nstl::vector<SFortCachedStack> garrisonCache;
	nstl::vector<int32_t> reserveCounts;
	nstl::vector<int32_t> growthCounts;
	int32_t nPendingCreature = 0;
	int32_t nPendingCount = 0;
	// Not saved: a loaded screen whose town is gone asks again.
	uint8_t bClosing = 0;
};
} // namespace NUI
