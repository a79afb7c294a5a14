/*
 * Builds the dialog entries of the world log and passes them through the saver. Each constructor
 * here hands tracker, player and sound to the entry base and keeps what its own dialog shows; the
 * classes differ only in those fields. The arrival code creates some of these entries and adds
 * them to the log, and AnswerDialogEntry later reads them back by kind through their getters. In
 * each Serialize the chunk numbers identify the fields, so a field and its number must stay
 * paired.
 */
#include "world/advmap/dialog_entries.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_object_base.h"
#include "world/kingdom/hero.h"
#include "world/state/player_interface.h"

// Each registration ties a class to its CLASS_ID, so an entry can be created from the number
// alone. That is why each class has a default constructor: Serialize fills the empty object
// afterwards.
REGISTER_CLASS(NWorld::CChestDialogLogEntry::CLASS_ID, NWorld::CChestDialogLogEntry)
REGISTER_CLASS(NWorld::CTreasureDialogLogEntry::CLASS_ID, NWorld::CTreasureDialogLogEntry)
REGISTER_CLASS(NWorld::CHeroVisitDwellingDialogLogEntry::CLASS_ID, NWorld::CHeroVisitDwellingDialogLogEntry)
REGISTER_CLASS(NWorld::CFightGuardsDialogLogEntry::CLASS_ID, NWorld::CFightGuardsDialogLogEntry)
REGISTER_CLASS(NWorld::CFleeFightDialogLogEntry::CLASS_ID, NWorld::CFleeFightDialogLogEntry)
REGISTER_CLASS(NWorld::CJoinFleeDialogLogEntry::CLASS_ID, NWorld::CJoinFleeDialogLogEntry)
REGISTER_CLASS(NWorld::CBuildShipDialogLogEntry::CLASS_ID, NWorld::CBuildShipDialogLogEntry)
REGISTER_CLASS(NWorld::CCutSceneLogEntry::CLASS_ID, NWorld::CCutSceneLogEntry)
REGISTER_CLASS(NWorld::CInteractiveDialogLogEntry::CLASS_ID, NWorld::CInteractiveDialogLogEntry)

namespace NWorld
{
// ---- Chest

CChestDialogLogEntry::CChestDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound, CObjectBase *hero,
	int32_t gold, int32_t experience)
	: CBaseDialogLogEntry(tracker, player, sound), pHero(hero), nGold(gold), nExperience(experience)
{
}

// The fields are handed over by address, so one list of calls can serve both writing and reading.
int CChestDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseDialogLogEntry>(this);
	// Own fields start at 2 because the base part takes chunk 1.
	saver.AddPtr(2, &pHero);
	// Raw chunks hold the bytes of the variable as they are, so changing the type of this field
	// changes the saved data too.
	SaveRaw(saver, 3, &nGold);
	SaveRaw(saver, 4, &nExperience);
	return 0;
}

// ---- Treasure

int CTreasureDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseDialogLogEntry>(this);
	saver.AddPtr(2, &pObject);
	// All amounts go out as one block, so the chunk depends on the size and member order of
	// SResources.
	SaveRaw(saver, 3, &amounts);
	saver.AddWString(4, &firstText);
	saver.AddWString(5, &secondText);
	return 0;
}

// ---- Dwelling visit

CHeroVisitDwellingDialogLogEntry::CHeroVisitDwellingDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player,
	NDb::SSound *sound, CHero *hero, CObjectBase *dwelling, const nstl::wstring &message)
	: CBaseDialogLogEntry(tracker, player, sound), pHero(hero), pDwelling(dwelling), text(message)
{
}

int CHeroVisitDwellingDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseDialogLogEntry>(this);
	// This is the CHero itself, not the hero's map object that the fight, join and ship entries
	// refer to.
	saver.AddPtr(2, &pHero);
	saver.AddPtr(3, &pDwelling);
	saver.AddWString(4, &text);
	return 0;
}

// ---- Fight guards

CFightGuardsDialogLogEntry::CFightGuardsDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, IAdvMapHero *hero,
	IAdvMapGuarded *guarded)
	: CBaseDialogLogEntry(tracker, player, nullptr), pHero(hero), pGuarded(guarded)
{
}

int CFightGuardsDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseDialogLogEntry>(this);
	saver.AddPtr(2, &pHero);
	// The reference is to the guarded interface, so GetObject and the answering code have to cast
	// it to reach the CObjectBase.
	saver.AddPtr(3, &pGuarded);
	return 0;
}

// ---- Flee or fight

CFleeFightDialogLogEntry::CFleeFightDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, IAdvMapHero *hero,
	IAdvMapMonster *monster)
	: CBaseDialogLogEntry(tracker, player, nullptr), pHero(hero), pMonster(monster)
{
}

int CFleeFightDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseDialogLogEntry>(this);
	saver.AddPtr(2, &pHero);
	// Stored as a monster, not as a guarded object; code that needs the guards has to cast it.
	saver.AddPtr(3, &pMonster);
	return 0;
}

// ---- Join or flee

CJoinFleeDialogLogEntry::CJoinFleeDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, IAdvMapHero *hero,
	IAdvMapMonster *monster, int32_t joinSlot, const SResources &joinPrice, const nstl::vector<nstl::wstring> &texts,
	const nstl::vector<TDialogIcon> &icons, int32_t value)
	: CBaseDialogLogEntry(tracker, player, nullptr), pHero(hero), pMonster(monster), nJoinSlot(joinSlot), price(joinPrice),
	  priceTexts(texts), priceIcons(icons), nValue(value)
{
}

int CJoinFleeDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseDialogLogEntry>(this);
	saver.AddPtr(2, &pHero);
	saver.AddPtr(3, &pMonster);
	// OfferJoin refuses slot -1, so an entry made there carries a slot that FindJoinSlot found.
	SaveRaw(saver, 4, &nJoinSlot);
	SaveRaw(saver, 5, &price);
	// Texts and icons are saved next to the price they were made from and are not rebuilt here. A
	// change to the price alone would leave the dialog showing the old one.
	SaveStringVector(saver, 6, &priceTexts);
	saver.AddVector(7, &priceIcons);
	// OfferJoin works this out from the band's health when the entry is made; it is saved so that
	// the number shown stays the same even if the band changes.
	SaveRaw(saver, 8, &nValue);
	return 0;
}

// ---- Build ship

CBuildShipDialogLogEntry::CBuildShipDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound,
	IAdvMapHero *hero, CObjectBase *shipyard, const nstl::vector<nstl::wstring> &texts, const nstl::vector<TDialogIcon> &icons)
	: CBaseDialogLogEntry(tracker, player, sound), pHero(hero), pShipyard(shipyard), priceTexts(texts), priceIcons(icons)
{
}

int CBuildShipDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseDialogLogEntry>(this);
	saver.AddPtr(2, &pHero);
	saver.AddPtr(3, &pShipyard);
	// Only the display form of the price is kept; the entry has no amounts, and the computer's
	// answer passes just the player and the shipyard to the build command.
	SaveStringVector(saver, 4, &priceTexts);
	saver.AddVector(5, &priceIcons);
	return 0;
}

// ---- Cut scene

CCutSceneLogEntry::CCutSceneLogEntry(CRMVersionTracker *tracker, IPlayer *player, int32_t cutScene)
	: CBaseDialogLogEntry(tracker, player, nullptr), nCutScene(cutScene)
{
}

int CCutSceneLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseDialogLogEntry>(this);
	// The cut scene is kept as a plain number, with no reference to a record.
	SaveRaw(saver, 2, &nCutScene);
	return 0;
}

// ---- Interactive

CInteractiveDialogLogEntry::CInteractiveDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound,
	CObjectBase *hero, CObjectBase *object)
	: CBaseDialogLogEntry(tracker, player, sound), pHero(hero), pObject(object)
{
}

int CInteractiveDialogLogEntry::Serialize(IBinSaver &saver)
{
	saver.AddBase<CBaseDialogLogEntry>(this);
	saver.AddPtr(2, &pHero);
	// The object comes after the hero here, while the treasure entry has its object in chunk 2;
	// the numbers have meaning only within one class.
	saver.AddPtr(3, &pObject);
	return 0;
}
} // namespace NWorld
