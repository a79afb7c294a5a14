/*
 * Gives a shrine its spell when it is built and teaches that spell to heroes who visit. The spell
 * is fixed from then on and saved with the object, so visits and descriptions refer to the same
 * one. A visit first marks the shrine as visited for the player, then goes by what the hero knows
 * or can learn; the description reads that mark to decide whether to reveal the spell.
 */
#include "world/advmap/adv_map_shrine.h"

#include "misc/class_registry.h"
#include "world/advmap/dialog_entries.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/number_tags.h"
#include "world/kingdom/world_log.h"
#include "world/state/player_interface.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CAdvMapShrine::CLASS_ID, NWorld::CAdvMapShrine)

namespace NWorld
{
namespace
{
constexpr int TEXT_LEARNT = 2;
constexpr int TEXT_KNOWN = 3;
constexpr int TEXT_CANNOT_LEARN = 4;

NDb::SSpell *DrawShrineSpell(CRMVersionTracker *tracker, const NDb::SAdvMapObjectBaseShared *shared)
{
	// Without a tracker the draw is 0, and a type that is not a shrine counts as level 0, so the
	// pick still gets defined input.
	const uint32_t u = tracker != nullptr ? static_cast<uint32_t>(tracker->Random()) : 0;
	const NDb::SAdvMapShrineShared *shrine = dynamic_cast<const NDb::SAdvMapShrineShared *>(shared);
	const int level = shrine != nullptr ? shrine->level : 0;
	return PickShrineSpellByDraw(level, u);
}
} // namespace

CAdvMapShrine::CAdvMapShrine(IWorld *world, NDb::SAdvMapShrine *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
	: CAdvMapInteractive(world, shared != nullptr ? shared : (record != nullptr ? record->GetSharedRecord() : nullptr), record,
		  placement),
	  pOwnRecord(record)
{
	// A spell named by the record wins, and no random number is then used up. The base class is
	// already built here, so its tracker and type can be read.
	if (record != nullptr && record->spell)
		pSpell = record->spell.GetPtr();
	else
		pSpell = DrawShrineSpell(GetVersionTracker(), GetShared());
}

nstl::wstring CAdvMapShrine::GetSpellName() const
{
	return GetTextOrMissing(pSpell ? pSpell->name.GetPtr() : nullptr);
}

void CAdvMapShrine::Visit(IWorld *world, IAdvMapHero *hero)
{
	if (!IsValidObject(world) || !IsValidObject(hero))
		return;
	if (!pSpell)
	{
		CAdvMapInteractive::Visit(world, hero);
		return;
	}
	IPlayer *player = hero->GetPlayer();
	CHero *heroData = hero->GetHero();
	// Marked before the hero's data is looked at, so the player learns the spell's name even if
	// the hero cannot learn the spell.
	if (IsValidObject(player))
		player->SetVisited(GetObjectID());
	if (!IsValidObject(heroData))
		return;
	NDb::SSpell *spell = pSpell.GetPtr();
	// Known spells are sorted out first, so LearnSpell is not called for a spell the hero already
	// has.
	if (SpellListContains(heroData, spell))
		ShowRecordTextTag(world, hero, TAG_YELLOW, TEXT_KNOWN);
	else if (heroData->CanLearnSpell(spell))
	{
		heroData->LearnSpell(spell);
		const int32_t icon = spell->icon ? spell->icon->GetRecordNumber() : 0;
		AddColouredTag(world, player, dynamic_cast<IAdvMapObject *>(hero), TAG_GREEN, GetRecordText(TEXT_LEARNT), icon, 0, GetVisitSound());
	}
	else if (CWorldLogList *log = world->GetWorldLog(); log != nullptr && IsValidObject(player))
	{
		const CObj<CHeroVisitDialogLogEntry> entry = new CHeroVisitDialogLogEntry(world->GetVersionTracker(), player,
			GetVisitSound(), GetRecordText(TEXT_CANNOT_LEARN) + GetSpellName(), nstl::wstring());
		log->Add(entry);
	}
}

void CAdvMapShrine::GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status,
	IAdvMapHero *hero, IPlayer *player)
{
	name = GetRecordText(0);
	description = GetRecordText(1);
	// Until the player has visited, the spell stays hidden and status is left untouched.
	if (!IsValidObject(player) || !player->IsVisited(GetObjectID()))
		return;
	description += GetSpellName();
	CHero *heroData = IsValidObject(hero) ? hero->GetHero() : nullptr;
	if (IsValidObject(heroData))
		status = GetTextRecord(SpellListContains(heroData, pSpell.GetPtr()) ? TEXT_SHRINE_SPELL_KNOWN : TEXT_SHRINE_SPELL_UNKNOWN);
}

int CAdvMapShrine::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapInteractive>(this);
	SaveRecordRef(saver, 2, &pOwnRecord);
	// Saving the spell itself keeps a drawn one across a load; the record alone could not bring it
	// back.
	SaveRecordRef(saver, 3, &pSpell);
	return 0;
}

CObjectBase *CreateAdvMapShrine(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapShrine *shrine = dynamic_cast<NDb::SAdvMapShrine *>(record);
	return shrine != nullptr ? new CAdvMapShrine(world, shrine, shared, placement) : nullptr;
}
} // namespace NWorld
