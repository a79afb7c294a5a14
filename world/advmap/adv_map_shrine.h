#pragma once
// A shrine teaches the visiting hero its spell. The spell is the one the
// placed record names, else one drawn once, at construction, by the shrine
// level of its type. A player whose hero has visited the shrine sees the
// spell's name in its description from then on.
#include <cstdint>

#include "fileio/resource_db.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/advmap/map_object_creators.h"
#include "world/records/db_map_objects.h"
#include "world/records/db_spell.h"

namespace NWorld
{
// Status texts of a shrine for a hero: 864 knows the spell, 865 does not.
constexpr int32_t TEXT_SHRINE_SPELL_KNOWN = 864;
constexpr int32_t TEXT_SHRINE_SPELL_UNKNOWN = 865;

class CAdvMapShrine : public CAdvMapInteractive
{
	OBJECT_BASIC_METHODS(CAdvMapShrine);

public:
	static constexpr uint32_t CLASS_ID = NMapObjectClass::SHRINE;

	CAdvMapShrine() = default;
	// From the placed record; shared is the type to use (null: the placed
	// record's own). Draws the spell when the record names none.
	CAdvMapShrine(IWorld *world, NDb::SAdvMapShrine *record, NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &placement);
	CAdvMapShrine(const CAdvMapShrine &src) = default;

	using CAdvMapInteractive::Visit;
	// Teaches the spell, tells that the hero knows it already, or offers the
	// dialog that it cannot be learnt; a shrine without a spell has the
	// default visit.
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	bool IsRemovedAfterVisit() override { return false; }
	// Name text 0; the description names the spell once the player has visited.
	void GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status, IAdvMapHero *hero,
		IPlayer *player) override;

	NDb::SSpell *GetSpell() const { return pSpell.GetPtr(); }
	NDb::SAdvMapShrine *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the interactive part, 2 the own record, 3 the spell.
	int Serialize(IBinSaver &saver) override;

private:
	// The name of the spell ("text not found" without one).
	nstl::wstring GetSpellName() const;

	NDb::CRecordRef<NDb::SAdvMapShrine> pOwnRecord;
	NDb::CRecordRef<NDb::SSpell> pSpell;
};

// The constructor the world's population installs; null when the placed
// record is not a shrine.
CObjectBase *CreateAdvMapShrine(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
} // namespace NWorld
