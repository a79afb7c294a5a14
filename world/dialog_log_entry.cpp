/*
 * Implements the shared part of dialog log entries, a player and an object, and a victory entry
 * that adds a text. Saving follows the inheritance: each class writes its base before its own
 * fields.
 */
#include "world/dialog_log_entry.h"

#include "fileio/bin_saver.h"
#include "world/player_interface.h"

namespace NWorld
{
CBaseDialogLogEntry::CBaseDialogLogEntry() = default;

CBaseDialogLogEntry::CBaseDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, CObjectBase *object)
	: CRMBase(tracker), pPlayer(player), pObject(object)
{
}

// The pointers are copied, not their targets: a copied entry names the same player and object as
// its source.
CBaseDialogLogEntry::CBaseDialogLogEntry(const CBaseDialogLogEntry &src)
	: CObjectBase(src), CRMBase(src), IWorldDialogLogEntry(src), pPlayer(src.pPlayer), pObject(src.pObject)
{
}

CBaseDialogLogEntry::~CBaseDialogLogEntry() = default;

IPlayer *CBaseDialogLogEntry::GetPlayer() { return pPlayer; }

CObjectBase *CBaseDialogLogEntry::GetObject() { return pObject; }

int CBaseDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.AddObj(2, &pPlayer);
	saver.AddPtr(3, &pObject);
	return 0;
}

CVictoryDialogLogEntry::CVictoryDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, CObjectBase *object,
	const nstl::wstring &victoryText)
	: CBaseDialogLogEntry(tracker, player, object), text(victoryText)
{
}

int CVictoryDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseDialogLogEntry>(this);
	// Number 2 is also used by the base class, whose fields are saved within the base part.
	saver.AddWString(2, &text);
	return 0;
}
} // namespace NWorld
