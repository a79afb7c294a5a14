/*
 * Stores what dialog entries have in common, a player and a sound, and builds the victory entry on
 * top of it. Saving nests: the victory entry writes its base as one chunk, and the base writes the
 * world-object part the same way.
 */
#include "world/kingdom/dialog_log_entry.h"

#include "fileio/bin_saver.h"
#include "world/state/player_interface.h"

namespace NWorld
{
CBaseDialogLogEntry::CBaseDialogLogEntry() = default;

CBaseDialogLogEntry::CBaseDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound)
	: CRMBase(tracker), pPlayer(player), pSound(sound)
{
}

// The copy refers to the same player and sound as the source.
CBaseDialogLogEntry::CBaseDialogLogEntry(const CBaseDialogLogEntry &src)
	: CObjectBase(src), CRMBase(src), IWorldDialogLogEntry(src), pPlayer(src.pPlayer), pSound(src.pSound)
{
}

CBaseDialogLogEntry::~CBaseDialogLogEntry() = default;

IPlayer *CBaseDialogLogEntry::GetPlayer() { return pPlayer; }

NDb::SSound *CBaseDialogLogEntry::GetSound() { return pSound; }

int CBaseDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.AddPtr(2, &pPlayer);
	saver.AddRecordRef(3, &pSound);
	return 0;
}

// Passes no sound, so GetSound answers null for a victory.
CVictoryDialogLogEntry::CVictoryDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, CObjectBase *object,
	const nstl::wstring &victoryText)
	: CBaseDialogLogEntry(tracker, player, nullptr), text(victoryText), pObject(object)
{
}

int CVictoryDialogLogEntry::Serialize(IBinSaver &saver)
{
	// The base's 2 and 3 lie inside its own chunk, so the numbers below do not clash with them.
	saver.AddBase<CBaseDialogLogEntry>(this);
	saver.AddWString(2, &text);
	saver.AddPtr(3, &pObject);
	return 0;
}
} // namespace NWorld
