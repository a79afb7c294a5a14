// The adventure screen's presentation of the world log and the answers of
// its question boxes and upgrade boxes. Every answer is a world command
// posted to the transceiver; the screen changes nothing in the world itself.
//
// Whose entries this screen takes off the log: only its own player's. A
// computer player's dialog never reaches the log (the log answers it at
// once) and its floating messages are never added, so nothing waits on a
// computer player; an entry of another human player (a network game) waits
// for that player's own screen, which removes it through the shared commands.
#include "misc/string_utils.h"
#include "render/render_world.h"
#include "screens/adventure/adventure_screen.h"
#include "screens/adventure/dwelling_hire.h"
#include "screens/adventure/log_presentation.h"
#include "screens/adventure/log_sounds.h"
#include "screens/boxes/message_box.h"
#include "screens/cameras/camera.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/attack_hero_cmd.h"
#include "world/advmap/hero_map_commands.h"
#include "world/advmap/hire_creatures_cmd.h"
#include "world/advmap/visit_commands.h"
#include "world/combat/combat_abilities.h"
#include "world/game/game_control_commands.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/dialog_log_entry.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/message.h"
#include "world/state/version_tracker.h"

namespace NUI
{
namespace
{
// Box ids of the adventure screen's questions.
enum EQuestionBox
{
	BOX_END_OF_GAME = 1,
	BOX_DWELLING = 2,
	BOX_GUARDED = 3,
	BOX_FLEEING = 4,
	BOX_JOINING = 5,
	BOX_SHIPYARD = 6,
	BOX_VICTORY = 7,
};

NSound::ISoundScene *GetSoundScene(SCameraView *view)
{
	return view != nullptr && view->renderWorld ? view->renderWorld->GetSoundScene() : nullptr;
}
} // namespace

bool CAdventureScreen::PresentLogEntry(CObjectBase *entry)
{
	if (!IsValid(entry) || entry == lastLogEntry.GetPtr() || !IsValid(world) || !IsValid(player))
		return false;
	if (auto *dialog = dynamic_cast<NWorld::IWorldDialogLogEntry *>(entry))
	{
		// A dialog waits while the camera flies to a moving hero, and a
		// level-up waits for the level-ups before it.
		if ((camera && camera->IsFollowing()) || !MayShowDialogEntryNow(dialog))
			return false;
		lastLogEntry = entry;
		ShowInteractiveObjectDialog(dialog);
		return true;
	}
	auto *message = dynamic_cast<NWorld::CMessage *>(entry);
	if (message == nullptr || !transceiver)
		return false;
	const uint32_t now = transceiver->GetDisplayTime();
	if (!GetFloatingIcons().NoneStartedWithin(now, MESSAGE_SPACING))
		return false;
	lastLogEntry = entry;
	if (message->GetPlayer() != player.GetPtr())
		return false;
	if (NDb::SSound *sound = message->GetSound())
		PlayLogSound(GetSoundScene(GetCurrentView()), sound->GetRecordNumber(), now);
	CObj<NGScene::CIconOutliner> outliner = new NGScene::CIconOutliner(0, 2, 0, 0);
	outliner->SetItems(MakeMessageItems(*message));
	GetFloatingIcons().Add(
		now + MESSAGE_START_DELAY, message->GetPosition(), CVec2(MESSAGE_DRIFT_X, MESSAGE_DRIFT_Y), MESSAGE_DURATION, outliner);
	transceiver->AddCommand(new NWorld::CRemoveLogEntry(world, entry));
	return false;
}

bool CAdventureScreen::OnMBYes(const SGameMessage &message)
{
	if (!IsValid(world) || !transceiver)
		return false;
	NWorld::IAdvMapHero *hero = questionHero.GetPtr();
	switch (message.value)
	{
	case BOX_END_OF_GAME:
		transceiver->AddCommand(new NWorld::CEndOfGameCmd(world));
		return true;
	case BOX_DWELLING:
		HireAtDwelling(message.parameter);
		return true;
	case BOX_GUARDED:
		transceiver->AddCommand(new NWorld::CAttackHeroCmd(world, hero, dynamic_cast<CObjectBase *>(questionGuarded.GetPtr())));
		return true;
	case BOX_FLEEING:
		transceiver->AddCommand(new NWorld::CAttackHeroCmd(world, hero, dynamic_cast<CObjectBase *>(questionMonster.GetPtr())));
		return true;
	case BOX_JOINING:
	{
		auto *band = dynamic_cast<NWorld::IAdvMapGuarded *>(questionMonster.GetPtr());
		// Creatures that left or a hero that fell in the meantime: nothing joins.
		if (!IsValid(band) || band->GetGuards().empty() || !IsValid(hero))
			return true;
		transceiver->AddCommand(
			new NWorld::CJoinCreatureCmd(world, hero->GetHero(), band->GetGuards()[0], questionCount, questionCost));
		transceiver->AddCommand(new NWorld::CRemoveObjectCmd(world, dynamic_cast<CObjectBase *>(band)));
		return true;
	}
	case BOX_SHIPYARD:
		if (IsValid(hero))
			transceiver->AddCommand(new NWorld::CBuildShipCmd(world, hero->GetPlayer(), questionShipyard));
		return true;
	case BOX_VICTORY:
		QueueMainMenu();
		return true;
	default:
		return false;
	}
}

bool CAdventureScreen::OnMBNo(const SGameMessage &message)
{
	if (!IsValid(world) || !transceiver)
		return false;
	CObjectBase *monster = dynamic_cast<CObjectBase *>(questionMonster.GetPtr());
	switch (message.value)
	{
	case BOX_END_OF_GAME:
	case BOX_DWELLING:
	case BOX_SHIPYARD:
		return true;
	case BOX_FLEEING:
		transceiver->AddCommand(new NWorld::CRemoveObjectCmd(world, monster));
		return true;
	case BOX_JOINING:
		transceiver->AddCommand(new NWorld::CRemoveObjectCmd(world, monster));
		transceiver->AddCommand(new NWorld::CTakeChestCmd(world, questionHero, 0, questionAmount));
		return true;
	default:
		return false;
	}
}

void CAdventureScreen::HireAtDwelling(int32_t dwellingParameter)
{
	NWorld::CRMVersionTracker *tracker = IsValid(world) ? world->GetVersionTracker() : nullptr;
	CObjectBase *dwellingObject = tracker != nullptr ? tracker->GetObject(dwellingParameter) : nullptr;
	auto *dwelling = dynamic_cast<NWorld::IAdvMapDwelling *>(dwellingObject);
	auto *mapHero = dynamic_cast<NWorld::IAdvMapHero *>(selected.GetPtr());
	if (!IsValid(dwelling) || !IsValid(mapHero) || !IsValid(player) || !transceiver)
		return;
	NWorld::CHero *hero = mapHero->GetHero();
	// Creatures of the dwellings that sell none join for nothing; the
	// others are paid for (the question showed their price).
	if (!dwelling->CanHire())
	{
		const SDwellingHire offer = GetFirstDwellingOffer(dwelling);
		if (!offer.bFound)
			return;
		nstl::wstring text = NStr::ToWideString(nstl::string(NStr::FormatToStaticBuffer("%d", offer.nAvailable)));
		text += u" ";
		text += NWorld::GetCreatureName(offer.nCreature);
		text += u" join to you.";
		ShowMessageBox(GetScreenWindow(), text, 0, 0, CWindowMessageBox::BUTTON_OK);
		transceiver->AddCommand(new NWorld::CHireCreaturesCmd(hero, dwellingObject, offer.nCreature, offer.nAvailable, true));
		return;
	}
	const SDwellingHire hire = PlanDwellingHire(dwelling, player->GetResources());
	// What the world would refuse is not posted: a trial run asks it first.
	const CObj<NWorld::CWorldCmd> trial =
		hire.bFound ? new NWorld::CHireCreaturesCmd(hero, dwellingObject, hire.nCreature, hire.nCount, false) : nullptr;
	if (trial && transceiver->ExecuteNow(trial))
	{
		transceiver->AddCommand(new NWorld::CHireCreaturesCmd(hero, dwellingObject, hire.nCreature, hire.nCount, false));
		return;
	}
	ShowMessageBox(GetScreenWindow(), nstl::wstring(u"Error occured due creature hiring"), 0, 0, CWindowMessageBox::BUTTON_CANCEL);
}

void CAdventureScreen::OnSpellSelected(const NDb::SSpell *spell, CObjectBase *caster)
{
	auto *hero = dynamic_cast<NWorld::IAdvMapHero *>(caster);
	if (!IsValid(hero) || spell == nullptr || !IsValid(world) || !transceiver)
		return;
	auto *record = const_cast<NDb::SSpell *>(spell);
	if (NWorld::IsSpellTargeted(hero->GetHero(), spell))
	{
		// The next left click on the map casts it.
		pendingSpell = record;
		spellCaster = caster;
		return;
	}
	transceiver->AddCommand(new NWorld::CCastAdvSpellCmd(world, hero, record, NWorld::TCell(0, 0)));
}

void CAdventureScreen::Upgrade(NWorld::CHero *hero, int32_t level, int32_t skill, int32_t primaryStat)
{
	if (IsValid(world) && transceiver)
		transceiver->AddCommand(new NWorld::CLevelUpCmd(world, hero, skill, primaryStat, level));
}

bool CAdventureScreen::ServeNetwork(int32_t, int32_t)
{
	if (!transceiver)
		return false;
	transceiver->ProcessNetwork();
	return true;
}

void CAdventureScreen::TakeChest(CObjectBase *hero, int32_t gold, int32_t experience)
{
	if (IsValid(world) && transceiver)
		transceiver->AddCommand(new NWorld::CTakeChestCmd(world, dynamic_cast<NWorld::IAdvMapHero *>(hero), gold, experience));
}
} // namespace NUI
