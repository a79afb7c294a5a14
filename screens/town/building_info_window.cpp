/*
 * Shows a dialog for upgrading one town building: the level it leads to, what it requires, its
 * price and a Buy button. ShowBuildingInfo creates the window, has InitByDesc fill it from the
 * player's open town, then centres it over the parent. InitByDesc passes the price on to
 * LayOutPrice, which puts icons and amounts at the spots LayoutPrice computes, and Draw later
 * paints the resource pictures over those icons. Nothing is paid or built here: buying closes the
 * window and posts a message with BUY_VALUE.
 */
#include "screens/town/building_info_window.h"

#include "fileio/resource_db.h"
#include "screens/boxes/message_box.h"
#include "screens/town/town_pictures.h"
#include "screens/town/town_texts.h"
#include "misc/string_utils.h"
#include "ui/ui_factory.h"
#include "widgets/static_text.h"

namespace NUI
{
namespace
{
// The amounts in the order the price lays them out: Gold first.
constexpr int PRICE_ORDER[NWorld::SResources::COUNT] = {6, 0, 1, 2, 3, 4, 5};
constexpr int32_t ICON_GAP = 10;

// Up to three amounts share one row; beyond that the second row gets the rest and is never the
// shorter: 4 splits 2 + 2, 5 as 2 + 3, 6 as 3 + 3 and 7 as 3 + 4.
int32_t FirstRowCount(int32_t count)
{
	if (count <= 3)
		return count;
	return count <= 5 ? 2 : 3;
}

CVec2 SizeOf(const IWindow *window)
{
	int32_t w = 0;
	int32_t h = 0;
	window->GetPlacement(nullptr, nullptr, &w, &h);
	return CVec2(static_cast<float>(w), static_cast<float>(h));
}
} // namespace

nstl::vector<SPricePlace> LayoutPrice(const NWorld::SResources &price, int32_t iconWidth, int32_t iconHeight,
	int32_t windowWidth, int32_t windowHeight)
{
	int32_t count = 0;
	for (int resource : PRICE_ORDER)
		count += price[resource] != 0 ? 1 : 0;
	const int32_t first = FirstRowCount(count);
	const int32_t second = count - first;
	const int32_t step = iconWidth + ICON_GAP;
	nstl::vector<SPricePlace> places;
	int32_t placed = 0;
	for (int resource : PRICE_ORDER)
	{
		// Zero amounts take no place, so the result may be empty and its index is not the resource
		// number; nResource carries that.
		if (price[resource] == 0)
			continue;
		const bool firstRow = placed < first;
		const int32_t inRow = firstRow ? placed : placed - first;
		const int32_t rowCount = firstRow ? first : second;
		SPricePlace place;
		place.nResource = resource;
		// Each row is centred on its own; the added ICON_GAP cancels the gap counted after the
		// last icon. Two icons 40 wide in a 300 wide window: step 50, (300 - 100 + 10) / 2 = 105,
		// so they stand at 105 and 155 with 105 left on the right.
		place.nX = (windowWidth - step * rowCount + ICON_GAP) / 2 + inRow * step;
		place.nY = firstRow ? windowHeight / 2 + 20 : windowHeight / 2 + iconHeight + 40;
		places.push_back(place);
		++placed;
	}
	return places;
}

// The names are joined by bare commas in the order of the keys; with no keys the heading stands
// alone.
nstl::wstring FormatRequirements(const nstl::vector<nstl::string> &keys, const NWorld::TTownBuildings &buildings)
{
	nstl::wstring text = u"<center>Requires: ";
	for (size_t i = 0; i < keys.size(); ++i)
	{
		if (i > 0)
			text += u",";
		text += GetBuildingName(buildings, keys[i]);
	}
	return text;
}

// Serialize does not save the observers, so an object made without arguments has to register them
// as well.
CBuildingInfoWindow::CBuildingInfoWindow() { RegisterObservers(); }

CBuildingInfoWindow::CBuildingInfoWindow(NWorld::IWorld *world, NWorld::IPlayer *player,
	NWorld::ITransceiver *transceiver, const nstl::string &building, const nstl::vector<nstl::string> &requiredKeys)
	: szBuilding(building), pPlayer(player), pWorld(world), pTransceiver(transceiver), required(requiredKeys)
{
	RegisterObservers();
}

void CBuildingInfoWindow::RegisterObservers()
{
	AddMemFunObserver<CBuildingInfoWindow>("BI_Cancel", &CBuildingInfoWindow::OnCancel);
	AddMemFunObserver<CBuildingInfoWindow>("close_window", &CBuildingInfoWindow::OnCancel);
	AddMemFunObserver<CBuildingInfoWindow>("BI_Buy", &CBuildingInfoWindow::OnBuy);
}

void CBuildingInfoWindow::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindowSimple *desc = dynamic_cast<const NDb::SWindowSimple *>(record);
	pRecord = const_cast<NDb::SWindowSimple *>(desc);
	CWindowSimple::InitByDesc(record);

	resourceIcons.clear();
	// The position in this list is the resource number by which LayOutPrice and GetResourceIcon
	// look icons up, so the order of the records matters.
	for (int32_t iconRecord : RESOURCE_ICON_RECORDS)
		resourceIcons.push_back(CObj<IWindow>(CreateWindowByDesc(NDb::Get<NDb::SWindowSimple>(iconRecord))));

	// Stays zero when the town or the building is not found, and then no icons are laid out.
	price = NWorld::SResources::Zero;
	NWorld::IAdvMapTown *town = GetOpenMapTown(pPlayer);
	const NWorld::STownBuilding *building = town != nullptr ? FindBuilding(town->GetBuildings(), szBuilding) : nullptr;
	IWindow *description = GetChild("Description", true);
	if (building != nullptr)
	{
		if (description != nullptr)
		{
			// The building's names are data: they are placed as text, never read as a format.
			nstl::wstring text = GetNextLevelName(*building);
			text += u", level ";
			text += ToWideNumber(static_cast<int64_t>(building->nLevel) + 1);
			text += u" upgrade from ";
			text += GetBuildingName(town->GetBuildings(), szBuilding);
			description->SetText(text);
		}
		price = GetNextLevelCost(*building);
		if (IWindow *prerequisites = GetChild("Prerequisites", true))
			prerequisites->SetText(FormatRequirements(required, town->GetBuildings()));
	}
	else if (description != nullptr)
		description->SetText(u"error");

	LayOutPrice();

	if (IWindow *buy = GetChild("Buy", true))
	{
		// The town alone decides whether Buy is enabled; the required keys are only displayed.
		const bool canBuild = town != nullptr && IsValid(pPlayer) &&
			town->CanUpgradeBuilding(pWorld, pPlayer->GetResources(), szBuilding) == NWorld::IAdvMapTown::TOWN_BUILD_OK;
		buy->Enable(canBuild);
	}
}

void CBuildingInfoWindow::LayOutPrice()
{
	if (resourceIcons.empty() || !resourceIcons[0])
		return;
	// The first icon's size stands for all of them, both in the layout and when each is placed.
	const CVec2 iconSize = SizeOf(resourceIcons[0]);
	const CVec2 size = SizeOf(this);
	IWindow *labelModel = GetChild("Res", true);
	const nstl::vector<SPricePlace> places = LayoutPrice(price, static_cast<int32_t>(iconSize.x),
		static_cast<int32_t>(iconSize.y), static_cast<int32_t>(size.x), static_cast<int32_t>(size.y));
	for (const SPricePlace &place : places)
	{
		IWindow *icon = resourceIcons[static_cast<size_t>(place.nResource)];
		if (icon == nullptr)
			continue;
		icon->SetPlacement(static_cast<float>(place.nX), static_cast<float>(place.nY), iconSize.x, iconSize.y, 0xF);
		AddChild(icon, true);
		if (labelModel == nullptr)
			continue;
		auto *label = dynamic_cast<NWidgets::CWindowStaticText *>(CreateWindowByDesc(labelModel->GetDesc()));
		if (label == nullptr)
			continue;
		CObj<IWindow> hold(label);
		// The text has to be set before it is measured, as the label is sized to its number and
		// centred under the icon: a text 20 wide under a 40 wide icon at 105 starts at 115.
		label->SetText(ToWideNumber(price[place.nResource]));
		const CTPoint<int32_t> textSize = label->GetTextSize();
		label->SetPlacement(place.nX + (iconSize.x - static_cast<float>(textSize.x)) / 2, place.nY + iconSize.y + 2,
			static_cast<float>(textSize.x), static_cast<float>(textSize.y), 0xF);
		AddChild(label, true);
	}
}

IWindow *CBuildingInfoWindow::GetResourceIcon(int resource) const
{
	return resource >= 0 && static_cast<size_t>(resource) < resourceIcons.size() ? resourceIcons[static_cast<size_t>(resource)].GetPtr()
																				  : nullptr;
}

void CBuildingInfoWindow::Draw(IUIVisitor *visitor)
{
	CWindowSimple::Draw(visitor);
	for (int resource = 0; resource < NWorld::SResources::COUNT; ++resource)
	{
		IWindow *icon = GetResourceIcon(resource);
		// Only icons that LayOutPrice has added to this window are painted over; an unused
		// resource's icon has no place here.
		if (icon == nullptr || price[resource] == 0 || icon->GetParent() != this)
			continue;
		const CTRect<float> rect = icon->GetAbsoluteRect();
		DrawTownPicture(visitor, NDb::Get<NDb::STexture>(GetResourcePictureRecord(resource)), rect.left, rect.top,
			rect.right - rect.left, rect.bottom - rect.top);
	}
}

bool CBuildingInfoWindow::OnCancel(const SGameMessage &)
{
	// Detaching may drop the last reference to the window, so this one keeps it alive until the
	// method returns.
	CObj<CWindow> hold = this;
	DetachFromParent();
	return true;
}

bool CBuildingInfoWindow::OnBuy(const SGameMessage &)
{
	CObj<CWindow> hold = this;
	DetachFromParent();
	// This window observes the same message through OnCancel, so it leaves its parent before
	// posting; BUY_VALUE marks the closing as a purchase.
	NInput::PostEvent("close_window", BUY_VALUE, 0);
	return true;
}

int CBuildingInfoWindow::Serialize(IBinSaver &saver)
{
	saver.AddBase<NWidgets::CWindowSimple>(this);
	saver.Add(2, &szBuilding);
	saver.AddRecordRef(3, &pRecord);
	saver.AddPtr(4, &pPlayer);
	saver.AddPtr(5, &pWorld);
	saver.Add(6, &resourceIcons);
	saver.AddPtr(7, &pTransceiver);
	saver.Add(8, &required);
	saver.Add(9, &price);
	return 0;
}

// Answers null without a parent or a window record. The local reference ends on return, so from
// then on the window lives through its parent, and a caller that needs it longer must hold it.
CBuildingInfoWindow *ShowBuildingInfo(IWindow *parent, NWorld::IWorld *world, NWorld::IPlayer *player,
	NWorld::ITransceiver *transceiver, const nstl::string &building, const nstl::vector<nstl::string> &required)
{
	NDb::SWindowSimple *record = NDb::Get<NDb::SWindowSimple>(CBuildingInfoWindow::WINDOW_RECORD);
	if (parent == nullptr || record == nullptr)
		return nullptr;
	CObj<CBuildingInfoWindow> window = new CBuildingInfoWindow(world, player, transceiver, building, required);
	window->InitByDesc(record);
	const CVec2 parentSize = SizeOf(parent);
	const CVec2 size = SizeOf(window);
	// The centred corner is cut to whole units: a 401 wide window over a 1024 wide parent stands
	// at 311, not 311.5.
	window->SetPlacement(static_cast<float>(static_cast<int32_t>((parentSize.x - size.x) * 0.5f)),
		static_cast<float>(static_cast<int32_t>((parentSize.y - size.y) * 0.5f)), size.x, size.y, 0xF);
	window->SetPriority(parent->GetPriority() + 1);
	parent->AddChild(window, true);
	return window;
}
} // namespace NUI
