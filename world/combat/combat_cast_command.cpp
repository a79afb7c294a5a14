/*
 * Carries one cast from its request to its effect: Execute checks the stored spell, caster, target
 * and cell again, casts, and then settles what the caster owes. All refusals come before the first
 * change to the battle.
 */
#include "world/combat/combat_cast_command.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/combat/combat_abilities.h"
#include "world/combat/combat_spell_cast.h"
#include "world/combat/combat_spell_rules.h"
#include "world/rules/hero_rules.h"

REGISTER_CLASS(NWorld::CCastCombatSpellCmd::CLASS_ID, NWorld::CCastCombatSpellCmd)

namespace NWorld
{
CCastCombatSpellCmd::CCastCombatSpellCmd(NDb::SSpell *castSpell, ICombatBase *caster, ICombatBase *target, const TCombatCell &targetCell,
	bool quick)
	: spell(castSpell), pCaster(caster), pTarget(target), cell(targetCell), bQuick(quick ? 1 : 0)
{
}

bool CCastCombatSpellCmd::Execute()
{
	NDb::SSpell *castSpell = spell.GetPtr();
	if (!IsValid(pCaster) || castSpell == nullptr)
		return false;
	ICombat *combat = pCaster->GetCombat();
	if (!IsValid(combat))
		return false;
	ICombatBase *target = IsValid(pTarget) ? pTarget.GetPtr() : nullptr;
	// A missing target is acceptable for an area spell, which can go by its cell.
	if (target == nullptr && IsSpellTargetedFor(pCaster, castSpell) && !IsAreaSpell(castSpell->GetRecordNumber()))
		return false;
	if (!CheckCombatSpellCast(nullptr, castSpell, pCaster, target, cell))
		return false;

	// The previous flag is kept so that a quick cast mutes only itself and a battle that was
	// already quiet stays quiet. No return lies between here and the restore.
	const bool wasQuiet = combat->IsNoVisuals();
	combat->SetNoVisuals(wasQuiet || bQuick != 0);
	if (castSpell->school != NDb::SSpell::ABILITY_SCHOOL)
	{
		// The price is taken before the cast, so the spell's own effects cannot alter it.
		const int32_t cost = GetSpellCost(castSpell, pCaster);
		const uint32_t end = CastSpell(castSpell, pCaster, target);
		pCaster->SpendSpellPoints(end, cost);
	}
	else
	{
		const uint32_t end = CastAbility(castSpell, pCaster, target, cell);
		pCaster->ResetATB(end);
	}
	combat->SetNoVisuals(wasQuiet);
	return true;
}

int CCastCombatSpellCmd::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(2, &spell);
	saver.AddPtr(3, &pCaster);
	saver.AddPtr(4, &pTarget);
	saver.DataChunk(5, &cell, static_cast<int>(sizeof(cell)), 1);
	saver.Add(6, &bQuick);
	return 0;
}
} // namespace NWorld
