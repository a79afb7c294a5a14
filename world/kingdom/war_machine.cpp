/*
 * Keeps a war machine's state in a single record that is replaced whole, never edited in place.
 * The factory that takes a creature number fills such a record and passes it to the other factory,
 * which builds the machine first and then reads the creature number back from it to decide on a
 * default spell.
 */
#include "world/kingdom/war_machine.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/creature.h"
#include "world/rules/hero_rules.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CWarMachine::CLASS_ID, NWorld::CWarMachine)

namespace NWorld
{
CWarMachine::CWarMachine(CRMVersionTracker *tracker, const SWarMachineInfo &value) : CRMBase(tracker), info(value) {}

void CWarMachine::SetInfo(const SWarMachineInfo &value) { ChangeValue(&info, value); }

int32_t CWarMachine::GetCreatureID() const
{
	const NDb::SCreature *creature = info.pCreature.GetPtr();
	return creature != nullptr ? creature->GetRecordNumber() : -1;
}

int CWarMachine::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &info);
	return 0;
}

CWarMachine *CreateWarMachine(CRMVersionTracker *tracker, const SWarMachineInfo &info)
{
	CWarMachine *machine = new CWarMachine(tracker, info);
	// Spells passed in are kept as they are. If the spell record is not found, the caster stays
	// without spells.
	if (info.spells.empty() && machine->GetCreatureID() == WAR_MACHINE_CASTER)
	{
		SWarMachineInfo filled = info;
		if (NDb::SSpell *spell = NDb::Get<NDb::SSpell>(WAR_MACHINE_CASTER_SPELL))
			filled.spells.push_back(spell);
		machine->SetInfo(filled);
	}
	return machine;
}

CWarMachine *CreateWarMachine(CRMVersionTracker *tracker, int32_t creatureId, int32_t kind)
{
	SWarMachineInfo info;
	info.pCreature = NDb::Get<NDb::SCreature>(creatureId);
	info.nKind = kind;
	return CreateWarMachine(tracker, info);
}
} // namespace NWorld
