/*
 * Shows one hero's stacks, equipment slots and backpack, and turns clicks on them into edits that
 * are sent to the world. Clicks arrive at OnChildClick from the lists and at ClickSlotsAt from a
 * left press; they change the two edit objects, and ShowArmy and ShowArtifacts refill the windows
 * from those. Step runs the world segments and then calls ApplyChanges, which hands the edits to
 * the transceiver. The first entry of the hero list decides which hero is shown, so a switch
 * applies the edits, rotates the list and refills everything from it.
 */
#include "screens/hero/hero_screen.h"

#include "gfx/frame.h"
#include "main/interface_commands.h"
#include "main/key_bindings.h"
#include "misc/geometry_random.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/ui_visitor.h"
#include "screens/cameras/camera_configurators.h"
#include "screens/cameras/camera_factory.h"
#include "screens/commands/hero_screen_commands.h"
#include "screens/hero/hero_list_fill.h"
#include "screens/commands/param_screen_command.h"
#include "ui/virtual_screen.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/artifact_item.h"
#include "widgets/object_lists/town_creature_item.h"
#include "widgets/window_3d_object.h"
#include "world/kingdom/artifact.h"
#include "world/records/db_artifact.h"
#include "world/records/db_arena.h"
#include "world/view/ui_scene.h"

namespace NUI
{
namespace
{
const char16_t *const UNNAMED_CREATURE = u"Some creature";
const char *const HERO_WINDOW = "HeroScr";
// The modifier bit of a mouse message's button state: Shift held.
constexpr int32_t MOUSE_SHIFT = 0x4;

// The mouse messages carry the point packed: x in bits 0-14, y in bits 15-29.
CVec2 UnpackPoint(int32_t value)
{
	// Each coordinate is 15 bits wide, 0 to 32767. For x 100 and y 200 the message holds 200 *
	// 32768 + 100 = 6553700: the mask gives back 100, the shift by 15 gives 200.
	return CVec2(static_cast<float>(value & 0x7FFF), static_cast<float>((value >> 15) & 0x7FFF));
}

nstl::wstring WidenName(const char *name)
{
	nstl::wstring wide;
	// The step through unsigned char matters where char is signed: byte 0xE9 becomes 0x00E9, not
	// 0xFFE9. A null name gives an empty string.
	for (const char *c = name; c != nullptr && *c != 0; ++c)
		wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
	return wide;
}

NWidgets::SArtifactListEntry MakeArtifactEntry(NWorld::CArtifact *artifact)
{
	NWidgets::SArtifactListEntry entry;
	entry.object = artifact;
	// Artifact records carry no name of their own: the tooltip stays empty.
	return entry;
}
} // namespace

nstl::wstring GetStackName(const NWorld::CCreature *stack)
{
	const NDb::SCreature *creature = stack != nullptr ? stack->GetCreature() : nullptr;
	if (creature == nullptr || creature->name.empty())
		return UNNAMED_CREATURE;
	return WidenName(creature->name.c_str());
}

CHeroScreen::CHeroScreen(NWorld::ITransceiver *transceiver) : pTransceiver(transceiver)
{
	// The observers are registered in the constructor and are not part of Serialize; the default
	// constructor delegates to this one, so a screen made for loading has them as well.
	priorityObservers.AddMemFunObserver<CHeroScreen>("win_left_button_down", &CHeroScreen::OnLeftButtonDown);
	priorityObservers.AddMemFunObserver<CHeroScreen>("win_right_button_up", &CHeroScreen::OnRightButtonUp);
	priorityObservers.AddMemFunObserver<CHeroScreen>("win_right_button_down", &CHeroScreen::OnRightButtonDown);
	AddMemFunObserver<CHeroScreen>("HS_Button_Show_SpellBook", &CHeroScreen::OnShowSpellBook);
	AddMemFunObserver<CHeroScreen>("HS_Button_Quit", &CHeroScreen::OnQuit);
	AddMemFunObserver<CHeroScreen>("HS_Button_Dischadge", &CHeroScreen::OnDischarge);
	AddMemFunObserver<CHeroScreen>("HS_Button_Params", &CHeroScreen::OnParams);
	AddMemFunObserver<CHeroScreen>("close_window", &CHeroScreen::OnQuit);
}

bool CHeroScreen::Init(const nstl::vector<CPtr<CObjectBase>> &heroes, NWorld::CHero *hero)
{
	pTracker = NWorld::CreateVersionTracker();
	pScene = NWorld::CreateUIScene(pTracker, ARENA_RECORD);
	nstl::vector<CSyncSrc<NVisit::IVisObj> *> sources;
	// The list of sources has one entry even when no scene was made; that entry is then null.
	sources.push_back(pScene ? pScene->GetSyncSource() : nullptr);
	if (!CreateScreenWindow(SCREEN_RECORD, sources))
		return false;

	NDb::SArenaDesc *arena = NDb::Get<NDb::SArenaDesc>(ARENA_RECORD);
	SCameraView *view = GetCurrentView();
	if (arena != nullptr && view != nullptr && view->gameView && view->renderWorld)
		CallWithRandomElement(arena->ambientLights, static_cast<CFuncBase<uint32_t> *>(view->renderWorld->GetTime()),
			view->gameView.GetPtr(), &NGScene::CGameView::SetAmbientLight);
	camera = CreateCamera(CAMERA_ORBIT, 1.0f);
	if (arena != nullptr && camera)
	{
		CObj<ICameraConfigurator> configurator = CTownCameraConfigurator::Create(arena);
		configurator->Configure(camera);
	}
	// The figure stands on the backdrop, animated by the screen's time.
	figure.Create(view != nullptr ? view->gameView.GetPtr() : nullptr);
	// Edits are sent only when there is both a list of heroes to switch between and a transceiver
	// to send through; ApplyChanges checks this flag first.
	bEditable = !heroes.empty() && pTransceiver ? 1 : 0;
	pTracker->CommitVersion();

	IWindow *heroWindow = screenWindow->GetChild(HERO_WINDOW, true);
	if (heroWindow != nullptr)
	{
		if (IWindow *placeholder = heroWindow->GetChild("CreaturesList", false))
		{
			creaturesList = new NWidgets::CWindowCreatureList();
			creaturesList->Init(placeholder);
			creaturesList->SetNotify(this);
			creaturesList->SetFixedSlots(true);
		}
		if (IWindow *placeholder = heroWindow->GetChild("HeroList", false))
		{
			heroList = new NWidgets::CWindowHeroTownList();
			heroList->Init(placeholder);
			heroList->SetNotify(this);
		}
		if (IWindow *placeholder = heroWindow->GetChild("ArtifactList", false))
		{
			backpackList = new NWidgets::CWindowArtifactList();
			backpackList->Init(placeholder);
			backpackList->SetNotify(this);
		}
		for (int i = 0; i < HERO_SLOT_COUNT; ++i)
		{
			const SHeroSlotKind &kind = GetHeroSlotKind(i);
			CObj<NWidgets::CWindowArtifact> slot;
			if (IWindow *place = heroWindow->GetChild(kind.szTemplate, false))
			{
				slot = new NWidgets::CWindowArtifact();
				int32_t x = 0, y = 0, w = 0, h = 0;
				place->GetPlacement(&x, &y, &w, &h);
				slot->SetPlacement(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), 15);
				// The slot window takes the template's rectangle and a priority one higher than
				// the template's.
				slot->SetPriority(place->GetPriority() + 1);
				heroWindow->AddChild(slot, true);
				slot->Show(true);
				slot->Clear();
				slot->SetTooltipText(kind.wszLabel);
			}
			// A slot whose template is missing still adds a null entry, so that the index in
			// slotWindows stays equal to the slot number. GetSlotWindow then returns null for it
			// and its callers skip it.
			slotWindows.push_back(slot);
		}
	}
	// The list is filled before FillFromHero runs, because GetCurrentHero takes the hero from
	// entry 0.
	FillHeroList(hero, heroList, heroes);
	for (const char *name : {"Params", "CastSpell", "DismissHero", "Exit", "ScrollUp", "ScrollDown"})
		if (IWindow *button = screenWindow->GetChild(name, true))
			button->SetState(BUTTON_STATE);
	if (!heroList)
	{
		// Without a hero list the hero is still shown.
		army.Reset(hero, pTracker);
		equipment.Reset(hero);
		ShowArmy();
		ShowArtifacts();
		return true;
	}
	FillFromHero();
	return true;
}

NWorld::CHero *CHeroScreen::GetCurrentHero() const
{
	// An empty or missing list falls back to the hero the army edit was last reset with.
	if (heroList && heroList->GetEntryCount() > 0)
		return GetEntryHero(heroList->GetEntry(0).object);
	return army.GetHero();
}

NWidgets::CWindowArtifact *CHeroScreen::GetSlotWindow(int slot) const
{
	return slot >= 0 && slot < static_cast<int>(slotWindows.size()) ? slotWindows[slot].GetPtr() : nullptr;
}

void CHeroScreen::FillFromHero()
{
	// The hero is looked up once, before either Reset, since the army edit itself can be the
	// source of the answer. Both edits must be reset to the same hero before the windows are
	// refilled.
	NWorld::CHero *hero = GetCurrentHero();
	army.Reset(hero, pTracker);
	equipment.Reset(hero);
	ShowArmy();
	ShowArtifacts();
}

void CHeroScreen::ShowArmy()
{
	if (!creaturesList)
		return;
	// The selection is read before the slots are refilled and put back afterwards, but only when
	// its position still shows a stack; otherwise it becomes -1. A caller that wants no selection
	// has to clear it before calling.
	const int32_t selected = creaturesList->GetSelected();
	for (int i = 0; i < CHeroArmyEdit::SLOTS; ++i)
	{
		NWidgets::SCreatureListEntry entry;
		NWorld::CCreature *shown = army.GetShown(i);
		entry.object = shown;
		entry.tag = i;
		entry.text = GetStackName(shown);
		// Each slot is emptied first, so a position whose stack has moved away does not keep the
		// old entry.
		creaturesList->ClearSlot(i);
		if (shown != nullptr)
			creaturesList->SetEntryAt(i, entry);
	}
	creaturesList->SetSelected(selected >= 0 && army.GetShown(selected) != nullptr ? selected : -1);
	creaturesList->Refresh();
}

void CHeroScreen::ShowArtifacts()
{
	if (backpackList)
	{
		backpackList->ClearEntries();
		for (const CPtr<NWorld::CArtifact> &artifact : equipment.GetBackpack())
			backpackList->AddItem(MakeArtifactEntry(artifact));
		backpackList->SetSelected(equipment.GetSelectedBackpack());
		backpackList->Refresh();
		backpackList->UpdateScrollButtons();
	}
	// The slot where the artifact in the hand fits is framed.
	int fitting = -1;
	if (equipment.GetSelectedBackpack() >= 0)
		fitting = equipment.FindSlotFor(equipment.GetBackpack()[equipment.GetSelectedBackpack()]);
	// With nothing picked from the backpack, fitting stays -1, equals no slot number, and every
	// slot gets the plain frame.
	for (int i = 0; i < HERO_SLOT_COUNT; ++i)
	{
		NWidgets::CWindowArtifact *slot = GetSlotWindow(i);
		if (slot == nullptr)
			continue;
		slot->Clear();
		if (NWorld::CArtifact *artifact = equipment.GetSlot(i))
			slot->SetEntry(MakeArtifactEntry(artifact));
		slot->SetSelected(equipment.GetSelectedSlot() == i);
		slot->SetBackground(NDb::Get<NDb::STexture>(i == fitting ? FITTING_SLOT_FRAME : SLOT_FRAME));
	}
	// The model in the hand is brought in line last, so each caller that changes the equipment
	// edit and then calls ShowArtifacts gets it updated too.
	UpdateCarried();
}

void CHeroScreen::UpdateCarried()
{
	// An artifact selected in an equipment slot comes before one selected in the backpack. The
	// backpack index is checked against the size, since the selection and the backpack are read
	// separately.
	NWorld::CArtifact *held = nullptr;
	if (equipment.GetSelectedSlot() >= 0)
		held = equipment.GetSlot(equipment.GetSelectedSlot());
	else if (equipment.GetSelectedBackpack() >= 0 && equipment.GetSelectedBackpack() < static_cast<int32_t>(equipment.GetBackpack().size()))
		held = equipment.GetBackpack()[equipment.GetSelectedBackpack()];
	// Nothing is rebuilt while the same artifact is held and a transform exists exactly when
	// something is held. Holding the same artifact without a transform fails the second test, so
	// the model is made again.
	if (held == pCarriedArtifact.GetPtr() && (held == nullptr) == !pCarriedTransform)
		return;
	pCarriedArtifact = held;
	pCarriedObject = nullptr;
	pCarriedTransform = nullptr;
	if (held == nullptr)
		return;
	// The window the artifact was taken from shows it no longer: the hand
	// carries a model of its own over the windows.
	const NDb::SArtifact *record = held->GetRecord();
	const ICursor *cursor = GetCursor();
	// Without a cursor a fixed starting point is used; UpdateInterface moves the model once a
	// cursor is there.
	const CVec2 point = cursor != nullptr ? ScreenToVirtualPoint(cursor->GetPosition()) : CVec2(512, 384);
	// The call also fills pCarriedTransform, through which PlaceCarried moves the model later. An
	// artifact without a record passes a null model.
	pCarriedObject = NWidgets::CreateWin3DObjTransform(GetWindowObjectsView(), &pCarriedTransform, record != nullptr ? record->model.GetPtr() : nullptr,
		static_cast<int32_t>(point.x), static_cast<int32_t>(point.y), 0);
	PlaceCarried(point);
}

void CHeroScreen::PlaceCarried(const CVec2 &point)
{
	// UpdateCarried calls this straight after creating the model, so a creation that gave no
	// transform has to be tolerated.
	if (!pCarriedTransform)
		return;
	pCarriedTransform->SetValue(NWidgets::MakeArtifactPlacement(point.x, point.y));
	pCarriedTransform->IncrementVersion();
}

void CHeroScreen::ClearSelection()
{
	// The hand is emptied in the edit first; ShowArtifacts then redraws the frames and, through
	// UpdateCarried, removes the model.
	equipment.Drop();
	ShowArtifacts();
}

// The sending list is found by comparing window pointers. The creature list is handled by
// position, because its slots are fixed and may be empty; the other two lists are handled by entry
// index. False leaves the press to the list, which then does its own selecting; true means the
// press has been dealt with.
bool CHeroScreen::OnChildClick(IWindow *list, int32_t index, int32_t position)
{
	if (creaturesList && list == static_cast<IWindow *>(creaturesList.GetPtr()))
		return OnCreatureClick(position);
	if (backpackList && list == static_cast<IWindow *>(backpackList.GetPtr()))
		return OnBackpackClick(index);
	if (heroList && list == static_cast<IWindow *>(heroList.GetPtr()))
		return OnHeroListClick(index);
	return false;
}

bool CHeroScreen::OnCreatureClick(int32_t position)
{
	// While an artifact is in the hand, stacks stay where they are.
	if (equipment.IsCarrying())
		return true;
	// Shift held on the press splits the selected stack into an empty position.
	const CHeroArmyEdit::EClick result = army.Click(creaturesList->GetSelected(), position, bSplitPress);
	switch (result)
	{
	// The edit only wants this stack selected, so the list is left to do it.
	case CHeroArmyEdit::CLICK_SELECT:
		return false;
	case CHeroArmyEdit::CLICK_REFUSED:
		return true;
	default:
		// The selection is cleared before ShowArmy, which would otherwise keep it on any position
		// that still shows a stack, such as the target of the move.
		creaturesList->SetSelected(-1);
		ShowArmy();
		return true;
	}
}

bool CHeroScreen::OnBackpackClick(int32_t index)
{
	// While a stack is selected, artifacts stay where they are.
	if (creaturesList && creaturesList->GetSelected() >= 0)
		return true;
	// This has to be read before ClickBackpack, which changes what is in the hand. Only the step
	// from an empty hand to a selected backpack entry counts as a pick-up.
	const bool wasCarrying = equipment.IsCarrying();
	const bool changed = equipment.ClickBackpack(index);
	ShowArtifacts();
	// A pick-up leaves the press to the list, which selects the entry itself.
	if (changed && !wasCarrying && equipment.GetSelectedBackpack() >= 0)
		return false;
	return changed;
}

bool CHeroScreen::OnHeroListClick(int32_t index)
{
	if (index < 0 || !heroList || index >= heroList->GetEntryCount())
		return false;
	// What was changed for the hero shown goes before the switch.
	ApplyChanges();
	equipment.Drop();
	// Without this, ShowArmy would carry the selected position over to the next hero's stacks.
	if (creaturesList)
		creaturesList->SetSelected(-1);
	// The rotation puts the clicked hero at entry 0, where FillFromHero looks for it, so the two
	// calls cannot change places. Entry 0 is selected by the rotation already, and the press is
	// reported as handled.
	RotateHeroList(heroList, index);
	FillFromHero();
	return true;
}

bool CHeroScreen::ClickSlot(int slot)
{
	// A selected stack blocks the slots in the same way as it blocks the backpack: the click is
	// taken and nothing changes.
	if (creaturesList && creaturesList->GetSelected() >= 0)
		return true;
	const bool changed = equipment.ClickSlot(slot);
	ShowArtifacts();
	return changed;
}

bool CHeroScreen::ClickSlotsAt(const CVec2 &point)
{
	for (int i = 0; i < HERO_SLOT_COUNT; ++i)
	{
		NWidgets::CWindowArtifact *slot = GetSlotWindow(i);
		// The first slot that contains the point takes the click. The result tells only that a
		// slot was hit, not whether an artifact moved.
		if (slot != nullptr && slot->IsInside(point))
		{
			ClickSlot(i);
			return true;
		}
	}
	return false;
}

void CHeroScreen::ApplyChanges()
{
	if (!IsEditable())
		return;
	// The army's changes are sent first, then the split stack is taken up, then the equipment's
	// changes are sent.
	army.Apply(pTransceiver);
	army.TakeUpSplitStack();
	equipment.Apply(pTransceiver);
	if (heroList && heroList->GetEntryCount() > 0)
	{
		// Entry 0 is built anew from the same object, so its name and pictures follow the hero's
		// current data. The selection is saved around the replacement and set again.
		const int32_t selected = heroList->GetSelected();
		heroList->SetEntryAt(0, MakeHeroListEntry(heroList->GetEntry(0).object));
		heroList->SetSelected(selected);
		heroList->Refresh();
	}
}

void CHeroScreen::Step(bool active)
{
	if (!active || !NGfx::IsDeviceReady())
	{
		// A screen that is not active, or has no device, runs no segments and sends nothing; it
		// only resets the transceiver's clock.
		if (pTransceiver)
			pTransceiver->ResetClock();
		return;
	}
	UpdateInterface();
	// The figure runs at half the screen's time: 1000 becomes 500. Draw uses the same halved time
	// when there is no transceiver.
	figure.SetTime(screenTime / 2);
	RunSegmentsToScreenTime(pTransceiver);
	if (pTracker)
		pTracker->CommitVersion();
	// Edits go out after this step's segments have run and the tracker's version has been
	// committed.
	ApplyChanges();
	CBaseScreen::Step(active);
}

bool CHeroScreen::ProcessMessage(const SGameMessage &message)
{
	if (CBaseScreen::ProcessMessage(message))
		return true;
	// A message the base leaves unhandled switches on the adventure screen's key bindings and is
	// still reported as unhandled.
	NInput::SetBindSection("adventure_screen", true);
	return false;
}

void CHeroScreen::UpdateInterface()
{
	ICursor *cursor = GetCursor();
	if (cursor == nullptr)
		return;
	const CVec2 point = ScreenToVirtualPoint(cursor->GetPosition());
	// A carried artifact decides the cursor alone; the test for windows under the point is made
	// only with an empty hand.
	if (pCarriedTransform)
	{
		// The artifact in the hand follows the cursor.
		PlaceCarried(point);
		cursor->SetKind(CURSOR_CARRYING);
		return;
	}
	IWindow *heroWindow = screenWindow ? screenWindow->GetChild(HERO_WINDOW, true) : nullptr;
	cursor->SetKind(heroWindow != nullptr && heroWindow->IsPointOverChild(point) ? CURSOR_OVER_WINDOW : CURSOR_ELSEWHERE);
}

void CHeroScreen::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady() || !view2D)
		return;
	if (GetCameraViewCount() > 0)
	{
		// The scene is drawn before the 2D interface, so the windows lie over it.
		NGScene::SDrawRequest request;
		UpdateCamera(&request, CVec2(0, 0));
		DrawView(request, IsValid(pTransceiver) ? pTransceiver->GetDisplayTime() : screenTime / 2);
	}
	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	BeginView2D();
	if (interfaceVisible && screenWindow)
		screenWindow->Draw(&visitor);
	view2D->Flush();
	CBaseScreen::Draw(active);
}

bool CHeroScreen::OnLeftButtonDown(const SGameMessage &message)
{
	// The list's click that follows from this press reads it.
	bSplitPress = (message.parameter & MOUSE_SHIFT) != 0 ? 1 : 0;
	ClickSlotsAt(ScreenToVirtualPoint(UnpackPoint(message.value)));
	// The press reaches the windows too.
	return false;
}

bool CHeroScreen::OnRightButtonUp(const SGameMessage &)
{
	HideTooltip();
	return true;
}

bool CHeroScreen::OnRightButtonDown(const SGameMessage &message)
{
	return ShowTooltipAt(UnpackPoint(message.value));
}

bool CHeroScreen::OnShowSpellBook(const SGameMessage &)
{
	// The hand is emptied before the book opens. This screen is not closed, so its other edits
	// stay and go out with a later step.
	ClearSelection();
	if (heroList && heroList->GetSelectedObject() != nullptr)
		PushInterfaceCommand(CreateSpellBookCommand(heroList->GetSelectedObject(), nullptr, pTransceiver, false));
	return true;
}

bool CHeroScreen::OnQuit(const SGameMessage &)
{
	// The hand is emptied and the changes are sent before the close is queued, as no further step
	// of this screen can be counted on.
	ClearSelection();
	ApplyChanges();
	PushInterfaceCommand(NewCICCloseInterface());
	return true;
}

bool CHeroScreen::OnDischarge(const SGameMessage &)
{
	return true;
}

bool CHeroScreen::OnParams(const SGameMessage &)
{
	ClearSelection();
	ApplyChanges();
	PushInterfaceCommand(NewCICCloseInterface());
	// The close is queued before the opening of the next screen. The list is passed on only when
	// this screen is editable: for a null list GetHeroListObjects gives no objects, and the
	// parameter screen then shows the hero without sending changes.
	PushInterfaceCommand(CreateParamScreenCommand(GetCurrentHero(), pTransceiver, IsEditable() ? heroList.GetPtr() : nullptr));
	return true;
}

int CHeroScreen::Serialize(IBinSaver &saver)
{
	// The chunk numbers are the saved format, so a number must keep its member or older saves load
	// wrongly. Members held by CObj go through AddObj, those held by CPtr through AddPtr, and
	// plain values and edit objects through Add.
	saver.AddBase<CBaseScreen>(this);
	saver.AddObj(2, &creaturesList);
	saver.AddObj(3, &heroList);
	saver.AddObj(4, &backpackList);
	saver.AddObjVector(5, &slotWindows);
	saver.AddPtr(6, &pTransceiver);
	saver.AddObj(7, &pScene);
	saver.AddObj(8, &pTracker);
	saver.Add(9, &bEditable);
	saver.Add(10, &army);
	saver.Add(11, &equipment);
	saver.Add(12, &figure);
	saver.AddPtr(13, &pCarriedArtifact);
	saver.AddObj(14, &pCarriedObject);
	saver.AddObj(15, &pCarriedTransform);
	saver.Add(16, &bSplitPress);
	return 0;
}
} // namespace NUI
