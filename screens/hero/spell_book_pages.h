#pragma once
// What the spell book shows and remembers, apart from its picture: the
// caster's spells sorted into seven bookmark tabs, the page each tab is open
// at (the index of the first of the six spells on the two open pages), the
// spell points the book may still spend, and the commands that store the tab
// and pages in the caster when the book closes.
//
// Values from outside (the stored tab and pages, the values of posted button
// messages) are checked: a tab outside 0..6 and a cast position outside the
// open pages are refused, and a stored page start that is not on a page of
// its tab opens the tab on its first page.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/vector.h"
#include "world/records/db_spell.h"
#include "world/state/transceiver_interface.h"

namespace NUI
{
class CSpellBookPages
{
public:
	static constexpr int TABS = 7;
	static constexpr int SPELLS_PER_OPENING = 6;
	// The spell no tab ever lists.
	static constexpr int32_t HIDDEN_SPELL = 30;
	enum ETurn
	{
		TURN_NONE = 0,
		TURN_FORWARD = 1,
		TURN_BACKWARD = 2,
	};

	// Whether the spell belongs in the tab: 0 spells for combat, 1 map spells,
	// 2 to 6 the schools 0, 2, 1, 3 and the abilities.
	static bool IsInTab(const NDb::SSpell *spell, int tab);
	static bool IsValidTab(int32_t tab) { return tab >= 0 && tab < TABS; }

	// Reads the caster: an adventure-map hero, a combat hero, creature or war
	// machine (anything else opens an empty book on tab 0).
	void OpenFor(CObjectBase *caster, bool adventureMap);
	// The same from plain values (the stored tab and pages of a hero record);
	// the spells follow with SetSource.
	void Open(int32_t tab, const nstl::vector<int32_t> &pageStarts, int32_t spellPoints, int32_t maxSpellPoints);
	void SetSource(const nstl::vector<NDb::SSpell *> &spells);

	int32_t GetTab() const { return nTab; }
	int32_t GetPageStart() const { return pageStarts[nTab]; }
	const nstl::vector<int32_t> &GetPageStarts() const { return pageStarts; }
	int32_t GetSpellPoints() const { return nSpellPoints; }
	int32_t GetMaxSpellPoints() const { return nMaxSpellPoints; }
	// The spells of the current tab in the caster's order.
	const nstl::vector<NDb::SSpell *> &GetTabSpells() const { return tabSpells; }
	// The spells on the open pages (at most six).
	nstl::vector<NDb::SSpell *> GetOpenSpells() const;
	bool HasNextPage() const;
	bool HasPreviousPage() const;

	// A bookmark: refused (TURN_NONE, nothing changes) outside 0..6 or for
	// the current tab; else the tab opens on its first page.
	ETurn SelectTab(int32_t tab);
	ETurn NextPage();
	ETurn PreviousPage();
	// The spell at a position of the open pages; null outside 0..5 or past the
	// last spell.
	NDb::SSpell *GetOpenSpell(int32_t position) const;
	// Spends the cost when the points suffice; answers whether they did.
	bool Spend(int32_t cost);

	// The commands that store tab and pages in the caster (none for a war
	// machine or anything else).
	int SavePageMemory(CObjectBase *caster, NWorld::ITransceiver *transceiver) const;

	// Chunks 2 source spells, 3 tab, 4 page starts, 5 spell points, 6 maximum.
	int Serialize(IBinSaver &saver);

private:
	void BuildTabList();

	nstl::vector<NDb::CRecordRef<NDb::SSpell>> source;
	nstl::vector<NDb::SSpell *> tabSpells;
	int32_t nTab = 0;
	nstl::vector<int32_t> pageStarts = nstl::vector<int32_t>(TABS, 0);
	int32_t nSpellPoints = 0;
	int32_t nMaxSpellPoints = 0;
};

// The spell points the caster pays for the spell: a combat unit's by the
// combat rules; a map hero pays the school cost when it has the school's
// skill, else the plain cost.
int32_t GetBookSpellCost(NDb::SSpell *spell, CObjectBase *caster);
} // namespace NUI
