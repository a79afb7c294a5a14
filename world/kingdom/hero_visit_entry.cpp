/*
 * Builds and saves a log entry holding a title, a text and two parallel lists of item texts and
 * icons. AwardFeats fills both lists in one loop, so equal indices belong together; nothing here
 * checks that the lengths match.
 */
#include "world/kingdom/hero_visit_entry.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/player.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CHeroVisitDialogLogEntry::CLASS_ID, NWorld::CHeroVisitDialogLogEntry)

namespace NWorld
{
CHeroVisitDialogLogEntry::CHeroVisitDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound,
	const nstl::wstring &visitTitle, const nstl::wstring &visitText)
	: CBaseDialogLogEntry(tracker, player, sound), title(visitTitle), text(visitText)
{
}

CHeroVisitDialogLogEntry::CHeroVisitDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound,
	const nstl::wstring &visitTitle, const nstl::wstring &visitText, const nstl::vector<nstl::wstring> &texts,
	const nstl::vector<TIcon> &icons)
	: CBaseDialogLogEntry(tracker, player, sound), title(visitTitle), text(visitText), itemTexts(texts), itemIcons(icons)
{
}

int CHeroVisitDialogLogEntry::Serialize(IBinSaver &saver)
{
	// The base part goes first under its own chunk, so the fields here start at 2. Changing a
	// number would stop older saves from matching their fields.
	saver.AddBase<CBaseDialogLogEntry>(this);
	saver.AddWString(2, &title);
	saver.AddWString(3, &text);
	saver.AddStringVector(4, &itemTexts);
	saver.AddVector(5, &itemIcons);
	return 0;
}
} // namespace NWorld
