/*
 * Turns hero objects into list entries and keeps the hero being shown at entry 0. FillHeroList
 * builds the entries through MakeHeroListEntry and then lets RotateHeroList bring the given hero
 * to the front; the screens call RotateHeroList again when another hero is picked.
 * GetHeroListObjects reads the objects back in list order, so another screen can be filled with
 * the same heroes.
 */
#include "screens/hero/hero_list_fill.h"

#include "widgets/object_lists/adv_hero_info.h"
#include "world/state/world_interface.h"

namespace NUI
{
namespace
{
const CTRect<float> LARGE_RECT(0, 0, 128, 128);
const CTRect<float> SMALL_RECT(0, 0, 64, 64);
} // namespace

NWorld::CHero *GetEntryHero(CObjectBase *object)
{
	if (auto *mapHero = dynamic_cast<NWorld::IAdvMapHero *>(object))
		return mapHero->GetHero();
	return dynamic_cast<NWorld::CHero *>(object);
}

NWidgets::SObjectListEntry MakeHeroListEntry(CObjectBase *object)
{
	NWidgets::SObjectListEntry entry;
	entry.object = object;
	if (NWorld::CHero *hero = GetEntryHero(object); IsValid(hero))
	{
		const NWorld::SHeroInfo &info = hero->GetInfo();
		entry.largePicture = info.pFirstPortrait.GetPtr();
		entry.smallPicture = info.pSecondPortrait.GetPtr();
		entry.text = info.wszName;
	}
	entry.largeRect = LARGE_RECT;
	entry.smallRect = SMALL_RECT;
	return entry;
}

void FillHeroList(NWorld::CHero *hero, NWidgets::CWindowHeroTownList *list, const nstl::vector<CPtr<CObjectBase>> &heroes)
{
	if (list == nullptr)
		return;
	list->ClearEntries();
	if (!heroes.empty())
	{
		int32_t selected = 0;
		for (const CPtr<CObjectBase> &object : heroes)
		{
			// GetEntryCount is read before the add, so it is the index this object is about to
			// get: 2 for the third of three heroes.
			if (GetEntryHero(object) == hero && hero != nullptr && selected == 0)
				selected = list->GetEntryCount();
			list->AddItem(MakeHeroListEntry(object));
		}
		list->SetSelected(selected);
		// The screen shows the hero of the first entry: the given hero comes first.
		if (selected > 0)
			RotateHeroList(list, selected);
	}
	else if (hero != nullptr)
	{
		list->AddItem(MakeHeroListEntry(hero));
		list->SetSelected(0);
	}
	list->Refresh();
}

nstl::vector<CPtr<CObjectBase>> GetHeroListObjects(const NWidgets::CWindowHeroTownList *list)
{
	nstl::vector<CPtr<CObjectBase>> objects;
	if (list == nullptr)
		return objects;
	for (int32_t i = 0; i < list->GetEntryCount(); ++i)
		objects.push_back(list->GetEntry(i).object.GetPtr());
	return objects;
}

void RotateHeroList(NWidgets::CWindowHeroTownList *list, int32_t index)
{
	if (list == nullptr || index < 0 || index >= list->GetEntryCount())
		return;
	nstl::vector<NWidgets::SObjectListEntry> rotated;
	// The entries are copied out before ClearEntries drops them. The modulo wraps past the end:
	// with three entries and index 2 the order becomes 2, 0, 1.
	for (int32_t i = 0; i < list->GetEntryCount(); ++i)
		rotated.push_back(list->GetEntry((index + i) % list->GetEntryCount()));
	list->ClearEntries();
	for (const NWidgets::SObjectListEntry &entry : rotated)
		list->AddItem(entry);
	list->SetSelected(0);
	list->Refresh();
}
} // namespace NUI
