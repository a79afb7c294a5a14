/*
 * Saves and loads the source, checking loaded links because the list operations use them as table
 * indices without bounds checks.
 */
#include "world/state/sync_source.h"

#include "misc/class_registry.h"
#include "platform/debug_output.h"

namespace NWorld
{
REGISTER_CLASS(CWorldSyncSrc::CLASS_ID, CWorldSyncSrc)

bool CWorldSyncSrc::IsWellFormed() const
{
	const int32_t size = static_cast<int32_t>(entries.size());
	if (size < 1)
		return false;
	for (const SEntry &entry : entries)
		if (entry.nNext < 0 || entry.nNext >= size || entry.nPrev < 0 || entry.nPrev >= size)
			return false;
	// Index 0 is the list head, so Add must never receive it for reuse.
	for (int32_t index : freeIndices)
		if (index <= 0 || index >= size)
			return false;
	// Following next from the head must come back to it within size steps.
	int32_t index = entries[0].nNext;
	// The cap ends a cycle that misses the head: with three entries, 0-1-2-1 fails at step 3.
	for (int32_t steps = 0; index != 0; ++steps, index = entries[size_t(index)].nNext)
		if (steps >= size)
			return false;
	return true;
}

int CWorldSyncSrc::Serialize(IBinSaver &saver)
{
	CSyncSrc<NVisit::IVisObj>::Serialize(saver);
	if (saver.IsReading() && !IsWellFormed())
	{
		NPlatform::OutputDebugText("world sync source: damaged links in saved data, starting empty\n");
		freeIndices.clear();
		entries.clear();
		// The one default entry is a head linked to itself.
		entries.resize(1);
		nCounter = 1;
	}
	return 0;
}
} // namespace NWorld
