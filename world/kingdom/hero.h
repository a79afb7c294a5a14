#pragma once
// A hero: its value record (statistics, experience, skills, spells), an army
// of seven creature-stack slots, its war machines, nine equipment slots and
// an unequipped list of artifacts, its movement and spell points, and what it
// remembers of the map (buildings used, bonuses of visited cells). Every
// change marks the hero changed in its version tracker.
//
// The operations are spread over three files: hero.cpp (construction, army,
// artifacts, visits), hero_growth.cpp (statistics, experience, level-ups and
// skills) and hero_daily.cpp (movement, new day, income and spells).
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "misc/nstl/pair.h"
#include "misc/nstl/vector.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/war_machine.h"
#include "world/records/resources.h"
#include "world/records/value_records.h"
#include "world/state/player_interface.h"
#include "world/state/rm_base.h"

namespace NWorld
{
class CRMVersionTracker;
class CWorldLogList;
class IWorld;

class CHero : public CRMBase
{
	OBJECT_BASIC_METHODS(CHero);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C09;
	static constexpr int ARMY_SLOTS = 7;
	static constexpr int EQUIPMENT_SLOTS = 9;
	// Movement modes: on land, at sea (the step rule turns other values into 2).
	static constexpr int32_t MODE_LAND = 0;
	static constexpr int32_t MODE_SEA = 1;

	// A cell of the map where the hero received a visit bonus.
	struct SVisitCell
	{
		int32_t x = 0;
		int32_t y = 0;

		bool operator==(const SVisitCell &other) const = default;
	};
	// Cells hash to x * y.
	struct SVisitCellHash
	{
		uint32_t operator()(const SVisitCell &cell) const { return uint32_t(cell.x) * uint32_t(cell.y); }
	};
	// The object that gave the bonus and the luck and morale it added.
	struct SVisitBonus
	{
		CPtr<CObjectBase> pObject;
		int32_t nLuck = 0;
		int32_t nMorale = 0;

		bool operator==(const SVisitBonus &other) const = default;
		// Chunks 2 object, 3 luck, 4 morale.
		int Serialize(IBinSaver &saver);
	};
	using TVisitBonuses = nstl::hash_map<SVisitCell, SVisitBonus, SVisitCellHash>;
	using TVisitedObjects = nstl::hash_map<int32_t, int32_t>;

	CHero() = default;
	// A hero of the player built from the record: seven empty army slots,
	// the eight starting spells, points at their maxima, nine empty
	// equipment slots. Registers with the tracker.
	CHero(IPlayer *player, CRMVersionTracker *tracker, const SHeroInfo &info);

	// ---- State -------------------------------------------------------------
	const SHeroInfo &GetInfo() const { return info; }
	// The owning player while it is alive, else null.
	IPlayer *GetPlayer() const;
	const nstl::vector<CObj<CCreature>> &GetArmy() const { return army; }
	// The stack of a slot, null for an empty slot or one outside the army.
	CCreature *GetStack(int slot) const;
	const nstl::vector<CObj<CWarMachine>> &GetWarMachines() const { return warMachines; }
	const nstl::vector<CObj<CArtifact>> &GetEquipment() const { return equipment; }
	const nstl::vector<CObj<CArtifact>> &GetUnequipped() const { return unequipped; }
	// The artifact of an equipment slot, null for an empty slot or one outside the nine.
	CArtifact *GetEquipped(int slot) const;

	int32_t GetMovementPoints() const { return nMovementPoints; }
	void SetMovementPoints(int32_t points);
	int32_t GetMaxMovementPoints() const { return nMaxMovementPoints; }
	int32_t GetSpellPoints() const { return nSpellPoints; }
	void SetSpellPoints(int32_t points);
	int32_t GetMaxSpellPoints() const { return nMaxSpellPoints; }
	int32_t GetMovementMode() const { return nMovementMode; }
	int32_t GetCastsToday() const { return nCastsToday; }
	void SetCastsToday(int32_t casts);
	const TVisitBonuses &GetVisitBonuses() const { return visitBonuses; }

	// ---- Army and war machines -----------------------------------------------
	// Merges the stack into the army: into the given slot's stack of the same
	// creature type, or with -1 into the first stack of that type, else into
	// the first slot that holds no stack. Answers slot + 1, or 0 when refused
	// (the caller keeps the stack then).
	int AddCreatures(CCreature *stack, int slot);
	// Puts the stack into the slot (null empties it); slots above 6 are ignored.
	void SetCreature(int slot, CCreature *stack);
	// Empties the slot that holds this very stack; nothing when it is absent.
	void RemoveStack(CCreature *stack);
	void ClearArmySlotOf(CCreature *stack) { RemoveStack(stack); }
	// Whether a living stack of the army has the stack's creature type.
	bool HasCreatureOfType(const CCreature *stack) const;
	bool HasCreatureType(const CCreature *stack) const { return HasCreatureOfType(stack); }
	void AddWarMachine(CWarMachine *machine);
	// The machine of creature 30 always stays.
	void RemoveWarMachine(CWarMachine *machine);
	// Replaces army and war machines by the starting army: 20 of creature 2,
	// 5 of creature 7, 15 of creature 5 and the machine of creature 30.
	void ResetToStartingArmy();

	// ---- Artifacts -----------------------------------------------------------
	// Slot -1: into the unequipped list. Slot 0..8: into that slot (the old
	// artifact is released); an artifact put into an empty slot adds its
	// kind's stat bonus. The player's income follows the hero's.
	void EquipArtifact(CArtifact *artifact, int slot);
	// Slot -1: out of the unequipped list (nothing when it is not there).
	// Slot 0..8: empties the slot, taking back the bonus of what it held.
	void RemoveArtifact(CArtifact *artifact, int slot);
	void ClearUnequipped();

	// ---- Spell book ------------------------------------------------------------
	// The page the spell book shows and where each page starts (the list
	// must hold SPELL_BOOK_PAGES values; the caller checks).
	void SetSpellBookPage(int32_t page, const nstl::vector<int32_t> &pageStarts);
	// Adds (or with false takes away) the hero's daily income to its player's.
	void ApplyIncomeToPlayer(bool add);

	// ---- Spells --------------------------------------------------------------
	void LearnSpell(NDb::SSpell *spell);
	bool KnowsSpell(const NDb::SSpell *spell) const;
	// The level of the school skill of the spell's kind.
	int GetSchoolLevel(const NDb::SSpell *spell) const;
	bool CanLearnSpell(const NDb::SSpell *spell) const;

	// ---- Memory of the map ---------------------------------------------------
	// Stores the bonus under the cell (replacing one stored there) and adds
	// its luck and morale to the hero's.
	void SetVisitedAt(int32_t x, int32_t y, const SVisitBonus &bonus);
	bool HasVisitedAt(int32_t x, int32_t y) const;
	// Takes back every stored bonus and forgets the cells (end of a combat).
	void ClearVisitBonuses();
	void MarkVisitedObject(int32_t key);
	void AddVisitedObject(int32_t key) { MarkVisitedObject(key); }
	bool HasVisitedObject(int32_t key) const;
	// Boarding or leaving a ship spends all movement points.
	void SetAtSea(bool atSea);
	// The day flag: set by map buildings, cleared every new day.
	bool GetDayFlag() const { return bDayFlag != 0; }
	void SetDayFlag();
	bool HasRestoredSpellPoints() const { return GetDayFlag(); }
	void SetRestoredSpellPoints() { SetDayFlag(); }

	// ---- Statistics, luck and morale (hero_growth.cpp) -------------------------
	// Stat numbers of EPrimaryStat; Knowledge also sets the maximum spell points.
	void IncreaseStat(int stat);
	void IncreaseLevel();
	int32_t GetLuck() const { return info.nLuck; }
	// Morale plus the level of the morale skill, within -5..5.
	int32_t GetMorale() const;
	// Adds to luck or morale within -5..5 and copies the result into the
	// living stacks (0 only refreshes the stacks).
	void AddLuck(int32_t delta);
	void AddMorale(int32_t delta);
	int GetViewRadius() const;
	bool IsSpecialization(int32_t speciality) const { return info.nSpeciality == speciality; }
	// The level of the skill with that record number, 0 when the hero lacks
	// it; a dependent skill answers the level of its base skill.
	int GetSkillLevel(int32_t skillId) const;

	// ---- Experience and level-ups (hero_growth.cpp) ---------------------------
	// Adds experience (held within 32 bits), shows the gain over the hero's
	// map object and checks for a level-up.
	void AddExperience(int32_t amount, IWorld *world);
	// When the next threshold is reached: draws the stat and the skill
	// choices from the world generator and adds a level-up entry to the log.
	// The level itself rises only when the entry is answered.
	void LevelUp(CWorldLogList *log);
	// The answer to a level-up entry (what the level-up command runs): level
	// and stat rise, the chosen skill is taught and the next threshold is
	// tested again, so several level-ups can follow one another.
	void AnswerLevelUp(IWorld *world, int32_t stat, int32_t skillId);
	// Teaches the chosen skill (0: none) and then awards the feats.
	void ApplyLevelUpChoice(IWorld *world, int32_t skillId);
	void ApplySkillEffect(IWorld *world, const SHeroSkill &skill);
	void ApplyAllSkillEffects(IWorld *world);
	// The choices a level-up offers now, as (skill id, level) pairs; draws
	// from the world generator (LevelUp's own step 2).
	nstl::vector<nstl::pair<int32_t, int32_t>> DrawLevelUpChoices();

	// ---- The day (hero_daily.cpp) ----------------------------------------------
	void NewDay(int32_t weekKind);
	void RecomputeMaxMovement(int32_t weekKind);
	void GetDailyIncome(SResources *income) const;

	// Chunk 1 the world-object part, then the fields as chunks 2 to 16.
	int Serialize(IBinSaver &saver) override;

private:
	// Brings the army to exactly seven slots (extra slots are released).
	void ResizeArmy();
	void RefreshStacksMorale();
	void RefreshStacksLuck();
	void AddStatBonus(const CArtifact *artifact, int sign);
	void AwardFeats(IWorld *world);
	void AppendSkill(NDb::SSkill *skill, int32_t level);

	nstl::vector<CObj<CArtifact>> unequipped;
	nstl::vector<CObj<CArtifact>> equipment;
	SHeroInfo info;
	nstl::vector<CObj<CCreature>> army;
	nstl::vector<CObj<CWarMachine>> warMachines;
	CPtr<IPlayer> pPlayer;
	int32_t nMovementPoints = 0;
	int32_t nMaxMovementPoints = 0;
	int32_t nSpellPoints = 0;
	int32_t nMaxSpellPoints = 0;
	TVisitedObjects visitedObjects{10};
	TVisitBonuses visitBonuses{10};
	uint8_t bDayFlag = 0;
	int32_t nMovementMode = MODE_LAND;
	int32_t nCastsToday = 0;
};

// A new hero of the player, added to the player's heroes.
CHero *CreateHeroForPlayer(IPlayer *player, CRMVersionTracker *tracker, const SHeroInfo &info);
// SetCreature with the arguments of the world commands.
void SetHeroCreature(CHero *hero, CCreature *stack, int slot);
bool SpellListContains(const CHero *hero, const NDb::SSpell *spell);
// Whether a spell cast by the hero (or by no hero) needs a target.
bool IsSpellTargeted(const CHero *hero, const NDb::SSpell *spell);
// The spell record a shrine of the level teaches for f in [0, 1); null for other levels.
NDb::SSpell *PickShrineSpell(int shrineLevel, float f);
// The same for a random number u of the version tracker (f = u / (2^32 - 1)).
NDb::SSpell *PickShrineSpellByDraw(int shrineLevel, uint32_t u);
} // namespace NWorld
