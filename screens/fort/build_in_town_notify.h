#pragma once
// How the town's small purchase boxes (the ballista box and the tavern box)
// hand the player's purchase to the screen that opened them, which posts the
// world command. The boxes keep the receiver by a plain reference.
#include <cstdint>

#include "misc/object_base.h"

namespace NWorld
{
class CHero;
}

namespace NUI
{
class IBuildInTownNotify : public virtual CObjectBase
{
public:
	// The ballista for the hero the box was opened for, at the price in gold.
	virtual void BuyBalista(NWorld::CHero *hero, int32_t price) = 0;
	// The tavern's hero joins the player.
	virtual void HireHero(NWorld::CHero *hero) = 0;
};
} // namespace NUI
