#pragma once
// The simple map objects: decoration, treasures, artifacts lying on the map,
// mines, abandoned mines, garrisons and signs.
//
// - A static object is decoration: never visited, its cells only block.
// - A treasure gives an amount fixed by the world and its object id (a chest
//   offers gold or experience through a dialog) and is collected.
// - An artifact goes to the visiting hero's carried artifacts and is collected.
// - A mine belongs to the last player whose hero visited it and adds its
//   production to that player's daily income; an abandoned mine always
//   produces 1000 gold.
// - A garrison lets a hero pass through to the cell on its far side.
// - A sign shows its message.
//
// Each class has a creator with the signature of the world's population
// (TMapObjectCreator) that builds it from a placed record.
#include <cstdint>

#include "world/advmap/adv_map_object_base.h"
#include "world/kingdom/artifact.h"

namespace NWorld
{
// ---- Decoration ------------------------------------------------------------------------

class CAdvMapStatic : public CAdvMapObjectBase, public virtual IAdvMapStatic
{
	OBJECT_BASIC_METHODS(CAdvMapStatic);

public:
	static constexpr uint32_t CLASS_ID = 0x200C2C10;

	CAdvMapStatic() = default;
	// The base with the placed record's shared record and no default active
	// cell; the own record is left null.
	CAdvMapStatic(IWorld *world, NDb::SAdvMapStatic *placed, const SMapPlacement &placement);

	NDb::SAdvMapStatic *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the base part, 2 the own record.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SAdvMapStatic> pOwnRecord;
};

// ---- Treasure ----------------------------------------------------------------------------

// What a treasure gives: resources, or for a chest the gold and experience it offers.
struct STreasureReward
{
	bool bChest = false;
	SResources resources;
	int32_t nGold = 0;
	int32_t nExperience = 0;
};

// The reward of a treasure type for the seeded number n and the hero's
// skill levels (skill 20 raises amounts by a fifth, skill 12 experience).
STreasureReward ComputeTreasureReward(int32_t type, int32_t n, int bonusSkillLevel, int experienceSkillLevel);

class CAdvMapTreasure : public CAdvMapInteractive
{
	OBJECT_BASIC_METHODS(CAdvMapTreasure);

public:
	static constexpr uint32_t CLASS_ID = 0x16131540;
	// Skills that raise treasure amounts and chest experience.
	static constexpr int32_t SKILL_AMOUNT_BONUS = 20;
	static constexpr int32_t SKILL_EXPERIENCE_BONUS = 12;

	CAdvMapTreasure() = default;
	CAdvMapTreasure(IWorld *world, NDb::SAdvMapTreasure *placed, NDb::SAdvMapObjectBaseShared *shared,
		const SMapPlacement &placement);

	using CAdvMapInteractive::Visit;
	// Resources to the hero's player (shown as resource tags), or a chest dialog.
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	bool IsRemovedAfterVisit() override { return true; }

	// The seeded number n of this treasure in the world: the same for every hero.
	int32_t GetSeededAmount(IWorld *world);

	// Chunk 1 the interactive part.
	int Serialize(IBinSaver &saver) override;
};

// ---- Artifact -----------------------------------------------------------------------------

class CAdvMapArtifact : public CAdvMapInteractive
{
	OBJECT_BASIC_METHODS(CAdvMapArtifact);

public:
	static constexpr uint32_t CLASS_ID = 0x75134C08;
	// The artifact of a type that names none, and the message of a pick-up.
	static constexpr int32_t DEFAULT_ARTIFACT = 4;
	static constexpr int32_t TAKEN_TEXT = 1431;

	CAdvMapArtifact() = default;
	// Makes the artifact object from the type's artifact record (record 4
	// when it names none).
	CAdvMapArtifact(IWorld *world, NDb::SAdvMapArtifact *placed, NDb::SAdvMapObjectBaseShared *shared,
		const SMapPlacement &placement);

	using CAdvMapInteractive::Visit;
	// The hero carries the artifact.
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	bool IsRemovedAfterVisit() override { return true; }

	CArtifact *GetArtifact() const { return pArtifact.GetPtr(); }
	NDb::SAdvMapArtifact *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the interactive part, 2 the own record, 3 the artifact (owned).
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SAdvMapArtifact> pOwnRecord;
	CObj<CArtifact> pArtifact;
};

// ---- Mines ----------------------------------------------------------------------------------

// The daily production of a mine type (1 Mercury, 2 Crystal, 3 Gems, 4 Gold,
// 5 Ore, 6 Wood, 7 Sulfur), doubled in a week of kind 3.
SResources GetMineProduction(int32_t mineType, int32_t weekKind);

class CAdvMapMine : public CAdvMapFlagged
{
	OBJECT_BASIC_METHODS(CAdvMapMine);

public:
	static constexpr uint32_t CLASS_ID = 0x16131541;

	CAdvMapMine() = default;
	// Owned by the player the placed record names, if any. shared: the type
	// to use (null: the placed record's).
	CAdvMapMine(IWorld *world, NDb::SAdvMapMine *placed, const SMapPlacement &placement, NDb::SAdvMapObjectBaseShared *shared = nullptr);

	using CAdvMapFlagged::Visit;
	// Capture, with text 2 in a green tag; an own mine shows text 3.
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	void GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status, IAdvMapHero *hero,
		IPlayer *player) override;
	void GetProduction(SResources *production) override;

	NDb::SAdvMapMine *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the ownable part, 2 the own record.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SAdvMapMine> pOwnRecord;
};

class CAdvMapAbanMine : public CAdvMapFlagged
{
	OBJECT_BASIC_METHODS(CAdvMapAbanMine);

public:
	static constexpr uint32_t CLASS_ID = 0x16131542;

	CAdvMapAbanMine() = default;
	// Never owned at the start.
	CAdvMapAbanMine(IWorld *world, NDb::SAdvMapAbanMine *placed, const SMapPlacement &placement,
		NDb::SAdvMapObjectBaseShared *shared = nullptr);

	using CAdvMapFlagged::Visit;
	// Capture with text 2 in a yellow tag; an own mine shows nothing.
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	void GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &status, IAdvMapHero *hero,
		IPlayer *player) override;
	// Gold 1000 whatever the week.
	void GetProduction(SResources *production) override;

	NDb::SAdvMapAbanMine *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the ownable part, 2 the own record.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SAdvMapAbanMine> pOwnRecord;
};

// ---- Garrison -----------------------------------------------------------------------------

class CAdvMapGarrison : public CAdvMapFlagged
{
	OBJECT_BASIC_METHODS(CAdvMapGarrison);

public:
	static constexpr uint32_t CLASS_ID = 0x75134C02;

	CAdvMapGarrison() = default;
	// Owned by the player the placed record names, if any.
	CAdvMapGarrison(IWorld *world, NDb::SAdvMapGarrison *placed, const SMapPlacement &placement,
		NDb::SAdvMapObjectBaseShared *shared = nullptr);

	using CAdvMapFlagged::Visit;
	// The hero passes to the cell on the far side (2 G - H); a cell outside
	// the floor keeps the hero where it is.
	void Visit(IWorld *world, IAdvMapHero *hero) override;

	NDb::SAdvMapGarrison *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the ownable part, 2 the own record.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SAdvMapGarrison> pOwnRecord;
};

// ---- Sign -----------------------------------------------------------------------------------

class CAdvMapSign : public CAdvMapInteractive
{
	OBJECT_BASIC_METHODS(CAdvMapSign);

public:
	static constexpr uint32_t CLASS_ID = 0x75134C07;

	CAdvMapSign() = default;
	CAdvMapSign(IWorld *world, NDb::SAdvMapSign *placed, const SMapPlacement &placement, NDb::SAdvMapObjectBaseShared *shared = nullptr);

	using CAdvMapInteractive::Visit;
	// The sign's message in a yellow tag.
	void Visit(IWorld *world, IAdvMapHero *hero) override;
	bool IsRemovedAfterVisit() override { return false; }

	// The placed record's message, "text not found" without one.
	nstl::wstring GetMessage() const;
	NDb::SAdvMapSign *GetOwnRecord() const { return pOwnRecord.GetPtr(); }

	// Chunk 1 the interactive part, 2 the own record.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SAdvMapSign> pOwnRecord;
};

// ---- Creators for the world's population (TMapObjectCreator) -----------------------------------
// Each casts the placed record to its own record class; null when it is not one.

CObjectBase *CreateAdvMapStatic(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
CObjectBase *CreateAdvMapTreasure(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
CObjectBase *CreateAdvMapArtifact(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
CObjectBase *CreateAdvMapMine(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
CObjectBase *CreateAdvMapAbanMine(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
CObjectBase *CreateAdvMapGarrison(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
CObjectBase *CreateAdvMapSign(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement);
} // namespace NWorld
