/*
 * Sorts a caster's spells into the tab in view and keeps, per tab, the index of the first spell on
 * its open pages. Open sets the tab, page starts and points, and SetSource then supplies the
 * spells, from which BuildTabList derives the current tab's list; OpenFor runs both in that order
 * from a live caster. Turning a page moves just the start, while choosing a tab or loading a save
 * rebuilds the list, which is itself not saved. SavePageMemory hands the tab and starts over as
 * commands, so the caster is not changed directly here.
 */
#include "screens/hero/spell_book_pages.h"

#include "world/advmap/hero_book_commands.h"
#include "world/combat/combat_spell_rules.h"
#include "world/kingdom/hero.h"
#include "world/state/combat_interface.h"
#include "world/state/world_interface.h"

namespace NUI
{
namespace
{
// The school each of the tabs 2 to 6 lists.
constexpr int32_t TAB_SCHOOLS[CSpellBookPages::TABS] = {-1, -1, 0, 2, 1, 3, 4};

NWorld::CHero *GetCasterHero(CObjectBase *caster)
{
	if (auto *mapHero = dynamic_cast<NWorld::IAdvMapHero *>(caster))
		return mapHero->GetHero();
	if (auto *combatHero = dynamic_cast<NWorld::ICombatHero *>(caster))
		return combatHero->GetHero();
	return nullptr;
}

nstl::vector<NDb::SSpell *> ToSpells(const nstl::vector<NDb::CRecordRef<NDb::SSpell>> &records)
{
	nstl::vector<NDb::SSpell *> spells;
	for (const NDb::CRecordRef<NDb::SSpell> &record : records)
		spells.push_back(record.GetPtr());
	return spells;
}
} // namespace

bool CSpellBookPages::IsInTab(const NDb::SSpell *spell, int tab)
{
	if (spell == nullptr || !IsValidTab(tab))
		return false;
	if (tab == 0)
		return spell->notInCombat == 0;
	if (tab == 1)
		return spell->notInCombat != 0;
	// A spell can stand in two tabs: one with notInCombat 0 and school 2 is listed in tab 0 and
	// again in tab 3, since TAB_SCHOOLS[3] is 2. The -1 entries of tabs 0 and 1 are not reached
	// here.
	return spell->school == TAB_SCHOOLS[tab];
}

void CSpellBookPages::OpenFor(CObjectBase *caster, bool adventureMap)
{
	if (NWorld::CHero *hero = GetCasterHero(caster); IsValid(hero))
	{
		const NWorld::SHeroInfo &info = hero->GetInfo();
		Open(info.nSpellBookTab, info.pageStarts, hero->GetSpellPoints(), hero->GetMaxSpellPoints());
		// The tab is settled before SetSource, which builds the list for nTab. The map opens on
		// tab 1 whatever was stored; in combat a stored tab 1 becomes 0, while a school tab such
		// as 4 is kept.
		if (adventureMap)
			nTab = 1;
		else if (nTab == 1)
			nTab = 0;
		SetSource(ToSpells(info.spells));
		return;
	}
	auto *unit = dynamic_cast<NWorld::ICombatBase *>(caster);
	nstl::vector<NDb::SSpell *> spells;
	if (unit != nullptr)
		unit->GetSpells(&spells);
	if (dynamic_cast<NWorld::ICombatCreature *>(caster) != nullptr)
		Open(0, nstl::vector<int32_t>(), unit->GetSpellPoints(), unit->GetMaxSpellPoints());
	else if (dynamic_cast<NWorld::ICombatWarMachine *>(caster) != nullptr)
		Open(6, nstl::vector<int32_t>(), 0, 0);
	else
		Open(0, nstl::vector<int32_t>(), 0, 0);
	SetSource(spells);
}

void CSpellBookPages::Open(int32_t tab, const nstl::vector<int32_t> &starts, int32_t spellPoints, int32_t maxSpellPoints)
{
	// A stored tab outside the bookmarks opens the first one.
	nTab = IsValidTab(tab) ? tab : 0;
	pageStarts = decltype(pageStarts)(TABS, 0);
	if (starts.size() == static_cast<size_t>(TABS))
		pageStarts = starts;
	nSpellPoints = spellPoints;
	nMaxSpellPoints = maxSpellPoints;
	// The stored page is checked against the spells once they are given.
	source.clear();
	tabSpells.clear();
}

void CSpellBookPages::SetSource(const nstl::vector<NDb::SSpell *> &spells)
{
	source.clear();
	for (NDb::SSpell *spell : spells)
		source.push_back(spell);
	BuildTabList();
}

void CSpellBookPages::BuildTabList()
{
	tabSpells.clear();
	for (const NDb::CRecordRef<NDb::SSpell> &record : source)
	{
		NDb::SSpell *spell = record.GetPtr();
		if (spell != nullptr && spell->GetRecordNumber() != HIDDEN_SPELL && IsInTab(spell, nTab))
			tabSpells.push_back(spell);
	}
	// A start that is not on a page of this tab (stored by an older list, or
	// damaged) opens the first page.
	const int32_t start = pageStarts[nTab];
	// A valid start is a multiple of 6 inside the list: with 7 spells, 6 is kept but 3 and 12 go
	// back to 0. An empty tab keeps start 0, hence the separate test for start > 0.
	if (start < 0 || start % SPELLS_PER_OPENING != 0 || (start > 0 && start >= static_cast<int32_t>(tabSpells.size())))
		pageStarts[nTab] = 0;
}

nstl::vector<NDb::SSpell *> CSpellBookPages::GetOpenSpells() const
{
	nstl::vector<NDb::SSpell *> open;
	for (int32_t i = 0; i < SPELLS_PER_OPENING; ++i)
		if (NDb::SSpell *spell = GetOpenSpell(i))
			open.push_back(spell);
	return open;
}

bool CSpellBookPages::HasNextPage() const
{
	// With 6 spells and start 0, 6 < 6 fails and there is no next page; a seventh spell makes one.
	return pageStarts[nTab] + SPELLS_PER_OPENING < static_cast<int32_t>(tabSpells.size());
}

bool CSpellBookPages::HasPreviousPage() const
{
	return pageStarts[nTab] > 0;
}

CSpellBookPages::ETurn CSpellBookPages::SelectTab(int32_t tab)
{
	if (!IsValidTab(tab) || tab == nTab)
		return TURN_NONE;
	const ETurn turn = nTab < tab ? TURN_FORWARD : TURN_BACKWARD;
	nTab = tab;
	pageStarts[tab] = 0;
	// Until this rebuild tabSpells still holds the spells of the tab just left.
	BuildTabList();
	return turn;
}

CSpellBookPages::ETurn CSpellBookPages::NextPage()
{
	if (!HasNextPage())
		return TURN_NONE;
	pageStarts[nTab] += SPELLS_PER_OPENING;
	return TURN_FORWARD;
}

CSpellBookPages::ETurn CSpellBookPages::PreviousPage()
{
	if (!HasPreviousPage())
		return TURN_NONE;
	pageStarts[nTab] -= SPELLS_PER_OPENING;
	return TURN_BACKWARD;
}

NDb::SSpell *CSpellBookPages::GetOpenSpell(int32_t position) const
{
	if (position < 0 || position >= SPELLS_PER_OPENING)
		return nullptr;
	const int64_t index = int64_t(pageStarts[nTab]) + position;
	return index < static_cast<int64_t>(tabSpells.size()) ? tabSpells[static_cast<size_t>(index)] : nullptr;
}

bool CSpellBookPages::Spend(int32_t cost)
{
	// A cost equal to the points left is paid and leaves 0; a refused cost changes nothing.
	if (nSpellPoints < cost)
		return false;
	nSpellPoints -= cost;
	return true;
}

int CSpellBookPages::SavePageMemory(CObjectBase *caster, NWorld::ITransceiver *transceiver) const
{
	if (transceiver == nullptr || caster == nullptr || !IsValid(caster))
		return 0;
	int sent = 0;
	if (auto *mapHero = dynamic_cast<NWorld::IAdvMapHero *>(caster))
	{
		// The starts of all seven tabs go along, not just that of the open one.
		transceiver->AddCommand(new NWorld::CSetHeroPageCmd(mapHero->GetHero(), nTab, pageStarts));
		++sent;
	}
	if (auto *combatHero = dynamic_cast<NWorld::ICombatHero *>(caster))
	{
		transceiver->AddCommand(new NWorld::CSetHeroPageCmd(combatHero->GetHero(), nTab, pageStarts));
		++sent;
	}
	if (auto *creature = dynamic_cast<NWorld::ICombatCreature *>(caster))
	{
		transceiver->AddCommand(new NWorld::CSetCreaturePageCmd(creature->GetStack(), nTab, pageStarts));
		++sent;
	}
	return sent;
}

int CSpellBookPages::Serialize(IBinSaver &saver)
{
	saver.Add(2, &source);
	saver.Add(3, &nTab);
	saver.Add(4, &pageStarts);
	saver.Add(5, &nSpellPoints);
	saver.Add(6, &nMaxSpellPoints);
	if (saver.IsReading())
	{
		// A damaged save opens the book on a valid tab and page.
		if (pageStarts.size() != static_cast<size_t>(TABS))
			pageStarts = decltype(pageStarts)(TABS, 0);
		if (!IsValidTab(nTab))
			nTab = 0;
		// Runs last, because it indexes pageStarts with nTab and both must be in range by then.
		BuildTabList();
	}
	return 0;
}

int32_t GetBookSpellCost(NDb::SSpell *spell, CObjectBase *caster)
{
	if (spell == nullptr)
		return 0;
	// Combat units are tried first, so one that also has a hero pays by the combat rules. A null
	// caster fails every cast and is charged the plain cost.
	if (auto *unit = dynamic_cast<NWorld::ICombatBase *>(caster))
		return NWorld::GetSpellCost(spell, unit);
	if (NWorld::CHero *hero = GetCasterHero(caster); IsValid(hero))
		return hero->GetSchoolLevel(spell) > 0 ? spell->costWithSkill : spell->cost;
	return spell->cost;
}
} // namespace NUI
