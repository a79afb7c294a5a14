#pragma once
// The dialog that closes a battle: the awards as a text and an exit button.
// The exit (or Escape) posts the battle's close and removes the dialog; the
// arena screen then returns to the adventure map once the close has run.
// Named "Options", it holds the battle's clock like the options dialog.
#include <cstdint>

#include "misc/nstl/string.h"
#include "ui/ui_records.h"
#include "ui/window.h"
#include "world/state/combat_interface.h"
#include "world/state/player_interface.h"
#include "world/state/transceiver_interface.h"

namespace NUI
{
class CCombatEndDialog : public CWindow
{
	OBJECT_BASIC_METHODS(CCombatEndDialog);

public:
	static constexpr uint32_t CLASS_ID = 0x75130CC0;
	static constexpr int32_t RECORD = 106;

	// The class factory's dialog: no battle, no transceiver, no text.
	CCombatEndDialog() { Subscribe(); }
	CCombatEndDialog(NWorld::ICombat *combat, NWorld::ITransceiver *transceiver, const nstl::wstring &text);

	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	const nstl::wstring &GetMessageText() const { return text; }
	// Posts the battle's close and leaves the parent.
	void Close();

	// Chunks 1 the window part, 2 record, 3 combat, 4 transceiver, 5 text.
	int Serialize(IBinSaver &saver) override;

private:
	void Subscribe();
	bool OnClose(const SGameMessage &);

	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	CObj<NDb::SWindowSimple> pInstance;
	CPtr<NWorld::ICombat> pCombat;
	CPtr<NWorld::ITransceiver> pTransceiver;
	nstl::wstring text;
};

// The dialog made from record 106, centred in the parent, named "Options",
// added to it and showing the text in its child "Text"; null (and no dialog)
// for a null parent.
IWindow *ShowCombatEndDialog(IWindow *parent, NWorld::ICombat *combat, NWorld::ITransceiver *transceiver, const nstl::wstring &text);

// The awards of a finished battle as the player sees them: who won (or that
// the player retreated or surrendered), the experience of the winning hero,
// the creatures each side lost and the surrender price paid. Empty for a
// battle that is not finished.
nstl::wstring MakeCombatEndText(NWorld::ICombat *combat, NWorld::IPlayer *player);
} // namespace NUI
