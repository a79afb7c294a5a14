#pragma once
// A lasting spell on a creature stack: which spell, how much combat time it
// has left and how strong it is. The stack keeps its effects in a list in the
// order they were laid on; the list rules below are the ones every holder
// follows (replace on a second cast, age with the bar, remove by spell). A
// replicated world object of the battle's arena, so effects roll back with a
// trial and travel with saved games. It draws nothing itself: the unit shows
// the spell's visual.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/vector.h"
#include "world/records/db_spell.h"
#include "world/view/rm_sync_base.h"

namespace NWorld
{
class ICombat;

class CSpellEffect : public CRMSyncBase
{
	OBJECT_BASIC_METHODS(CSpellEffect);

public:
	static constexpr uint32_t CLASS_ID = 0x4E125C00;

	// Nothing set: what loading fills.
	CSpellEffect() = default;
	// Registers with the battle's arena source and tracker.
	CSpellEffect(ICombat *combat, NDb::SSpell *spell, int32_t duration, int32_t power);

	NDb::SSpell *GetSpell() const { return spell.GetPtr(); }
	// The spell's record number, -1 without a spell.
	int32_t GetSpellID() const;
	int32_t GetDuration() const { return nDuration; }
	void SetDuration(int32_t duration) { ChangeValue(&nDuration, duration); }
	int32_t GetPower() const { return nPower; }

	// Chunk 1 the synchronised part, 2 the spell, 3 duration, 4 power.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SSpell> spell;
	int32_t nDuration = 0;
	int32_t nPower = 0;
};

using TSpellEffects = nstl::vector<CObj<CSpellEffect>>;

// The first effect of the spell, null when none.
CSpellEffect *FindSpellEffectIn(const TSpellEffects &effects, const NDb::SSpell *spell);
// The first effect of the spell record number, null when none.
CSpellEffect *FindSpellEffectOfRecord(const TSpellEffects &effects, int32_t spellId);
// A second cast replaces the first: the old effect of the spell goes, the new
// one (the battle's, with the duration and power) is appended.
void LaySpellEffect(TSpellEffects *effects, ICombat *combat, NDb::SSpell *spell, int32_t duration, int32_t power);
// Every effect of the spell goes, scanning from the last to the first.
void RemoveSpellEffectsOf(TSpellEffects *effects, const NDb::SSpell *spell);
// The same by record number (a hit removes spell 8 this way).
void RemoveSpellEffectsOfRecord(TSpellEffects *effects, int32_t spellId);
// The bar moved on by elapsed ms: effects with more time left lose it, the
// others go (in list order). Answers whether any effect went.
bool AgeSpellEffects(TSpellEffects *effects, uint32_t elapsedMs);
// Plain references to the effects, for ICombatBase::GetSpellEffects.
void CopySpellEffects(const TSpellEffects &effects, nstl::vector<CPtr<CObjectBase>> *out);
} // namespace NWorld
