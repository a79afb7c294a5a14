#include "world/kingdom/town.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/town_buildings.h"

REGISTER_CLASS(NWorld::CTown::CLASS_ID, NWorld::CTown)

namespace NWorld
{
CTown::CTown(CRMVersionTracker *tracker, IAdvMapTown *mapTown) : CArenaTownBase(tracker), pMapTown(mapTown)
{
	if (!IsValid(pMapTown))
		return;
	CreateObjectSet(pMapTown->GetTownTypeID(), true);
	SyncBuildings();
}

CHero *CTown::GetHero(bool garrison) { return IsValid(pMapTown) ? pMapTown->GetHero(garrison) : nullptr; }

void CTown::SyncBuildings()
{
	if (!IsValid(pMapTown))
		return;
	for (const auto &entry : pMapTown->GetBuildings())
	{
		const int32_t level = entry.second.nLevel;
		if (level == 0)
			continue;
		IModObject *model = FindModObject(entry.first);
		if (model == nullptr)
			continue;
		// The model has no look for a level beyond its states: it shows its
		// last one, so that it never holds a state it cannot draw.
		const int32_t lastLook = model->GetStateCount() - 1;
		const int32_t target = level < lastLook ? level : lastLook;
		if (model->GetState() >= target)
			continue;
		model->SetChangeTime(GetTime());
		model->SetState(target);
	}
}

int CTown::Serialize(IBinSaver &saver)
{
	saver.AddBase<CArenaTownBase>(this);
	saver.AddPtr(2, &pMapTown);
	return 0;
}
} // namespace NWorld
