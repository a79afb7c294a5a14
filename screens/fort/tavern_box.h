#pragma once
// The tavern box: two heroes of the player's pool for hire ("Face1",
// "Face2"). A left click on a face selects that hero and shows its price
// and description; another button opens the hero screen for it; "buy_hero"
// hands the selected hero to the opener's IBuildInTownNotify, which posts
// the hiring command; "close_window" only closes the box.
#include <cstdint>

#include "main/game_messages.h"
#include "scene/records/surface_records.h"
#include "screens/fort/build_in_town_notify.h"
#include "ui/ui_records.h"
#include "ui/window.h"
#include "world/state/player_interface.h"

namespace NUI
{
class CTavernBox : public CWindow
{
	OBJECT_BASIC_METHODS(CTavernBox);

public:
	static constexpr uint32_t CLASS_ID = 0x2D139400;
	static constexpr int32_t BOX_RECORD = 138;
	static constexpr int32_t SELECTION_PICTURE = 377;
	static constexpr const char *NAME = "TavernBox";

	enum EFace : int32_t
	{
		FACE_NONE = 0,
		FACE_FIRST = 1,
		FACE_SECOND = 2,
	};

	// The class factory's empty box (loading fills it).
	CTavernBox() { Subscribe(); }
	CTavernBox(NWorld::IPlayer *player, IBuildInTownNotify *notify);

	// The player's gold covers the hero's price, the one the hiring command
	// takes (exactly is enough), and the player's open town has no visiting
	// hero.
	bool CanBuy(NWorld::CHero *hero) const;
	// "<hero> is a level <n> <class>with <stacks> creatures stacks.<br>with <artifacts> artifacts.",
	// counting the artifacts worn and carried.
	static nstl::wstring DescribeHero(const NWorld::CHero *hero);

	int32_t GetSelectedFace() const { return nSelected; }
	NWorld::CHero *GetHero(int32_t face) const { return face == FACE_FIRST ? pFirst.GetPtr() : pSecond.GetPtr(); }
	IWindow *GetBuyButton() const { return pBuyButton.GetPtr(); }
	IWindow *GetFace(int32_t face) const { return face == FACE_FIRST ? pFirstFace.GetPtr() : pSecondFace.GetPtr(); }

	bool OnButtonDown(const CVec2 &point, int32_t button) override;
	void Draw(IUIVisitor *visitor) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	// Chunks 1 the window, 2 record, 3 buy button, 4 and 5 the faces, 6 and 7
	// the heroes, 8 player, 9 selection picture, 10 notify, 11 selected face,
	// 12 the window's own record copy.
	int Serialize(IBinSaver &saver) override;

private:
	void Subscribe();
	void Close();
	void Select(int32_t face);
	bool OnBuyHero(const SGameMessage &message);
	bool OnCloseWindow(const SGameMessage &message);

	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	CObj<IWindow> pBuyButton;
	CObj<IWindow> pFirstFace;
	CObj<IWindow> pSecondFace;
	CPtr<NWorld::CHero> pFirst;
	CPtr<NWorld::CHero> pSecond;
	CPtr<NWorld::IPlayer> pPlayer;
	NDb::CRecordRef<NDb::STexture> pSelectionPicture;
	CPtr<IBuildInTownNotify> pNotify;
	int32_t nSelected = FACE_NONE;
	CObj<NDb::SWindowSimple> pInstance;
};

// Builds the box from record 138, centres it in the parent and adds it
// there. Null (and no box) for a null parent.
IWindow *ShowTavernBox(IWindow *parent, NWorld::IPlayer *player, IBuildInTownNotify *notify);
} // namespace NUI
