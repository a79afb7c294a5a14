/*
 * Builds and runs a modal recruiting dialog. Init spreads the creature kinds of the offers over
 * the places and records for each place which offer and which kind it shows; later lookups go
 * through those two lists. Selecting a place sets the unit price and the maximum and moves the
 * slider, and UpdateAmount then derives the texts and the button states from the slider, which is
 * where the chosen amount lives. Buying tries one command on the world and posts a second one if
 * the trial succeeds. The model clock moves only as Step runs world segments.
 */
#include "screens/fort/hire_creature_screen.h"

#include <cmath>
#include <string>

#include "fileio/resource_db.h"
#include "gfx/frame.h"
#include "main/interface_commands.h"
#include "scene/records/animation_records.h"
#include "scene/records/surface_records.h"
#include "screens/base/cursor_interface.h"
#include "screens/base/ui_visitor.h"
#include "screens/boxes/box_picture.h"
#include "widgets/background.h"
#include "widgets/window_3d_object.h"
#include "world/advmap/hire_creatures_cmd.h"
#include "world/kingdom/hero.h"
#include "world/records/db_creature.h"

namespace NUI
{
namespace
{
constexpr int CURSOR_ARROW = 1;
// The models turn about the plane's vertical axis to face the player.
constexpr float MODEL_TILT = 0.0f;
// The position in this list is the place index used by places, offerOfPlace and kindOfPlace, so
// the order matters.
const char *const PLACE_NAMES[CHireCreatureScreen::PLACES] = {"HeroBack1", "HeroBack2", "HeroBack3", "HeroBack4"};

// The digits from std::to_string are plain ASCII, so widening each char gives the right UTF-16
// text: 250 becomes "<center>250". The parameter is 64 bits wide because total prices pass through
// here.
nstl::wstring Centred(int64_t value)
{
	const std::string digits = std::to_string(value);
	nstl::wstring text(u"<center>");
	for (char digit : digits)
		text += static_cast<char16_t>(digit);
	return text;
}

// Gives null both for a null window and for a window that is not a slider, so callers need only
// one test.
NWidgets::ISlider *AsSlider(IWindow *window) { return dynamic_cast<NWidgets::ISlider *>(window); }
} // namespace

// The handlers are bound in the constructor, not in Init, so a screen that is created empty and
// then loaded answers the same messages.
CHireCreatureScreen::CHireCreatureScreen()
{
	AddMemFunObserver<CHireCreatureScreen>("HC_ScrollBarNotify", &CHireCreatureScreen::OnScrollBarNotify);
	AddMemFunObserver<CHireCreatureScreen>("HC_Buy", &CHireCreatureScreen::OnBuy);
	AddMemFunObserver<CHireCreatureScreen>("HC_BuyAll", &CHireCreatureScreen::OnBuyAll);
	AddMemFunObserver<CHireCreatureScreen>("close_window", &CHireCreatureScreen::OnCloseWindow);
	priorityObservers.AddMemFunObserver<CHireCreatureScreen>("win_left_button_down", &CHireCreatureScreen::OnWinLeftButtonDown);
}

// Spreads the left edges evenly over the room left beside one place. With a dialog of 800, places
// of 100 and three kinds, the edges are 700 * 1 / 4 = 175, then 350 and 525; a single kind gets
// 350, the centre. Multiplying before dividing keeps the integer rounding below one unit.
int32_t CHireCreatureScreen::GetPlaceX(int32_t dialogWidth, int32_t placeWidth, int32_t w, int32_t count)
{
	return (dialogWidth - placeWidth) * (w + 1) / (count + 1);
}

// With 1000 gold, a price of 200 and 12 available the result is 5; with 100000 gold it is 12.
int32_t CHireCreatureScreen::GetMaximum(int32_t available, const NWorld::SResources &funds, int32_t goldPrice)
{
	if (available <= 0)
		return 0;
	if (goldPrice <= 0)
		return available;
	NWorld::SResources price;
	price.nGold = goldPrice;
	// The comparison is made in float before the cast, so a count too large for int32_t is never
	// converted.
	const float affordable = std::trunc(funds.GetAffordableCount(price));
	return affordable < static_cast<float>(available) ? static_cast<int32_t>(affordable) : available;
}

// Fails only when the screen window or the dialog is missing; any other missing child is stored as
// null and skipped wherever it is used. The lists are appended to, not cleared, so call this once
// for each screen.
bool CHireCreatureScreen::Init(const nstl::vector<NWorld::SRecruitOffer> &newOffers, NWorld::IPlayer *player, NWorld::CHero *hero,
	NWorld::ITransceiver *transceiver, CObjectBase *offering)
{
	offers = newOffers;
	pPlayer = player;
	pHero = hero;
	pTransceiver = transceiver;
	pOffering = offering;
	if (!CreateScreenWindow(SCREEN_RECORD, nstl::vector<CSyncSrc<NVisit::IVisObj> *>()))
		return false;
	dialog = screenWindow->GetChild("HireCreatureDialog", true);
	if (!dialog)
		return false;
	// A missing place is still pushed, as null, so that the indices stay in step with PLACE_NAMES.
	for (const char *name : PLACE_NAMES)
		places.push_back(dialog->GetChild(name, true));
	for (const char *name : {"ResourcesBack1", "ResourcesBack2"})
		resourceBacks.push_back(dialog->GetChild(name, true));
	slider = dialog->GetChild("Scroll", true);
	// Slider moves come back through OnSliderMoved, which refreshes the amount and the total.
	if (NWidgets::ISlider *scroll = AsSlider(slider))
		scroll->SetNotify(this);
	unitPriceText = dialog->GetChild("TroopCost", true);
	availableText = dialog->GetChild("TroopsAvail", true);
	amountText = dialog->GetChild("TroopsRecruit", true);
	totalText = dialog->GetChild("TotalCost", true);
	buyAllButton = dialog->GetChild("BuyAll", true);
	cancelButton = dialog->GetChild("Cancel", true);
	okButton = dialog->GetChild("Ok", true);
	UpdateInterface();
	// Has to exist before the models are made, since each of them is handed this clock.
	animationClock = new CCTime(0);

	// Kinds are counted over all offers together: two offers of 2 and 3 kinds make 5, cut to 4
	// below.
	int32_t count = 0;
	for (const NWorld::SRecruitOffer &offer : offers)
		count += static_cast<int32_t>(offer.creatures.size());
	// More kinds than places: the first four are shown.
	if (count > PLACES)
		count = PLACES;
	// Places without a kind are taken out of the dialog itself; dropping them from the vector
	// alone would leave them in the window tree.
	for (int32_t i = count; i < PLACES; ++i)
		if (places[static_cast<size_t>(i)])
		{
			dialog->RemoveChild(places[static_cast<size_t>(i)]);
			places[static_cast<size_t>(i)] = nullptr;
		}
	places.resize(static_cast<size_t>(count));
	// The first place's width stands for all of them in the spacing.
	const int32_t placeWidth = places.empty() || !places[0] ? 0 : places[0]->GetPlacementRect().GetSizeX();
	const int32_t dialogWidth = dialog->GetPlacementRect().GetSizeX();
	int32_t w = 0;
	// Walks the offers in order and gives each kind the next place. For offers of 2 and 3 kinds,
	// places 0 and 1 show kinds 0 and 1 of offer 0, and places 2 and 3 show kinds 0 and 1 of offer
	// 1; the last kind gets no place.
	for (size_t o = 0; o < offers.size() && w < count; ++o)
		for (size_t k = 0; k < offers[o].creatures.size() && w < count; ++k, ++w)
		{
			// Both entries are written before the null test, so a missing window does not shift
			// the mapping of the places after it.
			offerOfPlace.push_back(static_cast<int32_t>(o));
			kindOfPlace.push_back(static_cast<int32_t>(k));
			IWindow *place = places[static_cast<size_t>(w)];
			if (place == nullptr)
				continue;
			const CTRect<int32_t> rect = place->GetPlacementRect();
			// Only x changes; the top and the size are those of the record.
			place->SetPlacement(static_cast<float>(GetPlaceX(dialogWidth, placeWidth, w, count)), static_cast<float>(rect.top),
				static_cast<float>(rect.GetSizeX()), static_cast<float>(rect.GetSizeY()), 0xFFFF);
			// Read after the move, because the model is put at the centre of the place's new
			// position.
			const CTRect<float> at = place->GetAbsoluteRect();
			const int32_t x = static_cast<int32_t>((at.left + at.right) * 0.5f);
			const int32_t y = static_cast<int32_t>((at.top + at.bottom) * 0.5f);
			const NDb::SCreature *creature = NDb::Get<NDb::SCreature>(offers[o].creatures[k]);
			const NDb::SCharacter *visual = creature != nullptr ? creature->character.GetPtr() : nullptr;
			if (visual != nullptr && visual->model.GetPtr() != nullptr)
			{
				// Both are filled in by MakeWin3DObjView; the returned view is kept in models for
				// as long as the screen lives.
				CObj<NGScene::CCFBTransform> node;
				CObj<NAnimation::CSkeletonAnimator> animator;
				models.push_back(NWidgets::MakeWin3DObjView(
					GetWindowObjectsView(), &node, visual->model.GetPtr(), &animator, animationClock, x, y, 0));
				if (node)
				{
					// Replaces the node's transform with one that also turns the model, at the
					// same screen point. The version is raised along with the value, as is done
					// for the clock in Step.
					node->SetValue(NWidgets::MakeWin3DObjRotation(x, y, MODEL_TILT, MODEL_TURN_DEGREES));
					node->IncrementVersion();
				}
				NWidgets::PlayWin3DObjAnimation(animator, visual->animSet.GetPtr(), 0, 1);
			}
			// Runs for every place that has a window, so the last of them is the one selected when
			// the dialog opens. It needs the entries pushed above.
			SelectCreature(w);
		}
	framePicture = NDb::Get<NDb::STexture>(FRAME_TEXTURE);
	if (!offers.empty())
		SetCentredText(availableText, offers.back().available);
	return true;
}

// Returns -1 for a place outside the mapping, which includes the initial selection of -1; OnBuy
// relies on this to refuse.
int32_t CHireCreatureScreen::GetCreatureOf(int32_t place) const
{
	const size_t i = static_cast<size_t>(place);
	if (place < 0 || i >= offerOfPlace.size())
		return -1;
	const NWorld::SRecruitOffer &offer = offers[static_cast<size_t>(offerOfPlace[i])];
	return offer.creatures[static_cast<size_t>(kindOfPlace[i])];
}

void CHireCreatureScreen::SetCentredText(IWindow *window, int32_t value)
{
	if (window != nullptr)
		window->SetText(Centred(value));
}

// Makes a place the current one and recomputes everything that depends on it. An index without a
// kind leaves the old selection as it was. The price and the maximum are set before the slider is
// touched, because UpdateAmount reads both and slider notifications lead there too.
void CHireCreatureScreen::SelectCreature(int32_t place)
{
	if (place < 0 || place >= PLACES || place >= static_cast<int32_t>(offerOfPlace.size()))
		return;
	nSelected = place;
	const NDb::SCreature *creature = NDb::Get<NDb::SCreature>(GetCreatureOf(place));
	unitPrice = NWorld::SResources();
	// Only the gold part of the cost is taken; a creature without a record counts as costing 0,
	// and then the funds do not limit the amount.
	unitPrice.nGold = creature != nullptr ? creature->cost.nGold : 0;
	const int32_t available = offers[static_cast<size_t>(offerOfPlace[static_cast<size_t>(place)])].available;
	SetCentredText(unitPriceText, unitPrice.nGold);
	SetCentredText(availableText, available);
	// A loaded screen without its player offers nothing rather than guessing the funds.
	nMaximum = IsValid(pPlayer) ? GetMaximum(available, pPlayer->GetResources(), unitPrice.nGold) : 0;
	if (NWidgets::ISlider *scroll = AsSlider(slider))
	{
		scroll->SetRange(0, static_cast<float>(nMaximum), 1);
		scroll->SetPosition(static_cast<float>(nMaximum));
	}
	UpdateAmount();
}

// Slider positions count from 0 and amounts from 1, so position 4.7 gives trunc(5.7) = 5. Without
// a slider the amount is 1.
int32_t CHireCreatureScreen::GetAmount() const
{
	const NWidgets::ISlider *scroll = AsSlider(slider);
	return static_cast<int32_t>(std::trunc((scroll != nullptr ? scroll->GetPosition() : 0.0f) + 1.0f));
}

// Brings the texts and buttons in line with the slider; called after each change of selection or
// position.
void CHireCreatureScreen::UpdateAmount()
{
	const int32_t amount = GetAmount();
	SetCentredText(amountText, amount);
	if (totalText)
		totalText->SetText(Centred(static_cast<int64_t>(amount) * unitPrice.nGold));
	if (okButton)
		okButton->Enable(nMaximum > 0);
	if (buyAllButton)
		buyAllButton->Enable(nMaximum > 1);
	if (cancelButton)
		cancelButton->Enable(true);
}

// The position passed in is ignored; UpdateAmount reads it back from the slider, so both
// notification routes give the same result.
void CHireCreatureScreen::OnSliderMoved(float, IWindow *) { UpdateAmount(); }

bool CHireCreatureScreen::OnScrollBarNotify(const SGameMessage &)
{
	UpdateAmount();
	return true;
}

bool CHireCreatureScreen::OnBuy(const SGameMessage &)
{
	// The chosen amount is hired from the offering object into the hero's army.
	const int32_t creature = GetCreatureOf(nSelected);
	// Read afresh from the slider and checked against the maximum below, so an amount outside 1 to
	// nMaximum sends no command.
	const int32_t amount = GetAmount();
	if (nMaximum > 0 && creature >= 0 && amount >= 1 && amount <= nMaximum && IsValid(pTransceiver))
	{
		// The trial command is used for ExecuteNow alone; a separate, equal command is created for
		// posting.
		CObj<NWorld::CWorldCmd> trial = new NWorld::CHireCreaturesCmd(pHero, pOffering, creature, amount, false);
		if (pTransceiver->ExecuteNow(trial))
			pTransceiver->AddCommand(new NWorld::CHireCreaturesCmd(pHero, pOffering, creature, amount, false));
	}
	// The dialog closes whether or not anything was hired.
	PushInterfaceCommand(NewCICCloseInterface());
	return true;
}

// Hires nothing by itself: it moves the slider to the maximum, and the purchase still takes the
// "HC_Buy" message.
bool CHireCreatureScreen::OnBuyAll(const SGameMessage &)
{
	if (NWidgets::ISlider *scroll = AsSlider(slider))
		scroll->SetPosition(static_cast<float>(nMaximum));
	UpdateAmount();
	return true;
}

bool CHireCreatureScreen::OnCloseWindow(const SGameMessage &)
{
	PushInterfaceCommand(NewCICCloseInterface());
	return true;
}

// Selects the place under the mouse. Only an exact match of the picked window counts, and the
// result is false even when a place was hit.
bool CHireCreatureScreen::OnWinLeftButtonDown(const SGameMessage &message)
{
	if (!screenWindow)
		return false;
	// The point is packed into one value, x in the low 15 bits and y in the next 15: 300 * 32768 +
	// 200 is the point (200, 300).
	const CVec2 point(static_cast<float>(message.value & 0x7FFF), static_cast<float>((message.value >> 15) & 0x7FFF));
	IWindow *picked = screenWindow->PickWindow(point, true);
	for (size_t i = 0; i < places.size(); ++i)
		if (picked != nullptr && picked == places[i].GetPtr())
			SelectCreature(static_cast<int32_t>(i));
	return false;
}

// Keeps the world running while the dialog is open, which also lets posted commands be carried
// out; without a valid transceiver only the base step is done.
void CHireCreatureScreen::Step(bool active)
{
	if (active && NGfx::IsDeviceReady() && IsValid(pTransceiver))
	{
		pTransceiver->AdvanceClock(true, screenTime);
		uint32_t end = 0;
		// More than one segment may be due in a step. The clock is set inside the loop, so the
		// models stand still while no segment can run.
		while (pTransceiver->CanRunSegment(&end))
		{
			animationClock->SetValue(screenTime);
			animationClock->IncrementVersion();
			pTransceiver->RunSegment();
		}
		pTransceiver->ProcessNetwork();
	}
	CBaseScreen::Step(active);
}

void CHireCreatureScreen::UpdateInterface()
{
	if (ICursor *cursor = GetCursor())
		cursor->SetKind(CURSOR_ARROW);
}

void CHireCreatureScreen::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady() || !view2D)
		return;
	// The dialog stands over the screen below, drawn first.
	if (CBaseScreen *below = dynamic_cast<CBaseScreen *>(GetScreenBelow(this)))
		below->Draw(active);
	CUIVisitor visitor(view2D, view2D->GetScreenSize());
	BeginView2D();
	if (screenWindow)
		screenWindow->Draw(&visitor);
	if (nSelected >= 0 && static_cast<size_t>(nSelected) < places.size() && places[static_cast<size_t>(nSelected)] && framePicture)
	{
		// The frame is drawn at its texture's own size around the centre of the place: a place
		// from 100 to 200 and a picture 80 wide give 110 to 190.
		const CTRect<float> at = places[static_cast<size_t>(nSelected)]->GetAbsoluteRect();
		const CVec2 size = NWidgets::GetTextureSize(framePicture);
		const float cx = (at.left + at.right) * 0.5f;
		const float cy = (at.top + at.bottom) * 0.5f;
		DrawBoxPicture(framePicture, CTRect<float>(cx - size.x * 0.5f, cy - size.y * 0.5f, cx + size.x * 0.5f, cy + size.y * 0.5f), &visitor);
	}
	if (dialog)
	{
		const CTRect<float> at = dialog->GetAbsoluteRect();
		DrawRectangle(at.left, at.top, at.right, at.bottom);
	}
	view2D->Flush();
	CBaseScreen::Draw(active);
}

// The numbers identify the fields in saved data, so a field must keep its number. Members held by
// CObj are saved with AddObj and those held by CPtr with AddPtr.
int CHireCreatureScreen::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseScreen>(this);
	saver.Add(2, &places);
	saver.Add(3, &offerOfPlace);
	saver.Add(4, &kindOfPlace);
	saver.Add(5, &resourceBacks);
	saver.AddObj(6, &dialog);
	saver.AddObj(7, &slider);
	saver.AddObj(8, &unitPriceText);
	saver.AddObj(9, &availableText);
	saver.AddObj(10, &amountText);
	saver.AddObj(11, &totalText);
	saver.AddObj(12, &buyAllButton);
	saver.AddObj(13, &cancelButton);
	saver.AddObj(14, &okButton);
	saver.Add(15, &models);
	saver.AddRecordRef(16, &framePicture);
	saver.Add(17, &offers);
	saver.AddPtr(18, &pHero);
	saver.AddPtr(19, &pOffering);
	saver.Add(20, &unitPrice);
	saver.Add(21, &nMaximum);
	saver.Add(22, &nSelected);
	saver.AddPtr(23, &pTransceiver);
	saver.AddObj(24, &animationClock);
	// Kept so that a loaded screen still knows whose funds limit the amount.
	saver.AddPtr(25, &pPlayer);
	return 0;
}

// ---- The command ---------------------------------------------------------------------

CCreateHireCreatureScreen::CCreateHireCreatureScreen(const nstl::vector<NWorld::SRecruitOffer> &newOffers, NWorld::IPlayer *player,
	NWorld::CHero *hero, NWorld::ITransceiver *transceiver, CObjectBase *offering)
	: offers(newOffers), pPlayer(player), pHero(hero), pTransceiver(transceiver), pOffering(offering)
{
}

void CCreateHireCreatureScreen::Exec()
{
	// Held by a counted reference, so a screen whose Init fails is released when this method ends.
	CObj<CHireCreatureScreen> screen = new CHireCreatureScreen();
	const bool initialised = screen->Init(offers, pPlayer, pHero, pTransceiver, pOffering);
	// A dialog that could not be built is not pushed: it would show nothing and take every click.
	PushInitialisedScreen(screen, initialised, "hire-creature screen");
}

int CCreateHireCreatureScreen::Serialize(IBinSaver &saver)
{
	saver.Add(2, &offers);
	saver.AddPtr(3, &pPlayer);
	saver.AddPtr(4, &pHero);
	saver.AddPtr(5, &pTransceiver);
	saver.AddPtr(6, &pOffering);
	return 0;
}

IInterfaceCommand *CreateHireCreatureScreenCommand(const nstl::vector<NWorld::SRecruitOffer> &offers, NWorld::IPlayer *player,
	NWorld::CHero *hero, NWorld::ITransceiver *transceiver, CObjectBase *offering)
{
	return new CCreateHireCreatureScreen(offers, player, hero, transceiver, offering);
}
} // namespace NUI
