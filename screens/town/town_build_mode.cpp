// The town screen's buildings: picking them in the scene, the clicks on
// them, build mode with its previews and confirmation, and "build_all".
#include "screens/town/town_screen.h"

#include "misc/string_utils.h"
#include "scene/nodes/scene_nodes.h"
#include "scene/view/game_view.h"
#include "screens/boxes/message_box.h"
#include "screens/commands/town_screen_commands.h"
#include "screens/cursor/pick.h"
#include "screens/cursor/pick_ray.h"
#include "screens/fort/balista_box.h"
#include "screens/town/mage_guild.h"
#include "screens/town/town_texts.h"
#include "world/advmap/town_building_cmd.h"
#include "world/advmap/town_view_commands.h"
#include "world/game/game_control_commands.h"

namespace NUI
{
namespace
{
const char16_t *const DESCRIPTION_FONT = u"<font face=System size=32><color=yellow>";
const char16_t *const BUILD_QUESTION = u"Are you sure to build it in ";
// What "build_all" adds when the running budget cannot pay a level.
const NWorld::SResources BUILD_ALL_TOP_UP(100, 100, 100, 100, 100, 100, 100000);

// The point is in screen units, as PickBuilding and its pick ray take it.
CVec2 UnpackPoint(int32_t value)
{
	return CVec2(static_cast<float>(NInput::GetPackedMouseX(value)), static_cast<float>(NInput::GetPackedMouseY(value)));
}

// A building is previewed when its next level can be built now, or when only resources or the
// cooldown hold it back. With a different status it gets no preview, and PickBuilding then passes
// over it in build mode.
bool IsPreviewStatus(int32_t status)
{
	return status == NWorld::IAdvMapTown::TOWN_BUILD_OK || status == NWorld::IAdvMapTown::TOWN_BUILD_RESOURCES ||
		status == NWorld::IAdvMapTown::TOWN_BUILD_COOLDOWN;
}
} // namespace

// Returns the key of the building under a screen point, or an empty string. It also writes cost
// and the description, so the latest call decides what Draw shows beside the cost bar and what
// price the build question names.
nstl::string CTownScreen::PickBuilding(const CVec2 &point)
{
	NWorld::ITown *town = GetTown();
	NWorld::IAdvMapTown *mapTown = GetMapTown();
	if (town == nullptr || mapTown == nullptr || !camera)
		return nstl::string();
	// Both are reset before the pick, so that a miss leaves no price or name of the building hit
	// before.
	cost = NWorld::SResources::Zero;
	SetDescription(nstl::wstring());

	SPickHit hit;
	const SPickQuery query = MakePickRay(this, camera, point, 0);
	if (!PickInScene(query, &hit, [](CObjectBase *object) { return IsValid(object); }) || hit.object == nullptr)
		return nstl::string();
	// The scenery is picked as its object set, the member told by its part id.
	const bool hitScenery = hit.object == town->GetObjectSet();
	for (const auto &[key, building] : mapTown->GetBuildings())
	{
		NWorld::IModObject *model = town->FindModObject(key);
		if (model == nullptr)
			continue;
		const bool hitThis = hit.object == static_cast<CObjectBase *>(model) ||
			(hitScenery && town->GetObjectPartId(model) == hit.part);
		if (!hitThis)
			continue;
		// Outside build mode a hit is enough, whatever the building's level; cost stays zero and
		// the description empty.
		if (bBuildMode == 0)
			return key;
		// A building without a preview cannot be chosen here, so the search goes on and normally
		// ends with the empty key.
		if (!IsPreviewed(key))
			continue;
		cost = GetNextLevelCost(building);
		nstl::wstring text = DESCRIPTION_FONT;
		text += GetNextLevelName(building);
		SetDescription(text);
		return key;
	}
	return nstl::string();
}

bool CTownScreen::OnLeftButtonDown(const SGameMessage &message)
{
	// While the question is open, szSelected must stay as it is, since OnYes builds whatever it
	// holds then.
	if (FindMessageBox() != nullptr)
		return false;
	// The key is kept in a member because the answer to the question arrives later, in a message
	// of its own.
	szSelected = PickBuilding(UnpackPoint(message.value));
	if (szSelected.empty())
		return true;
	NWorld::IAdvMapTown *mapTown = GetMapTown();
	if (bBuildMode != 0)
	{
		const NWorld::STownBuilding *building = mapTown != nullptr ? FindBuilding(mapTown->GetBuildings(), szSelected) : nullptr;
		if (building == nullptr || !IsValid(pPlayer))
			return true;
		// The status is asked again at the click, as the resources may have changed since
		// EnterBuildMode filled previewed. It decides only which buttons the box gets: a refused
		// building still shows its name and price.
		const int32_t status = mapTown->CanUpgradeBuilding(pWorld, pPlayer->GetResources(), szSelected);
		nstl::wstring text = BUILD_QUESTION;
		text += mapTown->GetName();
		text += u" ?";
		// cost was set by the PickBuilding call above, and BUILD_BOX_ID is what OnYes knows the
		// answer by.
		ShowTitledMessageBox(screenWindow, GetNextLevelName(*building), text, cost, BUILD_BOX_ID, 0,
			status == NWorld::IAdvMapTown::TOWN_BUILD_OK ? BUILD_BOX_BUTTONS : REFUSED_BOX_BUTTONS);
		return true;
	}
	if (szSelected == "mage_guild")
		PushInterfaceCommand(CreateMageGuildCommand(pWorld, pPlayer, pTransceiver));
	else if (szSelected == "blacksmith" || szSelected == "Shipyard")
	{
		NWorld::ITown *town = GetTown();
		// GetHero(true) is the hero in the garrison; without one the click does nothing.
		if (town != nullptr && town->GetHero(true) != nullptr && IsValid(pPlayer))
			ShowBalistaBox(screenWindow, town->GetHero(true), pPlayer->GetResources().nGold, this);
	}
	else if (szSelected == "tavern")
		HireTavernHero();
	else if (szSelected == "fort")
		PushInterfaceCommand(CreateFortScreenCommand(pWorld, pPlayer, pTransceiver));
	else if (szSelected == "town_hall")
		EnterBuildMode();
	return true;
}

bool CTownScreen::OnYes(const SGameMessage &message)
{
	// The answer of another box is taken and ignored.
	if (message.value != BUILD_BOX_ID)
		return true;
	// Build mode ends first, so the commands that put the real levels back are posted before the
	// upgrade. szSelected is untouched by this and still names the building.
	LeaveBuildMode();
	if (IsValid(pTransceiver) && GetTown() != nullptr && !szSelected.empty())
		pTransceiver->AddCommand(new NWorld::CUpgradeTownBuildingCmd(pPlayer, GetTown(), szSelected));
	return true;
}

void CTownScreen::EnterBuildMode()
{
	// The flag and the fade are set before the checks below, so build mode starts even without a
	// town or player, only with no previews.
	bBuildMode = 1;
	fade.Restart(BUILD_FADE_SECONDS, 1.0f, BUILD_DIM);
	previewed.clear();
	previews.clear();
	shownLevels.clear();
	cost = NWorld::SResources::Zero;
	SetDescription(nstl::wstring());
	NWorld::ITown *town = GetTown();
	NWorld::IAdvMapTown *mapTown = GetMapTown();
	if (town == nullptr || mapTown == nullptr || !IsValid(pPlayer))
		return;
	for (const auto &[key, building] : mapTown->GetBuildings())
	{
		const int32_t status = mapTown->CanUpgradeBuilding(pWorld, pPlayer->GetResources(), key);
		if (!IsPreviewStatus(status))
			continue;
		// The real level is remembered for LeaveBuildMode to show again.
		shownLevels[key] = building.nLevel;
		// The key's presence makes the building previewed and the value 1 makes it tinted. A
		// building of level 1 that lacks resources gets shownLevels 1, previewed 1 and a tinted
		// model of level 2.
		previewed[key] = status == NWorld::IAdvMapTown::TOWN_BUILD_OK ? 0 : 1;
		MakePreview(key, building.nLevel + 1, status != NWorld::IAdvMapTown::TOWN_BUILD_OK);
	}
	// The town's own scene shows the next levels while build mode lasts.
	if (IsValid(pTransceiver))
		for (const auto &[key, level] : shownLevels)
			pTransceiver->AddCommand(new NWorld::CShowBuildingUpgradeCmd(town, key, level + 1));
}

// Puts the model of the given level into the preview view, which SetupViews must have made before.
// Without that view or the building's object nothing is added.
void CTownScreen::MakePreview(const nstl::string &key, int32_t level, bool tinted)
{
	NWorld::ITown *town = GetTown();
	NWorld::IModObject *building = town != nullptr ? town->FindModObject(key) : nullptr;
	if (!pPreviewView || building == nullptr)
		return;
	const NDb::SModel *model = building->GetModel(level, building->GetVariant());
	nstl::vector<NGScene::SGeometryPart> parts;
	pPreviewView->CreateGeometryParts(model, &parts, 0, 0);
	// The models of the town's buildings stand where the scene shows them: the identity places them.
	NGScene::SFixedPlacement placement;
	MakeFBTransformScale(&placement.value, CVec3(0, 0, 0), 1.0f);
	SBuildingPreview preview;
	preview.object = pPreviewView->CreateAnimatedObject(parts, placement, NGScene::SObjectBound(), nullptr, NGScene::SCreateInfo(), nullptr);
	if (tinted && preview.object)
	{
		// One colorer serves all tinted previews; it is made for the first of them and kept for
		// later ones.
		if (!pTint)
			pTint = new NGScene::CPostColorer(new NGScene::CCVec4(CVec4(1, 0, 0, 0)));
		nstl::vector<CObj<CObjectBase>> objects;
		objects.push_back(preview.object);
		preview.tinted = pPreviewView->ApplyPostProcess(objects, pTint);
	}
	// The entry holds both the object and its tint, so clearing the map lets go of both.
	previews[key] = preview;
}

// Undoes EnterBuildMode: the fade runs backwards, the previews go, and each building shown a level
// higher gets its real level back.
void CTownScreen::LeaveBuildMode()
{
	bBuildMode = 0;
	fade.Restart(BUILD_FADE_SECONDS, BUILD_DIM, 1.0f);
	previewed.clear();
	previews.clear();
	cost = NWorld::SResources::Zero;
	SetDescription(nstl::wstring());
	NWorld::ITown *town = GetTown();
	if (town == nullptr || !IsValid(pTransceiver))
		return;
	// The map is left filled; the next EnterBuildMode clears it.
	for (const auto &[key, level] : shownLevels)
		pTransceiver->AddCommand(new NWorld::CShowBuildingUpgradeCmd(town, key, level));
}

// Posts one upgrade command for each missing level of each building, with money commands in
// between where the budget runs short.
void CTownScreen::BuildAll()
{
	NWorld::ITown *town = GetTown();
	NWorld::IAdvMapTown *mapTown = GetMapTown();
	if (town == nullptr || mapTown == nullptr || !IsValid(pPlayer) || !IsValid(pTransceiver))
		return;
	// A local copy that follows the spending of the posted commands, so the shortage is noticed at
	// the right level.
	NWorld::SResources budget = pPlayer->GetResources();
	// A building at level 1 with a maximum of 3 runs through levels 1 and 2 and gets two commands;
	// a negative level gets none.
	for (const auto &[key, building] : mapTown->GetBuildings())
		for (int32_t level = building.nLevel; level >= 0 && level < building.nMaxLevel; ++level)
		{
			// levelCosts[level] is the price of going from level to level + 1. A level beyond the
			// end of the table counts as free.
			const NWorld::SResources price =
				static_cast<size_t>(level) < building.levelCosts.size() ? building.levelCosts[static_cast<size_t>(level)]
																		: NWorld::SResources::Zero;
			// A count below 1 means the price cannot be paid even once. The money command is
			// posted ahead of the upgrade that needs it.
			if (budget.GetAffordableCount(price) < 1.0f)
			{
				pTransceiver->AddCommand(new NWorld::CAddPlayerMoneyCmd(pPlayer));
				budget += BUILD_ALL_TOP_UP;
			}
			budget -= price;
			pTransceiver->AddCommand(new NWorld::CUpgradeTownBuildingCmd(pPlayer, town, key));
		}
}
} // namespace NUI
