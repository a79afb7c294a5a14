#pragma once
// How the level-up and chest boxes report the player's choice to the screen
// that opened them (the adventure screen). The box keeps the receiver by a
// plain reference and calls it once when the player confirms.
#include <cstdint>

#include "misc/object_base.h"

namespace NWorld
{
class CHero;
}

namespace NUI
{
class IHeroUpgradeNotify : public virtual CObjectBase
{
public:
	// The level-up box: the hero reached the level; skill is the chosen skill
	// id (0 when nothing was chosen), primaryStat the stat that grew.
	virtual void Upgrade(NWorld::CHero *hero, int32_t level, int32_t skill, int32_t primaryStat) = 0;
	// A box that waits for the player keeps the game's network alive through
	// this; both arguments are unused. Answers whether the network was served.
	virtual bool ServeNetwork(int32_t first, int32_t second) = 0;
	// The chest box: the hero takes the gold or the experience (the other is 0).
	virtual void TakeChest(CObjectBase *hero, int32_t gold, int32_t experience) = 0;
};
} // namespace NUI
