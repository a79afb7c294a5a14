// The tooltips of windows and of adventure-map objects.
#include <string>

#include "misc/string_utils.h"
#include "screens/boxes/tooltip_window.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/state/world_interface.h"

namespace NUI
{
namespace
{
// Chooses the text for a tooltip and hands it, with its font tags, to the tooltip window. Both
// entry points return true once they have called the tooltip and false when they leave it
// untouched; the window search uses that result to decide whether to go on looking. Windows are
// searched recursively, children before their parent, while a map object is tested against one
// interface after another.
const char16_t *const MISSING_TOOLTIP = u"<font face=System size=16>Missing Tooltip";

nstl::wstring Widen(const nstl::string &text) { return NStr::ToWideString(text); }

// The hero's name, then one line per army slot: the count and the
// creature's name for an occupied slot, nothing for an empty one.
nstl::wstring HeroText(NWorld::IAdvMapHero *mapHero)
{
	NWorld::CHero *hero = mapHero->GetHero();
	if (!IsValidObject(hero))
		return nstl::wstring();
	nstl::wstring text = hero->GetInfo().wszName;
	const nstl::vector<CObj<NWorld::CCreature>> &army = hero->GetArmy();
	// An army of 3 still gives 7 line breaks: slots 3 to 6 lie past the vector's end, become null
	// and stay empty lines.
	for (int slot = 0; slot < 7; ++slot)
	{
		text += u"<br>";
		NWorld::CCreature *stack = slot < static_cast<int>(army.size()) ? army[slot].GetPtr() : nullptr;
		if (!IsValidObject(stack) || stack->GetInfo().nCount <= 0)
			continue;
		text += u"<font face=Courier size=16><left>";
		text += Widen(nstl::string(std::to_string(stack->GetInfo().nCount).c_str()));
		text += u" ";
		if (const NDb::SCreature *creature = stack->GetInfo().pCreature.GetPtr())
			text += Widen(creature->name);
	}
	return text;
}
} // namespace

bool ShowWindowTooltip(CWindowTooltip *tooltip, IWindow *window, const CVec2 &point)
{
	if (tooltip == nullptr || window == nullptr)
		return false;
	for (int i = 0; i < window->GetChildCount(); ++i)
	{
		IWindow *child = window->GetChildByIndex(i);
		// The tooltip itself is passed over, so it cannot be the source of its own text. A child
		// that finds no text returns false, and the search goes on with the next sibling and at
		// last the window itself.
		if (child != nullptr && child != tooltip && child->IsInside(point) && child->IsVisible() &&
			ShowWindowTooltip(tooltip, child, point))
			return true;
	}
	const nstl::wstring *text = window->GetTooltipText();
	if (text == nullptr || text->empty())
		return false;
	if (*text == nstl::wstring(u"List item"))
		tooltip->ShowText(Widen(window->GetName()), point);
	else
		tooltip->ShowText(*text, point);
	return true;
}

bool ShowObjectTooltip(
	CWindowTooltip *tooltip, CObjectBase *object, const CVec2 &point, NWorld::IAdvMapHero *selected, NWorld::IPlayer *player)
{
	if (tooltip == nullptr || !IsValidObject(object))
		return false;
	// The first matching interface decides, so the order of the casts matters for an object that
	// implements several.
	if (auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(object))
	{
		tooltip->ShowText(HeroText(hero), point);
		return true;
	}
	if (auto *town = dynamic_cast<NWorld::IAdvMapTown *>(object))
	{
		tooltip->ShowText(town->GetName(), point);
		return true;
	}
	if (auto *interactive = dynamic_cast<NWorld::IAdvMapInteractive *>(object))
	{
		nstl::wstring title, body, third;
		interactive->GetNameAndDescription(title, body, third, selected, player);
		// The third text alone does not count as a tooltip.
		if (!title.empty() || !body.empty())
			tooltip->ShowTexts(nstl::wstring(u"<font face=Impact size=24>") + title, body, third, point);
		else
			tooltip->ShowText(nstl::wstring(MISSING_TOOLTIP), point);
		return true;
	}
	if (auto *mapObject = dynamic_cast<NWorld::IAdvMapObject *>(object))
	{
		nstl::wstring first, second;
		mapObject->GetLabel(first, second);
		if (!first.empty())
			tooltip->ShowTexts(nstl::wstring(u"<font face=Impact size=24>"), first, second, point);
		else
			tooltip->ShowText(nstl::wstring(MISSING_TOOLTIP), point);
		return true;
	}
	return false;
}
} // namespace NUI
