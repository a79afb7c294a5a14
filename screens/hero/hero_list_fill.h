#pragma once
// The hero list of the hero screens: one entry per hero the player can
// switch to (adventure-map heroes), or the hero alone when the screen only
// shows it; the first entry is always the hero shown.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/window_object_list.h"
#include "world/kingdom/hero.h"

namespace NUI
{
// The entry of a hero object (a map hero or the hero itself).
NWidgets::SObjectListEntry MakeHeroListEntry(CObjectBase *object);
// The hero behind an entry's object.
NWorld::CHero *GetEntryHero(CObjectBase *object);
// Fills the list; the selection becomes the entry of the hero (0 when none is).
void FillHeroList(NWorld::CHero *hero, NWidgets::CWindowHeroTownList *list, const nstl::vector<CPtr<CObjectBase>> &heroes);
// Moves the entries before index, in their order, to the end; selects the first.
void RotateHeroList(NWidgets::CWindowHeroTownList *list, int32_t index);
// The objects of the list's entries in their order.
nstl::vector<CPtr<CObjectBase>> GetHeroListObjects(const NWidgets::CWindowHeroTownList *list);
} // namespace NUI
