/*
 * Keeps the objectives in one flat list that lookups scan from the front, so when a key is listed
 * twice its first entry alone answers and takes the flag, while GetObjectiveKeys still reports
 * both.
 */
#include "world/game/world_objectives.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(NWorld::CWorldObjectives::CLASS_ID, NWorld::CWorldObjectives)

namespace NWorld
{
bool CWorldObjectives::IsObjectiveDone(int32_t key)
{
	for (const SEntry &entry : objectives)
		if (entry.nKey == key)
			return entry.bDone != 0;
	return true;
}

void CWorldObjectives::SetObjectiveDone(int32_t key)
{
	for (SEntry &entry : objectives)
		if (entry.nKey == key)
		{
			ChangeValue(&entry.bDone, uint8_t(1));
			return;
		}
}

void CWorldObjectives::GetObjectiveKeys(nstl::vector<int32_t> *keys)
{
	for (const SEntry &entry : objectives)
		keys->push_back(entry.nKey);
}

void CWorldObjectives::SetObjectives(const nstl::vector<int32_t> &keys)
{
	// SetObjectives edits the list directly instead of going through ChangeValue, so it has to
	// report the change itself. Entries start open, so flags reached earlier are lost even for
	// keys that stay.
	MarkChanged();
	objectives.clear();
	for (int32_t key : keys)
	{
		SEntry entry;
		entry.nKey = key;
		objectives.push_back(entry);
	}
}

int CWorldObjectives::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.Add(2, &objectives);
	if (saver.IsReading())
	{
		// The padding read from a file is ignored: every peer checksums zeros.
		for (SEntry &entry : objectives)
			entry.padding[0] = entry.padding[1] = entry.padding[2] = 0;
	}
	return 0;
}
} // namespace NWorld
