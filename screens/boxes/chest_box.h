#pragma once
// The chest box: a hero opened a treasure chest and may take either its gold
// or its experience. A modal framed window built from window record 68 that
// shows both amounts; clicking the gold or the experience picture chooses
// (and frames the choice), and "MB_Button_Ok" (the OK button) or "EndOfTurn"
// reports the choice through IHeroUpgradeNotify::TakeChest and closes the
// box. Until a picture is clicked, OK is disabled and both messages are
// swallowed with the box left open.
#include <cstdint>

#include "main/game_messages.h"
#include "scene/records/surface_records.h"
#include "screens/boxes/hero_upgrade_notify.h"
#include "ui/ui_records.h"
#include "ui/window.h"

namespace NUI
{
class CChestBox : public CWindow
{
	OBJECT_BASIC_METHODS(CChestBox);

public:
	static constexpr uint32_t CLASS_ID = 0x2D1254C0;
	static constexpr int32_t BOX_RECORD = 68;
	static constexpr int32_t SELECTION_PICTURE = 377;
	static constexpr int32_t FRAME_TEXTURE_FIRST = 1711;
	static constexpr int32_t FRAME_TEXTURE_SECOND = 1712;
	static constexpr const char *NAME = "ChestBox";

	enum EChoice : int32_t
	{
		CHOICE_NONE = 0,
		CHOICE_GOLD = 1,
		CHOICE_EXPERIENCE = 2,
	};

	// The class factory's empty box (loading fills it); it answers like
	// every box, so a box open in a saved game still closes after loading.
	CChestBox() { Subscribe(); }
	CChestBox(IHeroUpgradeNotify *notify, CObjectBase *hero, int32_t gold, int32_t experience);

	int32_t GetChoice() const { return nChoice; }
	int32_t GetGold() const { return nGold; }
	int32_t GetExperience() const { return nExperience; }
	CObjectBase *GetHero() const { return pHero.GetPtr(); }
	IWindow *GetOkButton() const { return pOkButton.GetPtr(); }
	IWindow *GetGoldPicture() const { return pGoldPicture.GetPtr(); }
	IWindow *GetExperiencePicture() const { return pExperiencePicture.GetPtr(); }

	// ---- The window -------------------------------------------------------------
	bool OnButtonDown(const CVec2 &point, int32_t button) override;
	void Draw(IUIVisitor *visitor) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	void Subscribe();
	void Choose(int32_t choice);
	bool OnMBButtonOk(const SGameMessage &message);

	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	NDb::CRecordRef<NDb::STexture> pSelectionPicture;
	CObj<IWindow> pOkButton;
	CObj<IWindow> pGoldPicture;
	CObj<IWindow> pExperiencePicture;
	CPtr<CObjectBase> pHero;
	int32_t nChoice = CHOICE_NONE;
	int32_t nGold = 0;
	int32_t nExperience = 0;
	NDb::CRecordRef<NDb::STexture> pFrameFirst;
	NDb::CRecordRef<NDb::STexture> pFrameSecond;
	CPtr<IHeroUpgradeNotify> pNotify;
	CObj<NDb::SWindowSimple> pInstance;
};

// Builds the box for the hero's chest (record 68), centres it in the parent
// and adds it there, modal and named "ChestBox". Null (and no box) for a
// null parent.
IWindow *ShowChestBox(IWindow *parent, IHeroUpgradeNotify *notify, CObjectBase *hero, int32_t gold, int32_t experience);
} // namespace NUI
