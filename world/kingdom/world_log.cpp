/*
 * Sorts incoming dialogs by player: a human's join the back of a list and leave from its front,
 * while the others pass straight to one installed function and are not stored.
 * SetComputerDialogAnswer has to be called before such entries arrive, or they are lost. Additions
 * and removals mark the log changed, so that the tracker sees them.
 */
#include "world/kingdom/world_log.h"

#include "console/console_stream.h"
#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/dialog_log_entry.h"
#include "world/state/player_interface.h"

namespace NWorld
{
REGISTER_CLASS(CWorldLogList::CLASS_ID, CWorldLogList)

namespace
{
// One for the whole program, shared by every log and saved with none of them, so it has to be
// installed again in each run.
TComputerDialogAnswer computerAnswer = nullptr;

void AnswerForComputer(CRMBase *world, IWorldDialogLogEntry *entry)
{
	if (computerAnswer != nullptr)
	{
		computerAnswer(world, entry);
		return;
	}
	static bool said = false;
	if (!said)
		GetConsoleOut() << EConsoleColor::Red << "world log: no computer answer is installed, computer dialogs are dropped"
						<< CConsoleStream::EndLine;
	said = true;
}
} // namespace

TComputerDialogAnswer SetComputerDialogAnswer(TComputerDialogAnswer answer)
{
	const TComputerDialogAnswer previous = computerAnswer;
	computerAnswer = answer;
	return previous;
}

CWorldLogList::CWorldLogList(CRMBase *world)
	: CRMBase(world != nullptr ? world->GetVersionTracker() : nullptr), pWorld(world)
{
}

void CWorldLogList::Add(IWorldDialogLogEntry *entry)
{
	if (entry == nullptr)
		return;
	// An entry with no player counts as not human and goes to the answer.
	IPlayer *player = entry->GetPlayer();
	if (player != nullptr && player->IsHuman())
		entries.push_back(entry);
	else
		AnswerForComputer(pWorld, entry);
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
