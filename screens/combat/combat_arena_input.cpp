// The arena screen's input: what a click at the cursor would do
// (ResolveAction), the mouse, the buttons, the spell book's answer, the
// retreat and surrender questions and the developer messages. Every change
// is a world command handed to the transceiver.
#include "screens/combat/combat_arena_screen.h"

#include "console/console_stream.h"
#include "main/interface_commands.h"
#include "screens/base/cursor_interface.h"
#include "screens/boxes/message_box.h"
#include "screens/combat/arena_lightmaps.h"
#include "screens/combat/combat_options.h"
#include "screens/commands/hero_screen_commands.h"
#include "screens/cursor/pick_ray.h"
#include "ui/virtual_screen.h"
#include "world/combat/combat.h"
#include "world/combat/combat_action_commands.h"
#include "world/combat/combat_cast_command.h"
#include "world/combat/combat_commands.h"
#include "world/combat/combat_spell_rules.h"
#include "world/combat/combat_target_commands.h"
#include "world/combat/combat_unit_commands.h"
#include "world/kingdom/hero.h"
#include "world/records/resources.h"

namespace NUI
{
namespace
{
// The arena's cells lie at this height; the picking plane meets them there.
constexpr float ARENA_PLANE = 9.0f;
// A point no ray gives: the ray ran along the plane or the view has no map.
constexpr float NO_POINT = 1e30f;
// This bit and the next are tested in the parameter of a mouse move message, which tells what is
// held down during the move.
constexpr int32_t MOUSE_RIGHT = 0x2;
constexpr int32_t MOUSE_CONTROL = 0x8;
// Left edge of an info window about an own unit; the next value is the right edge for all others.
// In a virtual width of 1024 both leave a margin of 20.
constexpr int32_t INFO_LEFT = 20;
constexpr int32_t INFO_RIGHT = 1004;
// The siege machine shoots at town buildings; kind 4 cannot be attacked.
constexpr int32_t MACHINE_KIND_SIEGE = 1;
constexpr int32_t BUILDING_KIND_UNTOUCHABLE = 4;
const char16_t *const SPELL_CHOICE_TEXT = u"<font face=Courier size=24><left>Выбор заклинания для данного создания";
const char16_t *const ABILITY_TEXT = u"<font face=Courier size=24><left>Применение спецабилити";
const char16_t *const NOT_ENOUGH_GOLD = u"You don't have enough gold! Are you sure you want to retreat?";
const char16_t *const SURRENDER_OFFER = u" states:\n\nI will accept your surrender and grant you and your troops safe passage for the price of ";
const char16_t *const RETREAT_QUESTION = u"Are you sure you want to retreat?";

// The result is in screen units. It suits PickAt as it is, but window tests need it passed through
// ScreenToVirtualPoint first.
CVec2 MessagePoint(const SGameMessage &message)
{
	return CVec2(static_cast<float>(NInput::GetPackedMouseX(message.value)), static_cast<float>(NInput::GetPackedMouseY(message.value)));
}

// The break goes in when text is already present, so two reasons give "a<br>b" and an empty first
// line leaves no break in front. No reasons give an empty text.
nstl::wstring Joined(const nstl::vector<nstl::wstring> &lines)
{
	nstl::wstring text;
	for (const nstl::wstring &line : lines)
	{
		if (!text.empty())
			text += u"<br>";
		text += line;
	}
	return text;
}

nstl::wstring Decimal(int32_t value)
{
	char buffer[16];
	snprintf(buffer, sizeof(buffer), "%d", value);
	nstl::wstring text;
	for (const char *c = buffer; *c != 0; ++c)
		text.push_back(static_cast<char16_t>(*c));
	return text;
}

// The hero behind a combat hero, for the questions of spell targets.
NWorld::CHero *HeroBehind(NWorld::ICombatBase *unit)
{
	auto *hero = dynamic_cast<NWorld::ICombatHero *>(unit);
	return hero != nullptr && IsValid(hero) && !unit->IsDead() ? hero->GetHero() : nullptr;
}

// An invalid unit simply has an empty list, so callers can go by the list's size without a check
// of their own.
nstl::vector<NDb::SSpell *> Abilities(NWorld::ICombatBase *unit)
{
	nstl::vector<NDb::SSpell *> list;
	if (IsValid(unit))
		unit->GetSpells(&list);
	return list;
}

bool IsUsable(NWorld::ICombatBase *unit) { return IsValid(unit) && !unit->IsDead(); }
} // namespace

// ---- Picking and the action under the cursor ----------------------------------------

SCombatPick CCombatArenaScreen::PickAt(const CVec2 &point)
{
	SCombatPick pick;
	if (!IsValid(pCombat))
		return pick;
	const SPickQuery query = MakePickRay(this, camera, point, ARENA_PLANE);
	// The ground of the arena is the plane of its cells: where the ray meets
	// no unit's hull it still meets the plane.
	SPickHit hit;
	// The point is preset to a value that the query leaves in place when nothing is met. Because
	// it is then stored unchanged, the exact comparison below is reliable.
	hit.point = CVec3(NO_POINT, NO_POINT, NO_POINT);
	NWorld::ICombat *combat = pCombat;
	// The filter lets through units of this battle, dead ones included; the dead are sorted out
	// after the query.
	PickInScene(query, &hit, [combat](CObjectBase *object) {
		auto *unit = dynamic_cast<NWorld::ICombatBase *>(object);
		return IsValid(unit) && unit->GetCombat() == combat;
	});
	if (hit.point.x == NO_POINT)
		return pick;
	pick.cell = pCombat->PositionToCell(hit.point);
	auto *unit = dynamic_cast<NWorld::ICombatBase *>(hit.object);
	// A living unit whose hull was hit wins over whatever stands on the cell. With no hull hit, or
	// that of a dead unit, the cell decides.
	if (!IsUsable(unit))
		unit = NWorld::FindUnitAt(pCombat, pick.cell);
	// The corpse is looked up only where no unit was found, so a pick does not carry both. The
	// town building is filled in independently and may come together with either.
	if (IsValid(unit))
		pick.unit = unit;
	else
		pick.deadUnit = NWorld::FindVisibleCorpseAt(pCombat, pick.cell);
	pick.townBuilding = dynamic_cast<NWorld::ICombatTownBuilding *>(NWorld::FindTownBuildingAt(pCombat, pick.cell));
	return pick;
}

// Decides what a click would do and prepares its command without sending it. UpdateInterface uses
// the result for the cursor, the hint and the marks, and OnLeftButtonUp sends the command, so both
// follow the same rules. The cases are tried in order: a selected spell, an ability on an own
// unit, the siege machine, an attack, and finally a move. Kind 6 marks a refused spell, ability or
// siege shot; a valid command comes with one of the kinds 2 to 5 or 7 to 9.
void CCombatArenaScreen::ResolveAction(SCombatCursorAction *action, const SCombatPick &pick)
{
	action->Reset();
	if (!IsValid(pCombat) || pCombat->IsFinished() || bAutoCombat)
		return;
	NWorld::ICombatArmy *own = GetOwnArmy();
	if (!IsValid(own))
		return;
	if (!own->HasReadyUnit())
	{
		action->kind = 1;
		return;
	}
	// The unit whose turn it is may be the opponent's. Then the action stays as Reset left it,
	// without a unit or a cell.
	NWorld::ICombatBase *actor = pActiveUnit;
	if (!IsValid(actor) || !IsOwnUnit(actor))
		return;
	action->unit = actor;
	action->cell = pick.cell;
	NWorld::ICombatBase *pickedUnit = IsValid(pick.unit) ? pick.unit.GetPtr() : nullptr;
	NWorld::ICombatBase *pickedDead = IsValid(pick.deadUnit) ? pick.deadUnit.GetPtr() : nullptr;
	nstl::vector<nstl::wstring> reasons;
	NDb::SSpell *spell = pSelectedSpell.GetPtr();

	if (spell != nullptr && spell->IsId13())
	{
		// The hero's own blow.
		action->kind = 6;
		// Empty ground and own units are refused without asking the builder, so this refusal has
		// no hint.
		if (pickedUnit == nullptr || IsOwnUnit(pickedUnit))
			return;
		action->command = NWorld::BuildHeroAttackCommand(&action->hint, pCombat, actor, pickedUnit, spell, false);
		if (IsValid(action->command))
		{
			action->kind = 9;
			action->target = pickedUnit;
			action->spell = spell;
		}
		return;
	}
	if (spell != nullptr)
	{
		action->kind = 6;
		// A corpse counts as the target only for a spell that answers IsId17. For other spells the
		// target is null, and the check still gets the cell, so a spell aimed at a place can pass.
		NWorld::ICombatBase *target = pickedUnit != nullptr ? pickedUnit : (spell->IsId17() ? pickedDead : nullptr);
		action->target = target;
		if (NWorld::CheckCombatSpellCast(&reasons, spell, actor, target, pick.cell))
		{
			action->kind = spell->IsTargetKind4() ? 8 : 7;
			action->spell = spell;
			action->command = new NWorld::CCastCombatSpellCmd(spell, actor, target, pick.cell, false);
		}
		// The reasons are joined after success as well as after refusal, so whatever the check
		// wrote reaches the tooltip.
		action->hint = Joined(reasons);
		return;
	}

	NWorld::ICombatBase *clicked = pickedUnit != nullptr ? pickedUnit : pickedDead;
	if (clicked != nullptr && IsOwnUnit(clicked))
	{
		const nstl::vector<NDb::SSpell *> abilities = Abilities(actor);
		// The shortcut needs exactly one ability. With two or more it would be unclear which is
		// meant, so the click is handled as if the unit had none.
		NDb::SSpell *ability = abilities.size() == 1 ? abilities[0] : nullptr;
		if (ability != nullptr && ability->GetByte41() != 0 && ability->IsTargetKind4() && NWorld::IsSpellTargeted(HeroBehind(actor), ability))
		{
			NWorld::ICombatBase *target = pickedUnit != nullptr ? pickedUnit : (ability->IsId17() ? pickedDead : nullptr);
			if (target != nullptr)
			{
				action->kind = 6;
				action->target = target;
				if (NWorld::CheckCombatSpellCast(&reasons, ability, actor, target, pick.cell))
				{
					action->spell = ability;
					action->kind = 8;
					action->command = new NWorld::CCastCombatSpellCmd(ability, actor, target, pick.cell, false);
				}
				// Once a target was found the case ends here even when the cast was refused: the
				// click does not turn into a move to that cell. Without a target, as with a corpse
				// the ability cannot use, the later cases are still tried.
				action->hint = Joined(reasons);
				return;
			}
		}
	}

	if (auto *machine = dynamic_cast<NWorld::ICombatWarMachine *>(actor); machine != nullptr && IsValid(machine->GetWarMachine()) &&
		machine->GetWarMachine()->GetKind() == MACHINE_KIND_SIEGE)
	{
		NWorld::ICombatTownBuilding *building = IsValid(pick.townBuilding) ? pick.townBuilding.GetPtr() : nullptr;
		// The siege machine neither moves nor shoots at units through this function. Away from a
		// suitable building it leaves kind as Reset set it, though the unit and cell already
		// stored still let the overlay mark the place.
		if (building == nullptr || building->GetKind() == BUILDING_KIND_UNTOUCHABLE)
			return;
		action->kind = 6;
		action->command = NWorld::BuildShootCommand(&action->hint, pCombat, actor, building, pick.cell.x, pick.cell.y, false);
		if (IsValid(action->command))
		{
			action->kind = 4;
			action->target = building;
		}
		return;
	}

	if (pickedUnit != nullptr && !IsOwnUnit(pickedUnit))
	{
		// Heroes cannot be attacked.
		if (dynamic_cast<NWorld::ICombatHero *>(pickedUnit) != nullptr)
			return;
		// A unit that can shoot is given no melee attack here, even when the shot is refused; the
		// builder may then still have left a hint. One that cannot shoot walks up and strikes,
		// using the picked cell.
		if (actor->CanShoot())
		{
			action->command = NWorld::BuildShootCommand(&action->hint, pCombat, actor, pickedUnit, pick.cell.x, pick.cell.y, false);
			if (IsValid(action->command))
			{
				action->target = pickedUnit;
				action->kind = actor->IsFarTarget(pickedUnit) ? 5 : 4;
			}
		}
		else
		{
			action->command = NWorld::BuildMoveAttackCommand(&action->hint, nullptr, pCombat, actor, pickedUnit, pick.cell, false);
			if (IsValid(action->command))
			{
				action->kind = 3;
				action->target = pickedUnit;
			}
		}
		return;
	}
	// Empty cells, corpses and own units end up here. The null target makes it a plain move, and
	// no hint is asked for.
	action->command = NWorld::BuildMoveAttackCommand(nullptr, nullptr, pCombat, actor, nullptr, pick.cell, false);
	if (IsValid(action->command))
		action->kind = 2;
}

// The first case that applies settles the cursor: a finished battle, the open options, an icon on
// the bar, a window, then the arena. The hint is cleared at the start, so a forecast lasts only as
// long as the pointer keeps earning it.
void CCombatArenaScreen::UpdateInterface()
{
	tooltipText.clear();
	ICursor *cursor = GetCursor();
	auto setShape = [cursor](int32_t shape) {
		if (cursor != nullptr)
			cursor->SetKind(shape);
	};
	if (!IsValid(pCombat) || pCombat->IsFinished())
	{
		setShape(1);
		return;
	}
	const CVec2 point = cursor != nullptr ? cursor->GetPosition() : CVec2(0, 0);
	// Two forms of one point are needed: the picking ray starts from screen units, while windows
	// and bar icons are laid out in virtual ones.
	const CVec2 virtualPoint = ScreenToVirtualPoint(point);
	if (IsOptionsOpen())
	{
		IWindow *options = screenWindow->GetChild("Options", true);
		setShape(options->IsPointOverChild(virtualPoint) ? 4 : 1);
		return;
	}
	setShape(1);
	// Clears the marks and the marker between turns, so those of the last active unit do not stay
	// in the arena.
	if (!IsValid(pActiveUnit))
		overlay.Reset();
	// An icon on the bar stands for its unit: the unit is marked as the target on its own cell in
	// the arena, and no action is worked out for what lies behind the bar.
	NWorld::ICombatBase *barUnit = UnitAtBarPoint(virtualPoint);
	if (IsUsable(barUnit) && barUnit->IsVisible())
	{
		int32_t x = 0;
		int32_t y = 0;
		barUnit->GetCell(&x, &y);
		overlay.UpdateSelection(pCombat, GetArenaScene(), GetArenaView(), SArenaMarkRequest{pActiveUnit.GetPtr(), barUnit, x, y});
		setShape(4);
		return;
	}
	if (!IsValid(pActiveUnit) || bAutoCombat)
		return;
	if (NWorld::ICombatArmy *own = GetOwnArmy(); IsValid(own))
	{
		if (!own->HasReadyUnit())
		{
			setShape(10);
			return;
		}
		// Over a window the arena is not picked and the marks keep the state of the last update.
		if (IsCursorOverWindow())
		{
			setShape(4);
			return;
		}
	}
	// This action is a preview. Its command is dropped at the end of the function, and a click
	// resolves the action again from its own point.
	SCombatCursorAction action;
	ResolveAction(&action, PickAt(point));
	tooltipText = action.hint;
	overlay.UpdateSelection(pCombat, GetArenaScene(), GetArenaView(), SArenaMarkRequest{pActiveUnit.GetPtr(), action.target, action.cell.x, action.cell.y});
	setShape(GetCursorShapeOfAction(action.kind));
}

NGScene::CGameView *CCombatArenaScreen::GetArenaView()
{
	SCameraView *view = GetCurrentView();
	return view != nullptr ? view->gameView.GetPtr() : nullptr;
}

NRender::IRenderWorld *CCombatArenaScreen::GetArenaScene()
{
	SCameraView *view = GetCurrentView();
	return view != nullptr ? view->renderWorld.GetPtr() : nullptr;
}

// ---- Helpers of the handlers -----------------------------------------------------------

void CCombatArenaScreen::DropSelectedSpell()
{
	pSelectedSpell = NDb::CRecordRef<NDb::SSpell>();
	pSpellCaster = nullptr;
}

// The pause set here is lifted again when a spell is cast or a click sends a command, since both
// end with SetOwnPause(false).
void CCombatArenaScreen::QueueSpellBook(NWorld::ICombatBase *caster)
{
	PushInterfaceCommand(CreateSpellBookCommand(caster, this, pTransceiver, false));
	SetOwnPause(true);
}

// The box id returns in the value of the answer message, where IsOwnBoxAnswer recognises it.
void CCombatArenaScreen::ShowQuestion(const nstl::wstring &text, int32_t boxId)
{
	ShowMessageBox(screenWindow, text, boxId, 0, QUESTION_BUTTONS);
}

void CCombatArenaScreen::SetScreenText(const char16_t *text)
{
	if (IWindow *window = screenWindow ? screenWindow->GetChild("ScreenText", true) : nullptr)
		window->SetText(text);
}

// The hint of a spell or ability choice lasts while the choice does; the
// forecast of an action while the pointer shows one. Neither outlives the battle.
void CCombatArenaScreen::ClearChoiceHints()
{
	SetScreenText(u"");
	tooltipText.clear();
	HideTooltip();
}

void CCombatArenaScreen::ShowIcon(const char *name, bool show)
{
	if (IWindow *window = screenWindow ? screenWindow->GetChild(name, true) : nullptr)
		window->Show(show);
}

void CCombatArenaScreen::OpenOptions() { ShowCombatOptions(screenWindow, pCombat, pPlayer, pTransceiver); }

// ---- The spell book and casting ---------------------------------------------------------

void CCombatArenaScreen::OnSpellSelected(const NDb::SSpell *spell, CObjectBase *caster)
{
	pSelectedSpell = const_cast<NDb::SSpell *>(spell);
	pSpellCaster = dynamic_cast<NWorld::ICombatBase *>(caster);
	// A null spell means that nothing was chosen: the references above are already empty, and the
	// prompt goes as well.
	if (spell == nullptr)
	{
		SetScreenText(u"");
		return;
	}
	NWorld::ICombatBase *casterUnit = pSpellCaster;
	// A spell that needs no target is cast at once, with a null target and cell (0, 0) as fillers.
	// One that needs a target stays selected, and ResolveAction then reads it for the cursor and
	// the next click.
	if (!NWorld::IsSpellTargeted(IsUsable(casterUnit) ? HeroBehind(casterUnit) : nullptr, spell))
		CastSelectedSpell(nullptr, CTPoint<int32_t>(0, 0));
}

// The command must be built before DropSelectedSpell, which empties both the spell and the caster
// it reads. The pause, the choice and the prompt are cleared even when no command could be made.
void CCombatArenaScreen::CastSelectedSpell(NWorld::ICombatBase *target, const CTPoint<int32_t> &cell)
{
	NDb::SSpell *spell = pSelectedSpell.GetPtr();
	if (spell != nullptr && IsValid(pTransceiver))
	{
		CObj<NWorld::CWorldCmd> command;
		if (spell->IsId13())
			command = NWorld::BuildHeroAttackCommand(nullptr, pCombat, pActiveUnit, target, spell, false);
		else
			command = new NWorld::CCastCombatSpellCmd(spell, pSpellCaster, target, cell, false);
		// The builder of the hero's attack can come back without a command, so the result is
		// checked before it is queued.
		if (IsValid(command))
			pTransceiver->AddCommand(command);
	}
	SetOwnPause(false);
	DropSelectedSpell();
	SetScreenText(u"");
}

// ---- Mouse --------------------------------------------------------------------------------

bool CCombatArenaScreen::OnMouseMove(const SGameMessage &message)
{
	if (!pHoverWindow || pHoverWindow->GetWindow() == nullptr || pHoverWindow->GetWindow()->IsModal() || !IsValid(pCombat))
		return false;
	const SCombatPick pick = PickAt(MessagePoint(message));
	// Moves the window sideways and keeps its height and size. With a width of 300 it starts at 20
	// for the own side and at 1004 - 300 = 704 for the other.
	auto place = [](ICombatInfoWindow *window, bool own) {
		IWindow *shown = window->GetWindow();
		int32_t x = 0;
		int32_t y = 0;
		int32_t w = 0;
		int32_t h = 0;
		shown->GetPlacement(&x, &y, &w, &h);
		shown->SetPlacement(static_cast<float>(own ? INFO_LEFT : INFO_RIGHT - w), static_cast<float>(y), static_cast<float>(w),
			static_cast<float>(h), 0xFFFF);
	};
	// While the right button is held, one info window follows the pointer, tried in the order
	// hero, town building, unit. A building therefore comes before a unit on the same cell, and a
	// hero without a hero window is shown in the general one.
	if ((message.parameter & MOUSE_RIGHT) != 0)
	{
		NWorld::ICombatBase *unit = IsValid(pick.unit) ? pick.unit.GetPtr() : nullptr;
		if (IsUsable(unit) && dynamic_cast<NWorld::ICombatHero *>(unit) != nullptr && pHeroWindow && pHeroWindow->GetWindow() != nullptr)
		{
			pHeroWindow->GetWindow()->Show(true);
			pHeroWindow->Fill(unit);
			place(pHeroWindow, unit == GetOwnHero());
		}
		else if (IsUsable(pick.townBuilding) && pick.townBuilding->GetKind() != 0 && pTowerWindow && pTowerWindow->GetWindow() != nullptr)
		{
			pTowerWindow->GetWindow()->Show(true);
			pTowerWindow->Fill(pick.townBuilding);
			place(pTowerWindow, IsOwnUnit(pick.townBuilding));
		}
		else if (unit != nullptr)
		{
			pHoverWindow->SetShown(true, (message.parameter & MOUSE_CONTROL) != 0);
			// Placed before it is filled: the model stands where the window's
			// model area is then.
			place(pHoverWindow, IsOwnUnit(unit));
			pHoverWindow->Fill(unit);
		}
		return true;
	}
	// A move without the right button hides all three windows, so they last no longer than the
	// button is held.
	pHoverWindow->SetShown(false, false);
	for (ICombatInfoWindow *window : {pHeroWindow.GetPtr(), pTowerWindow.GetPtr()})
		if (window != nullptr && window->GetWindow() != nullptr)
			window->GetWindow()->Show(false);
	return true;
}

bool CCombatArenaScreen::OnLeftButtonDown(const SGameMessage &)
{
	// Pressing the button does no more than report whether the arena would take the click; the
	// action itself waits for OnLeftButtonUp.
	const bool hoverModal = pHoverWindow && pHoverWindow->GetWindow() != nullptr && pHoverWindow->GetWindow()->IsModal();
	return !bAutoCombat && IsValid(pCombat) && !pCombat->IsFinished() && !hoverModal;
}

bool CCombatArenaScreen::OnLeftButtonDoubleClick(const SGameMessage &message)
{
	// A double click over a window is reported as handled, so it does not count as one on the
	// arena.
	if (screenWindow && screenWindow->IsPointOverChild(ScreenToVirtualPoint(MessagePoint(message))))
		return true;
	return OnLeftButtonDown(message);
}

bool CCombatArenaScreen::OnLeftButtonUp(const SGameMessage &message)
{
	const CVec2 point = MessagePoint(message);
	const bool hoverModal = pHoverWindow && pHoverWindow->GetWindow() != nullptr && pHoverWindow->GetWindow()->IsModal();
	if (bAutoCombat || !IsValid(pCombat) || pCombat->IsFinished() || hoverModal || !IsValid(pTransceiver))
		return false;
	// Clicks that land on a window, or come while the battle is busy, give no order.
	if ((screenWindow && screenWindow->IsPointOverChild(ScreenToVirtualPoint(point))) || pCombat->IsBusy())
		return false;
	const SCombatPick pick = PickAt(point);
	// Heroes are dealt with before the action is resolved, so a click on one gives no command even
	// with a spell selected. An own hero also has to be ready for its turn.
	if (IsValid(pick.unit) && dynamic_cast<NWorld::ICombatHero *>(pick.unit.GetPtr()) != nullptr)
	{
		// Only the player's own hero opens its book: the enemy's spells are not the player's to cast.
		if (IsOwnUnit(pick.unit) && GetAtbRecord(pick.unit).IsReady())
			QueueSpellBook(pick.unit);
		return false;
	}
	SCombatCursorAction action;
	ResolveAction(&action, pick);
	// A refused action changes nothing: the selected spell and the pause remain, and the player
	// can try another target. After a valid one the spell is dropped last, since ResolveAction
	// needed it.
	if (IsValid(action.command))
	{
		pTransceiver->AddCommand(action.command);
		SetOwnPause(false);
		DropSelectedSpell();
		tooltipText.clear();
	}
	return false;
}

bool CCombatArenaScreen::OnRightButtonDown(const SGameMessage &message) { return ShowTooltipAt(MessagePoint(message)); }

bool CCombatArenaScreen::OnRightButtonUp(const SGameMessage &)
{
	HideTooltip();
	return true;
}

// ---- Buttons ---------------------------------------------------------------------------------

bool CCombatArenaScreen::OnSpellButton(const SGameMessage &)
{
	if (bAutoCombat)
		return true;
	SetScreenText(SPELL_CHOICE_TEXT);
	DropSelectedSpell();
	// The active unit has the first claim on the book, and one without abilities opens none. The
	// hero's book comes up only while no living unit is active, and only when the hero is ready.
	if (IsUsable(pActiveUnit))
	{
		if (!Abilities(pActiveUnit).empty())
			QueueSpellBook(pActiveUnit);
	}
	else if (NWorld::ICombatBase *hero = GetOwnHero(); IsUsable(hero) && GetAtbRecord(hero).IsReady())
		QueueSpellBook(hero);
	return true;
}

bool CCombatArenaScreen::OnSpecialAbility(const SGameMessage &)
{
	if (bAutoCombat)
		return true;
	if (!IsUsable(pActiveUnit))
		return false;
	SetScreenText(ABILITY_TEXT);
	DropSelectedSpell();
	// Takes the first ability that answers IsTargetKind4 and hands it on like a spell from the
	// book. OnSpellSelected then casts it at once or waits for a target.
	for (NDb::SSpell *ability : Abilities(pActiveUnit))
		if (ability->IsTargetKind4())
		{
			OnSpellSelected(ability, pActiveUnit);
			return true;
		}
	return false;
}

bool CCombatArenaScreen::OnCast(const SGameMessage &message)
{
	if (bAutoCombat)
		return true;
	IWindow *spellIcon = screenWindow ? screenWindow->GetChild("IconSpell", true) : nullptr;
	// The icons shown decide which handler runs. They are tested one after the other, so with both
	// visible both handlers are called.
	if (spellIcon != nullptr && spellIcon->IsVisible())
		OnSpellButton(message);
	IWindow *abilityIcon = screenWindow ? screenWindow->GetChild("IconSpecialAbility", true) : nullptr;
	if (abilityIcon != nullptr && abilityIcon->IsVisible())
		OnSpecialAbility(message);
	return true;
}

bool CCombatArenaScreen::OnDefend(const SGameMessage &)
{
	// The choice is dropped before the checks, so the button cancels a selected spell even when no
	// defend command follows.
	DropSelectedSpell();
	NWorld::ICombatArmy *own = GetOwnArmy();
	if (bAutoCombat || !IsValid(pCombat) || !IsUsable(pActiveUnit) || !IsValid(own) || !own->HasReadyUnit() || !IsValid(pTransceiver))
		return true;
	pTransceiver->AddCommand(new NWorld::CDefendCreatureCmd(pActiveUnit));
	SetOwnPause(false);
	return true;
}

bool CCombatArenaScreen::OnAutoCombat(const SGameMessage &)
{
	DropSelectedSpell();
	// Only the flag changes here. The mouse, the spell buttons, defend, options and retreat look
	// at it and stop giving orders while it is set.
	bAutoCombat = !bAutoCombat;
	return true;
}

bool CCombatArenaScreen::OnOptionsMenu(const SGameMessage &)
{
	if (!bAutoCombat)
		OpenOptions();
	return true;
}

bool CCombatArenaScreen::OnCloseWindow(const SGameMessage &)
{
	if (!IsValid(pCombat))
		return false;
	// With a spell selected the message cancels that choice and leaves the options closed; without
	// one it brings them up.
	if (pSelectedSpell.GetPtr() == nullptr)
	{
		// The options are not opened twice.
		if (!IsOptionsOpen())
			OpenOptions();
		return true;
	}
	DropSelectedSpell();
	HideTooltip();
	return false;
}

// ---- Retreat and surrender --------------------------------------------------------------------

void CCombatArenaScreen::AskRetreat()
{
	// The answer arrives later and carries just a box id, so the kind of question and the army it
	// concerns are kept here for OnYes and OnNo.
	nPendingQuestion = QUESTION_RETREAT;
	pQuestionArmy = GetOwnArmy();
	ShowQuestion(RETREAT_QUESTION, RETREAT_BOX_ID);
}

bool CCombatArenaScreen::OnRetreat(const SGameMessage &)
{
	if (bAutoCombat)
		return true;
	NWorld::ICombatArmy *own = GetOwnArmy();
	if (!IsValid(pCombat) || pCombat->IsFinished() || !IsValid(own) || !own->HasReadyUnit())
		return false;
	// When this holds, the price decides the question. With a cost of 5000, a player with 4999
	// gold is asked about a plain retreat and one with 5000 is offered surrender. Otherwise the
	// retreat question comes without a price.
	if (own->CanRetreat())
	{
		const int32_t cost = own->GetSurrenderCost();
		NWorld::IPlayer *owner = own->GetPlayer();
		// An army without a valid player counts as having no gold, so any positive price leads to
		// the retreat question.
		const int32_t gold = IsValid(owner) ? owner->GetResources().nGold : 0;
		pQuestionArmy = own;
		if (gold < cost)
		{
			nPendingQuestion = QUESTION_RETREAT;
			ShowQuestion(NOT_ENOUGH_GOLD, RETREAT_BOX_ID);
		}
		else
		{
			nPendingQuestion = QUESTION_SURRENDER;
			NWorld::ICombatBase *enemyHero = GetEnemyHero();
			ShowQuestion((IsValid(enemyHero) ? enemyHero->GetName() : nstl::wstring()) + SURRENDER_OFFER + Decimal(cost) + u" gold",
				SURRENDER_BOX_ID);
		}
		return true;
	}
	AskRetreat();
	return true;
}

bool CCombatArenaScreen::IsOwnBoxAnswer(const SGameMessage &message) const
{
	return message.value == RETREAT_BOX_ID || message.value == SURRENDER_BOX_ID;
}

bool CCombatArenaScreen::OnYes(const SGameMessage &message)
{
	if (!IsOwnBoxAnswer(message) || !IsValid(pPlayer) || !IsValid(pPlayer->GetCombat()) || !IsValid(pQuestionArmy) ||
		nPendingQuestion == QUESTION_NONE || !IsValid(pTransceiver))
		return false;
	// The pending question is passed on as the way the battle ends, so the values for retreat and
	// surrender are also arguments of this command. Clearing both fields afterwards makes a
	// repeated answer fail the checks above.
	pTransceiver->AddCommand(new NWorld::CFinishCombat(pWorld, pPlayer->GetCombat(), pQuestionArmy, nPendingQuestion));
	pQuestionArmy = nullptr;
	nPendingQuestion = QUESTION_NONE;
	return true;
}

bool CCombatArenaScreen::OnNo(const SGameMessage &message)
{
	if (!IsOwnBoxAnswer(message) || !IsValid(pPlayer) || !IsValid(pPlayer->GetCombat()) || !IsValid(pQuestionArmy) ||
		nPendingQuestion == QUESTION_NONE)
		return false;
	// Emptying the army is what blocks a later yes, because the declined state differs from
	// QUESTION_NONE and would pass that part of the check.
	pQuestionArmy = nullptr;
	nPendingQuestion = QUESTION_DECLINED;
	return true;
}

// ---- Developer messages ------------------------------------------------------------------------

bool CCombatArenaScreen::OnKillCreature(const SGameMessage &)
{
	ICursor *cursor = GetCursor();
	if (cursor == nullptr || !IsValid(pTransceiver))
		return true;
	// The pick is taken where the cursor stands now, not from the message, and a place without a
	// living unit is ignored.
	const SCombatPick pick = PickAt(cursor->GetPosition());
	if (IsUsable(pick.unit))
		pTransceiver->AddCommand(new NWorld::CCombatKillCreature(pCombat, pick.unit));
	return true;
}

bool CCombatArenaScreen::OnGiveTurn(const SGameMessage &)
{
	ICursor *cursor = GetCursor();
	if (cursor == nullptr || !IsValid(pTransceiver))
		return true;
	// As with the kill message, the unit under the cursor is meant, whichever side it belongs to.
	const SCombatPick pick = PickAt(cursor->GetPosition());
	if (IsUsable(pick.unit))
		pTransceiver->AddCommand(new NWorld::CCombatCreatureGiveTurn(pCombat, pick.unit));
	return true;
}

bool CCombatArenaScreen::OnShowBlockedCells(const SGameMessage &)
{
	// The spheres on show are the state of this switch: if there are some they are removed,
	// otherwise they are built anew for the present marker unit.
	if (overlay.HasBlockedCells())
		overlay.RemoveBlockedCells();
	else
		overlay.ToggleBlockedCells(pCombat, GetArenaView());
	return true;
}

bool CCombatArenaScreen::OnLightmaps(const SGameMessage &)
{
	SCameraView *view = GetCurrentView();
	// The bake gets the same display time that Draw uses, or 0 when there is no valid transceiver.
	const uint32_t time = IsValid(pTransceiver) ? pTransceiver->GetDisplayTime() : 0;
	BakeArenaLightmaps(pCombat.GetPtr(), view != nullptr ? view->renderWorld.GetPtr() : nullptr, GetArenaView(), time);
	return true;
}
} // namespace NUI
