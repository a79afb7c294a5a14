#include "screens/adventure/upgrade_boxes.h"

#if __has_include("screens/boxes/chest_box.h")
#include "screens/boxes/chest_box.h"
#include "screens/boxes/level_up_box.h"
#define ADVLOG_HAVE_UPGRADE_BOXES 1
#else
#include "console/console_stream.h"
#endif

namespace NUI
{
#ifdef ADVLOG_HAVE_UPGRADE_BOXES
IWindow *OpenChestBox(IWindow *parent, IHeroUpgradeNotify *notify, CObjectBase *hero, int32_t gold, int32_t experience)
{
	return ShowChestBox(parent, notify, hero, gold, experience);
}

bool OpenLevelUpBox(IWindow *parent, CWindowTooltip *tooltip, NWorld::CHero *hero, int32_t level, int32_t stat,
	const nstl::vector<nstl::pair<int32_t, int32_t>> &choices, IHeroUpgradeNotify *notify)
{
	return ShowLevelUpBox(parent, tooltip, hero, level, stat, choices, notify);
}
#else
IWindow *OpenChestBox(IWindow *, IHeroUpgradeNotify *, CObjectBase *, int32_t, int32_t)
{
	GetConsoleOut() << EConsoleColor::Red << "the chest box is not built into this program" << CConsoleStream::EndLine;
	return nullptr;
}

bool OpenLevelUpBox(IWindow *, CWindowTooltip *, NWorld::CHero *, int32_t, int32_t,
	const nstl::vector<nstl::pair<int32_t, int32_t>> &, IHeroUpgradeNotify *)
{
	GetConsoleOut() << EConsoleColor::Red << "the level-up box is not built into this program" << CConsoleStream::EndLine;
	return false;
}
#endif
} // namespace NUI
