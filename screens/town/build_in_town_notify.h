#pragma once
// What the town's small boxes (the ballista box, the tavern box) ask the town
// screen to post for them, and the seam through which the ballista box, built
// with the fort's screens, installs its opening.
#include <cstdint>

#include "misc/object_base.h"
#include "ui/window.h"
#include "world/kingdom/hero.h"

namespace NUI
{
// What the ballista box and the tavern box ask the town screen to post.
class IBuildInTownNotify : virtual public CObjectBase
{
public:
	// The player pays the price in gold for a ballista.
	virtual void BuyBalista(int32_t price) = 0;
	// The tavern's hero joins the player in the open town.
	virtual void HireHero(NWorld::CHero *hero) = 0;
};

// Opens the ballista box over the parent for the hero with the player's gold,
// reporting the purchase to the notify; answers the box.
using TBalistaBoxOpener = IWindow *(*)(IWindow *parent, NWorld::CHero *hero, int32_t gold, IBuildInTownNotify *notify);
// Returns the previous opener; null removes it.
TBalistaBoxOpener SetBalistaBoxOpener(TBalistaBoxOpener opener);
// Null, opening nothing, while no box is installed.
IWindow *OpenBalistaBox(IWindow *parent, NWorld::CHero *hero, int32_t gold, IBuildInTownNotify *notify);
} // namespace NUI
