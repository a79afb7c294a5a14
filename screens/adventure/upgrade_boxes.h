#pragma once
// The two boxes through which the player answers a chest and a level-up:
// they report the choice to the screen's upgrade notify.
#include <cstdint>

#include "misc/nstl/pair.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NWorld
{
class CHero;
}

namespace NUI
{
class CWindowTooltip;
class IHeroUpgradeNotify;
class IWindow;

// The chest box over the parent; null when none was made.
IWindow *OpenChestBox(IWindow *parent, IHeroUpgradeNotify *notify, CObjectBase *hero, int32_t gold, int32_t experience);
// The level-up box over the parent; false when none was made.
bool OpenLevelUpBox(IWindow *parent, CWindowTooltip *tooltip, NWorld::CHero *hero, int32_t level, int32_t stat,
	const nstl::vector<nstl::pair<int32_t, int32_t>> &choices, IHeroUpgradeNotify *notify);
} // namespace NUI
