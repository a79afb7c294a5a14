/*
 * Decides from the log's data whether a dialog entry's turn has come, and builds the outliner
 * items for a message: its text, a frame and, where the message has one, an icon.
 */
#include "screens/adventure/log_presentation.h"

#include "widgets/background.h"
#include "world/kingdom/dialog_log_entry.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/level_up_entry.h"
#include "world/kingdom/message.h"

namespace NUI
{
bool MayShowDialogEntryNow(NWorld::IWorldDialogLogEntry *entry)
{
	if (entry == nullptr || entry->GetType() != NWorld::DIALOG_LEVEL_UP)
		return true;
	auto *levelUp = dynamic_cast<NWorld::CLevelUpDialogLogEntry *>(entry);
	if (levelUp == nullptr || !IsValid(levelUp->GetHero()))
		return true;
	// A hero at level 3 gets the box for level 4 now, while one for level 5 waits.
	return levelUp->GetLevel() == levelUp->GetHero()->GetInfo().nLevel + 1;
}

nstl::vector<NGScene::SIconOutlinerItem> MakeMessageItems(const NWorld::CMessage &message)
{
	using namespace NGScene::SIconOutlinerItems;
	nstl::vector<NGScene::SIconOutlinerItem> items;
	const nstl::wstring text = FormatMessageText(message.GetText());
	NDb::STexture *icon = message.GetIcon();
	if (icon == nullptr)
	{
		AddText(&items, text, CVec2(0, 0), 0);
		AddIndexed(&items, MESSAGE_FRAME_RECORD);
		return items;
	}
	const float iconWidth = NWidgets::GetTextureSize(icon).x;
	AddText(&items, text, CVec2(iconWidth + MESSAGE_ICON_GAP, 0), NGScene::SIconOutlinerItem::CENTRE_Y);
	AddIndexed(&items, MESSAGE_FRAME_RECORD);
	// The icon must be added last: the flag's branch changes items.back() and counts back three
	// places from the end to reach the text.
	AddImage(&items, icon, CVec2(0, 0), CVec2(0, 0), 0xFFFFFFFFu);
	// The flag puts the icon after the text: it follows the text's right edge.
	if (message.GetFlag() != 0)
		items.back().anchor = static_cast<int32_t>(items.size()) - 3;
	return items;
}
} // namespace NUI
