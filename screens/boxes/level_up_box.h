#pragma once
// The level-up box: a hero reached a new level. A framed window built from
// window record 133 announces the level and the primary stat that rose and
// offers up to four skills, one picture each ("Face_2" to "Face_5", with
// their captions "Choose1Text" to "Choose4Text"); a left click on a picture
// chooses that skill (and frames it). "MB_Button_Ok" (the OK button) or
// "EndOfTurn" reports the level, the chosen skill (0 for none) and the stat
// through IHeroUpgradeNotify::Upgrade and closes the box. The box is not
// modal: the adventure screen keeps other dialogs back while a window named
// "LevelUpBox" exists.
#include <cstdint>

#include "main/game_messages.h"
#include "misc/nstl/pair.h"
#include "misc/nstl/vector.h"
#include "scene/records/surface_records.h"
#include "screens/boxes/hero_upgrade_notify.h"
#include "screens/boxes/tooltip_window.h"
#include "ui/ui_records.h"
#include "ui/window.h"
#include "world/kingdom/hero.h"

namespace NUI
{
class CLevelUpBox : public CWindow
{
	OBJECT_BASIC_METHODS(CLevelUpBox);

public:
	static constexpr uint32_t CLASS_ID = 0x2D138340;
	static constexpr int32_t BOX_RECORD = 133;
	static constexpr int32_t SELECTION_PICTURE = 377;
	static constexpr int32_t FRAME_TEXTURE_FIRST = 1711;
	static constexpr int32_t FRAME_TEXTURE_SECOND = 1712;
	// The record's slots for offered skills.
	static constexpr int32_t MAX_CHOICES = 4;
	static constexpr const char *NAME = "LevelUpBox";

	// An offered skill: its record number and the level it would reach.
	struct SChoice
	{
		int32_t nSkill = 0;
		int32_t nLevel = 0;
	};
	using TChoices = nstl::vector<SChoice>;

	// The class factory's empty box (loading fills it); it answers like
	// every box, so a box open in a saved game still closes after loading.
	CLevelUpBox() { Subscribe(); }
	CLevelUpBox(IHeroUpgradeNotify *notify, CWindowTooltip *tooltip, NWorld::CHero *hero, int32_t level,
		int32_t primaryStat, const TChoices &choices);

	// 1-based number of the chosen skill, 0 for none.
	int32_t GetSelected() const { return nSelected; }
	int32_t GetLevel() const { return nLevel; }
	int32_t GetPrimaryStat() const { return nPrimaryStat; }
	const TChoices &GetChoices() const { return choices; }
	NWorld::CHero *GetHero() const { return pHero.GetPtr(); }
	IWindow *GetOkButton() const { return pOkButton.GetPtr(); }
	const nstl::vector<CObj<IWindow>> &GetChoiceWindows() const { return choiceWindows; }

	// ---- The window -------------------------------------------------------------
	bool OnButtonDown(const CVec2 &point, int32_t button) override;
	bool OnButtonUp(const CVec2 &point, int32_t button) override;
	void Draw(IUIVisitor *visitor) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	void Subscribe();
	void FillChoices();
	bool OnConfirm(const SGameMessage &message);
	// The skill id of the chosen offer, 0 for none (or a number no offer has).
	int32_t GetSelectedSkill() const;

	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	CObj<IWindow> pOkButton;
	nstl::vector<CObj<IWindow>> choiceWindows;
	CPtr<NWorld::CHero> pHero;
	CPtr<IHeroUpgradeNotify> pNotify;
	NDb::CRecordRef<NDb::STexture> pSelectionPicture;
	int32_t nSelected = 0;
	TChoices choices;
	int32_t nPrimaryStat = 0;
	int32_t nLevel = 0;
	CPtr<CWindowTooltip> pTooltip;
	NDb::CRecordRef<NDb::STexture> pFrameFirst;
	NDb::CRecordRef<NDb::STexture> pFrameSecond;
	CObj<NDb::SWindowSimple> pInstance;
};

// The texture record of the primary stat's picture (0 Defence, 1 Offence,
// 2 Knowledge, 3 SpellPower); 0 for any other stat.
int32_t GetPrimaryStatPictureRecord(int32_t stat);

// Builds the box for the hero's level-up (record 133), centres it in the
// parent and adds it there, named "LevelUpBox". False (and no box) for a
// null parent. Offers past the record's four slots are left out.
bool ShowLevelUpBox(IWindow *parent, CWindowTooltip *tooltip, NWorld::CHero *hero, int32_t level, int32_t primaryStat,
	const CLevelUpBox::TChoices &choices, IHeroUpgradeNotify *notify);
// The same for the world's offers, (skill id, level) pairs.
bool ShowLevelUpBox(IWindow *parent, CWindowTooltip *tooltip, NWorld::CHero *hero, int32_t level, int32_t primaryStat,
	const nstl::vector<nstl::pair<int32_t, int32_t>> &choices, IHeroUpgradeNotify *notify);
} // namespace NUI
