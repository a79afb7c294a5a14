#include "screens/hero/spell_book.h"

#include <cstdio>

#include "fileio/text_records.h"
#include "gfx/frame.h"
#include "main/game_messages.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/ui_visitor.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"

namespace NUI
{
namespace
{
// The parts of the book a click or a tooltip finds: windows of the book's
// screen record, each posting its message with its value.
struct SBookPart
{
	const char *szWindow;
	const char *szMessage;
	int32_t nValue;
};
const SBookPart BOOK_PARTS[] = {
	{"Spell0", "MB_CastSpell", 0},
	{"Spell1", "MB_CastSpell", 1},
	{"Spell2", "MB_CastSpell", 2},
	{"Spell3", "MB_CastSpell", 3},
	{"Spell4", "MB_CastSpell", 4},
	{"Spell5", "MB_CastSpell", 5},
	{"Bookmark0", "MB_Button_School", 0},
	{"Bookmark1", "MB_Button_School", 1},
	{"Bookmark2", "MB_Button_School", 2},
	{"Bookmark3", "MB_Button_School", 3},
	{"Bookmark4", "MB_Button_School", 4},
	{"Bookmark5", "MB_Button_School", 5},
	{"Bookmark6", "MB_Button_School", 6},
	{"NextPage", "MB_Button_Next", 0},
	{"PrevPage", "MB_Button_Prev", 0},
	{"CloseBook", "close_window", 0},
};
const char *const SPELL_POINTS_WINDOW = "SpellPoints";
// Raised bookmarks stand out by the window state.
constexpr int32_t BOOKMARK_RAISED = 1;
constexpr int32_t BOOKMARK_LOWERED = 0;
constexpr int CURSOR_ELSEWHERE = 1;
constexpr int CURSOR_OVER_SPELL = 4;
// The texts from other sources than the book's own parts get no tooltip here.
constexpr int32_t TAB_COUNT = CSpellBookPages::TABS;

CVec2 UnpackPoint(int32_t value)
{
	return CVec2(static_cast<float>(value & 0x7FFF), static_cast<float>((value >> 15) & 0x7FFF));
}

nstl::wstring Widen(const char *text)
{
	nstl::wstring wide;
	for (const char *c = text; *c != 0; ++c)
		wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
	return wide;
}

nstl::wstring Number(int32_t value)
{
	char buffer[16];
	snprintf(buffer, sizeof(buffer), "%d", value);
	return Widen(buffer);
}

nstl::wstring GetTextRecord(int32_t record)
{
	const NDb::SText *text = NDb::Get<NDb::SText>(record);
	return text != nullptr ? text->wszText : nstl::wstring();
}
} // namespace

CSpellBook::CSpellBook(CObjectBase *caster, ISelectSpellNotify *notify, NWorld::ITransceiver *transceiver)
	: pCaster(caster), pNotify(notify), pTransceiver(transceiver)
{
	AddMemFunObserver<CSpellBook>("MB_Button_School", &CSpellBook::OnSchool);
	AddMemFunObserver<CSpellBook>("MB_Button_Next", &CSpellBook::OnNext);
	AddMemFunObserver<CSpellBook>("MB_Button_Prev", &CSpellBook::OnPrevious);
	AddMemFunObserver<CSpellBook>("close_window", &CSpellBook::OnCloseWindow);
	AddMemFunObserver<CSpellBook>("MB_CastSpell", &CSpellBook::OnCastSpell);
	priorityObservers.AddMemFunObserver<CSpellBook>("win_left_button_down", &CSpellBook::OnIgnored);
	priorityObservers.AddMemFunObserver<CSpellBook>("win_left_button_up", &CSpellBook::OnLeftButtonUp);
	priorityObservers.AddMemFunObserver<CSpellBook>("win_right_button_down", &CSpellBook::OnRightButtonDown);
	priorityObservers.AddMemFunObserver<CSpellBook>("win_right_button_up", &CSpellBook::OnRightButtonUp);
}

bool CSpellBook::Init(bool adventureMap)
{
	if (!CreateScreenWindow(SCREEN_RECORD, nstl::vector<CSyncSrc<NVisit::IVisObj> *>()))
		return false;
	if (const NDb::SUIDesc *side = NDb::Get<NDb::SWindowSimple>(SIDE_WINDOW_RECORD))
		sideWindow = CreateWindowByDesc(side);
	pages.OpenFor(pCaster, adventureMap);
	nTurnDirection = CSpellBookPages::TURN_NONE;
	ShowPage();
	return true;
}

nstl::wstring CSpellBook::MakeSpellLabelText(NDb::SSpell *spell) const
{
	if (spell == nullptr)
		return nstl::wstring();
	const int32_t cost = GetBookSpellCost(spell, pCaster);
	nstl::wstring text = pages.GetSpellPoints() >= cost ? u"<color=FFFFFF00>" : u"<color=FFFF0000>";
	text += u"<font face=Arial size=16>";
	if (spell->name && !spell->name->wszText.empty())
		text += spell->name->wszText + u"    SP: ";
	else
		text += u"Missing spellname    SP:";
	// The reduced cost and the plain one when they differ.
	const nstl::wstring reduced = Number(spell->costWithSkill);
	const nstl::wstring plain = Number(spell->cost);
	text += reduced != plain ? reduced + u" - " + plain : plain;
	return text;
}

nstl::wstring CSpellBook::GetSpellPointsText() const
{
	return u"SP:<br><color=FFFFFF00>" + Number(pages.GetSpellPoints()) + u"/" + Number(pages.GetMaxSpellPoints());
}

void CSpellBook::ShowPage()
{
	nTurnStart = screenTime;
	if (!screenWindow)
		return;
	for (int32_t i = 0; i < CSpellBookPages::SPELLS_PER_OPENING; ++i)
	{
		char name[16];
		snprintf(name, sizeof(name), "Spell%d", i);
		IWindow *label = screenWindow->GetChild(name, true);
		if (label == nullptr)
			continue;
		NDb::SSpell *spell = pages.GetOpenSpell(i);
		label->Show(spell != nullptr);
		label->SetText(MakeSpellLabelText(spell));
	}
	for (int32_t tab = 0; tab < TAB_COUNT; ++tab)
	{
		char name[16];
		snprintf(name, sizeof(name), "Bookmark%d", tab);
		if (IWindow *bookmark = screenWindow->GetChild(name, true))
			bookmark->SetState(tab == pages.GetTab() ? BOOKMARK_RAISED : BOOKMARK_LOWERED);
	}
	if (IWindow *next = screenWindow->GetChild("NextPage", true))
		next->Show(pages.HasNextPage());
	if (IWindow *previous = screenWindow->GetChild("PrevPage", true))
		previous->Show(pages.HasPreviousPage());
	if (IWindow *points = screenWindow->GetChild(SPELL_POINTS_WINDOW, true))
		points->SetText(GetSpellPointsText());
}

void CSpellBook::Close()
{
	if (bClosing != 0)
		return;
	bClosing = 1;
	pages.SavePageMemory(pCaster, pTransceiver);
	PushInterfaceCommand(NewCICCloseInterface());
}

void CSpellBook::CastSpell(NDb::SSpell *spell)
{
	if (spell == nullptr || bClosing != 0)
		return;
	if (pages.Spend(GetBookSpellCost(spell, pCaster)) && IsValid(pNotify))
		pNotify->OnSpellSelected(spell, pCaster);
	Close();
}

bool CSpellBook::OnSchool(const SGameMessage &message)
{
	const CSpellBookPages::ETurn turn = pages.SelectTab(message.value);
	if (turn != CSpellBookPages::TURN_NONE)
	{
		nTurnDirection = turn;
		ShowPage();
	}
	return true;
}

bool CSpellBook::OnNext(const SGameMessage &)
{
	if (const CSpellBookPages::ETurn turn = pages.NextPage(); turn != CSpellBookPages::TURN_NONE)
	{
		nTurnDirection = turn;
		ShowPage();
	}
	return true;
}

bool CSpellBook::OnPrevious(const SGameMessage &)
{
	if (const CSpellBookPages::ETurn turn = pages.PreviousPage(); turn != CSpellBookPages::TURN_NONE)
	{
		nTurnDirection = turn;
		ShowPage();
	}
	return true;
}

bool CSpellBook::OnCastSpell(const SGameMessage &message)
{
	// A value that names no spell of the open pages is refused.
	CastSpell(pages.GetOpenSpell(message.value));
	return true;
}

bool CSpellBook::OnCloseWindow(const SGameMessage &)
{
	Close();
	return true;
}

bool CSpellBook::PickPart(const CVec2 &point, nstl::string *message, int32_t *value) const
{
	if (!screenWindow)
		return false;
	for (const SBookPart &part : BOOK_PARTS)
	{
		IWindow *window = screenWindow->GetChild(part.szWindow, true);
		if (window != nullptr && window->IsVisible() && window->IsInside(point))
		{
			*message = part.szMessage;
			*value = part.nValue;
			return true;
		}
	}
	return false;
}

bool CSpellBook::OnLeftButtonUp(const SGameMessage &message)
{
	nstl::string name;
	int32_t value = 0;
	if (!PickPart(ScreenToVirtualPoint(UnpackPoint(message.value)), &name, &value))
		return false;
	NInput::PostEvent(name, value, 0);
	return true;
}

bool CSpellBook::OnRightButtonDown(const SGameMessage &message)
{
	const CVec2 screenPoint = UnpackPoint(message.value);
	nstl::string name;
	int32_t value = 0;
	if (!PickPart(ScreenToVirtualPoint(screenPoint), &name, &value))
		return false;
	nstl::wstring text;
	if (name == "MB_Button_School" && CSpellBookPages::IsValidTab(value))
		text = GetTextRecord(TAB_TEXTS[value]);
	else if (name == "MB_Button_Next")
		text = GetTextRecord(NEXT_TEXT);
	else if (name == "MB_Button_Prev")
		text = GetTextRecord(PREVIOUS_TEXT);
	else if (name == "close_window")
		text = GetTextRecord(CLOSE_TEXT);
	else if (name == "MB_CastSpell")
	{
		const NDb::SSpell *spell = pages.GetOpenSpell(value);
		if (spell != nullptr && spell->name && spell->textA)
			ShowTooltipTitle(spell->name->wszText, spell->textA->wszText, screenPoint);
		return false;
	}
	if (!text.empty())
		ShowTooltipText(text, screenPoint);
	return false;
}

bool CSpellBook::OnRightButtonUp(const SGameMessage &)
{
	HideTooltip();
	return false;
}

void CSpellBook::Step(bool active)
{
	if (active && NGfx::IsDeviceReady())
	{
		RunSegmentsToScreenTime(pTransceiver);
		// A turn ends after its animation time; the book rests on the new page.
		if (nTurnDirection != CSpellBookPages::TURN_NONE && (screenTime - nTurnStart) / 2 >= TURN_TIME)
		{
			nTurnDirection = CSpellBookPages::TURN_NONE;
			ShowPage();
		}
	}
	CBaseScreen::Step(active);
}

void CSpellBook::UpdateInterface()
{
	ICursor *cursor = GetCursor();
	if (cursor == nullptr || !screenWindow)
		return;
	const CVec2 point = ScreenToVirtualPoint(cursor->GetPosition());
	int kind = CURSOR_ELSEWHERE;
	nstl::string message;
	int32_t value = 0;
	if (PickPart(point, &message, &value) && message == "MB_CastSpell")
		kind = CURSOR_OVER_SPELL;
	cursor->SetKind(kind);
}

void CSpellBook::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady() || !view2D)
		return;
	// The opener shows through around the book.
	if (CBaseScreen *below = dynamic_cast<CBaseScreen *>(GetScreenBelow(this)))
		below->Draw(active);
	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	BeginView2D();
	if (interfaceVisible && screenWindow)
		screenWindow->Draw(&visitor);
	view2D->Flush();
	CBaseScreen::Draw(active);
}

int CSpellBook::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseScreen>(this);
	saver.Add(2, &pages);
	saver.AddPtr(3, &pCaster);
	saver.AddPtr(4, &pNotify);
	saver.AddPtr(5, &pTransceiver);
	saver.AddObj(6, &sideWindow);
	saver.Add(7, &nTurnStart);
	saver.Add(8, &nTurnDirection);
	saver.Add(9, &bClosing);
	return 0;
}
} // namespace NUI
