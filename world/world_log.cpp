#include "world/world_log.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/dialog_answer.h"
#include "world/dialog_log_entry.h"
#include "world/player_interface.h"

namespace NWorld
{
REGISTER_CLASS(CWorldLogList::CLASS_ID, CWorldLogList)

CWorldLogList::CWorldLogList(CRMBase *world)
	: CRMBase(world != nullptr ? world->GetVersionTracker() : nullptr), pWorld(world)
{
}

void CWorldLogList::Add(IWorldDialogLogEntry *entry)
{
	if (entry == nullptr)
		return;
	IPlayer *player = entry->GetPlayer();
	if (player != nullptr && player->IsHuman())
		entries.push_back(entry);
	else
		AnswerDialogEntry(pWorld, entry);
	MarkChanged();
}

void CWorldLogList::AddIfHuman(IPlayer *player, CObjectBase *object)
{
	if (player != nullptr && player->IsHuman() && object != nullptr)
		entries.push_back(object);
	MarkChanged();
}

CObjectBase *CWorldLogList::GetFirst() const { return entries.empty() ? nullptr : entries.front().GetPtr(); }

void CWorldLogList::RemoveFirst()
{
	if (entries.empty())
		return;
	MarkChanged();
	entries.pop_front();
}

int CWorldLogList::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &entries);
	saver.AddPtr(3, &pWorld);
	// An entry that did not load (a class without an id, damaged data) would
	// stop the screen that shows the oldest one: it is left out.
	if (saver.IsReading())
		entries.remove_if([](const CObj<CObjectBase> &entry) { return entry.GetPtr() == nullptr; });
	return 0;
}
} // namespace NWorld
