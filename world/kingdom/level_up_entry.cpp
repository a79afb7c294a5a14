/*
 * Builds and saves the offer that CHero::LevelUp posts: hero, level to reach, statistic and skill
 * choices. The entry only carries these values; the hero changes later, in CHero::AnswerLevelUp.
 */
#include "world/kingdom/level_up_entry.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/player.h"
#include "world/rules/hero_rules.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CLevelUpDialogLogEntry::CLASS_ID, NWorld::CLevelUpDialogLogEntry)

namespace NWorld
{
// AddRawVector stores the pairs as they lie in memory, so padding or a wider member would change
// the saved format.
static_assert(sizeof(CLevelUpDialogLogEntry::TChoice) == 8, "a choice is saved as two raw int32");

namespace
{
// The sound of the level-up dialog, null when the database lacks it.
NDb::SSound *LevelUpSound() { return NDb::Get<NDb::SSound>(LEVEL_UP_SOUND); }
} // namespace

// Looks up the standard sound and delegates to the constructor below, which sets the fields for
// both.
CLevelUpDialogLogEntry::CLevelUpDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, CHero *hero,
	int32_t level, int32_t stat, const nstl::vector<TChoice> &offered)
	: CLevelUpDialogLogEntry(tracker, player, LevelUpSound(), hero, level, stat, offered)
{
}

CLevelUpDialogLogEntry::CLevelUpDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound, CHero *hero,
	int32_t level, int32_t stat, const nstl::vector<TChoice> &offered)
	: CBaseDialogLogEntry(tracker, player, sound), pHero(hero), nLevel(level), nStat(stat), choices(offered)
{
}

int CLevelUpDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseDialogLogEntry>(this);
	saver.AddPtr(2, &pHero);
	saver.Add(3, &nLevel);
	saver.Add(4, &nStat);
	saver.AddRawVector(5, &choices);
	return 0;
}
} // namespace NWorld
