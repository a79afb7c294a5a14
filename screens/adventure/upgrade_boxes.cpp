/*
 * Passes both requests on to the box functions with their arguments unchanged and adds no checks,
 * so a null or false result comes straight from there to the caller.
 */
#include "screens/adventure/upgrade_boxes.h"

#include "screens/boxes/chest_box.h"
#include "screens/boxes/level_up_box.h"

namespace NUI
{
IWindow *OpenChestBox(IWindow *parent, IHeroUpgradeNotify *notify, CObjectBase *hero, int32_t gold, int32_t experience)
{
	return ShowChestBox(parent, notify, hero, gold, experience);
}

bool OpenLevelUpBox(IWindow *parent, CWindowTooltip *tooltip, NWorld::CHero *hero, int32_t level, int32_t stat,
	const nstl::vector<nstl::pair<int32_t, int32_t>> &choices, IHeroUpgradeNotify *notify)
{
	return ShowLevelUpBox(parent, tooltip, hero, level, stat, choices, notify);
}
} // namespace NUI
