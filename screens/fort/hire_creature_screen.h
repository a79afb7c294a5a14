#pragma once
// The hire-creature screen: a recruiting dialog drawn over the screen below.
// Up to four creature kinds of the offers stand side by side as animated
// models; the player picks one with the mouse, chooses an amount with the
// slider (all the player can pay for at first) and sees the price of one,
// the number available, the number chosen and the total, in gold. "Ok"
// hires the chosen amount into the hero's army from the offering object (a
// world command, tried first); "close_window" and "Cancel" close the dialog.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "screens/base/base_screen.h"
#include "widgets/slider_interfaces.h"
#include "world/records/resources.h"
#include "world/state/player_interface.h"
#include "world/state/recruit_offer.h"
#include "world/state/transceiver_interface.h"

namespace NDb
{
struct STexture;
}
namespace NWorld
{
class CHero;
}

namespace NUI
{
class CHireCreatureScreen : public CBaseScreen, public NWidgets::ISliderNotify
{
	OBJECT_NOCOPY_METHODS(CHireCreatureScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x2D13C9C0;
	static constexpr int32_t SCREEN_RECORD = 7;
	static constexpr int32_t FRAME_TEXTURE = 377;
	static constexpr int32_t PLACES = 4;
	static constexpr float MODEL_TURN_DEGREES = -90.0f;

	CHireCreatureScreen();

	// False when the dialog cannot be built.
	bool Init(const nstl::vector<NWorld::SRecruitOffer> &offers, NWorld::IPlayer *player, NWorld::CHero *hero,
		NWorld::ITransceiver *transceiver, CObjectBase *offering);

	// x of place w among K places: (dialog width - place width) * (w + 1) / (K + 1).
	static int32_t GetPlaceX(int32_t dialogWidth, int32_t placeWidth, int32_t w, int32_t count);
	// The available count, or fewer when the funds pay for fewer; a gold price of 0 never limits.
	static int32_t GetMaximum(int32_t available, const NWorld::SResources &funds, int32_t goldPrice);

	void SelectCreature(int32_t place);
	void UpdateAmount();

	void Activate(bool) override {}
	void Step(bool active) override;
	void AfterLoad() override {}
	bool IsModal() override { return true; }
	void UpdateInterface() override;
	void Draw(bool active) override;

	void OnSliderMoved(float position, IWindow *slider) override;

	int32_t GetSelectedPlace() const { return nSelected; }
	int32_t GetMaximumAmount() const { return nMaximum; }
	int32_t GetAmount() const;
	int32_t GetPlaceCount() const { return static_cast<int32_t>(places.size()); }
	IWindow *GetPlace(int32_t i) const { return places[static_cast<size_t>(i)].GetPtr(); }
	IWindow *GetDialog() const { return dialog.GetPtr(); }

	bool OnBuy(const SGameMessage &message);
	bool OnBuyAll(const SGameMessage &message);
	bool OnCloseWindow(const SGameMessage &message);

	// Chunks 1 base part, 2 to 24 the fields in order, 25 the player.
	int Serialize(IBinSaver &saver) override;

private:
	bool OnScrollBarNotify(const SGameMessage &message);
	bool OnWinLeftButtonDown(const SGameMessage &message);
	void SetCentredText(IWindow *window, int32_t value);
	int32_t GetCreatureOf(int32_t place) const;

	nstl::vector<CObj<IWindow>> places;
	nstl::vector<int32_t> offerOfPlace;
	nstl::vector<int32_t> kindOfPlace;
	nstl::vector<CObj<IWindow>> resourceBacks;
	CObj<IWindow> dialog;
	CObj<IWindow> slider;
	CObj<IWindow> unitPriceText;
	CObj<IWindow> availableText;
	CObj<IWindow> amountText;
	CObj<IWindow> totalText;
	CObj<IWindow> buyAllButton;
	CObj<IWindow> cancelButton;
	CObj<IWindow> okButton;
	nstl::vector<CObj<CObjectBase>> models;
	NDb::CRecordRef<NDb::STexture> framePicture;
	nstl::vector<NWorld::SRecruitOffer> offers;
	CPtr<NWorld::CHero> pHero;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<CObjectBase> pOffering;
	NWorld::SResources unitPrice;
	int32_t nMaximum = 0;
	int32_t nSelected = -1;
	CPtr<NWorld::ITransceiver> pTransceiver;
	CObj<CCTime> animationClock;
};

// The command that pushes the screen; saved as chunks 2 offers, 3 player,
// 4 hero, 5 transceiver, 6 offering object.
class CCreateHireCreatureScreen : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateHireCreatureScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x2D13CA00;

	CCreateHireCreatureScreen() = default;
	CCreateHireCreatureScreen(const nstl::vector<NWorld::SRecruitOffer> &offers, NWorld::IPlayer *player, NWorld::CHero *hero,
		NWorld::ITransceiver *transceiver, CObjectBase *offering);

	void Exec() override;
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<NWorld::SRecruitOffer> offers;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NWorld::CHero> pHero;
	CPtr<NWorld::ITransceiver> pTransceiver;
	CPtr<CObjectBase> pOffering;
};

IInterfaceCommand *CreateHireCreatureScreenCommand(const nstl::vector<NWorld::SRecruitOffer> &offers, NWorld::IPlayer *player,
	NWorld::CHero *hero, NWorld::ITransceiver *transceiver, CObjectBase *offering);
} // namespace NUI
