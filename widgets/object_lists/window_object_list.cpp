// The object lists of the five item classes.
#include "widgets/object_lists/window_object_list_impl.h"

#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/artifact_item.h"
#include "widgets/object_lists/text_string_item.h"
#include "widgets/object_lists/town_creature_item.h"
#include "widgets/object_lists/town_hero_item.h"

namespace NWidgets
{
// The member bodies come from the impl header, and these lines generate them for each item class.
// A new item class needs its own line, or users of the plain header fail to link.
template class CWindowObjectList<CWindowAdvHeroInfo>;
template class CWindowObjectList<CWindowArtifact>;
template class CWindowObjectList<CWindowTextString>;
template class CWindowObjectList<CWindowTownCreature>;
template class CWindowObjectList<CWindowTownHero>;
} // namespace NWidgets
