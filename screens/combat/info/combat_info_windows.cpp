/*
 * Builds, fills, draws and saves the arena's information windows. Fill reads the unit or building
 * and writes its figures into child windows found by name. For a creature it also makes the model
 * and pairs up to three spell effects with icon windows; Draw paints those pairs and OnButtonDown
 * tests them for clicks. The pin set by SetShown decides whether Fill shows the OK button, so a
 * window has to be shown before it is filled.
 */
#include "screens/combat/info/combat_info_windows.h"

#include <string>

#include "misc/string_utils.h"
#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "scene/view/game_view.h"
#include "screens/boxes/message_box.h"
#include "ui/virtual_screen.h"
#include "widgets/background.h"
#include "widgets/window_3d_object.h"
#include "world/combat/combat_spell_effect.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/war_machine.h"
#include "world/records/db_creature.h"

namespace NUI
{
namespace
{
// Effects past the third get no icon, even when two of the first three share a spell.
constexpr int32_t SPELL_SLOTS = 3;
const char *const SPELL_CHILDREN[SPELL_SLOTS] = {"Spell1", "Spell2", "Spell3"};
const char16_t *const HERO_TEXT = u"Fake Hero";
// The model stands upright in its window.
constexpr float MODEL_ANGLE_X = -90.0f;
constexpr float MODEL_ANGLE_Z = 0.0f;

nstl::wstring Number(int32_t value)
{
	return NStr::ToWideString(nstl::string(std::to_string(value).c_str()));
}

const nstl::wstring &TextOf(const NDb::SText *text)
{
	// Static, so that the returned reference stays valid when there is no text.
	static const nstl::wstring empty;
	return text != nullptr ? text->wszText : empty;
}

// The base figures of a stack or a war machine come from its creature record. Null for any other
// unit makes Fill leave the window as it was.
const NDb::SCreature *RecordOf(NWorld::ICombatBase *unit)
{
	if (auto *creature = dynamic_cast<NWorld::ICombatCreature *>(unit))
	{
		NWorld::CCreature *stack = creature->GetStack();
		return IsValid(stack) ? stack->GetCreature() : nullptr;
	}
	if (auto *machine = dynamic_cast<NWorld::ICombatWarMachine *>(unit))
	{
		NWorld::CWarMachine *record = machine->GetWarMachine();
		return IsValid(record) ? record->GetCreature() : nullptr;
	}
	return nullptr;
}
} // namespace

// Base 5 with current 3 gives "5(3)"; 10 with 10 gives just "10".
nstl::wstring FormatInfoValue(int32_t base, int32_t current)
{
	return base == current ? Number(base) : Number(base) + u"(" + Number(current) + u")";
}

// ---- The shared part ---------------------------------------------------------------

void CCombatInfoWindowBase::InitByDesc(const NDb::SUIDesc *record)
{
	// A record of another type casts to null; both references then stay empty and the window is
	// built from null.
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	pInstance = desc ? dynamic_cast<NDb::SWindowSimple *>(desc->Clone()) : nullptr;
	InitWindowByDesc(desc);
}

void CCombatInfoWindowBase::Build(int32_t record) { InitByDesc(NDb::Get<NDb::SWindowSimple>(record)); }

void CCombatInfoWindowBase::SetChildText(const char *name, const nstl::wstring &text, bool recursive)
{
	if (IWindow *child = GetChild(name, recursive))
		child->SetText(text);
}

int CCombatInfoWindowBase::Serialize(IBinSaver &saver)
{
	saver.AddBase<CWindow>(this);
	saver.AddRecordRef(2, &pRecord);
	// The clone has no chunk of its own. It is made again from the record, so the record must be
	// read first.
	if (saver.IsReading())
		pInstance = pRecord.GetPtr() != nullptr ? dynamic_cast<NDb::SWindowSimple *>(pRecord->Clone()) : nullptr;
	return 0;
}

// ---- Hero --------------------------------------------------------------------------

CWindowHeroInfo::CWindowHeroInfo(int32_t record)
{
	Subscribe();
	Build(record);
}

// Both constructors call this, so a window made without a record number answers its OK button too.
void CWindowHeroInfo::Subscribe() { AddMemFunObserver<CWindowHeroInfo>("MB_Button_Ok", &CWindowHeroInfo::OnOk); }

bool CWindowHeroInfo::OnOk(const SGameMessage &)
{
	Show(false);
	return true;
}

void CWindowHeroInfo::Fill(NWorld::ICombatHero *unit)
{
	// The unit and the hero behind it must both be valid, else the texts already shown stay.
	if (!IsValid(unit))
		return;
	NWorld::CHero *hero = unit->GetHero();
	if (!IsValid(hero))
		return;
	const NWorld::SHeroInfo &info = hero->GetInfo();
	SetChildText("Attack", Number(info.nOffence));
	SetChildText("Defence", Number(info.nDefence));
	SetChildText("Power", Number(info.nSpellPower));
	SetChildText("Knowledge", Number(info.nKnowledge));
	SetChildText("Morale", Number(hero->GetMorale()));
	SetChildText("Luck", Number(hero->GetLuck()));
	// The points left and the most there can be: 7 of 30 reads "7/30".
	SetChildText("SpellPoints", Number(hero->GetSpellPoints()) + u"/" + Number(hero->GetMaxSpellPoints()));
	SetChildText("Text", HERO_TEXT);
}

// ---- Tower -------------------------------------------------------------------------

CWindowTowerInfo::CWindowTowerInfo(int32_t record)
{
	Subscribe();
	Build(record);
}

void CWindowTowerInfo::Subscribe() { AddMemFunObserver<CWindowTowerInfo>("MB_Button_Ok", &CWindowTowerInfo::OnOk); }

bool CWindowTowerInfo::OnOk(const SGameMessage &)
{
	Show(false);
	return true;
}

void CWindowTowerInfo::Fill(NWorld::ICombatTownBuilding *building)
{
	if (!IsValid(building))
		return;
	// The damage its shots deal.
	SetChildText("Damage", Number(building->GetTownBonus()));
	SetChildText("Text", building->GetName());
}

// ---- Creature ----------------------------------------------------------------------

int CWindowCreatureInfo::SSpellWindow::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(1, &spell);
	saver.AddPtr(2, &window);
	return 0;
}

CWindowCreatureInfo::CWindowCreatureInfo(int32_t record)
{
	Subscribe();
	Build(record);
}

void CWindowCreatureInfo::Subscribe() { AddMemFunObserver<CWindowCreatureInfo>("MB_Button_Ok", &CWindowCreatureInfo::OnOk); }

// Closing by OK also forgets the effects and icons. The pin is cleared even when the window is
// already hidden, since IsModal reads nothing else.
bool CWindowCreatureInfo::OnOk(const SGameMessage &)
{
	if (IsVisible())
	{
		pModelObject = nullptr;
		pModelAnimator = nullptr;
		Show(false);
	}
	bPinned = false;
	effects.clear();
	spellWindows.clear();
	return true;
}

void CWindowCreatureInfo::SetShown(bool show, bool pin)
{
	// A request for the present state returns before the pin is touched: a window shown unpinned
	// stays unpinned when asked for again with a pin. Only the step from hidden to shown sets the
	// pin.
	if (IsVisible() == show)
		return;
	if (show)
	{
		bPinned = pin;
		Show(true);
		return;
	}
	pModelObject = nullptr;
	pModelAnimator = nullptr;
	Show(false);
}

void CWindowCreatureInfo::ShowModel(const NDb::SCreature *record)
{
	IWindow *view = GetChild("View", true);
	if (view == nullptr)
		return;
	// The model goes to the middle of the View child: edges at 100 and 300 give x 200.
	const CTRect<float> rect = view->GetAbsoluteRect();
	const int32_t x = static_cast<int32_t>((rect.left + rect.right) / 2);
	const int32_t y = static_cast<int32_t>((rect.top + rect.bottom) / 2);
	IScreen *screen = GetScreen();
	NGScene::CGameView *gameView = screen != nullptr ? dynamic_cast<NGScene::CGameView *>(screen->GetGameView()) : nullptr;
	const NDb::SModel *model = record->character ? record->character->model.GetPtr() : nullptr;
	// Kept between fills, so that a refill reuses the same clock.
	if (!pModelClock)
		pModelClock = new CCTime(0);
	// The placement and the animator are passed by address for the call to set. A creature without
	// a model drops the object of the last fill.
	pModelObject =
		model != nullptr ? NWidgets::MakeWin3DObjView(gameView, &pModelPlacement, model, &pModelAnimator, pModelClock, x, y, 0) : nullptr;
	if (pModelPlacement)
	{
		pModelPlacement->SetValue(NWidgets::MakeWin3DObjRotation(x, y, MODEL_ANGLE_X, MODEL_ANGLE_Z));
		pModelPlacement->IncrementVersion();
	}
	// The View child only marks the place of the model. Draw still finds it while hidden, because
	// GetChild, unlike GetVisibleChild, does not ask for visibility.
	view->Show(false);
}

bool CWindowCreatureInfo::IsChild(IWindow *window)
{
	if (!IsValid(window))
		return false;
	for (int32_t i = 0; i < GetChildCount(); ++i)
		if (GetChildByIndex(i) == window)
			return true;
	return false;
}

void CWindowCreatureInfo::BindSpell(NDb::SSpell *spell, IWindow *window)
{
	// Entries are unique by spell. With effects A, B, A in places 1 to 3, A ends in the third
	// place but stays first in the list, B keeps the second, and the first place gets no icon.
	for (SSpellWindow &entry : spellWindows)
		if (entry.spell.GetPtr() == spell)
		{
			// A later effect of the same spell takes its place.
			entry.window = window;
			return;
		}
	spellWindows.push_back(SSpellWindow{spell, window});
}

void CWindowCreatureInfo::Fill(NWorld::ICombatBase *unit)
{
	if (!IsValid(unit))
		return;
	// Without a record there are no base figures to compare with, so nothing is changed.
	const NDb::SCreature *record = RecordOf(unit);
	if (record == nullptr)
		return;
	const bool isCreature = dynamic_cast<NWorld::ICombatCreature *>(unit) != nullptr;
	SetChildText("Attack", FormatInfoValue(record->attack, unit->GetAttack()));
	SetChildText("Defence", FormatInfoValue(record->defence, unit->GetDefence()));
	SetChildText("Shots", FormatInfoValue(record->shots, unit->GetShots()));
	SetChildText("Speed", FormatInfoValue(record->speed, unit->GetSpeed()));
	SetChildText("Health", FormatInfoValue(record->health, unit->GetMaxHealth()));
	SetChildText("Damage", Number(unit->GetMinDamage()) + u"-" + Number(unit->GetMaxDamage()));
	// The health left of the top creature.
	SetChildText("HealthLeft", Number(unit->GetHealth()));
	SetChildText("Morale", Number(unit->GetMorale()));
	SetChildText("Luck", Number(unit->GetLuck()));

	// The count is asked for at the combat's present time, or at time 0 for a unit without a
	// combat.
	NWorld::ICombat *combat = unit->GetCombat();
	const int32_t count = unit->GetCountAt(static_cast<uint32_t>(IsValid(combat) ? combat->GetTime() : 0));
	unit->GetSpellEffects(&effects);
	const nstl::wstring name = NStr::ToWideString(record->name);
	// A stack reads as count and name, such as "12 Name"; a war machine as its name alone, with
	// Num emptied so that no count of an earlier unit remains.
	SetChildText("Text", isCreature ? Number(count) + u" " + name : name);
	SetChildText("Num", isCreature ? Number(count) : nstl::wstring(), true);
	ShowModel(record);
	// Takes the pin as the last SetShown left it; pinning after this point would not bring the
	// button up.
	if (IWindow *ok = GetChild("ButtonOk", false))
		ok->Show(bPinned);

	// The old pairs go first, else icons of the last unit's spells would remain beside the new
	// ones.
	spellWindows.clear();
	for (int i = 0; i < static_cast<int>(effects.size()) && i < SPELL_SLOTS; ++i)
	{
		auto *effect = dynamic_cast<NWorld::CSpellEffect *>(effects[i].GetPtr());
		IWindow *slot = GetChild(SPELL_CHILDREN[i], false);
		// An effect without a spell or without its window shows no icon.
		if (effect != nullptr && effect->GetSpell() != nullptr && slot != nullptr)
			BindSpell(effect->GetSpell(), slot);
	}
}

void CWindowCreatureInfo::Draw(IUIVisitor *visitor)
{
	// The window itself is drawn first, so that the icons sent below lie over it.
	CWindow::Draw(visitor);
	if (!IsVisible() || visitor == nullptr)
		return;
	const CTRect<float> whole = VirtualToScreenRect(CTRect<float>(0, 0, 1024, 768));
	if (IWindow *view = GetChild("View", true))
	{
		// Where the model shows through the windows.
		const CTRect<float> r = view->GetAbsoluteRect();
		SRectList shape;
		shape.Add(r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 256, 256, 0xFFFFFFFFu);
		NWidgets::VirtualToScreenRects(&shape);
		visitor->DrawDepthMask(shape, VirtualToScreenPoint(CVec2(0, 0)), whole, 1.0f);
	}
	// GetPlacement counts from this window's corner, so the corner is added: an icon at 20, 30 in
	// a window at 600, 100 goes to 620, 130 before the change to screen pixels.
	const CVec2 origin = GetAbsolutePosition();
	for (const SSpellWindow &entry : spellWindows)
	{
		NDb::STexture *icon = entry.spell ? entry.spell->icon.GetPtr() : nullptr;
		// A spell without a picture, or a place whose window is gone, is passed over without
		// stopping the others.
		if (icon == nullptr || !IsValid(entry.window))
			continue;
		int32_t x = 0;
		int32_t y = 0;
		int32_t w = 0;
		int32_t h = 0;
		entry.window->GetPlacement(&x, &y, &w, &h);
		const CVec2 size = NWidgets::GetTextureSize(icon);
		SRectList rects;
		// The whole texture is stretched or shrunk to the size of its place.
		rects.Add(origin.x + static_cast<float>(x), origin.y + static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), 0, 0, size.x,
			size.y, 0xFFFFFFFFu);
		NWidgets::VirtualToScreenRects(&rects);
		visitor->DrawElement(icon, 0, rects);
	}
}

bool CWindowCreatureInfo::OnButtonDown(const CVec2 &point, int32_t button)
{
	// Icons answer clicks only while the window is pinned. Any other click, or one that misses
	// them, goes to the base window.
	if (bPinned)
		for (const SSpellWindow &entry : spellWindows)
			if (IsValid(entry.window) && entry.window->IsInside(point) && entry.spell)
			{
				CWindow *root = GetScreen() != nullptr ? GetRoot() : nullptr;
				// With no root window there is nowhere to put the box, yet the click counts as
				// handled.
				if (root == nullptr)
					return true;
				SItemInfo item;
				item.title = TextOf(entry.spell->name);
				item.text = TextOf(entry.spell->textA);
				item.picture = entry.spell->icon;
				ShowItemInfoBox(root, item, true);
				return true;
			}
	return CWindow::OnButtonDown(point, button);
}

int CWindowCreatureInfo::Serialize(IBinSaver &saver)
{
	// The base part comes first because the check at the end compares the entries with the
	// children already loaded.
	saver.AddBase<CCombatInfoWindowBase>(this);
	saver.AddObj(3, &pModelObject);
	saver.Add(4, &bPinned);
	saver.Add(5, &effects);
	saver.Add(6, &spellWindows);
	if (saver.IsReading())
	{
		// A damaged save may bind icons to windows outside this one: those
		// entries go (the model is made again by the next fill).
		nstl::vector<SSpellWindow> kept;
		// The cap matches the most that Fill can bind, so a list that is too long is cut as well.
		for (const SSpellWindow &entry : spellWindows)
			if (entry.spell && IsChild(entry.window) && kept.size() < static_cast<size_t>(SPELL_SLOTS))
				kept.push_back(entry);
		spellWindows.swap(kept);
	}
	return 0;
}
} // namespace NUI
