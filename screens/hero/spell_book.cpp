/*
 * Runs the spell book as a loop of messages: a left click over the model is picked by ray, looked
 * up in one table and posted as a named message, on which the observers registered in the
 * constructor act. Tab and page changes set the turn direction and call ShowPage, which dresses
 * the model with new labels; Step drives the model's clock and calls ShowPage again when the turn
 * is over. Init has to come first, as it opens the pages and creates the model's view and clock.
 */
#include "screens/hero/spell_book.h"

#include <algorithm>
#include <cstdio>

#include "fileio/text_records.h"
#include "gfx/frame.h"
#include "gfx/texture.h"
#include "main/game_messages.h"
#include "scene/view/game_view.h"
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
// The parts of the book model that post a message with a value, in the
// order they are looked up.
struct SBookPart
{
	int32_t nPart;
	const char *szMessage;
	int32_t nValue;
};
// Read both ways: PickPart goes from part to message, FindPart from message and value to part. No
// part and no pair of message and value may appear twice, or the two searches would disagree. Tabs
// run against the part numbers: tab 0 is part 25, tab 6 part 19.
const SBookPart BOOK_PARTS[] = {
	{10, "MB_CastSpell", 0},
	{11, "MB_CastSpell", 1},
	{12, "MB_CastSpell", 2},
	{7, "MB_CastSpell", 3},
	{8, "MB_CastSpell", 4},
	{9, "MB_CastSpell", 5},
	{25, "MB_Button_School", 0},
	{24, "MB_Button_School", 1},
	{23, "MB_Button_School", 2},
	{22, "MB_Button_School", 3},
	{21, "MB_Button_School", 4},
	{20, "MB_Button_School", 5},
	{19, "MB_Button_School", 6},
	{17, "MB_Button_Next", 0},
	{18, "MB_Button_Prev", 0},
	{15, "close_window", 0},
};
// The labels' sizes in texture pixels and their items' places.
constexpr int32_t LABEL_WIDTH = 256;
constexpr int32_t LABEL_HEIGHT = 128;
const CVec2 LABEL_TEXT_PLACE(0, 96);
// Centres the 96 wide icon on the 256 wide label: (256 - 96) / 2 = 80. It fills rows 0 to 95, so
// the text starts at row 96 and has 32 rows.
const CVec2 LABEL_ICON_PLACE(80, 0);
const CVec2 LABEL_ICON_SIZE(96, 96);
constexpr int32_t POINTS_LABEL_SIZE = 64;
const CVec2 POINTS_TEXT_PLACE(10, 10);
// The labels are textures of their own: the book's materials map them whole.
constexpr int32_t LABEL_TEXTURE_KIND = NGfx::TEXTURE_MANAGED;
constexpr int CURSOR_ELSEWHERE = 1;
constexpr int CURSOR_OVER_SPELL = 4;

// Mouse messages carry x in the low 15 bits and y in the next 15: 3277000 is 100 * 32768 + 200,
// the point (200, 100).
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

// The order matters: ShowPage reads the open pages and needs the model's view and clock. With no
// turn set, the first opening appears at rest. A missing side window does not make Init fail.
bool CSpellBook::Init(bool adventureMap)
{
	if (!CreateScreenWindow(SCREEN_RECORD, nstl::vector<CSyncSrc<NVisit::IVisObj> *>()))
		return false;
	if (const NDb::SUIDesc *side = NDb::Get<NDb::SWindowSimple>(SIDE_WINDOW_RECORD))
		sideWindow = CreateWindowByDesc(side);
	pages.OpenFor(pCaster, adventureMap);
	model.Create();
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
	// A reduced cost of 4 and a plain one of 5 read "4 - 5"; when both are 5 the text is just "5".
	text += reduced != plain ? reduced + u" - " + plain : plain;
	return text;
}

nstl::wstring CSpellBook::GetSpellPointsText() const
{
	return u"SP:<br><color=FFFFFF00>" + Number(pages.GetSpellPoints()) + u"/" + Number(pages.GetMaxSpellPoints());
}

// An empty place on the page gives null, which the model shows as a part without material.
// Otherwise the caller gets a new object and has to hold it.
NGScene::CIconOutliner *CSpellBook::MakeSpellLabel(NDb::SSpell *spell) const
{
	if (spell == nullptr)
		return nullptr;
	NGScene::CIconOutliner *label = new NGScene::CIconOutliner(0, LABEL_TEXTURE_KIND, LABEL_WIDTH, LABEL_HEIGHT);
	nstl::vector<NGScene::SIconOutlinerItem> items;
	NGScene::SIconOutlinerItems::AddText(&items, MakeSpellLabelText(spell), LABEL_TEXT_PLACE, NGScene::SIconOutlinerItem::CENTRE_X);
	NGScene::SIconOutlinerItems::AddIndexed(&items, LABEL_FRAME);
	if (spell->icon)
		NGScene::SIconOutlinerItems::AddImage(&items, spell->icon.GetPtr(), LABEL_ICON_PLACE, LABEL_ICON_SIZE, 0xFFFFFFFFu);
	label->SetItems(items);
	return label;
}

// Rebuilds the book for the open page, either at rest or at the start of a turn. nTurnDirection
// must be set before the call, since it decides which leaves carry the old and the new labels.
void CSpellBook::ShowPage()
{
	nTurnStart = screenTime;
	SBookDressing dressing;
	// The old labels stay on the leaves during a turn, so they are taken before visibleLabels is
	// replaced below.
	dressing.previous = visibleLabels;
	// Empty places push a null too: index i has to stay the place of the spell on the opening.
	for (int32_t i = 0; i < CSpellBookPages::SPELLS_PER_OPENING; ++i)
		dressing.current.push_back(MakeSpellLabel(pages.GetOpenSpell(i)));
	// The spell points are those of the opening: the label is made once.
	if (!spellPointsLabel)
	{
		spellPointsLabel = new NGScene::CIconOutliner(0, LABEL_TEXTURE_KIND, POINTS_LABEL_SIZE, POINTS_LABEL_SIZE);
		nstl::vector<NGScene::SIconOutlinerItem> items;
		NGScene::SIconOutlinerItems::AddText(&items, GetSpellPointsText(), POINTS_TEXT_PLACE, 0);
		NGScene::SIconOutlinerItems::AddIndexed(&items, LABEL_FRAME);
		spellPointsLabel->SetItems(items);
	}
	dressing.spellPoints = spellPointsLabel;
	dressing.turn = nTurnDirection;
	dressing.tab = pages.GetTab();
	dressing.hasNext = pages.HasNextPage();
	dressing.hasPrevious = pages.HasPreviousPage();
	// The clock goes back to zero before Show, which starts the bookmarks' tracks at the clock's
	// current time.
	model.SetTime(0);
	model.Show(dressing);
	visibleLabels = dressing.current;
	// Show drops the highlight, so the part under the cursor is looked up again.
	UpdateInterface();
}

int32_t CSpellBook::FindPart(const nstl::string &message, int32_t value)
{
	for (const SBookPart &part : BOOK_PARTS)
		if (message == part.szMessage && value == part.nValue)
			return part.nPart;
	return -1;
}

void CSpellBook::Close()
{
	// A closing book ignores further calls, so the pages are stored and the close command is
	// pushed once.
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
	// Payment comes first; the opener hears of the spell only when that succeeds and the opener
	// still exists. The bClosing test above keeps a second click from paying again.
	if (pages.Spend(GetBookSpellCost(spell, pCaster)) && IsValid(pNotify))
		pNotify->OnSpellSelected(spell, pCaster);
	Close();
}

bool CSpellBook::OnSchool(const SGameMessage &message)
{
	const CSpellBookPages::ETurn turn = pages.SelectTab(message.value);
	// TURN_NONE leaves the book as it is, so a turn under way is not restarted.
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

bool CSpellBook::PickPart(const CVec2 &point, nstl::string *message, int32_t *value)
{
	const int32_t part = model.PickPart(point);
	for (const SBookPart &entry : BOOK_PARTS)
		if (entry.nPart == part)
		{
			*message = entry.szMessage;
			*value = entry.nValue;
			return true;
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

// Picks in virtual units but places tooltips at the raw screen point. A hit on a part without a
// message gets the general text, a miss of the whole book gets none.
bool CSpellBook::OnRightButtonDown(const SGameMessage &message)
{
	const CVec2 screenPoint = UnpackPoint(message.value);
	nstl::string name;
	int32_t value = 0;
	const CVec2 point = ScreenToVirtualPoint(screenPoint);
	if (!PickPart(point, &name, &value))
	{
		// Elsewhere on the book: what the book is.
		if (model.PickPart(point) >= 0)
			if (const nstl::wstring text = GetTextRecord(NOTHING_TEXT); !text.empty())
				ShowTooltipText(text, screenPoint);
		return false;
	}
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
		// An empty place gives no spell. Both texts are dereferenced below, so a spell lacking
		// either shows no tooltip.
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
		// The book's animation runs at half the screen's pace; a turn ends
		// after its animation time and the book rests on the new page.
		uint32_t time = (screenTime - nTurnStart) / 2;
		// A turn is held at its last moment, while a resting book's time runs on. With nTurnStart
		// at 0, a turn ends at screen time 2932, as 2932 / 2 = 1466.
		if (nTurnDirection != CSpellBookPages::TURN_NONE)
			time = std::min(time, TURN_TIME);
		model.SetTime(time);
		if (nTurnDirection != CSpellBookPages::TURN_NONE && time >= TURN_TIME)
		{
			// Cleared before ShowPage, which would otherwise begin the same turn again. This
			// second call moves the new labels to the parts of the resting book.
			nTurnDirection = CSpellBookPages::TURN_NONE;
			ShowPage();
		}
	}
	CBaseScreen::Step(active);
}

void CSpellBook::UpdateInterface()
{
	ICursor *cursor = GetCursor();
	if (cursor == nullptr)
		return;
	const CVec2 point = ScreenToVirtualPoint(cursor->GetPosition());
	nstl::string message;
	int32_t value = 0;
	if (!PickPart(point, &message, &value))
	{
		cursor->SetKind(CURSOR_ELSEWHERE);
		model.SetHighlight(-1);
		return;
	}
	// The label under the cursor is framed; another part of the book outlined.
	cursor->SetKind(message == "MB_CastSpell" ? CURSOR_OVER_SPELL : CURSOR_ELSEWHERE);
	model.SetHighlight(FindPart(message, value));
}

void CSpellBook::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady() || !view2D)
		return;
	// The opener shows through around the book; without one the frame starts clear.
	if (CBaseScreen *below = dynamic_cast<CBaseScreen *>(GetScreenBelow(this)))
		below->Draw(active);
	else
	{
		NGfx::SRenderContext context;
		NGScene::ClearTarget(context, NGScene::SClearInfo());
	}
	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	BeginView2D();
	if (interfaceVisible && screenWindow)
		screenWindow->Draw(&visitor);
	// The 2D windows are flushed before the model so that they lie beneath it; the model clears
	// only the depth and leaves their colours.
	view2D->Flush();
	model.Draw(view2D->GetScreenSize());
	CBaseScreen::Draw(active);
}

// The turn's start and direction are saved along with the model, so Step can carry on with a turn
// that was under way.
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
	saver.Add(10, &model);
	saver.AddObjVector(11, &visibleLabels);
	saver.AddObj(12, &spellPointsLabel);
	return 0;
}
} // namespace NUI
