#pragma once
// The hero screen: one hero's army of seven stacks, its nine equipment slots
// and its backpack over the backdrop of an arena scene, with a list of the
// player's heroes to switch between and buttons to the spell book and the
// parameter screen. The player rearranges stacks and artifacts on the
// screen's own side (CHeroArmyEdit, CHeroEquipmentEdit); a stack clicked
// into an empty position with Shift held leaves half of it there. Each step
// sends what changed as world commands through the transceiver. Without a list of
// heroes (shown from the tavern) the screen only shows the hero.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "screens/base/base_screen.h"
#include "screens/hero/hero_army_edit.h"
#include "screens/hero/hero_equipment_edit.h"
#include "screens/hero/hero_figure.h"
#include "widgets/object_lists/child_notify.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/artifact_item.h"
#include "widgets/object_lists/town_creature_item.h"
#include "widgets/object_lists/window_object_list.h"
#include "world/state/arena_town_interface.h"
#include "world/state/transceiver_interface.h"
#include "world/state/version_tracker.h"

namespace NUI
{
// The creature's name, or "Some creature" for an empty position or a nameless record.
nstl::wstring GetStackName(const NWorld::CCreature *stack);

class CHeroScreen : public CBaseScreen, public NWidgets::IChildNotify
{
	OBJECT_NOCOPY_METHODS(CHeroScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x2D122380;
	static constexpr int32_t SCREEN_RECORD = 11;
	static constexpr int32_t ARENA_RECORD = 36;
	static constexpr int32_t SLOT_FRAME = 1791;
	static constexpr int32_t FITTING_SLOT_FRAME = 377;
	static constexpr int32_t BUTTON_STATE = 1200;
	static constexpr int CURSOR_ELSEWHERE = 1;
	static constexpr int CURSOR_OVER_WINDOW = 4;
	static constexpr int CURSOR_CARRYING = 5;

	CHeroScreen() : CHeroScreen(nullptr) {}
	explicit CHeroScreen(NWorld::ITransceiver *transceiver);

	// False when the screen window cannot be built.
	bool Init(const nstl::vector<CPtr<CObjectBase>> &heroes, NWorld::CHero *hero);

	void Activate(bool) override {}
	void Step(bool active) override;
	bool ProcessMessage(const SGameMessage &message) override;
	bool IsModal() override { return true; }
	void UpdateInterface() override;
	void Draw(bool active) override;

	// IChildNotify
	bool OnChildClick(IWindow *list, int32_t index, int32_t position) override;
	bool OnChildDoubleClick(IWindow *, int32_t, int32_t) override { return false; }

	// The hero of the hero list's first entry.
	NWorld::CHero *GetCurrentHero() const;
	bool IsEditable() const { return bEditable != 0; }
	// Sends what changed on the screen (run by every step).
	void ApplyChanges();
	// The slot clicks at a point in virtual units.
	bool ClickSlotsAt(const CVec2 &point);
	bool ClickSlot(int slot);

	const CHeroArmyEdit &GetArmyEdit() const { return army; }
	const CHeroEquipmentEdit &GetEquipmentEdit() const { return equipment; }
	NWidgets::CWindowCreatureList *GetCreaturesList() const { return creaturesList; }
	NWidgets::CWindowHeroTownList *GetHeroList() const { return heroList; }
	NWidgets::CWindowArtifactList *GetBackpackList() const { return backpackList; }
	NWidgets::CWindowArtifact *GetSlotWindow(int slot) const;
	const CHeroFigure &GetFigure() const { return figure; }
	// The artifact in the hand, its model and the placement that follows the
	// cursor (all null while nothing is carried).
	NWorld::CArtifact *GetCarriedArtifact() const { return pCarriedArtifact; }
	CObjectBase *GetCarriedObject() const { return pCarriedObject; }
	NGScene::CCFBTransform *GetCarriedTransform() const { return pCarriedTransform; }

	// Chunks 1 base part, 2 creatures list, 3 hero list, 4 backpack list,
	// 5 slot windows, 6 transceiver, 7 UI scene, 8 tracker, 9 editable (one
	// byte), 10 the army edit, 11 the equipment edit, 12 the figure, 13 the
	// carried artifact, 14 its model, 15 its placement, 16 whether Shift was
	// held on the last left press (one byte).
	int Serialize(IBinSaver &saver) override;

private:
	void FillFromHero();
	void ShowArmy();
	void ShowArtifacts();
	void ClearSelection();
	// Makes or drops the model in the hand after the hand changed.
	void UpdateCarried();
	void PlaceCarried(const CVec2 &point);
	bool OnCreatureClick(int32_t position);
	bool OnBackpackClick(int32_t index);
	bool OnHeroListClick(int32_t index);

	bool OnLeftButtonDown(const SGameMessage &message);
	bool OnRightButtonUp(const SGameMessage &message);
	bool OnRightButtonDown(const SGameMessage &message);
	bool OnShowSpellBook(const SGameMessage &message);
	bool OnQuit(const SGameMessage &message);
	bool OnDischarge(const SGameMessage &message);
	bool OnParams(const SGameMessage &message);

	CObj<NWidgets::CWindowCreatureList> creaturesList;
	CObj<NWidgets::CWindowHeroTownList> heroList;
	CObj<NWidgets::CWindowArtifactList> backpackList;
	nstl::vector<CObj<NWidgets::CWindowArtifact>> slotWindows;
	CPtr<NWorld::ITransceiver> pTransceiver;
	CObj<NWorld::IArenaTownBase> pScene;
	CObj<NWorld::CRMVersionTracker> pTracker;
	uint8_t bEditable = 0;
	CHeroArmyEdit army;
	CHeroEquipmentEdit equipment;
	CHeroFigure figure;
	CPtr<NWorld::CArtifact> pCarriedArtifact;
	CObj<CObjectBase> pCarriedObject;
	CObj<NGScene::CCFBTransform> pCarriedTransform;
	// Shift was held on the last left press.
	uint8_t bSplitPress = 0;
};
} // namespace NUI
