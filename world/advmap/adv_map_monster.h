#pragma once
// A band of neutral creatures wandering on the adventure map. It is placed by
// the map or spawned by the world in a week dedicated to a creature, grows
// by a tenth every week (keeping hundredths of a creature from week to
// week, never beyond 4000 creatures) and answers the two numbers with which
// a hero's side decides between a join offer, a comparison of armies and an
// attack. Its own visit does nothing: meeting it is the hero's business, and
// a beaten band leaves its floor.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/state/player_interface.h"

namespace NWorld
{
class CAdvMapMonster : public CAdvMapInteractive,
					   public virtual IAdvMapMonster,
					   public virtual IAdvMapGuarded,
					   public virtual IAdvMapWeeklyUpdate
{
	OBJECT_BASIC_METHODS(CAdvMapMonster);

public:
	static constexpr uint32_t CLASS_ID = 0x16131543;
	// The group record whose members are the monster types a spawned band
	// takes its look and texts from.
	static constexpr int32_t SPAWN_GROUP_RECORD = 19;
	// A band never grows beyond this many creatures.
	static constexpr int32_t MAX_COUNT = 4000;

	CAdvMapMonster() = default;
	// From the map: one band of the shared record's creature, of the placed
	// record's count when it gives one, otherwise twice the creature's weekly
	// growth. A shared record without a creature leaves the monster empty.
	CAdvMapMonster(IWorld *world, NDb::SAdvMapMonster *record, NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &placement);
	// The weekly spawn: twice the weekly growth of the creature (a record
	// number), looking like the member of the monster group that breeds it
	// (the group's first member when none does).
	CAdvMapMonster(IWorld *world, int32_t creatureId, const SMapPlacement &placement);
	CAdvMapMonster(const CAdvMapMonster &src) = default;

	// ---- IAdvMapObject: the creature's name and the band's size.
	void GetLabel(nstl::wstring &name, nstl::wstring &secondText) override;

	// ---- IAdvMapInteractive
	using CAdvMapInteractive::Visit;
	void Visit(IWorld *, IAdvMapHero *) override {}
	bool IsRemovedAfterVisit() override { return true; }
	// Name and description as GetLabel; the status is never touched.
	void GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status, IAdvMapHero *hero,
		IPlayer *player) override;

	// ---- IAdvMapMonster: the placed record's answers, 1 and 2 without one.
	int32_t GetStrengthClass() override;
	int32_t GetDisposition() override;

	// ---- IAdvMapGuarded: the band's stacks (an entry is null once its stack was removed).
	const nstl::vector<CObj<CCreature>> &GetGuards() override { return stacks; }
	void RemoveGuard(CCreature *stack) override;
	// The beaten band leaves its floor.
	void OnGuardsDefeated(IWorld *world) override;

	// ---- IAdvMapWeeklyUpdate: the growth of every stack, unless the placed record forbids it.
	void WeeklyUpdate(IWorld *world) override;

	// Hundredths of a creature carried over, one per stack.
	const nstl::vector<int32_t> &GetCarry() const { return carry; }

	// Chunk 1 the interactive part, 2 the stacks (object vector), 3 the carry (raw vector).
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<CObj<CCreature>> stacks;
	nstl::vector<int32_t> carry;
};

// One week of growth of a band: a tenth more, counted in hundredths of a
// creature, capped at MAX_COUNT creatures (carry 0 at the cap).
void GrowMonsterBand(int32_t *count, int32_t *carry);

// The monster type a spawned band of the creature looks like: the member of
// the monster group whose creature it is, else the group's first member;
// null when that member is no monster type or the group is missing.
NDb::SAdvMapMonsterShared *FindSpawnMonsterShared(int32_t creatureId);

// The constructors the world's population and the weekly spawn call. The
// spawn answers null for a creature without a record.
CObjectBase *CreateAdvMapMonster(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
CObjectBase *SpawnAdvMapMonster(IWorld *world, int32_t creatureId, const SMapPlacement &placement);
} // namespace NWorld
