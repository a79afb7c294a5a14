/*
 * Runs the window that announces a hero's new level and offers skills to pick from. The lists
 * choices and choiceWindows run in parallel, entry by entry, while nSelected counts from 1 and
 * uses 0 for no pick. InitByDesc writes the texts and has FillChoices match offers to windows; a
 * left click then sets nSelected, and OnConfirm reports the selected skill and removes the box
 * from its parent. Draw walks the same lists for the skill pictures and the selection frame.
 */
#include "screens/boxes/level_up_box.h"

#include <string>

#include "fileio/resource_db.h"
#include "screens/boxes/box_frame.h"
#include "screens/boxes/box_picture.h"
#include "ui/virtual_screen.h"
#include "widgets/static_text.h"
#include "world/records/db_skill.h"
#include "world/rules/hero_rules.h"

namespace NUI
{
namespace
{
// The caption of an offer wraps at this width before it is measured.
constexpr int32_t CAPTION_WIDTH = 100;
// Used only while a caption is measured; PlaceCaption sets the final height from the result.
constexpr int32_t CAPTION_HEIGHT = 640;
// Tested as a bit, so a press counts even when other button bits are set with it.
constexpr int32_t LEFT_BUTTON = 1;
// Defence, Offence, Knowledge, SpellPower.
constexpr int32_t PRIMARY_STAT_PICTURES[] = {1778, 1780, 1782, 1781};

nstl::wstring Decimal(int32_t value)
{
	const std::string digits = std::to_string(value);
	nstl::wstring text;
	for (char digit : digits)
		text += static_cast<char16_t>(digit);
	return text;
}

// The number is appended to the text; the format has no placeholder. "Face_" and 3 give "Face_3".
nstl::string Numbered(const char *format, int32_t number)
{
	return nstl::string(format) + nstl::string(std::to_string(number).c_str());
}

// The window that shows offer i (1-based) and its caption.
nstl::string FaceName(int32_t offer) { return Numbered("Face_", offer + 1); }
// Offer 2 has the caption "Choose2Text" but the picture window "Face_3", because "Face_1" shows
// the primary stat.
nstl::string CaptionName(int32_t offer) { return Numbered("Choose", offer) + nstl::string("Text"); }

void SetChildText(IWindow *box, const char *name, const nstl::wstring &text)
{
	if (IWindow *child = box->GetChild(name, false))
		child->SetText(text);
}

// The caption wraps at 100 units; the text view then takes the measured
// width (the static text keeps its window and centres the text in it), and
// the window's height follows the text, so that the caption covers no window
// under it.
void PlaceCaption(IWindow *window, const nstl::wstring &text)
{
	auto *caption = dynamic_cast<NWidgets::CWindowStaticText *>(window);
	if (caption == nullptr)
	{
		// A window of another class only gets the text and keeps its placement; a null window is
		// left out.
		if (window != nullptr)
			window->SetText(text);
		return;
	}
	// The wrap width has to be in place before the text size is read, because the number of lines
	// depends on it.
	caption->SetPlacementInt(0, 0, CAPTION_WIDTH, CAPTION_HEIGHT, 12);
	caption->SetText(text);
	const CTPoint<int32_t> size = caption->GetTextSize();
	// The measured size is in pixels.
	const CVec2 scale = ScreenToVirtualPoint(CVec2(1024, 768));
	// The scale is the virtual equivalent of 1024 by 768 pixels. On a screen with twice as many
	// pixels as virtual units each way it is 512 by 384, and a text 150 pixels wide gets 150 * 512
	// / 1024 = 75 units.
	caption->SetWidth(static_cast<int32_t>(static_cast<float>(size.x) * scale.x / 1024));
	// The cast drops the fraction, and the added 1 makes up for it so that the last line keeps its
	// full height: 41 pixels at a scale of 384 give 20.5, then 20 + 1 = 21 units.
	caption->SetPlacementInt(0, 0, CAPTION_WIDTH, static_cast<int32_t>(static_cast<float>(size.y) * scale.y / 768) + 1, 8);
}

// The icon is looked up by skill and level together, so the level of the offer matters here as
// well as in its name.
NDb::STexture *SkillPicture(const CLevelUpBox::SChoice &choice)
{
	return NWorld::GetSkillIcon(NDb::Get<NDb::SSkill>(choice.nSkill), choice.nLevel);
}
} // namespace

int32_t GetPrimaryStatPictureRecord(int32_t stat)
{
	// A stat outside 0 to 3 gives record 0 instead of reading past the table.
	return stat >= 0 && stat < static_cast<int32_t>(std::size(PRIMARY_STAT_PICTURES)) ? PRIMARY_STAT_PICTURES[stat] : 0;
}

CLevelUpBox::CLevelUpBox(IHeroUpgradeNotify *notify, CWindowTooltip *tooltip, NWorld::CHero *hero, int32_t level,
	int32_t primaryStat, const TChoices &offered)
	: pHero(hero), pNotify(notify), choices(offered), nPrimaryStat(primaryStat), nLevel(level), pTooltip(tooltip)
{
	// Offers beyond the limit are dropped from the end. The windows are matched to offers by
	// number up to MAX_CHOICES, and Serialize applies the same limit after loading.
	if (choices.size() > static_cast<size_t>(MAX_CHOICES))
		choices.resize(MAX_CHOICES);
	Subscribe();
	pFrameFirst = NDb::Get<NDb::STexture>(FRAME_TEXTURE_FIRST);
	pFrameSecond = NDb::Get<NDb::STexture>(FRAME_TEXTURE_SECOND);
}

void CLevelUpBox::Subscribe()
{
	AddMemFunObserver<CLevelUpBox>("MB_Button_Ok", &CLevelUpBox::OnConfirm);
	AddMemFunObserver<CLevelUpBox>("EndOfTurn", &CLevelUpBox::OnConfirm);
}

void CLevelUpBox::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
	// Used when the hero is gone, so that the texts and the portrait come from default values. It
	// is static because info refers to it for the rest of the method.
	static const NWorld::SHeroInfo NO_HERO;
	const NWorld::SHeroInfo &info = IsValid(pHero) ? pHero->GetInfo() : NO_HERO;

	if (IWindow *stat = GetChild("Face_1", false))
		stat->SetBackgroundTexture(NDb::Get<NDb::STexture>(GetPrimaryStatPictureRecord(nPrimaryStat)));
	SetChildText(this, "Who", nstl::wstring(u"<center>") + info.wszName + u" has gained a level.");
	SetChildText(this, "Level",
		nstl::wstring(u"<center>") + info.wszName + u" is now a level " + Decimal(nLevel) + u" " +
			NWorld::GetHeroClassName(info.nClass) + u".");
	SetChildText(this, "Skill", nstl::wstring(u"<center>") + NWorld::GetPrimaryStatName(nPrimaryStat) + u" Skill +1");
	// Needs the box's children, so it has to run after InitWindowByDesc.
	FillChoices();

	pOkButton = GetChild("ButtonOk", false);
	// With nothing offered there is nothing to pick: OK confirms at once.
	if (pOkButton)
		pOkButton->Enable(choices.empty());
	nSelected = 0;
	pSelectionPicture = NDb::Get<NDb::STexture>(SELECTION_PICTURE);
	if (IWindow *portrait = GetChild("Face", false))
		portrait->SetBackgroundTexture(info.pFirstPortrait.GetPtr());
}

void CLevelUpBox::FillChoices()
{
	// Cleared first so that a second filling does not shift the windows against the offers.
	choiceWindows.clear();
	const int32_t count = static_cast<int32_t>(choices.size());
	for (int32_t i = 1; i <= count; ++i)
	{
		const SChoice &choice = choices[i - 1];
		const NDb::SSkill *skill = NDb::Get<NDb::SSkill>(choice.nSkill);
		const nstl::wstring name = NWorld::GetSkillName(skill, choice.nLevel);
		PlaceCaption(GetChild(CaptionName(i), false), nstl::wstring(u"<center>") + name);
		IWindow *face = GetChild(FaceName(i), false);
		// A missing window is stored as null rather than left out; otherwise the later windows
		// would stand beside the wrong offers.
		choiceWindows.push_back(face);
		if (face != nullptr)
			face->SetTooltipText(nstl::wstring(u"<font face=Impact size=24>") + name +
				u"<br><br><font face=System size=16>" + NWorld::GetSkillDescription(skill, choice.nLevel));
	}
	// Slots without an offer are disabled, caption and picture alike. With 2 offers the loop
	// starts at slot 3, whose windows are "Choose3Text" and "Face_4".
	for (int32_t i = count + 1; i <= MAX_CHOICES; ++i)
	{
		if (IWindow *caption = GetChild(CaptionName(i), false))
			caption->Enable(false);
		if (IWindow *face = GetChild(FaceName(i), false))
			face->Enable(false);
	}
}

bool CLevelUpBox::OnButtonDown(const CVec2 &point, int32_t button)
{
	// Only the left button picks an offer, and the first window that contains the point wins.
	// Other presses, and those outside the offers, go to the base window, whose children include
	// OK.
	if ((button & LEFT_BUTTON) != 0)
		for (size_t i = 0; i < choiceWindows.size(); ++i)
		{
			IWindow *face = choiceWindows[i].GetPtr();
			if (!IsValid(face) || !face->IsInside(point))
				continue;
			if (IsValid(pOkButton))
				pOkButton->Enable(true);
			// Stored from 1, so the first offer gives 1 and 0 stays free for no pick.
			nSelected = static_cast<int32_t>(i + 1);
			return true;
		}
	return CWindow::OnButtonDown(point, button);
}

bool CLevelUpBox::OnButtonUp(const CVec2 &point, int32_t button)
{
	// Releasing any button hides the tooltip, wherever the point is.
	if (IsValid(pTooltip))
		pTooltip->Show(false);
	return CWindow::OnButtonUp(point, button);
}

int32_t CLevelUpBox::GetSelectedSkill() const
{
	// The selection can also come from a saved game, so its range is checked before it is used as
	// an index. Selection 2 reads choices[1]; 0 gives skill 0.
	if (nSelected < 1 || nSelected > static_cast<int32_t>(choices.size()))
		return 0;
	return choices[nSelected - 1].nSkill;
}

bool CLevelUpBox::OnConfirm(const SGameMessage &)
{
	// Keeps the box alive through the report and the removal, either of which may drop the last
	// other reference.
	CObj<CLevelUpBox> hold = this;
	// The end of the turn can confirm before a skill is picked. The box then reports skill 0 with
	// the level and the stat, and still closes.
	if (IsValid(pNotify))
		pNotify->Upgrade(pHero.GetPtr(), nLevel, GetSelectedSkill(), nPrimaryStat);
	if (IWindow *parent = GetParent())
		parent->RemoveChild(this);
	return true;
}

void CLevelUpBox::Draw(IUIVisitor *visitor)
{
	if (!IsVisible() || visitor == nullptr)
		return;
	const CTRect<float> rect = GetAbsoluteRect();
	DrawBoxFrame(rect.left, rect.top, rect.right, rect.bottom, pFrameFirst, pFrameSecond, visitor);
	CWindow::Draw(visitor);
	// The two lists are loaded separately from a saved game, so both lengths are checked. The
	// pictures come after the children and lie over them.
	for (size_t i = 0; i < choiceWindows.size() && i < choices.size(); ++i)
		if (IsValid(choiceWindows[i]))
			DrawBoxPicture(SkillPicture(choices[i]), choiceWindows[i]->GetScreenRect(), visitor);
	// Checked against the windows, not the offers, because the window list is the one indexed
	// next.
	if (nSelected < 1 || nSelected > static_cast<int32_t>(choiceWindows.size()))
		return;
	IWindow *chosen = choiceWindows[nSelected - 1].GetPtr();
	if (!IsValid(chosen))
		return;
	// The frame is twice the picture's size, centred on it.
	const CTRect<float> where = chosen->GetScreenRect();
	const float width = where.right - where.left;
	const float height = where.bottom - where.top;
	// A window at left 200 and 51 wide has half 25 in whole units, so the frame runs from 175 to
	// 175 + 102 = 277.
	const float left = where.left - static_cast<float>(static_cast<int32_t>(width) / 2);
	const float top = where.top - static_cast<float>(static_cast<int32_t>(height) / 2);
	DrawBoxPicture(pSelectionPicture, CTRect<float>(left, top, left + 2 * width, top + 2 * height), visitor);
}

// The numbers belong to the saved games: a field has to keep its number, or older saves would load
// into the wrong one.
int CLevelUpBox::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &pRecord);
	saver.AddObj(3, &pOkButton);
	saver.Add(4, &choiceWindows);
	saver.AddPtr(5, &pHero);
	saver.AddPtr(6, &pNotify);
	saver.AddRecordRef(7, &pSelectionPicture);
	saver.Add(8, &nSelected);
	saver.AddRawVector(9, &choices);
	saver.Add(10, &nPrimaryStat);
	saver.Add(11, &nLevel);
	saver.AddPtr(12, &pTooltip);
	saver.AddRecordRef(13, &pFrameFirst);
	saver.AddRecordRef(14, &pFrameSecond);
	saver.AddObj(15, &pInstance);
	// Loading bypasses the limit in the constructor, so it is applied again here, and only when
	// reading, so that saving leaves the box unchanged.
	if (saver.IsReading() && choices.size() > static_cast<size_t>(MAX_CHOICES))
		choices.resize(MAX_CHOICES);
	return 0;
}

// The result tells only whether a box was added, not what the player picked; the pick arrives
// later through the receiver.
bool ShowLevelUpBox(IWindow *parent, CWindowTooltip *tooltip, NWorld::CHero *hero, int32_t level, int32_t primaryStat,
	const CLevelUpBox::TChoices &choices, IHeroUpgradeNotify *notify)
{
	if (parent == nullptr)
		return false;
	// Held here until the parent has taken the box.
	CObj<CLevelUpBox> box = new CLevelUpBox(notify, tooltip, hero, level, primaryStat, choices);
	box->InitByDesc(NDb::Get<NDb::SWindowSimple>(CLevelUpBox::BOX_RECORD));
	const CTRect<int32_t> outer = parent->GetPlacementRect();
	const CTRect<int32_t> inner = box->GetPlacementRect();
	const int32_t width = inner.right - inner.left;
	const int32_t height = inner.bottom - inner.top;
	const int32_t x = static_cast<int32_t>((outer.right - outer.left - width) * 0.5f);
	// A box larger than its parent gets a negative corner, cut towards zero: 5 units too tall
	// gives -2.5, then -2.
	const int32_t y = static_cast<int32_t>((outer.bottom - outer.top - height) * 0.5f);
	box->SetPlacement(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
		static_cast<float>(height), 0xFFFF);
	box->SetName(CLevelUpBox::NAME);
	parent->AddChild(box, true);
	return true;
}

// Turns the pairs into offers in the same order and passes them to the overload above, which
// checks the parent; the constructor limits their number.
bool ShowLevelUpBox(IWindow *parent, CWindowTooltip *tooltip, NWorld::CHero *hero, int32_t level, int32_t primaryStat,
	const nstl::vector<nstl::pair<int32_t, int32_t>> &choices, IHeroUpgradeNotify *notify)
{
	CLevelUpBox::TChoices offers;
	for (const auto &choice : choices)
		offers.push_back(CLevelUpBox::SChoice{choice.first, choice.second});
	return ShowLevelUpBox(parent, tooltip, hero, level, primaryStat, offers, notify);
}
} // namespace NUI
