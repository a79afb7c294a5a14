#pragma once
// Every dialog entry of the world log, by kind (world/dialog_log_entry.h has
// the kinds and the entry base, world/hero_visit_entry.h the hero-visit
// message, world/level_up_entry.h the level-up). An entry carries what its
// dialog shows; the player's answer comes back as a world command.
//
// All references of an entry are plain: the entry never keeps the hero, the
// object or the player alive, and the answering side checks what it uses.
// Each entry writes its base part as chunk 1 and its own fields from chunk 2.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/kingdom/dialog_log_entry.h"
#include "world/kingdom/hero_visit_entry.h"
#include "world/kingdom/level_up_entry.h"
#include "world/records/db_external_records.h"
#include "world/records/resources.h"
#include "world/state/world_interface.h"

namespace NWorld
{
class CHero;

// Icons of the price lines of a dialog: texture records.
using TDialogIcon = NDb::CRecordRef<NDb::STexture>;

// Kind 1: a chest offers gold or experience; CTakeChestCmd answers it.
class CChestDialogLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CChestDialogLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x7515D2C0;

	CChestDialogLogEntry() = default;
	CChestDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound, CObjectBase *hero, int32_t gold,
		int32_t experience);

	int32_t GetType() override { return DIALOG_CHEST; }
	CObjectBase *GetHero() const { return pHero.GetPtr(); }
	int32_t GetGold() const { return nGold; }
	int32_t GetExperience() const { return nExperience; }

	// Chunk 1 the entry base, 2 hero, 3 gold, 4 experience (4 raw bytes each).
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CObjectBase> pHero;
	int32_t nGold = 0;
	int32_t nExperience = 0;
};

// Kind 2: a loadable class only; nothing in the game fills one.
class CTreasureDialogLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CTreasureDialogLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x7515D2C1;

	CTreasureDialogLogEntry() = default;

	int32_t GetType() override { return DIALOG_TREASURE; }
	CObjectBase *GetObject() override { return pObject.GetPtr(); }
	const SResources &GetAmounts() const { return amounts; }
	const nstl::wstring &GetFirstText() const { return firstText; }
	const nstl::wstring &GetSecondText() const { return secondText; }

	// Chunk 1 the entry base, 2 object, 3 amounts (28 raw bytes), 4 and 5 the texts.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CObjectBase> pObject;
	SResources amounts;
	nstl::wstring firstText;
	nstl::wstring secondText;
};

// Kind 5: a dwelling's creatures for hire; CHireCreaturesCmd answers it.
class CHeroVisitDwellingDialogLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CHeroVisitDwellingDialogLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x7515D2C5;

	CHeroVisitDwellingDialogLogEntry() = default;
	CHeroVisitDwellingDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound, CHero *hero,
		CObjectBase *dwelling, const nstl::wstring &text);

	int32_t GetType() override { return DIALOG_DWELLING_VISIT; }
	CObjectBase *GetObject() override { return pDwelling.GetPtr(); }
	CHero *GetHero() const { return pHero.GetPtr(); }
	CObjectBase *GetDwelling() const { return pDwelling.GetPtr(); }
	const nstl::wstring &GetText() const { return text; }

	// Chunk 1 the entry base, 2 hero, 3 dwelling, 4 text.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CHero> pHero;
	CPtr<CObjectBase> pDwelling;
	nstl::wstring text;
};

// Kind 6: fight the guards of an object or leave; CAttackHeroCmd answers a fight.
class CFightGuardsDialogLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CFightGuardsDialogLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x7515D2C6;

	CFightGuardsDialogLogEntry() = default;
	// No sound.
	CFightGuardsDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, IAdvMapHero *hero, IAdvMapGuarded *guarded);

	int32_t GetType() override { return DIALOG_FIGHT_GUARDS; }
	CObjectBase *GetObject() override { return dynamic_cast<CObjectBase *>(pGuarded.GetPtr()); }
	IAdvMapHero *GetHero() const { return pHero.GetPtr(); }
	IAdvMapGuarded *GetGuarded() const { return pGuarded.GetPtr(); }

	// Chunk 1 the entry base, 2 hero, 3 guarded object.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IAdvMapHero> pHero;
	CPtr<IAdvMapGuarded> pGuarded;
};

// Kind 7: a monster blocks the way: flee or fight.
class CFleeFightDialogLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CFleeFightDialogLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x2015E4C0;

	CFleeFightDialogLogEntry() = default;
	// No sound.
	CFleeFightDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, IAdvMapHero *hero, IAdvMapMonster *monster);

	int32_t GetType() override { return DIALOG_FLEE_FIGHT; }
	CObjectBase *GetObject() override { return dynamic_cast<CObjectBase *>(pMonster.GetPtr()); }
	IAdvMapHero *GetHero() const { return pHero.GetPtr(); }
	IAdvMapMonster *GetMonster() const { return pMonster.GetPtr(); }

	// Chunk 1 the entry base, 2 hero, 3 monster.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IAdvMapHero> pHero;
	CPtr<IAdvMapMonster> pMonster;
};

// Kind 8: a monster offers to join the hero's army for a price.
class CJoinFleeDialogLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CJoinFleeDialogLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x2015E4C1;

	CJoinFleeDialogLogEntry() = default;
	// No sound.
	CJoinFleeDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, IAdvMapHero *hero, IAdvMapMonster *monster,
		int32_t joinSlot, const SResources &price, const nstl::vector<nstl::wstring> &priceTexts,
		const nstl::vector<TDialogIcon> &priceIcons, int32_t value);

	int32_t GetType() override { return DIALOG_JOIN_FLEE; }
	CObjectBase *GetObject() override { return dynamic_cast<CObjectBase *>(pMonster.GetPtr()); }
	IAdvMapHero *GetHero() const { return pHero.GetPtr(); }
	IAdvMapMonster *GetMonster() const { return pMonster.GetPtr(); }
	int32_t GetJoinSlot() const { return nJoinSlot; }
	const SResources &GetPrice() const { return price; }
	const nstl::vector<nstl::wstring> &GetPriceTexts() const { return priceTexts; }
	const nstl::vector<TDialogIcon> &GetPriceIcons() const { return priceIcons; }
	int32_t GetValue() const { return nValue; }

	// Chunk 1 the entry base, 2 hero, 3 monster, 4 join slot, 5 price (28 raw
	// bytes), 6 price texts, 7 price icons, 8 value.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IAdvMapHero> pHero;
	CPtr<IAdvMapMonster> pMonster;
	int32_t nJoinSlot = 0;
	SResources price;
	nstl::vector<nstl::wstring> priceTexts;
	nstl::vector<TDialogIcon> priceIcons;
	int32_t nValue = 0;
};

// Kind 10: a shipyard offers a ship for its price; CBuildShipCmd answers it.
class CBuildShipDialogLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CBuildShipDialogLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x75160B40;

	CBuildShipDialogLogEntry() = default;
	CBuildShipDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound, IAdvMapHero *hero,
		CObjectBase *shipyard, const nstl::vector<nstl::wstring> &priceTexts, const nstl::vector<TDialogIcon> &priceIcons);

	int32_t GetType() override { return DIALOG_BUILD_SHIP; }
	CObjectBase *GetObject() override { return pShipyard.GetPtr(); }
	IAdvMapHero *GetHero() const { return pHero.GetPtr(); }
	CObjectBase *GetShipyard() const { return pShipyard.GetPtr(); }
	const nstl::vector<nstl::wstring> &GetPriceTexts() const { return priceTexts; }
	const nstl::vector<TDialogIcon> &GetPriceIcons() const { return priceIcons; }

	// Chunk 1 the entry base, 2 hero, 3 shipyard, 4 price texts, 5 price icons.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<IAdvMapHero> pHero;
	CPtr<CObjectBase> pShipyard;
	nstl::vector<nstl::wstring> priceTexts;
	nstl::vector<TDialogIcon> priceIcons;
};

// Kind 12: a cut scene to show (1 at the start of a scenario).
class CCutSceneLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CCutSceneLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x7516EB80;

	CCutSceneLogEntry() = default;
	// No sound.
	CCutSceneLogEntry(CRMVersionTracker *tracker, IPlayer *player, int32_t cutScene);

	int32_t GetType() override { return DIALOG_CUT_SCENE; }
	int32_t GetCutScene() const { return nCutScene; }

	// Chunk 1 the entry base, 2 cut scene (4 raw bytes).
	int Serialize(IBinSaver &saver) override;

private:
	int32_t nCutScene = 0;
};

// Kind 13: the message of a visited object without a visit of its own.
class CInteractiveDialogLogEntry : public CBaseDialogLogEntry
{
	OBJECT_BASIC_METHODS(CInteractiveDialogLogEntry);

public:
	static constexpr uint32_t CLASS_ID = 0x7515D2C2;

	CInteractiveDialogLogEntry() = default;
	CInteractiveDialogLogEntry(CRMVersionTracker *tracker, IPlayer *player, NDb::SSound *sound, CObjectBase *hero,
		CObjectBase *object);

	int32_t GetType() override { return DIALOG_INTERACTIVE; }
	CObjectBase *GetObject() override { return pObject.GetPtr(); }
	CObjectBase *GetHero() const { return pHero.GetPtr(); }

	// Chunk 1 the entry base, 2 hero, 3 object.
	int Serialize(IBinSaver &saver) override;

private:
	CPtr<CObjectBase> pHero;
	CPtr<CObjectBase> pObject;
};
} // namespace NWorld
