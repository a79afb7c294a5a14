#pragma once
// The building information window the town hall opens over itself for one
// building: the level that would be built, the buildings it needs, its price
// as resource pictures with their amounts, and a purchase button enabled
// only while the building can rise now. It does not build: the purchase
// closes it and posts "close_window" with value 1, on which the hall posts
// the build command for the building it opened the window for.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "ui/widget_records.h"
#include "ui/window.h"
#include "widgets/window_simple.h"
#include "world/records/resources.h"
#include "world/state/player_interface.h"
#include "world/state/town_buildings.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_interface.h"

namespace NUI
{
// One price picture: the resource (index in the amounts' order) and where
// its picture stands in the window.
struct SPricePlace
{
	int32_t nResource = 0;
	int32_t nX = 0;
	int32_t nY = 0;
};

// The places of the non-zero amounts of the price, Gold first, then Wood to
// Gems: up to three in one row, else two rows (2 + rest for four or five,
// 3 + rest for six or seven), each row centred in the window's width.
nstl::vector<SPricePlace> LayoutPrice(const NWorld::SResources &price, int32_t iconWidth, int32_t iconHeight,
	int32_t windowWidth, int32_t windowHeight);
// "<center>Requires: " and the names of the keys' buildings joined by ",".
nstl::wstring FormatRequirements(const nstl::vector<nstl::string> &keys, const NWorld::TTownBuildings &buildings);

class CBuildingInfoWindow : public NWidgets::CWindowSimple
{
	OBJECT_NOCOPY_METHODS(CBuildingInfoWindow);

public:
	static constexpr uint32_t CLASS_ID = 0x2D148480;
	static constexpr int32_t WINDOW_RECORD = 53;
	// The picture windows of the seven resources, in the amounts' order.
	static constexpr int32_t RESOURCE_ICON_RECORDS[NWorld::SResources::COUNT] = {33, 31, 30, 27, 32, 28, 29};
	// Value of the "close_window" the purchase posts.
	static constexpr int32_t BUY_VALUE = 1;

	CBuildingInfoWindow();
	CBuildingInfoWindow(NWorld::IWorld *world, NWorld::IPlayer *player, NWorld::ITransceiver *transceiver,
		const nstl::string &building, const nstl::vector<nstl::string> &required);

	void InitByDesc(const NDb::SUIDesc *record) override;
	// The window, then the resource pictures over the price's icon windows.
	void Draw(IUIVisitor *visitor) override;

	const nstl::string &GetBuilding() const { return szBuilding; }
	// The price shown, zero for a complete or unknown building.
	const NWorld::SResources &GetPrice() const { return price; }
	// The icon window of the resource (index in the amounts' order); null before InitByDesc.
	IWindow *GetResourceIcon(int resource) const;

	// Chunks 1 the plain window, 2 building key, 3 window record, 4 player, 5 world,
	// 6 resource pictures, 7 transceiver, 8 required keys, 9 price (raw).
	int Serialize(IBinSaver &saver) override;

private:
	bool OnCancel(const SGameMessage &message);
	bool OnBuy(const SGameMessage &message);
	void RegisterObservers();
	void LayOutPrice();

	nstl::string szBuilding;
	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	CPtr<NWorld::IPlayer> pPlayer;
	CPtr<NWorld::IWorld> pWorld;
	nstl::vector<CObj<IWindow>> resourceIcons;
	CPtr<NWorld::ITransceiver> pTransceiver;
	nstl::vector<nstl::string> required;
	NWorld::SResources price;
};

// Makes the window for the building, initialises it from its record, centres
// it in the parent and adds it there; null when the parent or the record is missing.
CBuildingInfoWindow *ShowBuildingInfo(IWindow *parent, NWorld::IWorld *world, NWorld::IPlayer *player,
	NWorld::ITransceiver *transceiver, const nstl::string &building, const nstl::vector<nstl::string> &required);
} // namespace NUI
