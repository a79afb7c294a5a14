#pragma once
// A creature stack: how many creatures of one type stand in an army slot, a
// garrison or a wandering band, with the spells, luck and morale they carry.
// Its data is one value record; heroes and map objects own the stacks.
#include <cstdint>

#include "world/records/value_records.h"
#include "world/state/rm_base.h"

namespace NWorld
{
class CRMVersionTracker;

class CCreature : public CRMBase
{
	OBJECT_BASIC_METHODS(CCreature);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C08;

	CCreature() = default;
	CCreature(CRMVersionTracker *tracker, const SCreatureInfo &info);

	const SCreatureInfo &GetInfo() const { return info; }
	// Replaces the whole record (combat writes back its count this way).
	void SetInfo(const SCreatureInfo &value);
	int32_t GetCount() const { return info.nCount; }
	void SetCount(int32_t count);
	// Adds to the count, holding it within 32 bits.
	void AddCount(int32_t count);
	NDb::SCreature *GetCreature() const { return info.pCreature.GetPtr(); }
	// The creature type's record number; -1 without a record.
	int32_t GetCreatureID() const;
	// A hero copies its luck and morale into its stacks.
	void SetLuck(int32_t luck);
	void SetMorale(int32_t morale);

	// Chunk 1 the world-object part, chunk 2 the record.
	int Serialize(IBinSaver &saver) override;

private:
	SCreatureInfo info;
};

// A new stack of the record's creatures. A record without spells gives the
// stack the innate spells of its creature type.
CCreature *CreateCreature(CRMVersionTracker *tracker, const SCreatureInfo &info);
// A new stack of count creatures of a type (a record number).
CCreature *CreateCreature(CRMVersionTracker *tracker, int32_t creatureId, int32_t count);

} // namespace NWorld
