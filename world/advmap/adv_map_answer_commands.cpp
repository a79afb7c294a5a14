/*
 * Carries out a player's answers to adventure map dialogs as commands on the world. A command
 * stores its targets when it is built and may run later, so Execute tests them again, returns
 * false on a refusal and hands the real work to the hero, the log or the spell rules. Serialize
 * writes the same fields under fixed chunk numbers, so a stored command can still be executed
 * after loading.
 */
#include "world/advmap/adv_map_answer_commands.h"

#include <string>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "misc/string_utils.h"
#include "world/advmap/adventure_spells.h"
#include "world/advmap/army_commands.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/hero_visit_entry.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_creature.h"
#include "world/records/db_skill.h"
#include "world/rules/hero_rules.h"
#include "world/state/player_interface.h"

REGISTER_CLASS(NWorld::CLevelUpCmd::CLASS_ID, NWorld::CLevelUpCmd)
REGISTER_CLASS(NWorld::CJoinCreatureCmd::CLASS_ID, NWorld::CJoinCreatureCmd)
REGISTER_CLASS(NWorld::CRemoveLogEntry::CLASS_ID, NWorld::CRemoveLogEntry)
REGISTER_CLASS(NWorld::CCastAdvSpellCmd::CLASS_ID, NWorld::CCastAdvSpellCmd)

namespace NWorld
{
// ---- CLevelUpCmd ------------------------------------------------------------------

CLevelUpCmd::CLevelUpCmd(IWorld *world, CHero *hero, int32_t skill, int32_t stat, int32_t choice)
	: pWorld(world), pHero(hero), nSkill(skill), nStat(stat), nChoice(choice)
{
}

bool CLevelUpCmd::Execute()
{
	if (!IsValid(pWorld) || !IsValid(pHero))
		return false;
	// This range test relies on STAT_DEFENCE being the lowest stat number and STAT_SPELL_POWER the
	// highest: 0 to 3 pass, -1 and 4 are refused.
	if (nStat < STAT_DEFENCE || nStat > STAT_SPELL_POWER)
		return false;
	// Zero means that no skill was chosen, so it is not looked up; another number must name an
	// existing record.
	if (nSkill != 0 && NDb::Get<NDb::SSkill>(nSkill) == nullptr)
		return false;
	// The stat goes before the skill here, the reverse of the constructor. Both are int32_t, so
	// the compiler would not notice a swap.
	pHero->AnswerLevelUp(pWorld, nStat, nSkill);
	return true;
}

int CLevelUpCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pHero);
	saver.Add(4, &nSkill);
	saver.Add(5, &nStat);
	saver.Add(6, &nChoice);
	return 0;
}

// ---- CJoinCreatureCmd -------------------------------------------------------------

CJoinCreatureCmd::CJoinCreatureCmd(IWorld *world, CHero *hero, CCreature *stack, int32_t slot, const SResources &cost)
	: pWorld(world), pHero(hero), pStack(stack), nSlot(slot), price(cost)
{
}

bool CJoinCreatureCmd::Execute()
{
	if (!IsValid(pWorld) || !IsValid(pHero) || !IsValid(pStack) || nSlot < 0 || nSlot >= CHero::ARMY_SLOTS)
		return false;
	IPlayer *player = pHero->GetPlayer();
	// The creature record and the log are fetched before the payment because the log entry written
	// after the join needs them both.
	NDb::SCreature *creature = pStack->GetCreature();
	CWorldLogList *log = pWorld->GetWorldLog();
	if (player == nullptr || creature == nullptr || !IsValid(log))
		return false;
	// Both tested before anything is paid: a full army or an empty purse
	// refuses the whole offer.
	if (!HasArmyRoomFor(pHero->GetArmy(), pStack->GetCreatureID()))
		return false;
	SResources resources = player->GetResources();
	// The count says how often the stock covers the price, so below 1 means it does not cover it
	// once: 800 gold against a price of 1000 is refused.
	if (resources.GetAffordableCount(price) < 1.0f)
		return false;
	resources -= price;
	player->SetResources(resources);
	// Held while it joins: the monster that offered it may let it go.
	const CObj<CCreature> joining = pStack.GetPtr();
	// The stored slot is only range-checked above; -1 is passed in its place, so it does not
	// decide where the stack lands.
	if (pHero->AddCreatures(joining, -1) == 0)
		return false;

	nstl::vector<nstl::wstring> texts;
	texts.push_back(NStr::ToWideString(nstl::string(std::to_string(joining->GetCount()).c_str())));
	nstl::vector<CHeroVisitDialogLogEntry::TIcon> icons;
	icons.push_back(creature->icon);
	log->Add(new CHeroVisitDialogLogEntry(pWorld->GetVersionTracker(), player, nullptr, NStr::ToWideString(creature->name),
		nstl::wstring(u"Join to you"), texts, icons));
	return true;
}

int CJoinCreatureCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pHero);
	saver.AddPtr(4, &pStack);
	saver.Add(5, &nSlot);
	saver.Add(6, &price);
	return 0;
}

// ---- CRemoveLogEntry --------------------------------------------------------------

CRemoveLogEntry::CRemoveLogEntry(IWorld *world, CObjectBase *entry) : pWorld(world), pEntry(entry) {}

bool CRemoveLogEntry::Execute()
{
	if (!IsValid(pWorld))
		return false;
	CWorldLogList *log = pWorld->GetWorldLog();
	if (!IsValid(log))
		return false;
	// When no entry was named this test is skipped and whatever entry stands first is removed.
	if (pEntry != nullptr && log->GetFirst() != pEntry.GetPtr())
		return false;
	log->RemoveFirst();
	return true;
}

int CRemoveLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pEntry);
	return 0;
}

// ---- CCastAdvSpellCmd -------------------------------------------------------------

CCastAdvSpellCmd::CCastAdvSpellCmd(IWorld *world, IAdvMapHero *hero, NDb::SSpell *spell, const TCell &cell)
	: pWorld(world), pHero(hero), pSpell(spell), target(cell)
{
}

bool CCastAdvSpellCmd::Execute()
{
	if (!IsValid(pWorld) || !IsValid(pHero) || pSpell.GetPtr() == nullptr)
		return false;
	// CastAdventureSpell reports no result to this method, so a refusal has to come from this test
	// before the cast.
	if (!CanCastAdventureSpell(pWorld, pHero, pSpell.GetPtr(), target))
		return false;
	CastAdventureSpell(pWorld, pHero, pSpell.GetPtr(), target);
	return true;
}

int CCastAdvSpellCmd::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pHero);
	saver.AddRecordRef(4, &pSpell);
	// The cell is stored as raw memory, so a change to the size or member order of TCell also
	// changes the saved format.
	saver.DataChunk(5, &target, int(sizeof(target)), 1);
	return 0;
}
} // namespace NWorld
