/*
 * Changes, saves and creates creature stacks, each a thin layer over one SCreatureInfo value. The
 * setters pass through ChangeValue, even for a single field of the record. Creation by record
 * number ends in creation by record, which fills in missing spells.
 */
#include "world/kingdom/creature.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/rules/hero_rules.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CCreature::CLASS_ID, NWorld::CCreature)

namespace NWorld
{
CCreature::CCreature(CRMVersionTracker *tracker, const SCreatureInfo &value) : CRMBase(tracker), info(value) {}

void CCreature::SetInfo(const SCreatureInfo &value) { ChangeValue(&info, value); }

void CCreature::SetCount(int32_t count) { ChangeValue(&info.nCount, count); }

void CCreature::AddCount(int32_t count)
{
	// Summed in 64 bits, since a 32-bit sum could overflow before the limits are applied:
	// 2147483647 + 1 stays 2147483647.
	const int64_t sum = int64_t(info.nCount) + count;
	SetCount(sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : int32_t(sum)));
}

int32_t CCreature::GetCreatureID() const
{
	const NDb::SCreature *creature = info.pCreature.GetPtr();
	return creature != nullptr ? creature->GetRecordNumber() : -1;
}

void CCreature::SetLuck(int32_t luck) { ChangeValue(&info.nLuck, luck); }

void CCreature::SetMorale(int32_t morale) { ChangeValue(&info.nMorale, morale); }

int CCreature::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &info);
	return 0;
}

CCreature *CreateCreature(CRMVersionTracker *tracker, const SCreatureInfo &info)
{
	CCreature *stack = new CCreature(tracker, info);
	// Only an empty list is filled; a caller that passes even one spell keeps exactly its own
	// list. Ids without a spell record are skipped.
	if (info.spells.empty())
	{
		SCreatureInfo filled = info;
		for (int spellId : GetInnateSpells(stack->GetCreatureID()))
			if (NDb::SSpell *spell = NDb::Get<NDb::SSpell>(spellId))
				filled.spells.push_back(spell);
		stack->SetInfo(filled);
	}
	// With spells given, no setter has run on the new stack yet.
	stack->MarkChanged();
	return stack;
}

CCreature *CreateCreature(CRMVersionTracker *tracker, int32_t creatureId, int32_t count)
{
	SCreatureInfo info;
	info.nCount = count;
	info.pCreature = NDb::Get<NDb::SCreature>(creatureId);
	return CreateCreature(tracker, info);
}


} // namespace NWorld
