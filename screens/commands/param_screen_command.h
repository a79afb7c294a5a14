#pragma once
// The command that opens the parameter screen (from the adventure screen's
// panel and from the hero screen): the hero shown, the transceiver and the
// opener's hero list, whose heroes the parameter screen can switch between.
// The screen itself lives above the adventure screen and installs its
// builder (CScreenOpening<CCreateParamScreen>).
#include <cstdint>

#include "main/interface_commands.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/window_object_list.h"
#include "world/kingdom/hero.h"
#include "world/state/transceiver_interface.h"

namespace NUI
{
class CCreateParamScreen : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CCreateParamScreen);

public:
	static constexpr uint32_t CLASS_ID = 0x2D162C41;

	CCreateParamScreen() = default;
	CCreateParamScreen(NWorld::CHero *hero, NWorld::ITransceiver *transceiver, NWidgets::CWindowHeroTownList *heroList);

	void Exec() override;
	// Chunks 2 hero, 3 transceiver, 4 hero list window.
	int Serialize(IBinSaver &saver) override;

	NWorld::CHero *GetHero() const { return pHero; }
	NWorld::ITransceiver *GetTransceiver() const { return pTransceiver; }
	NWidgets::CWindowHeroTownList *GetHeroList() const { return pHeroList; }

private:
	CPtr<NWorld::CHero> pHero;
	CPtr<NWorld::ITransceiver> pTransceiver;
	CObj<NWidgets::CWindowHeroTownList> pHeroList;
};

IInterfaceCommand *CreateParamScreenCommand(NWorld::CHero *hero, NWorld::ITransceiver *transceiver,
	NWidgets::CWindowHeroTownList *heroList);
} // namespace NUI
