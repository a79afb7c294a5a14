/*
 * Shows a hero's attributes, speciality, skills and army, and lets the player rearrange the stacks
 * and switch heroes. Init copies template windows into a grid of icons once; FillFromHero then
 * writes the current hero's values into those windows each time the hero changes. The current hero
 * is the first entry of the hero list, or the one given to the constructor when the list is
 * missing or empty. Stack moves collect in the army edit, and ApplyChanges sends them on every
 * active step and before the screen switches hero or closes.
 */
#include "screens/hero/param_screen.h"

#include "fileio/text_records.h"
#include "gfx/frame.h"
#include "main/interface_commands.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/ui_visitor.h"
#include "screens/commands/hero_screen_commands.h"
#include "screens/hero/hero_list_fill.h"
#include "screens/hero/hero_screen.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/town_creature_item.h"
#include "world/records/db_skill.h"

namespace NUI
{
namespace
{
const char *const GRID_WINDOW = "ParamScr";
const char16_t *const TITLE_FONT = u"<font face=Impact size=24>";
const char16_t *const TEXT_FONT = u"<br><br><font face=System size=16>";
const char16_t *const CENTER = u"<center>";

CVec2 UnpackPoint(int32_t value)
{
	// The low 15 bits are x and the next 15 are y: 32768 * 3 + 5 = 98309 unpacks to x 5, y 3.
	return CVec2(static_cast<float>(value & 0x7FFF), static_cast<float>((value >> 15) & 0x7FFF));
}

nstl::wstring Number(int32_t value)
{
	// The longest value, -2147483648, takes 11 characters and the ending zero, so 16 are enough.
	char buffer[16];
	snprintf(buffer, sizeof(buffer), "%d", value);
	nstl::wstring text;
	for (const char *c = buffer; *c != 0; ++c)
		text += static_cast<char16_t>(*c);
	return text;
}

nstl::wstring GetText(int32_t record)
{
	NDb::SText *text = NDb::Get<NDb::SText>(record);
	// A missing record gives an empty text, so callers need no check of their own.
	return text != nullptr ? text->wszText : nstl::wstring();
}

nstl::wstring MakeSkillTooltip(const NDb::SSkill *skill, int32_t level)
{
	// The name stands in the title font; the two line breaks at the start of TEXT_FONT set the
	// description apart from it.
	return TITLE_FONT + NWorld::GetSkillName(skill, level) + TEXT_FONT + NWorld::GetSkillDescription(skill, level);
}

// A skill with neither field set is a base skill and gets a row of its own. If both are set,
// BuildSkillRows treats it as an ability, because it tests for that first.
bool IsPerk(const NDb::SSkill *skill) { return skill->borrowsLevelA != 0; }
bool IsAbility(const NDb::SSkill *skill) { return skill->borrowsLevelB != 0; }

// A copy of a template window, shown, moved by the offset and added to the parent.
IWindow *CopyTemplate(IWindow *templateWindow, IWindow *parent, int32_t dx, int32_t dy)
{
	if (templateWindow == nullptr || parent == nullptr || templateWindow->GetDesc() == nullptr)
		return nullptr;
	CWindow *copy = CreateWindowByDesc(templateWindow->GetDesc());
	if (copy == nullptr)
		return nullptr;
	copy->Show(true);
	CTRect<int32_t> rect = templateWindow->GetPlacementRect();
	// Both edges of each axis move by the same amount, so the copy keeps the template's size: left
	// 10 and right 74 moved by 50 become 60 and 124.
	rect.left += dx;
	rect.right += dx;
	rect.top += dy;
	rect.bottom += dy;
	copy->SetPlacementRect(rect, 0xffff);
	parent->AddChild(copy, true);
	return copy;
}

void SetIcon(IWindow *icon, NDb::STexture *picture, const nstl::wstring &tooltip)
{
	if (icon == nullptr)
		return;
	icon->SetBackgroundTexture(picture);
	icon->SetTooltipText(tooltip);
}
} // namespace

SSpecialityRecords GetSpecialityRecords(int32_t speciality)
{
	switch (speciality)
	{
	case 0:
		return {1639, 1640, 2076};
	case 2:
		return {1637, 1638, 2076};
	case 4:
		return {1635, 1636, 1786};
	case 8:
		return {1641, 1642, 2077};
	default:
		// Any other value, 1 or 3 for example, takes this set: the first two records of case 4
		// with the third of case 8.
		return {1635, 1636, 2077};
	}
}

// Groups the hero's flat skill list into one row per base skill, in list order. For every base
// skill the whole list is searched for skills whose level source is that very record. With the
// skills A, perk p of A, B, ability b of B and perk q of A, the rows are A with p and q, and B
// with b. A perk or ability whose base skill is not in the list appears in no row.
nstl::vector<SSkillRow> BuildSkillRows(const NWorld::CHero *hero)
{
	nstl::vector<SSkillRow> rows;
	if (hero == nullptr)
		return rows;
	const nstl::vector<NWorld::SHeroSkill> &skills = hero->GetInfo().skills;
	for (const NWorld::SHeroSkill &base : skills)
	{
		const NDb::SSkill *skill = base.pSkill.GetPtr();
		if (skill == nullptr || IsPerk(skill) || IsAbility(skill))
			continue;
		SSkillRow row;
		row.pSkill = skill;
		for (const NWorld::SHeroSkill &other : skills)
		{
			const NDb::SSkill *dependent = other.pSkill.GetPtr();
			if (dependent == nullptr || dependent->GetLevelSource() != skill)
				continue;
			// A later ability replaces an earlier one.
			if (IsAbility(dependent))
				row.pAbility = dependent;
			else if (IsPerk(dependent))
				row.perks.push_back(dependent);
		}
		rows.push_back(row);
	}
	return rows;
}

CParamScreen::CParamScreen(NWorld::ITransceiver *transceiver, NWorld::CHero *hero) : pHero(hero), pTransceiver(transceiver)
{
	priorityObservers.AddMemFunObserver<CParamScreen>("win_right_button_up", &CParamScreen::OnRightButtonUp);
	priorityObservers.AddMemFunObserver<CParamScreen>("win_right_button_down", &CParamScreen::OnRightButtonDown);
	AddMemFunObserver<CParamScreen>("HS_Button_Show_SpellBook", &CParamScreen::OnShowSpellBook);
	AddMemFunObserver<CParamScreen>("PS_Button_Quit", &CParamScreen::OnQuit);
	AddMemFunObserver<CParamScreen>("PS_Button_Dischadge", &CParamScreen::OnDischarge);
	AddMemFunObserver<CParamScreen>("PS_Button_Inventary", &CParamScreen::OnInventory);
	AddMemFunObserver<CParamScreen>("close_window", &CParamScreen::OnQuit);
}

bool CParamScreen::Init(const nstl::vector<CPtr<CObjectBase>> &heroes)
{
	// The window must exist before anything else is done, as the code below uses screenWindow
	// unchecked. The source list is empty: this screen shows no scene.
	if (!CreateScreenWindow(SCREEN_RECORD, nstl::vector<CSyncSrc<NVisit::IVisObj> *>()))
		return false;
	pTracker = NWorld::CreateVersionTracker();
	// As on the hero screen, changes are sent only with both a list of heroes and a transceiver.
	bEditable = !heroes.empty() && pTransceiver ? 1 : 0;
	if (IWindow *placeholder = screenWindow->GetChild("CreaturesList", true))
	{
		creaturesList = new NWidgets::CWindowCreatureList();
		creaturesList->Init(placeholder);
		creaturesList->SetNotify(this);
		creaturesList->SetFixedSlots(true);
	}
	if (IWindow *placeholder = screenWindow->GetChild("HeroList", true))
	{
		heroList = new NWidgets::CWindowHeroTownList();
		heroList->Init(placeholder);
		heroList->SetNotify(this);
	}
	// The grid and the hero list have to be ready before FillFromHero, which writes into the icons
	// and takes the hero from entry 0.
	BuildGrid();
	FillHeroList(pHero, heroList, heroes);
	for (const char *name : {"Inventory", "CastSpell", "DismissHero", "Exit"})
		if (IWindow *button = screenWindow->GetChild(name, true))
			button->SetState(BUTTON_STATE);
	FillFromHero();
	return true;
}

// Makes the icon grid from three templates that are hidden themselves. The three text templates
// are hidden as well but not copied.
void CParamScreen::BuildGrid()
{
	IWindow *templates[6] = {};
	const char *names[6] = {"Skill", "Ability", "Perk1", "SkillText", "AbilityText", "PerkText"};
	for (int i = 0; i < 6; ++i)
	{
		templates[i] = screenWindow->GetChild(names[i], true);
		if (templates[i] != nullptr)
			templates[i]->Show(false);
	}
	IWindow *grid = screenWindow->GetChild(GRID_WINDOW, true);
	for (int row = 0; row < ROWS; ++row)
	{
		const int32_t dy = ROW_STEP * row;
		// The result is stored even when it is null, so that positions in the icon vectors keep
		// matching rows and columns.
		skillIcons.push_back(CopyTemplate(templates[0], grid, 0, dy));
		abilityIcons.push_back(CopyTemplate(templates[1], grid, 0, dy));
		for (int column = 0; column < PERKS_PER_ROW; ++column)
			perkIcons.push_back(CopyTemplate(templates[2], grid, ROW_STEP * column, dy));
	}
}

IWindow *CParamScreen::GetPerkIcon(int row, int column) const
{
	const int index = row * PERKS_PER_ROW + column;
	// The column is checked by itself because one past the end would otherwise land on the first
	// perk of the next row. If a row held three perks, row 1 and column 2 would give index 5.
	if (row < 0 || column < 0 || column >= PERKS_PER_ROW || index >= static_cast<int>(perkIcons.size()))
		return nullptr;
	return perkIcons[index].GetPtr();
}

NWorld::CHero *CParamScreen::GetCurrentHero() const
{
	// Entry 0 is the hero shown, since both filling and switching rotate that hero to the front.
	if (heroList && heroList->GetEntryCount() > 0)
		return GetEntryHero(heroList->GetEntry(0).object);
	return pHero;
}

void CParamScreen::SetText(const char *window, const nstl::wstring &text)
{
	if (IWindow *target = screenWindow ? screenWindow->GetChild(window, true) : nullptr)
		target->SetText(text);
}

void CParamScreen::FillFromHero()
{
	NWorld::CHero *hero = GetCurrentHero();
	// The army is reset and shown even for a null hero, so its slots follow the change; the texts
	// and icons below are left as they are in that case.
	army.Reset(hero, pTracker);
	ShowArmy();
	if (!IsValid(hero) || !screenWindow)
		return;
	const NWorld::SHeroInfo &info = hero->GetInfo();
	SetText("AttackVal", CENTER + Number(info.nOffence));
	SetText("DefenseVal", CENTER + Number(info.nDefence));
	SetText("KnowledgeVal", CENTER + Number(info.nKnowledge));
	SetText("SpellPowerVal", CENTER + Number(info.nSpellPower));
	SetText("LevelVal", CENTER + Number(info.nLevel));
	SetText("AtribVal_6", CENTER + Number(info.nMorale));
	SetText("AtribVal_7", CENTER + Number(info.nLuck));
	// Current and maximum spell points are joined in one text, such as 10/25.
	SetText("AtribVal_8", CENTER + Number(hero->GetSpellPoints()) + u"/" + Number(hero->GetMaxSpellPoints()));
	const SSpecialityRecords speciality = GetSpecialityRecords(info.nSpeciality);
	const nstl::wstring title = GetText(speciality.nTitle);
	SetText("AtribVal_5", title);
	if (IWindow *picture = screenWindow->GetChild("SpecialityPic", true))
		SetIcon(picture, NDb::Get<NDb::STexture>(speciality.nPicture), TITLE_FONT + title + TEXT_FONT + GetText(speciality.nDescription));

	NDb::STexture *empty = NDb::Get<NDb::STexture>(EMPTY_ICON);
	// All icons go back to the empty picture first. Otherwise a hero with fewer skills would still
	// show those of the hero before.
	for (auto *icons : {&skillIcons, &abilityIcons, &perkIcons})
		for (CObj<IWindow> &icon : *icons)
			SetIcon(icon, empty, nstl::wstring());
	// A hero with more base skills than rows, or more perks than cells, shows
	// the first ones.
	const nstl::vector<SSkillRow> rows = BuildSkillRows(hero);
	for (int row = 0; row < ROWS && row < static_cast<int>(rows.size()); ++row)
	{
		const SSkillRow &skills = rows[row];
		// Only the base skill's picture and tooltip depend on the hero's level in it; abilities
		// and perks are shown with level 0.
		const int32_t level = hero->GetSkillLevel(skills.pSkill->GetRecordNumber());
		SetIcon(GetSkillIcon(row), NWorld::GetSkillIcon(skills.pSkill, level), MakeSkillTooltip(skills.pSkill, level));
		if (skills.pAbility != nullptr)
			SetIcon(GetAbilityIcon(row), NWorld::GetSkillIcon(skills.pAbility, 0), MakeSkillTooltip(skills.pAbility, 0));
		for (int column = 0; column < PERKS_PER_ROW && column < static_cast<int>(skills.perks.size()); ++column)
			SetIcon(GetPerkIcon(row, column), NWorld::GetSkillIcon(skills.perks[column], 0), MakeSkillTooltip(skills.perks[column], 0));
	}
}

void CParamScreen::ShowArmy()
{
	if (!creaturesList)
		return;
	for (int i = 0; i < CHeroArmyEdit::SLOTS; ++i)
	{
		NWidgets::SCreatureListEntry entry;
		NWorld::CCreature *shown = army.GetShown(i);
		entry.object = shown;
		entry.tag = i;
		entry.text = GetStackName(shown);
		creaturesList->ClearSlot(i);
		if (shown != nullptr)
			creaturesList->SetEntryAt(i, entry);
	}
	// Unlike on the hero screen, a refill always ends with no stack selected.
	creaturesList->SetSelected(-1);
	creaturesList->Refresh();
}

// Tells the lists apart by their window pointers. False leaves the press to the list itself, true
// ends it.
bool CParamScreen::OnChildClick(IWindow *list, int32_t index, int32_t position)
{
	if (creaturesList && list == static_cast<IWindow *>(creaturesList.GetPtr()))
		return OnCreatureClick(position);
	if (heroList && list == static_cast<IWindow *>(heroList.GetPtr()))
		return OnHeroListClick(index);
	return false;
}

bool CParamScreen::OnCreatureClick(int32_t position)
{
	// The list's selection is the stack to move and the position is its target. No split flag is
	// passed, so Shift has no part in clicks on this screen.
	const CHeroArmyEdit::EClick result = army.Click(creaturesList->GetSelected(), position);
	if (result == CHeroArmyEdit::CLICK_SELECT)
		return false;
	// A refused click changes nothing and keeps the selection; any other result redraws the army,
	// which clears it.
	if (result != CHeroArmyEdit::CLICK_REFUSED)
		ShowArmy();
	return true;
}

bool CParamScreen::OnHeroListClick(int32_t index)
{
	if (index < 0 || !heroList || index >= heroList->GetEntryCount())
		return false;
	// The army edit still belongs to the hero at entry 0, so its changes must go out before the
	// rotation puts another hero there and FillFromHero resets the edit.
	ApplyChanges();
	RotateHeroList(heroList, index);
	FillFromHero();
	return true;
}

void CParamScreen::ApplyChanges()
{
	if (!IsEditable())
		return;
	army.Apply(pTransceiver);
	if (heroList && heroList->GetEntryCount() > 0)
	{
		// Entry 0 is rebuilt from its own object to pick up changes in the hero's data, and the
		// selection is kept across the replacement.
		const int32_t selected = heroList->GetSelected();
		heroList->SetEntryAt(0, MakeHeroListEntry(heroList->GetEntry(0).object));
		heroList->SetSelected(selected);
		heroList->Refresh();
	}
}

void CParamScreen::Step(bool active)
{
	if (!active || !NGfx::IsDeviceReady())
	{
		// While the screen is inactive or the device is not ready, only the clock is reset; no
		// segments run and no changes are sent.
		if (pTransceiver)
			pTransceiver->ResetClock();
		return;
	}
	UpdateInterface();
	RunSegmentsToScreenTime(pTransceiver);
	// Stack moves are sent after the segments of this step have run.
	ApplyChanges();
	CBaseScreen::Step(active);
}

void CParamScreen::UpdateInterface()
{
	ICursor *cursor = GetCursor();
	if (cursor == nullptr)
		return;
	const CVec2 point = ScreenToVirtualPoint(cursor->GetPosition());
	// The numbers are the same kinds as CURSOR_OVER_WINDOW and CURSOR_ELSEWHERE of the hero
	// screen.
	cursor->SetKind(screenWindow && screenWindow->IsPointOverChild(point) ? 4 : 1);
}

void CParamScreen::Draw(bool active)
{
	if (active && NGfx::IsDeviceReady() && view2D)
	{
		CUIVisitor visitor(view2D, view2D->GetScreenSize());
		BeginView2D();
		if (interfaceVisible && screenWindow)
			screenWindow->Draw(&visitor);
		view2D->Flush();
	}
	// The base's Draw runs even when the block above was skipped.
	CBaseScreen::Draw(active);
}

bool CParamScreen::OnRightButtonUp(const SGameMessage &)
{
	HideTooltip();
	return true;
}

bool CParamScreen::OnRightButtonDown(const SGameMessage &message)
{
	return ShowTooltipAt(UnpackPoint(message.value));
}

bool CParamScreen::OnShowSpellBook(const SGameMessage &)
{
	// The book gets the selected entry's object, which may be a map hero and not the hero itself.
	// With no list or no selected object nothing opens, but the message still counts as handled.
	if (heroList && heroList->GetSelectedObject() != nullptr)
		PushInterfaceCommand(CreateSpellBookCommand(heroList->GetSelectedObject(), nullptr, pTransceiver, false));
	return true;
}

bool CParamScreen::OnQuit(const SGameMessage &)
{
	// The last moves are sent before the close is queued, as another step may not follow.
	ApplyChanges();
	PushInterfaceCommand(NewCICCloseInterface());
	return true;
}

bool CParamScreen::OnDischarge(const SGameMessage &)
{
	return true;
}

bool CParamScreen::OnInventory(const SGameMessage &)
{
	ApplyChanges();
	PushInterfaceCommand(NewCICCloseInterface());
	// The counterpart of OnParams on the hero screen: close first, then open. The objects are
	// passed in their rotated order, so the current hero comes first there too. An empty vector
	// keeps the hero screen from editing when this one could not.
	PushInterfaceCommand(CreateHeroScreenCommand(GetCurrentHero(), pTransceiver,
		IsEditable() ? GetHeroListObjects(heroList) : nstl::vector<CPtr<CObjectBase>>()));
	return true;
}

int CParamScreen::Serialize(IBinSaver &saver)
{
	// Saved chunks are found by number, so existing numbers must stay with their members and a new
	// member needs a number not used yet. The hero and the transceiver are held by CPtr and go
	// through AddPtr.
	saver.AddBase<CBaseScreen>(this);
	saver.AddPtr(2, &pHero);
	saver.AddObj(3, &creaturesList);
	saver.AddObj(4, &heroList);
	saver.AddPtr(5, &pTransceiver);
	saver.AddObjVector(6, &skillIcons);
	saver.AddObjVector(7, &abilityIcons);
	saver.AddObjVector(8, &perkIcons);
	saver.Add(9, &bEditable);
	saver.Add(10, &army);
	saver.AddObj(11, &pTracker);
	return 0;
}
} // namespace NUI
