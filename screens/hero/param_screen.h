#pragma once
// The parameter screen: one hero's figures (attack, defence, spell power,
// knowledge, level, morale, luck, spell points), its speciality, and its
// skills in a grid of six rows, each a base skill with its ability and up to
// three perks. It also shows the army, rearranged with the hero screen's
// rules and sent to the world the same way, and a list of heroes to switch
// between. A 2D screen without a backdrop.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "screens/base/base_screen.h"
#include "screens/hero/hero_army_edit.h"
#include "widgets/object_lists/child_notify.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/town_creature_item.h"
#include "widgets/object_lists/window_object_list.h"
#include "world/state/transceiver_interface.h"
#include "world/state/version_tracker.h"

namespace NUI
{
// The speciality's title and description texts and its picture.
struct SSpecialityRecords
{
	int32_t nTitle;
	int32_t nDescription;
	int32_t nPicture;
};
SSpecialityRecords GetSpecialityRecords(int32_t speciality);

// One row of the skill grid: a base skill, the ability that belongs to it and
// its perks in the hero's order (the grid shows the first three).
struct SSkillRow
{
	const NDb::SSkill *pSkill = nullptr;
	const NDb::SSkill *pAbility = nullptr;
	nstl::vector<const NDb::SSkill *> perks;
};
nstl::vector<SSkillRow> BuildSkillRows(const NWorld::CHero *hero);

class CParamScreen : public CBaseScreen, public NWidgets::IChildNotify
{
	OBJECT_NOCOPY_METHODS(CParamScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x2D162C40;
	static constexpr int32_t SCREEN_RECORD = 18;
	static constexpr int32_t EMPTY_ICON = 1791;
	static constexpr int32_t BUTTON_STATE = 1200;
	static constexpr int ROWS = 6;
	static constexpr int PERKS_PER_ROW = 3;
	static constexpr int32_t ROW_STEP = 70;

	CParamScreen() = default;
	CParamScreen(NWorld::ITransceiver *transceiver, NWorld::CHero *hero);

	// False when the screen window cannot be built.
	bool Init(const nstl::vector<CPtr<CObjectBase>> &heroes);

	void Activate(bool) override {}
	void Step(bool active) override;
	bool IsModal() override { return true; }
	void UpdateInterface() override;
	void Draw(bool active) override;

	bool OnChildClick(IWindow *list, int32_t index, int32_t position) override;
	bool OnChildDoubleClick(IWindow *, int32_t, int32_t) override { return false; }

	NWorld::CHero *GetCurrentHero() const;
	bool IsEditable() const { return bEditable != 0; }
	void ApplyChanges();
	const CHeroArmyEdit &GetArmyEdit() const { return army; }
	NWidgets::CWindowCreatureList *GetCreaturesList() const { return creaturesList; }
	NWidgets::CWindowHeroTownList *GetHeroList() const { return heroList; }
	IWindow *GetSkillIcon(int row) const { return row >= 0 && row < static_cast<int>(skillIcons.size()) ? skillIcons[row].GetPtr() : nullptr; }
	IWindow *GetAbilityIcon(int row) const { return row >= 0 && row < static_cast<int>(abilityIcons.size()) ? abilityIcons[row].GetPtr() : nullptr; }
	IWindow *GetPerkIcon(int row, int column) const;

	// Chunks 1 base part, 2 hero, 3 creatures list, 4 hero list, 5 transceiver,
	// 6 skill icons, 7 ability icons, 8 perk icons, 9 editable (one byte),
	// 10 the army edit, 11 the tracker of the army's copies.
	int Serialize(IBinSaver &saver) override;

private:
	void FillFromHero();
	void ShowArmy();
	void BuildGrid();
	void SetText(const char *window, const nstl::wstring &text);
	bool OnCreatureClick(int32_t position);
	bool OnHeroListClick(int32_t index);

	bool OnRightButtonUp(const SGameMessage &message);
	bool OnRightButtonDown(const SGameMessage &message);
	bool OnShowSpellBook(const SGameMessage &message);
	bool OnQuit(const SGameMessage &message);
	bool OnDischarge(const SGameMessage &message);
	bool OnInventory(const SGameMessage &message);

	CPtr<NWorld::CHero> pHero;
	CObj<NWidgets::CWindowCreatureList> creaturesList;
	CObj<NWidgets::CWindowHeroTownList> heroList;
	CPtr<NWorld::ITransceiver> pTransceiver;
	nstl::vector<CObj<IWindow>> skillIcons;
	nstl::vector<CObj<IWindow>> abilityIcons;
	nstl::vector<CObj<IWindow>> perkIcons;
	uint8_t bEditable = 0;
	CHeroArmyEdit army;
	CObj<NWorld::CRMVersionTracker> pTracker;
};
} // namespace NUI
