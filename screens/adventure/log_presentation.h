#pragma once
// What the adventure screen's presentation of the world log decides without
// the screen: whether a dialog entry may be shown yet, and the floating text
// a message of the log becomes.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "scene2d/icon_outliner.h"
#include "screens/base/floating_text_look.h"

namespace NWorld
{
class CMessage;
class IWorldDialogLogEntry;
} // namespace NWorld

namespace NUI
{
// Messages float at least this long apart (display time, milliseconds): a
// message waits while another icon started less than this before.
constexpr uint32_t MESSAGE_SPACING = 500;
// A message's icon starts this long after it was taken from the log.
constexpr uint32_t MESSAGE_START_DELAY = 200;
// The gap between an icon and its text, in texture pixels.
constexpr float MESSAGE_ICON_GAP = 10;

// Level-up boxes come in the order of the levels: a level-up entry waits
// until its hero has reached the level below it. Every other kind may be
// shown at once, and so may a level-up whose hero is gone (it is removed
// without a box).
bool MayShowDialogEntryNow(NWorld::IWorldDialogLogEntry *entry);

// The outliner items of a message: the text alone, or the icon beside the
// text (left of it, or after it when the message's layout flag is set).
nstl::vector<NGScene::SIconOutlinerItem> MakeMessageItems(const NWorld::CMessage &message);
} // namespace NUI
