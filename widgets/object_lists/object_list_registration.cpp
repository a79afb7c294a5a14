// The object lists and their item windows, registered by class id, so that a
// program that names the unit (LINK_REGISTRATION_UNIT(ObjectLists)) can make
// and load them.
#include "misc/class_registry.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/artifact_item.h"
#include "widgets/object_lists/text_string_item.h"
#include "widgets/object_lists/town_creature_item.h"
#include "widgets/object_lists/town_hero_item.h"
#include "widgets/object_lists/window_object_list.h"

REGISTER_CLASS(NWidgets::CWindowAdvHeroInfo::CLASS_ID, NWidgets::CWindowAdvHeroInfo)
REGISTER_CLASS(NWidgets::CWindowArtifact::CLASS_ID, NWidgets::CWindowArtifact)
REGISTER_CLASS(NWidgets::CWindowTextString::CLASS_ID, NWidgets::CWindowTextString)
REGISTER_CLASS(NWidgets::CWindowTownCreature::CLASS_ID, NWidgets::CWindowTownCreature)
REGISTER_CLASS(NWidgets::CWindowTownHero::CLASS_ID, NWidgets::CWindowTownHero)
REGISTER_CLASS(NWidgets::CWindowHeroTownList::CLASS_ID, NWidgets::CWindowHeroTownList)
REGISTER_CLASS(NWidgets::CWindowArtifactList::CLASS_ID, NWidgets::CWindowArtifactList)
REGISTER_CLASS(NWidgets::CWindowTextList::CLASS_ID, NWidgets::CWindowTextList)
REGISTER_CLASS(NWidgets::CWindowCreatureList::CLASS_ID, NWidgets::CWindowCreatureList)
REGISTER_CLASS(NWidgets::CWindowTownHeroList::CLASS_ID, NWidgets::CWindowTownHeroList)
DEFINE_REGISTRATION_UNIT(ObjectLists)
