#pragma once
// The spell book: the spells of one caster (an adventure-map hero, a combat
// hero, creature or war machine) behind seven bookmark tabs, six to an
// opening, drawn as an animated book model over the screen that opened it.
// Clicks on the book's parts (bookmarks, arrows, spell labels, the ribbon)
// post their game messages ("MB_Button_School", "MB_Button_Next",
// "MB_Button_Prev", "MB_CastSpell", "close_window"); a tab or page change
// turns a leaf. A spell picked and paid for goes to the opener through
// ISelectSpellNotify. The book changes the world only by storing its tab
// and pages in the caster when it closes.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "screens/base/base_screen.h"
#include "screens/boxes/select_spell_notify.h"
#include "screens/hero/spell_book_model.h"
#include "screens/hero/spell_book_pages.h"
#include "world/state/transceiver_interface.h"

namespace NUI
{
class CSpellBook : public CBaseScreen
{
	OBJECT_NOCOPY_METHODS(CSpellBook);

public:
	static constexpr uint32_t CLASS_ID = 0x2D121400;
	static constexpr int32_t SCREEN_RECORD = 17;
	static constexpr int32_t SIDE_WINDOW_RECORD = 26;
	static constexpr int32_t LABEL_FRAME = 2080;
	static constexpr int32_t NOTHING_TEXT = 606;
	// A page turn lasts this long in animation time, twice as long on screen.
	static constexpr uint32_t TURN_TIME = 1466;
	static constexpr int32_t TAB_TEXTS[CSpellBookPages::TABS] = {1671, 1670, 1665, 1666, 1667, 1668, 1674};
	static constexpr int32_t NEXT_TEXT = 1673;
	static constexpr int32_t PREVIOUS_TEXT = 1672;
	static constexpr int32_t CLOSE_TEXT = 1669;

	CSpellBook() = default;
	CSpellBook(CObjectBase *caster, ISelectSpellNotify *notify, NWorld::ITransceiver *transceiver);

	// False when the book's screen record cannot be built.
	bool Init(bool adventureMap);

	void Activate(bool) override {}
	void Step(bool active) override;
	bool IsModal() override { return true; }
	void UpdateInterface() override;
	void Draw(bool active) override;

	const CSpellBookPages &GetPages() const { return pages; }
	CSpellBookPages::ETurn GetTurn() const { return static_cast<CSpellBookPages::ETurn>(nTurnDirection); }
	// The label text of a spell for this caster and the points left.
	nstl::wstring MakeSpellLabelText(NDb::SSpell *spell) const;
	nstl::wstring GetSpellPointsText() const;
	// Picks the spell: pays for it when the points suffice and tells the
	// opener; closes the book either way.
	void CastSpell(NDb::SSpell *spell);
	bool IsClosing() const { return bClosing != 0; }
	// The book's part under a point in virtual units: its message and value;
	// false when none is.
	bool PickPart(const CVec2 &point, nstl::string *message, int32_t *value);
	// The model part that posts the message with the value (-1 for none).
	static int32_t FindPart(const nstl::string &message, int32_t value);
	const CSpellBookModel &GetModel() const { return model; }
	CSpellBookModel &GetModel() { return model; }
	// The label of a spell: its name and cost, its icon, in its frame.
	NGScene::CIconOutliner *MakeSpellLabel(NDb::SSpell *spell) const;

	// Chunks 1 base part, 2 the pages, 3 caster, 4 notify, 5 transceiver,
	// 6 side window, 7 turn start, 8 turn direction, 9 closing (one byte),
	// 10 the book model, 11 the labels of the open pages, 12 the spell-point
	// label.
	int Serialize(IBinSaver &saver) override;

private:
	void ShowPage();
	void Close();
	bool OnSchool(const SGameMessage &message);
	bool OnNext(const SGameMessage &message);
	bool OnPrevious(const SGameMessage &message);
	bool OnCastSpell(const SGameMessage &message);
	bool OnCloseWindow(const SGameMessage &message);
	bool OnLeftButtonUp(const SGameMessage &message);
	bool OnRightButtonDown(const SGameMessage &message);
	bool OnRightButtonUp(const SGameMessage &message);
	bool OnIgnored(const SGameMessage &) { return false; }

	CSpellBookPages pages;
	CPtr<CObjectBase> pCaster;
	CPtr<ISelectSpellNotify> pNotify;
	CPtr<NWorld::ITransceiver> pTransceiver;
	CObj<IWindow> sideWindow;
	CSpellBookModel model;
	nstl::vector<CObj<NGScene::CIconOutliner>> visibleLabels;
	CObj<NGScene::CIconOutliner> spellPointsLabel;
	uint32_t nTurnStart = 0;
	int32_t nTurnDirection = 0;
	uint8_t bClosing = 0;
};
} // namespace NUI
