/*
 * Implements the lasting spell effect and the list operations on a unit's effects. LaySpellEffect
 * replaces an effect, the find and remove functions look one up by record or by record number, and
 * AgeSpellEffects counts the durations down and drops what has run out. The list owns its effects,
 * so erasing an entry lets go of that reference. Entries may have become invalid, and the code
 * tests for that before reading one.
 */
#include "world/combat/combat_spell_effect.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/combat_interface.h"

REGISTER_CLASS(NWorld::CSpellEffect::CLASS_ID, NWorld::CSpellEffect)

namespace NWorld
{
// An invalid combat is tolerated: the base then gets neither a sync source nor a tracker.
CSpellEffect::CSpellEffect(ICombat *combat, NDb::SSpell *spellRecord, int32_t duration, int32_t power)
	: CRMSyncBase(IsValid(combat) ? combat->GetSyncSource() : nullptr, IsValid(combat) ? combat->GetVersionTracker() : nullptr),
	  spell(spellRecord), nDuration(duration), nPower(power)
{
}

int32_t CSpellEffect::GetSpellID() const { return spell.GetPtr() != nullptr ? spell->GetRecordNumber() : -1; }

int CSpellEffect::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMSyncBase>(this);
	saver.AddRecordRef(2, &spell);
	saver.Add(3, &nDuration);
	saver.Add(4, &nPower);
	return 0;
}

CSpellEffect *FindSpellEffectIn(const TSpellEffects &effects, const NDb::SSpell *spell)
{
	// Without this test a null argument would match an effect that has no spell record.
	if (spell == nullptr)
		return nullptr;
	for (const CObj<CSpellEffect> &effect : effects)
	{
		if (IsValid(effect) && effect->GetSpell() == spell)
			return effect;
	}
	return nullptr;
}

CSpellEffect *FindSpellEffectOfRecord(const TSpellEffects &effects, int32_t spellId)
{
	for (const CObj<CSpellEffect> &effect : effects)
	{
		// The spell is tested first because GetSpellID answers -1 without one, which would match a
		// search for -1.
		if (IsValid(effect) && effect->GetSpell() != nullptr && effect->GetSpellID() == spellId)
			return effect;
	}
	return nullptr;
}

void LaySpellEffect(TSpellEffects *effects, ICombat *combat, NDb::SSpell *spell, int32_t duration, int32_t power)
{
	if (spell == nullptr)
		return;
	// Removing first keeps one effect per spell and moves a renewed one to the end of the list.
	// Time left is not added: 500 ms left and a new cast of 2000 ms give 2000.
	RemoveSpellEffectsOf(effects, spell);
	effects->push_back(new CSpellEffect(combat, spell, duration, power));
}

namespace
{
// Goes backwards so that an erase shifts only entries already visited. The test i-- > 0 stops the
// unsigned index at 0, and an empty list is not entered. Invalid entries stay; AgeSpellEffects
// clears them.
template <class TMatch> void RemoveFromBack(TSpellEffects *effects, TMatch matches)
{
	for (size_t i = effects->size(); i-- > 0;)
	{
		CSpellEffect *effect = (*effects)[i];
		if (IsValid(effect) && matches(effect))
			effects->erase(effects->begin() + i);
	}
}
} // namespace

void RemoveSpellEffectsOf(TSpellEffects *effects, const NDb::SSpell *spell)
{
	if (spell == nullptr)
		return;
	RemoveFromBack(effects, [spell](CSpellEffect *effect) { return effect->GetSpell() == spell; });
}

void RemoveSpellEffectsOfRecord(TSpellEffects *effects, int32_t spellId)
{
	RemoveFromBack(effects, [spellId](CSpellEffect *effect) { return effect->GetSpell() != nullptr && effect->GetSpellID() == spellId; });
}

// With 1500 and 800 ms left and 1000 elapsed, the first keeps 500 and the second goes. An effect
// with exactly 0 left goes too, as does an invalid entry, which counts as 0.
bool AgeSpellEffects(TSpellEffects *effects, uint32_t elapsedMs)
{
	bool removed = false;
	for (size_t i = 0; i < effects->size();)
	{
		CSpellEffect *effect = (*effects)[i];
		// Wide arithmetic: a long step never wraps a duration round.
		const int64_t left = IsValid(effect) ? static_cast<int64_t>(effect->GetDuration()) - elapsedMs : 0;
		if (left > 0)
		{
			effect->SetDuration(static_cast<int32_t>(left));
			++i;
			continue;
		}
		// The index stays put, since the next entry has moved into this place.
		effects->erase(effects->begin() + i);
		removed = true;
	}
	return removed;
}

void CopySpellEffects(const TSpellEffects &effects, nstl::vector<CPtr<CObjectBase>> *out)
{
	out->clear();
	for (const CObj<CSpellEffect> &effect : effects)
		out->push_back(effect.GetPtr());
}
} // namespace NWorld
