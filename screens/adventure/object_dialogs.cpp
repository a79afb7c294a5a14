// The boxes of the world log's dialog entries: each kind of entry becomes its
// box (or, for a cut scene, a world command), the question boxes remember
// what their answers need, and every entry handled is taken off the log.
#include "misc/string_utils.h"
#include "render/render_world.h"
#include "screens/adventure/adventure_screen.h"
#include "screens/adventure/dwelling_hire.h"
#include "screens/adventure/log_sounds.h"
#include "screens/adventure/upgrade_boxes.h"
#include "screens/boxes/message_box.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/dialog_entries.h"
#include "world/combat/combat_abilities.h"
#include "world/game/game_control_commands.h"
#include "world/state/rm_base.h"

namespace NUI
{
namespace
{
// Button sets: OK alone for news, Cancel alone where there is nothing to accept, both for a
// question.
constexpr int32_t BUTTONS_OK = CWindowMessageBox::BUTTON_OK;
constexpr int32_t BUTTONS_CANCEL = CWindowMessageBox::BUTTON_CANCEL;
constexpr int32_t BUTTONS_OK_CANCEL = CWindowMessageBox::BUTTON_OK | CWindowMessageBox::BUTTON_CANCEL;

nstl::vector<NDb::STexture *> Pictures(const nstl::vector<NWorld::TDialogIcon> &icons)
{
	nstl::vector<NDb::STexture *> pictures;
	for (const NWorld::TDialogIcon &icon : icons)
		pictures.push_back(icon.GetPtr());
	return pictures;
}

nstl::wstring Wide(const char *text) { return NStr::ToWideString(nstl::string(text)); }

// Box parameters name objects by their world id: an address would neither
// fit the parameter nor survive a saved game.
int32_t ObjectId(CObjectBase *object)
{
	auto *worldObject = dynamic_cast<NWorld::CRMBase *>(object);
	// 0 stands for a null object or one that is not a CRMBase.
	return worldObject != nullptr ? worldObject->GetObjectID() : 0;
}

// The question of a dwelling's hiring: how many of its first creatures the
// player can pay for, or that the money does not reach; nothing when the
// dwelling has no creatures left.
void ShowHiringQuestion(IWindow *parent, NWorld::IPlayer *player, CObjectBase *dwellingObject)
{
	auto *dwelling = dynamic_cast<NWorld::IAdvMapDwelling *>(dwellingObject);
	if (!IsValid(dwelling) || !IsValid(player))
		return;
	// The count and price shown are those of the moment the box is built; the box parameter
	// carries only the dwelling's id.
	const SDwellingHire hire = PlanDwellingHire(dwelling, player->GetResources());
	if (!hire.bFound)
		return;
	const nstl::wstring name = NWorld::GetCreatureName(hire.nCreature);
	const int32_t parameter = ObjectId(dwellingObject);
	if (hire.nCount > 0)
	{
		nstl::wstring text = Wide(NStr::FormatToStaticBuffer("Do you want to hire %d ", hire.nCount));
		text += name;
		text += u"(s)?";
		NWorld::SResources total;
		// Multiplied resource by resource: 3 creatures at 200 of one kind show 600 of it.
		for (int i = 0; i < NWorld::SResources::COUNT; ++i)
			total[i] = hire.price[i] * hire.nCount;
		ShowTitledMessageBox(parent, nstl::wstring(u"Hiring"), text, total, 2, parameter, BUTTONS_OK_CANCEL);
		return;
	}
	nstl::wstring text(u"You have not enough money to hire ");
	text += name;
	text += u"(s)?";
	// The same number 2 as the question above, but with Cancel alone there is no hiring to
	// confirm.
	ShowMessageBox(parent, text, 2, parameter, BUTTONS_CANCEL);
}
} // namespace

bool CAdventureScreen::ShowInteractiveObjectDialog(NWorld::IWorldDialogLogEntry *entry)
{
	using namespace NWorld;
	// An entry of another player is refused before anything happens: no sound, no box and no
	// command to remove it.
	if (!IsValid(entry) || !IsValid(world) || entry->GetPlayer() != player.GetPtr())
		return false;
	// The entry stays alive while its box is built, whatever the box does to the log.
	const CObj<CObjectBase> hold(dynamic_cast<CObjectBase *>(entry));
	// The sound needs a current view with a render world; without one the box still opens in
	// silence.
	if (NDb::SSound *sound = entry->GetSound())
		if (SCameraView *view = GetCurrentView(); view != nullptr && view->renderWorld)
			PlayLogSound(view->renderWorld->GetSoundScene(), sound->GetRecordNumber(), world->GetWorldTime());
	IWindow *parent = GetScreenWindow();
	// A kind that needs data from its entry casts it to its own class first. If the cast fails no
	// box opens, but control still reaches the removal at the end, as it does for kinds not
	// listed.
	switch (entry->GetType())
	{
	case DIALOG_CHEST:
		if (auto *chest = dynamic_cast<CChestDialogLogEntry *>(entry))
			OpenChestBox(parent, this, chest->GetHero(), chest->GetGold(), chest->GetExperience());
		break;
	case DIALOG_TREASURE:
		if (auto *treasure = dynamic_cast<CTreasureDialogLogEntry *>(entry))
			ShowTitledMessageBox(
				parent, treasure->GetFirstText(), treasure->GetSecondText(), treasure->GetAmounts(), 0, 0, BUTTONS_OK);
		break;
	case DIALOG_LEVEL_UP:
		// No box for a hero that is gone; MayShowDialogEntryNow lets such an entry through, so it
		// can be removed here.
		if (auto *levelUp = dynamic_cast<CLevelUpDialogLogEntry *>(entry); levelUp != nullptr && IsValid(levelUp->GetHero()))
			OpenLevelUpBox(parent, GetTooltipWindow(), levelUp->GetHero(), levelUp->GetLevel(), levelUp->GetStat(),
				levelUp->GetChoices(), this);
		break;
	case DIALOG_HERO_VISIT:
		if (auto *visit = dynamic_cast<CHeroVisitDialogLogEntry *>(entry))
		{
			nstl::vector<NDb::STexture *> pictures;
			for (const CHeroVisitDialogLogEntry::TIcon &icon : visit->GetItemIcons())
				pictures.push_back(icon.GetPtr());
			ShowItemsMessageBox(
				parent, visit->GetTitle(), visit->GetText(), pictures, visit->GetItemTexts(), 0, 0, BUTTONS_OK);
		}
		break;
	case DIALOG_DWELLING_VISIT:
		if (auto *dwellingVisit = dynamic_cast<CHeroVisitDwellingDialogLogEntry *>(entry))
			ShowHiringQuestion(parent, player.GetPtr(), dwellingVisit->GetDwelling());
		break;
	case DIALOG_FIGHT_GUARDS:
		if (auto *guards = dynamic_cast<CFightGuardsDialogLogEntry *>(entry))
		{
			// Stored before the box opens, because the call passes only the numbers 3 and 0, not
			// the hero or the building. The flee, join and ship questions write questionHero too,
			// so a later question replaces what an earlier one stored.
			questionHero = guards->GetHero();
			questionGuarded = guards->GetGuarded();
			ShowMessageBox(parent, nstl::wstring(u"<center>Building is guarded<br>Do you want to fight the guards?"), 3, 0,
				BUTTONS_OK_CANCEL);
		}
		break;
	case DIALOG_FLEE_FIGHT:
		if (auto *flee = dynamic_cast<CFleeFightDialogLogEntry *>(entry))
		{
			questionHero = flee->GetHero();
			questionMonster = flee->GetMonster();
			ShowMessageBox(parent,
				nstl::wstring(u"<center>Creatures flee in fear of your great army.<br>Pursue and fight?"), 4, 0,
				BUTTONS_OK_CANCEL);
		}
		break;
	case DIALOG_JOIN_FLEE:
		if (auto *join = dynamic_cast<CJoinFleeDialogLogEntry *>(entry))
		{
			questionHero = join->GetHero();
			questionMonster = join->GetMonster();
			// Slot, price and value are copied along with hero and monster, since the entry itself
			// is queued for removal below as soon as the box is up.
			questionCount = join->GetJoinSlot();
			questionCost = join->GetPrice();
			questionAmount = join->GetValue();
			// A zero price asks for a plain yes or no; any other lists its icons and texts. Both
			// pass 5, so the stored questionCost is what tells the two apart.
			if (questionCost.IsZero())
				ShowMessageBox(parent,
					nstl::wstring(u"<center>Creatures with desire of greater glory want to join!<br>Accept?"), 5, 0,
					BUTTONS_OK_CANCEL);
			else
				ShowItemsMessageBox(parent, nstl::wstring(), nstl::wstring(u"<center>Creatures want to join for gold. Pay and join?"),
					Pictures(join->GetPriceIcons()), join->GetPriceTexts(), 5, 0, BUTTONS_OK_CANCEL);
		}
		break;
	case DIALOG_BUILD_SHIP:
		if (auto *ship = dynamic_cast<CBuildShipDialogLogEntry *>(entry))
		{
			questionHero = ship->GetHero();
			// The ship's price is only shown, not stored; what is kept is the hero and the
			// shipyard.
			questionShipyard = ship->GetShipyard();
			ShowItemsMessageBox(parent, nstl::wstring(u"Shipyard"), nstl::wstring(u"Do you want to build ship?"),
				Pictures(ship->GetPriceIcons()), ship->GetPriceTexts(), 6, 0, BUTTONS_OK_CANCEL);
		}
		break;
	case DIALOG_VICTORY:
		if (auto *victory = dynamic_cast<CVictoryDialogLogEntry *>(entry))
			ShowMessageBox(parent, victory->GetText(), 7, 0, BUTTONS_OK);
		break;
	case DIALOG_CUT_SCENE:
		// No box here: the scene is entered by a command stamped with the current world time. It
		// is queued before the removal below, and without a transceiver neither is sent.
		if (auto *cutScene = dynamic_cast<CCutSceneLogEntry *>(entry); cutScene != nullptr && transceiver)
			transceiver->AddCommand(new CEnterCutsceneCmd(entry->GetPlayer(), cutScene->GetCutScene(), world->GetWorldTime()));
		break;
	case DIALOG_INTERACTIVE:
		ShowMessageBox(parent, nstl::wstring(u"You are touching unknown interactive object."), 0, 0, BUTTONS_OK);
		break;
	default:
		break;
	}
	// The entry leaves the log by command, not directly; hold keeps it alive until this method
	// returns.
	if (transceiver)
		transceiver->AddCommand(new CRemoveLogEntry(world, dynamic_cast<CObjectBase *>(entry)));
	// True means the entry was handled, not that a box opened.
	return true;
}

} // namespace NUI
