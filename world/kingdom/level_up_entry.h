#pragma once
// The dialog entry of a hero's level-up: the new level, the primary stat that
// rises and the skills offered, as (skill id, level) pairs. The player's
// answer (a level-up command with one of the choices) raises level and stat
// and teaches the skill.
#include <cstdint>

#include "misc/nstl/pair.h"
#include "misc/nstl/vector.h"
#include "world/kingdom/dialog_log_entry.h"
#include "world/kingdom/hero.h"
#include "world/records/db_external_records.h"

namespace NWorld
{
class CLevelUpDialogLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CLevelUpDialogLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x7515D2C3;
	using TChoice = nstl::pair<int32_t, int32_t>;

	CLevelUpDialogLogEntry() = default;
	// The hero's level-up, with the level-up sound (record 88).
	CLevelUpDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, CHero *hero, int32_t level, int32_t stat,
		const nstl::vector<TChoice> &choices);
	CLevelUpDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound, CHero *hero, int32_t level,
		int32_t stat, const nstl::vector<TChoice> &choices);

	int32_t GetType() override { return DIALOG_LEVEL_UP; }
	CHero *GetHero() const { return pHero.GetPtr(); }
	int32_t GetLevel() const { return nLevel; }
	int32_t GetStat() const { return nStat; }
	const nstl::vector<TChoice> &GetChoices() const { return choices; }

	// Chunk 1 the entry base, 2 hero, 3 level, 4 stat, 5 choices (chunk 1 the
	// pair count, chunk 2 the raw pairs when there are any).
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CHero> pHero;
	int32_t nLevel = 0;
	int32_t nStat = 0;
	nstl::vector<TChoice> choices;
};
} // namespace NWorld
