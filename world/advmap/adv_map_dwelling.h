#pragma once
// A dwelling on the adventure map: a building where creatures are hired. Any
// hero of another player captures it once it is unguarded; its guards come
// back every week, and so do its creatures (the past week's are not kept).
// While owned, each of its offers adds one creature a week to the matching
// creature level of every town of its owner, so a capture moves that bonus
// from the old owner's towns to the new owner's. Hiring goes through a world
// command that takes the creatures with TakeCreatures.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/state/player_interface.h"
#include "world/state/recruit_offer.h"

namespace NWorld
{
class CAdvMapDwelling : public CAdvMapFlagged,
						public virtual IAdvMapDwelling,
						public virtual IAdvMapGuarded,
						public virtual IAdvMapWeeklyUpdate
{
	OBJECT_BASIC_METHODS(CAdvMapDwelling);

public:
	static constexpr uint32_t CLASS_ID = 0x75134C05;
	// Dwelling kinds whose creatures cannot be hired.
	static constexpr int32_t FIRST_NO_HIRE_KIND = 65;
	static constexpr int32_t LAST_NO_HIRE_KIND = 67;
	// Texts of the type: the visit of the owner with creatures (3) and
	// without (5), the capture with creatures (2) and without (4).
	static constexpr int TEXT_CAPTURED = 2;
	static constexpr int TEXT_OWN_VISIT = 3;
	static constexpr int TEXT_CAPTURED_EMPTY = 4;
	static constexpr int TEXT_OWN_VISIT_EMPTY = 5;

	CAdvMapDwelling() = default;
	// Owned by the player the placed record names (nobody for 0). Offer i
	// sells creature pair i of the shared record at its weekly count; guard
	// pair i guards as long as there is an offer i.
	CAdvMapDwelling(IWorld *world, NDb::SAdvMapDwelling *record, NDb::SAdvMapObjectBaseShared *shared, const SMapPlacement &placement);
	CAdvMapDwelling(const CAdvMapDwelling &src) = default;

	// ---- IAdvMapInteractive
	using CAdvMapFlagged::Visit;
	// Nothing while guarded against the hero; the owner gets the hiring
	// dialog, anyone else captures the dwelling and then gets it.
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	bool IsRemovedAfterVisit() override { return false; }
	// The base texts with the owner's name as status.
	void GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status, IAdvMapHero *hero,
		IPlayer *player) override;

	// ---- IAdvMapDwelling
	const nstl::vector<SRecruitOffer> &GetOffers() override { return offers; }
	bool CanHire() override;
	void TakeCreatures(int32_t creatureId, int32_t count) override;
	void AdjustOwnerTowns(IWorld *world, int32_t delta) override;

	// ---- IAdvMapGuarded: the guards leave only when beaten.
	const nstl::vector<CObj<CCreature>> &GetGuards() override { return guards; }
	void RemoveGuard(CCreature *) override {}
	void OnGuardsDefeated(IWorld *world) override;

	// ---- IAdvMapWeeklyUpdate: new guards, and every offer refilled.
	void WeeklyUpdate(IWorld *world) override;

	// Some offer has creatures available.
	bool HasCreatures() const;
	NDb::SAdvMapDwelling *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the ownable part, 2 the own record, 3 the guards (object
	// vector), 4 the offers (vector of nested offers).
	int Serialize(IBinSaver &saver) override;

private:
	NDb::SAdvMapDwellingShared *GetDwellingShared() const;
	// Guard stack i of the type (nothing past the type's guard list).
	void AddGuard(IWorld *world, size_t index);

	NDb::CRecordRef<NDb::SAdvMapDwelling> pOwnRecord;
	nstl::vector<CObj<CCreature>> guards;
	nstl::vector<SRecruitOffer> offers;
};

// The constructor the world's population calls.
CObjectBase *CreateAdvMapDwelling(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
} // namespace NWorld
