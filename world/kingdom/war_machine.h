#pragma once
// A war machine of a hero: a creature record that fights as a machine, its
// kind (its place among the hero's machines) and the spells it casts.
#include <cstdint>

#include "world/records/value_records.h"
#include "world/state/rm_base.h"

namespace NWorld
{
class CRMVersionTracker;

class CWarMachine : public CRMBase
{
	OBJECT_BASIC_METHODS(CWarMachine);

public:
	static constexpr uint32_t CLASS_ID = 0x2013EC81;

	CWarMachine() = default;
	CWarMachine(CRMVersionTracker *tracker, const SWarMachineInfo &info);

	const SWarMachineInfo &GetInfo() const { return info; }
	void SetInfo(const SWarMachineInfo &value);
	NDb::SCreature *GetCreature() const { return info.pCreature.GetPtr(); }
	// The creature record number; -1 without a record.
	int32_t GetCreatureID() const;
	int32_t GetKind() const { return info.nKind; }

	// Chunk 1 the world-object part, chunk 2 the record.
	int Serialize(IBinSaver &saver) override;

private:
	SWarMachineInfo info;
};

// A new machine; the caster machine (creature 31) given no spells gets its own.
CWarMachine *CreateWarMachine(CRMVersionTracker *tracker, const SWarMachineInfo &info);
// A new machine of a creature record number and kind.
CWarMachine *CreateWarMachine(CRMVersionTracker *tracker, int32_t creatureId, int32_t kind);
} // namespace NWorld
