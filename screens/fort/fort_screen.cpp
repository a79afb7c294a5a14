/*
 * Runs the fort screen from set-up to drawing. Init creates the window before anything else,
 * because the lists, slots and resource bar are looked up among its children. After that Step
 * compares the cached stacks and offer counts with the world and rebuilds just the parts that
 * differ. Click handlers act through a fresh CFortArmies and leave the icons alone, so an order
 * shows once a later Step notices the changed world. Draw takes stack and growth numbers from the
 * caches, and one selection is shared by both army rows.
 */
#include "screens/fort/fort_screen.h"

#include <cstdio>

#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "main/interface_commands.h"
#include "misc/geometry_random.h"
#include "misc/string_utils.h"
#include "scene/records/surface_records.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/ui_visitor.h"
#include "screens/boxes/message_box.h"
#include "screens/cameras/camera_configurators.h"
#include "screens/cameras/camera_factory.h"
#include "ui/virtual_screen.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/combat/combat_abilities.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/records/db_arena.h"
#include "world/records/db_creature.h"
#include "world/view/ui_scene.h"

namespace NUI
{
namespace
{
constexpr int32_t BUTTON_STATE = 1200;
// The hero lists hold one cell; the town list is stacked the other way.
constexpr int32_t HERO_LIST_LAYOUT = 1;
constexpr int32_t TOWN_LIST_LAYOUT = 2;
// The town's picture shows its fort when the building of this kind stands.
constexpr int32_t FORT_BUILDING_KIND = 1;
constexpr int32_t TOWN_PICTURE_FORT_LARGE = 1257;
constexpr int32_t TOWN_PICTURE_FORT_SMALL = 1258;
constexpr int32_t TOWN_PICTURE_LARGE = 1259;
constexpr int32_t TOWN_PICTURE_SMALL = 1260;
constexpr int32_t CANCEL_ONLY = 2;
constexpr int32_t OK_AND_CANCEL = 3;
const CTRect<float> LARGE_RECT(0, 0, 128, 128);
const CTRect<float> SMALL_RECT(0, 0, 64, 64);
const char *const VISITING_SLOT = "VisArmySlot";
const char *const GARRISON_SLOT = "GarArmySlot";
const char16_t *const SWAP_FAILED = u"Error occured due creature swapping";
const char16_t *const JOIN_FAILED = u"Error occured due creature joining";
const char16_t *const HIRE_FAILED = u"Error occured due creature hiring";
const char16_t *const NO_ROOM = u"There is no room in garrison for this army";
const char16_t *const NO_MONEY = u"There is not enough money to hire this army";

// Both coordinates travel in one integer: x in the low 15 bits, y in the next 15. With 1638500,
// which is 50 * 32768 + 100, the result is (100, 50). Neither can be negative or above 32767.
CVec2 UnpackPoint(int32_t value)
{
	return CVec2(static_cast<float>(value & 0x7FFF), static_cast<float>((value >> 15) & 0x7FFF));
}

nstl::wstring Widen(const nstl::string &text) { return NStr::ToWideString(text); }

// The format must hold a single integer conversion, since just one value is passed. Results longer
// than 63 characters are cut off by snprintf, so free text such as a creature's name does not
// belong in here.
nstl::string FormatNumber(const char *format, int32_t value)
{
	char buffer[64];
	std::snprintf(buffer, sizeof(buffer), format, value);
	return nstl::string(buffer);
}

// Fractions are dropped toward zero, so a window edge at 10.7 gives 10. The slot icon rectangles
// are computed from these whole numbers.
CTRect<int32_t> PlacementOf(IWindow *window)
{
	const CTRect<float> r = window->GetAbsoluteRect();
	return CTRect<int32_t>(static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), static_cast<int32_t>(r.right),
		static_cast<int32_t>(r.bottom));
}

CTRect<float> ToFloat(const CTRect<int32_t> &r)
{
	return CTRect<float>(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right), static_cast<float>(r.bottom));
}

// The text and outline arguments are record numbers. A null hero still gives a usable entry: the
// object stays null and the picture is the one for an empty garrison place.
NWidgets::SObjectListEntry MakeHeroPlaceEntry(NWorld::CHero *hero, int32_t text, int32_t outline)
{
	NWidgets::SObjectListEntry entry;
	entry.object = hero;
	if (hero != nullptr)
		entry.largePicture = hero->GetInfo().pFirstPortrait;
	else
		entry.largePicture = NDb::Get<NDb::STexture>(CFortScreen::NO_GARRISON_HERO_TEXTURE);
	entry.largeRect = LARGE_RECT;
	entry.smallRect = SMALL_RECT;
	entry.outlineFilter = outline;
	entry.text = NWorld::GetTextRecord(text);
	return entry;
}

// Gives null when the layout has no child of that name, which is why the later uses of the three
// lists test them first. The caller has to store the result in an owning pointer.
NWidgets::CWindowHeroTownList *MakeList(IWindow *screenWindow, const char *name, int32_t layout, NWidgets::IChildNotify *notify)
{
	IWindow *placeholder = screenWindow != nullptr ? screenWindow->GetChild(name, true) : nullptr;
	if (placeholder == nullptr)
		return nullptr;
	NWidgets::CWindowHeroTownList *list = new NWidgets::CWindowHeroTownList(layout);
	list->Init(placeholder);
	list->SetNotify(notify);
	return list;
}
} // namespace

int SFortCachedStack::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &stack);
	saver.Add(3, &nCount);
	return 0;
}

// A message handler receives nothing but the message, so the slot's row, opposite row and position
// are fixed as template arguments, one instance per slot.
template <int32_t ROW, int32_t OTHER, int32_t POSITION> bool CFortScreen::OnSlot(const SGameMessage &)
{
	return OnArmySlot(ROW, OTHER, POSITION);
}

template <int32_t INDEX> bool CFortScreen::OnReserve(const SGameMessage &) { return OnReserveSlot(INDEX); }

CFortScreen::CFortScreen()
{
	priorityObservers.AddMemFunObserver<CFortScreen>("win_right_button_up", &CFortScreen::OnWinRightButtonUp);
	priorityObservers.AddMemFunObserver<CFortScreen>("win_right_button_down", &CFortScreen::OnWinRightButtonDown);
	AddMemFunObserver<CFortScreen>("close_window", &CFortScreen::OnCloseWindow);
	AddMemFunObserver<CFortScreen>("win_left_button_down", &CFortScreen::OnWinLeftButtonDown);
	AddMemFunObserver<CFortScreen>("win_mouse_move", &CFortScreen::OnWinMouseMove);
	AddMemFunObserver<CFortScreen>("MB_Yes", &CFortScreen::OnMBYes);
	using THandler = bool (CFortScreen::*)(const SGameMessage &);
	// Each of the three tables has seven handlers, and the loop below indexes them up to
	// FORT_ARMY_SLOTS. Raising that constant above seven needs new entries in all three, or the
	// loop reads past their ends.
	const THandler reserve[] = {&CFortScreen::OnReserve<0>, &CFortScreen::OnReserve<1>, &CFortScreen::OnReserve<2>,
		&CFortScreen::OnReserve<3>, &CFortScreen::OnReserve<4>, &CFortScreen::OnReserve<5>, &CFortScreen::OnReserve<6>};
	// The first number is the clicked row and the second the opposite one, so the garrison table
	// uses 1 and 2 and the visiting table 2 and 1. They must agree with FORT_ROW_GARRISON and
	// FORT_ROW_VISITING.
	const THandler garrison[] = {&CFortScreen::OnSlot<1, 2, 0>, &CFortScreen::OnSlot<1, 2, 1>, &CFortScreen::OnSlot<1, 2, 2>,
		&CFortScreen::OnSlot<1, 2, 3>, &CFortScreen::OnSlot<1, 2, 4>, &CFortScreen::OnSlot<1, 2, 5>, &CFortScreen::OnSlot<1, 2, 6>};
	const THandler visiting[] = {&CFortScreen::OnSlot<2, 1, 0>, &CFortScreen::OnSlot<2, 1, 1>, &CFortScreen::OnSlot<2, 1, 2>,
		&CFortScreen::OnSlot<2, 1, 3>, &CFortScreen::OnSlot<2, 1, 4>, &CFortScreen::OnSlot<2, 1, 5>, &CFortScreen::OnSlot<2, 1, 6>};
	for (int i = 0; i < FORT_ARMY_SLOTS; ++i)
	{
		// Message names count from 1 and handlers from 0: "reserve_slot_1" reaches OnReserve<0>,
		// which asks for offer 0.
		AddMemFunObserver<CFortScreen>(FormatNumber("reserve_slot_%d", i + 1).c_str(), reserve[i]);
		AddMemFunObserver<CFortScreen>(FormatNumber("gar_army_slot_%d", i + 1).c_str(), garrison[i]);
		AddMemFunObserver<CFortScreen>(FormatNumber("vis_army_slot_%d", i + 1).c_str(), visiting[i]);
	}
}

bool CFortScreen::Init(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver)
{
	// These three are set first because GetArmies builds its result from them, and the row, list
	// and figure steps further down all call it.
	pWorld = world;
	pPlayer = player;
	pTransceiver = transceiver;
	// The tracker has to exist before the scene, which is created with it.
	pTracker = NWorld::CreateVersionTracker();
	pScene = NWorld::CreateUIScene(pTracker, ARENA_RECORD);
	nstl::vector<CSyncSrc<NVisit::IVisObj> *> sources;
	// A missing scene still adds a null source, so the window is given a list of one entry either
	// way.
	sources.push_back(pScene ? pScene->GetSyncSource() : nullptr);
	// Without its window the fort cannot be used: it is not pushed then.
	if (!CreateScreenWindow(SCREEN_RECORD, sources))
		return false;

	NDb::SArenaDesc *arena = NDb::Get<NDb::SArenaDesc>(ARENA_RECORD);
	SCameraView *view = GetCurrentView();
	if (arena != nullptr && view != nullptr && view->gameView && view->renderWorld)
	{
		// One of the arena's ambient lights is picked at random, so the yard can look different
		// each time the fort is opened.
		CallWithRandomElement(arena->ambientLights, static_cast<CFuncBase<uint32_t> *>(view->renderWorld->GetTime()),
			view->gameView.GetPtr(), &NGScene::CGameView::SetAmbientLight);
		view->renderWorld->SetWind(arena->wind);
	}
	camera = CreateCamera(CAMERA_ORBIT, 1.0f);
	CObj<ICameraConfigurator> configurator = CTownCameraConfigurator::Create(arena);
	configurator->Configure(camera);
	pTracker->CommitVersion();

	// Passing this as the notify target is what brings presses on the lists to OnChildClick.
	heroList = MakeList(screenWindow, "HeroList", HERO_LIST_LAYOUT, this);
	garrisonList = MakeList(screenWindow, "GarHero", HERO_LIST_LAYOUT, this);
	townList = MakeList(screenWindow, "TownList", TOWN_LIST_LAYOUT, this);
	for (const char *name : {"EnterShipyard", "EnterBlacksmith", "EnterTavern", "ExitTown"})
		if (IWindow *button = screenWindow->GetChild(name, true))
			button->SetState(BUTTON_STATE);
	InitResourceBar(&resourceBar, screenWindow->GetChild("resource-bar", true));

	// The garrison row is built by the first step: its cache is empty until then.
	RebuildArmyRow(&visitingIcons, &visitingCache, FORT_ROW_VISITING, VISITING_OUTLINE, VISITING_SLOT);
	RebuildReserveSlots();
	RefreshHeroLists();
	FillTownList();
	// The figures are made once, here. Step rebuilds the reserve slots when the offers change but
	// does not touch the figures.
	CreateReserveFigures();
	framePicture = NDb::Get<NDb::STexture>(FRAME_TEXTURE);
	UpdateInterface();
	return true;
}

// ---- Step -------------------------------------------------------------------------

void CFortScreen::Step(bool active)
{
	// While the screen is inactive or the device is not ready, neither the world segments nor the
	// base step run; the transceiver's clock is reset on each such call instead.
	if (!active || !NGfx::IsDeviceReady())
	{
		if (IsValid(pTransceiver))
			pTransceiver->ResetClock();
		return;
	}
	const CFortArmies armies = GetArmies();
	if (armies.GetTown() == nullptr)
	{
		// The town was captured or removed: nothing here belongs to the player any more.
		if (bClosing == 0)
		{
			// The close command is only queued, so Step may run again before the screen goes. The
			// flag keeps those further steps from queuing a second command.
			bClosing = 1;
			PushInterfaceCommand(NewCICCloseInterface());
		}
	}
	else
	{
		NWorld::CHero *visiting = armies.GetHero(false);
		NWorld::CHero *garrison = armies.GetHero(true);
		const bool visitingMoved = visiting != nullptr && (!heroList || heroList->GetSelectedObject() != visiting);
		const bool garrisonMoved = garrison != nullptr && (!garrisonList || garrisonList->GetSelectedObject() != garrison);
		if (visitingMoved || garrisonMoved)
			RefreshHeroLists();
		if (ArmyChanged(FORT_ROW_VISITING, visitingCache))
			RebuildArmyRow(&visitingIcons, &visitingCache, FORT_ROW_VISITING, VISITING_OUTLINE, VISITING_SLOT);
		if (ArmyChanged(FORT_ROW_GARRISON, garrisonCache))
			RebuildArmyRow(&garrisonIcons, &garrisonCache, FORT_ROW_GARRISON, GARRISON_OUTLINE, GARRISON_SLOT);
		if (ReserveChanged())
			RebuildReserveSlots();
	}
	// The segments run after the comparisons above, so what they change in the armies or offers is
	// picked up by the next active Step. They also run when the town is gone.
	RunSegmentsToScreenTime(pTransceiver);
	CBaseScreen::Step(active);
}

// Compares a row with the world by stack identity and count. If the same stack drops from 20 to 15
// the count differs; if another stack of 20 takes its place the pointer differs. Either one asks
// for a rebuild.
bool CFortScreen::ArmyChanged(int32_t row, const nstl::vector<SFortCachedStack> &cache) const
{
	const CFortArmies armies = GetArmies();
	// Without an army the row counts as changed just while its cache is filled. The rebuild
	// empties the cache, so the next call answers false.
	if (armies.GetArmy(row) == nullptr)
		return !cache.empty();
	// An empty cache beside an existing army means the row has not been built yet, because
	// RebuildArmyRow always leaves a full-sized cache when there is an army.
	if (cache.empty())
		return true;
	for (int position = 0; position < FORT_ARMY_SLOTS; ++position)
	{
		NWorld::CCreature *stack = armies.GetStack(row, position);
		const SFortCachedStack *cached = position < static_cast<int>(cache.size()) ? &cache[static_cast<size_t>(position)] : nullptr;
		if (cached == nullptr || stack != cached->stack.GetPtr())
			return true;
		if (stack != nullptr && stack->GetCount() != cached->nCount)
			return true;
	}
	return false;
}

// Looks at the number of offers and the available count of each. RebuildReserveSlots stores
// exactly these values, so the answer returns to false after one rebuild.
bool CFortScreen::ReserveChanged() const
{
	NWorld::IAdvMapTown *town = GetArmies().GetTown();
	if (town == nullptr)
		return false;
	const nstl::vector<NWorld::SRecruitOffer> &offers = town->GetOffers();
	if (offers.size() != reserveCounts.size())
		return true;
	for (size_t k = 0; k < offers.size(); ++k)
		if (offers[k].available != reserveCounts[k])
			return true;
	return false;
}

// The number counts from 1, so callers holding a position add 1: position 2 of "VisArmySlot" is
// the window "VisArmySlot_3". Callers must accept null, which comes back when the layout lacks the
// slot.
IWindow *CFortScreen::FindSlotWindow(const char *baseName, int32_t number) const
{
	if (!screenWindow)
		return nullptr;
	char name[64];
	std::snprintf(name, sizeof(name), "%s_%d", baseName, number);
	return screenWindow->GetChild(nstl::string(name), true);
}

void CFortScreen::RebuildArmyRow(
	TFortSlotIcons *icons, nstl::vector<SFortCachedStack> *cache, int32_t row, int32_t outline, const char *baseName)
{
	// The selection may point at a stack that has just moved or vanished. It is shared, so
	// rebuilding either row drops a selection made in the other one too.
	selection.Clear();
	icons->clear();
	cache->clear();
	for (int32_t number = 1; number <= FORT_ARMY_SLOTS; ++number)
		if (IWindow *window = FindSlotWindow(baseName, number))
		{
			// Every slot is hidden and stripped of its tooltip before the army is looked at. A row
			// that lost its army therefore stays hidden, and a slot that became empty does not
			// keep the old creature's name.
			window->Show(false);
			window->Enable(false);
			window->SetTooltipText(nstl::wstring());
		}
	const CFortArmies armies = GetArmies();
	if (armies.GetArmy(row) == nullptr)
		return;
	// The cache gets its full size even if the army has no stacks, since an empty cache would make
	// ArmyChanged report a change on every step.
	cache->resize(FORT_ARMY_SLOTS);
	for (int32_t position = 0; position < FORT_ARMY_SLOTS; ++position)
	{
		NWorld::CCreature *stack = armies.GetStack(row, position);
		SFortCachedStack &cached = (*cache)[static_cast<size_t>(position)];
		// The cache is filled before the window is looked up. Otherwise a slot missing from the
		// layout would differ from the world for ever and force endless rebuilds.
		cached.stack = stack;
		cached.nCount = stack != nullptr ? stack->GetCount() : 0;
		IWindow *window = FindSlotWindow(baseName, position + 1);
		if (window == nullptr)
			continue;
		// Empty positions of an existing army are shown and enabled as well, so that they can be
		// clicked as the target of a move.
		window->Show(true);
		window->Enable(true);
		if (stack == nullptr)
			continue;
		(*icons)[position] = MakeFortSlotIcons(PlacementOf(window), stack->GetCreature(), outline, COUNT_OUTLINE);
		window->SetTooltipText(NWorld::GetCreatureName(stack->GetCreatureID()));
	}
}

void CFortScreen::RebuildReserveSlots()
{
	// The icons go first, so none are left to draw when the town is gone.
	reserveIcons.clear();
	NWorld::IAdvMapTown *town = GetArmies().GetTown();
	if (town == nullptr)
		return;
	const nstl::vector<NWorld::SRecruitOffer> &offers = town->GetOffers();
	nstl::vector<NWorld::SRecruitOffer> growth;
	town->GetWeeklyGrowth(&growth);
	reserveCounts.resize(offers.size());
	growthCounts.resize(growth.size());
	// Growth is matched to the offers by index alone. The two lists may differ in length, and
	// DrawReserveSlots shows 0 for an offer without a growth entry.
	for (size_t k = 0; k < growth.size(); ++k)
		growthCounts[k] = growth[k].available;
	for (size_t k = 0; k < offers.size(); ++k)
	{
		// Stored ahead of both early continues, so reserveCounts covers offers without a window or
		// creature as well and ReserveChanged can settle.
		reserveCounts[k] = offers[k].available;
		IWindow *window = FindSlotWindow("ReserveSlot", static_cast<int32_t>(k + 1));
		// A town with more offers than the layout has slots shows the first ones only.
		if (window == nullptr)
			continue;
		if (offers[k].creatures.empty())
		{
			window->SetTooltipText(nstl::wstring());
			continue;
		}
		// The slot shows the last creature of the offer's list: with creatures 5 and 6 it shows 6.
		// The test for an empty list above is needed because back() must not be called on one.
		const int32_t creature = offers[k].creatures.back();
		reserveIcons[static_cast<int32_t>(k)] =
			MakeFortSlotIcons(PlacementOf(window), NDb::Get<NDb::SCreature>(creature), VISITING_OUTLINE, VISITING_OUTLINE);
		window->SetTooltipText(NWorld::GetCreatureName(creature));
	}
}

// Brings both hero places in line with the world. The visiting list is left empty when there is no
// visiting hero.
void CFortScreen::RefreshHeroLists()
{
	const CFortArmies armies = GetArmies();
	NWorld::CHero *visiting = armies.GetHero(false);
	NWorld::CHero *garrison = armies.GetHero(true);
	if (heroList)
	{
		heroList->ClearEntries();
		if (visiting != nullptr)
		{
			heroList->AddItem(MakeHeroPlaceEntry(visiting, VISITING_HERO_TEXT, VISITING_OUTLINE));
			heroList->SetSelected(0);
		}
		heroList->Refresh();
	}
	if (garrisonList)
	{
		garrisonList->ClearEntries();
		// The garrison place always gets an entry, with a null hero if need be, so there is
		// something to press when the visiting hero should move in.
		garrisonList->AddItem(MakeHeroPlaceEntry(garrison, garrison != nullptr ? GARRISON_HERO_TEXT : NO_GARRISON_HERO_TEXT, GARRISON_OUTLINE));
		garrisonList->SetSelected(0);
		garrisonList->Refresh();
	}
}

void CFortScreen::FillTownList()
{
	NWorld::IAdvMapTown *town = GetArmies().GetTown();
	if (!townList || town == nullptr)
		return;
	NWidgets::SObjectListEntry entry;
	// The entry stores a CObjectBase, and the town is held here by its interface, so the base
	// object is found by a run-time cast.
	entry.object = dynamic_cast<CObjectBase *>(town);
	const bool fort = town->GetBuildingLevel(FORT_BUILDING_KIND) != 0;
	entry.largePicture = NDb::Get<NDb::STexture>(fort ? TOWN_PICTURE_FORT_LARGE : TOWN_PICTURE_LARGE);
	entry.smallPicture = NDb::Get<NDb::STexture>(fort ? TOWN_PICTURE_FORT_SMALL : TOWN_PICTURE_SMALL);
	entry.largeRect = LARGE_RECT;
	entry.smallRect = SMALL_RECT;
	entry.text = town->GetName();
	townList->ClearEntries();
	townList->AddItem(entry);
	townList->SetSelected(0);
	townList->Refresh();
}

void CFortScreen::CreateReserveFigures()
{
	NWorld::IAdvMapTown *town = GetArmies().GetTown();
	SCameraView *view = GetCurrentView();
	// The figures need the view to stand in and the render world's time as their clock; if either
	// is missing the list stays empty.
	if (town == nullptr || view == nullptr || !view->gameView || !view->renderWorld)
		return;
	PlaceReserveFigures(pScene, view->gameView, view->renderWorld->GetTime(), town->GetOffers(), &reserveFigures);
}

// ---- Input ------------------------------------------------------------------------

bool CFortScreen::IsMessageBoxOpen() const { return screenWindow && screenWindow->GetChild("MessageBox", false) != nullptr; }

void CFortScreen::ShowFailure(const char16_t *text) { ShowMessageBox(screenWindow, nstl::wstring(text), 0, 0, CANCEL_ONLY); }

bool CFortScreen::OnArmySlot(int32_t clickedRow, int32_t otherRow, int32_t position)
{
	// An open box blocks the slots, so the armies and selection cannot be changed by clicks while
	// a question or failure text is on the screen.
	if (IsMessageBoxOpen())
		return false;
	CFortArmies armies = GetArmies();
	// The selection is passed by pointer because it must outlive this call: the first click is
	// remembered there and the second one uses it. Just the two refusals get a text; other results
	// pass silently.
	switch (armies.ClickArmySlot(&selection, clickedRow, otherRow, position))
	{
	case FORT_CLICK_SWAP_REFUSED:
		ShowFailure(SWAP_FAILED);
		break;
	case FORT_CLICK_JOIN_REFUSED:
		ShowFailure(JOIN_FAILED);
		break;
	default:
		break;
	}
	return true;
}

// Asks but does not hire. True means that the question was put; each refusal, with or without a
// failure text, gives false. The index counts offers from 0.
bool CFortScreen::OnReserveSlot(int32_t index)
{
	if (IsMessageBoxOpen())
		return false;
	const SFortHirePlan plan = GetArmies().PlanHire(index);
	switch (plan.eAnswer)
	{
	case FORT_HIRE_NO_ROOM:
		ShowFailure(NO_ROOM);
		return false;
	case FORT_HIRE_NO_MONEY:
		ShowFailure(NO_MONEY);
		return false;
	case FORT_HIRE_ASK:
		break;
	default:
		return false;
	}
	// The answer arrives later as a separate message, so the planned creature and count wait here
	// for OnMBYes. Both are saved, which keeps them for a question still open at the time.
	nPendingCreature = plan.nCreature;
	nPendingCount = plan.nCount;
	// The creature's name is data: it goes in as text, never as a format.
	const nstl::wstring text = Widen(FormatNumber("Do you want to hire %d ", plan.nCount)) +
		NWorld::GetCreatureName(plan.nCreature) + nstl::wstring(u"(s)?");
	ShowTitledMessageBox(screenWindow, nstl::wstring(u"Hiring"), text, plan.total, HIRE_BOX_ID, 0, OK_AND_CANCEL);
	return true;
}

// The hire itself happens inside the condition. The box number must stay the first operand,
// because && then keeps Hire from running on the answer to some other box.
bool CFortScreen::OnMBYes(const SGameMessage &message)
{
	// The answer of another box is taken and ignored.
	if (message.value == HIRE_BOX_ID && !GetArmies().Hire(nPendingCreature, nPendingCount))
		ShowFailure(HIRE_FAILED);
	return true;
}

bool CFortScreen::OnChildClick(IWindow *list, int32_t index, int32_t)
{
	// Only the two hero places exchange heroes; a press on the town list matches neither pointer
	// and does nothing here. A negative index is ignored too.
	const bool heroPlace = list != nullptr && ((heroList && list == static_cast<IWindow *>(heroList.GetPtr())) ||
												   (garrisonList && list == static_cast<IWindow *>(garrisonList.GetPtr())));
	if (index >= 0 && heroPlace)
		GetArmies().SwapHeroes();
	// The list selects the pressed entry itself.
	return false;
}

bool CFortScreen::OnCloseWindow(const SGameMessage &)
{
	// Closing on request leaves bClosing at 0, since that flag records just the loss of the town.
	PushInterfaceCommand(NewCICCloseInterface());
	return true;
}

bool CFortScreen::OnWinRightButtonUp(const SGameMessage &)
{
	HideTooltip();
	return true;
}

// The message value holds the packed mouse point. The tooltip stays until OnWinRightButtonUp hides
// it.
bool CFortScreen::OnWinRightButtonDown(const SGameMessage &message) { return ShowTooltipAt(UnpackPoint(message.value)); }

bool CFortScreen::OnWinLeftButtonDown(const SGameMessage &) { return false; }

bool CFortScreen::OnWinMouseMove(const SGameMessage &) { return false; }

void CFortScreen::UpdateInterface()
{
	ICursor *cursor = GetCursor();
	if (cursor == nullptr || !screenWindow)
		return;
	// Windows are laid out in virtual coordinates, so the cursor's screen position is converted
	// before the hit test.
	const CVec2 point = ScreenToVirtualPoint(cursor->GetPosition());
	IWindow *box = screenWindow->GetChild("MessageBox", false);
	// With a box open just the box is tested, so the slots beneath it no longer change the cursor.
	const bool over = box != nullptr ? box->IsPointOverChild(point) : screenWindow->IsPointOverChild(point);
	cursor->SetKind(over ? CURSOR_OVER_WINDOW : CURSOR_ELSEWHERE);
}

// ---- Drawing ----------------------------------------------------------------------

void CFortScreen::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady() || !view2D)
		return;
	NGScene::SDrawRequest request;
	UpdateCamera(&request, CVec2(0, 0));
	// The yard is drawn before the 2D part begins, which puts the interface on top of it. Without
	// a valid transceiver the display time is 0.
	DrawView(request, IsValid(pTransceiver) ? pTransceiver->GetDisplayTime() : 0);
	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	BeginView2D();
	if (interfaceVisible && screenWindow)
	{
		// The order decides what covers what: the windows come first, then the resource bar, the
		// icons with their numbers and at last the selection frame.
		screenWindow->Draw(&visitor);
		if (IsValid(pPlayer))
			DrawResourceBar(&resourceBar, pPlayer->GetResources(), &visitor);
		DrawArmyRow(&visitingIcons, visitingCache, &visitor);
		DrawArmyRow(&garrisonIcons, garrisonCache, &visitor);
		DrawReserveSlots(&visitor);
		DrawSelection(&visitor);
	}
	view2D->Flush();
	CBaseScreen::Draw(active);
}

void CFortScreen::DrawArmyRow(TFortSlotIcons *icons, const nstl::vector<SFortCachedStack> &cache, IUIVisitor *visitor)
{
	for (auto &entry : *icons)
	{
		DrawFortCentred(entry.second.icon, entry.second.iconRect, visitor);
		const size_t position = static_cast<size_t>(entry.first);
		// Icons are keyed by position and the count is looked up in the cache under the same
		// number; a position beyond the cache shows 0.
		const int32_t count = position < cache.size() ? cache[position].nCount : 0;
		if (entry.second.text)
		{
			// The text must be set before the draw call, which centres it by the size the outliner
			// has at that moment.
			entry.second.text->SetText(Widen(FormatNumber("%d", count)));
			DrawFortCentred(entry.second.text, entry.second.textRect, visitor);
		}
	}
}

void CFortScreen::DrawReserveSlots(IUIVisitor *visitor)
{
	for (auto &entry : reserveIcons)
	{
		const size_t index = static_cast<size_t>(entry.first);
		DrawFortCentred(entry.second.icon, entry.second.iconRect, visitor);
		const int32_t growth = index < growthCounts.size() ? growthCounts[index] : 0;
		if (entry.second.text)
		{
			// The number on a reserve slot is the weekly growth, not what can be hired now: a
			// growth of 8 reads "+8" in yellow.
			entry.second.text->SetText(Widen(FormatNumber("<color=yellow>+%d", growth)));
			DrawFortCentred(entry.second.text, entry.second.textRect, visitor);
		}
		// An offer with nothing left is marked with the frame picture over its icon, the same
		// picture that marks a selected stack.
		if (index < reserveCounts.size() && reserveCounts[index] == 0)
			DrawFortStretched(framePicture.GetPtr(), ToFloat(entry.second.iconRect), visitor);
	}
}

void CFortScreen::DrawSelection(IUIVisitor *visitor)
{
	// Any other row value means that no stack is selected, so there is nothing to frame.
	if (selection.nRow != FORT_ROW_GARRISON && selection.nRow != FORT_ROW_VISITING)
		return;
	IWindow *window = FindSlotWindow(selection.nRow == FORT_ROW_GARRISON ? GARRISON_SLOT : VISITING_SLOT, selection.nPosition + 1);
	if (window != nullptr)
		DrawFortStretched(framePicture.GetPtr(), window->GetAbsoluteRect(), visitor);
}

// ---- Save -------------------------------------------------------------------------

int CFortScreen::Serialize(IBinSaver &saver)
{
	// The chunk numbers are the save format. A new field needs a number of its own, and changing a
	// used one would make older saves load into the wrong field.
	saver.AddBase<CBaseScreen>(this);
	saver.AddPtr(2, &pWorld);
	saver.AddPtr(3, &pPlayer);
	saver.AddPtr(4, &pTransceiver);
	saver.AddObj(5, &pScene);
	saver.AddObj(6, &pTracker);
	saver.Add(7, &resourceBar);
	saver.AddObj(8, &heroList);
	saver.AddObj(9, &garrisonList);
	saver.AddObj(10, &townList);
	saver.Add(11, &unusedFirst);
	saver.Add(12, &unusedSecond);
	saver.Add(13, &reserveFigures);
	saver.Add(14, &visitingIcons);
	saver.Add(15, &garrisonIcons);
	saver.Add(16, &reserveIcons);
	saver.Add(17, &selection.nPosition);
	saver.Add(18, &selection.nRow);
	saver.AddRecordRef(19, &framePicture);
	saver.Add(20, &visitingCache);
	saver.Add(21, &garrisonCache);
	saver.Add(22, &reserveCounts);
	saver.Add(23, &growthCounts);
	// The pending hire sits in a nested chunk with its own numbering, so 2 and 3 do not clash with
	// the world and player above. FinishChunk belongs to a successful StartChunk only.
	if (saver.StartChunk(24, 1))
	{
		saver.Add(2, &nPendingCreature);
		saver.Add(3, &nPendingCount);
		saver.FinishChunk();
	}
	return 0;
}
} // namespace NUI
