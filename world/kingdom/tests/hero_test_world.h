/*
 * Builds the records and the miniature world that the tests run on. CRecordsTest refills the
 * record cache around each test, and SGame then ties a version tracker, a world with one floor and
 * two players together and commits that state as the starting point. HeroInfo and GiveSkill fill a
 * hero's record, which needs the skill records to be installed already, and PlaceHero puts the
 * finished hero on a floor. The map classes share the tracker, so their changing methods call
 * MarkChanged before they write.
 */
#pragma once
// Shared by the hero and player tests: a small game of test records (set
// field by field in the record cache), and a world with floors, terrain and
// map objects that stand in for the world and the adventure-map objects.
// The stand-ins are world objects of the same tracker, so snapshots and
// roll-backs see them like the real ones.
#include <gtest/gtest.h>

#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "misc/class_registry.h"
#include "world/kingdom/hero.h"
#include "world/kingdom/player.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_records.h"
#include "world/state/version_tracker.h"
#include "world/state/world_interface.h"

LINK_REGISTRATION_UNIT(GameDataRecords)

namespace NHeroTest
{
using namespace NWorld;

// InstallTestRecords relies on a second call with the same number returning the same record: that
// is how a feat gets hold of the base skill made earlier.
template <class T> T *MakeRecord(int32_t number)
{
	return NDb::GetOrCreate<T>(number);
}

inline NDb::SText *MakeText(int32_t number, const char16_t *text)
{
	NDb::SText *record = MakeRecord<NDb::SText>(number);
	record->wszText = text;
	return record;
}

// Creature speeds by id; 29 to 32 are the war machines.
constexpr int32_t CREATURE_SPEEDS[][2] = {{1, 6}, {2, 4}, {3, 7}, {4, 6}, {5, 5}, {6, 5}, {7, 5}, {8, 6}, {9, 6},
	{10, 7}, {11, 4}, {12, 7}, {13, 8}, {14, 5}, {29, 0}, {30, 0}, {31, 0}, {32, 0}};

// Base skills and their sub-skills; feat f belongs to base FEAT_BASES[f - 53].
struct SBaseSkill
{
	int32_t id;
	// Unused places are filled with 0, which every loop over this array has to skip.
	int32_t subSkills[4];
};
constexpr SBaseSkill BASES[] = {
	{1, {2, 3, 4, 0}}, {5, {14, 30, 0, 0}}, {15, {35, 37, 0, 0}}, {22, {42, 43, 50, 0}}, {27, {45, 51, 52, 0}}, {41, {44, 0, 0, 0}},
};
constexpr int32_t FEAT_BASES[] = {1, 5, 15, 22, 27, 41};

// Spell id, level, school, needs a target.
struct SSpellData
{
	int32_t id, level, school;
	uint8_t target;
};
constexpr SSpellData SPELLS[] = {{2, 1, 0, 0}, {4, 1, 1, 1}, {5, 1, 2, 1}, {6, 2, 3, 1}, {7, 1, 0, 1}, {8, 2, 1, 1},
	{9, 2, 2, 1}, {10, 2, 3, 0}, {11, 3, 0, 0}, {12, 3, 1, 1}, {13, 4, 4, 1}, {14, 1, 4, 1}, {15, 2, 4, 0}, {16, 1, 4, 1},
	{17, 1, 4, 1}, {18, 5, 2, 1}, {23, 1, 4, 1}};

// Artifact record n has kind n - 100 (records 100 to 160).
constexpr int32_t ARTIFACT_BASE = 100;

// With a base, the skill takes its level from that base and links up to it. Without one it is a
// base skill with an empty list, which the caller fills with its sub-skills.
inline NDb::SSkill *MakeSkill(int32_t id, NDb::SSkill *base)
{
	NDb::SSkill *skill = MakeRecord<NDb::SSkill>(id);
	skill->borrowsLevelA = base != nullptr ? 1 : 0;
	skill->borrowsLevelB = 0;
	// The list is emptied before anything is linked, so a base skill must be made before its
	// sub-skills are added; making it again afterwards would lose them.
	skill->relatedSkills.clear();
	if (base != nullptr)
		skill->relatedSkills.push_back(base);
	return skill;
}

// The test records: creatures, spells, skills (names 1000 + id, icons
// 2000 + id for the feats), artifacts of every kind.
inline void InstallTestRecords()
{
	for (const auto &creature : CREATURE_SPEEDS)
		MakeRecord<NDb::SCreature>(creature[0])->speed = creature[1];
	for (const SSpellData &data : SPELLS)
	{
		NDb::SSpell *spell = MakeRecord<NDb::SSpell>(data.id);
		spell->level = data.level;
		spell->school = data.school;
		spell->needsTarget = data.target;
	}
	for (const SBaseSkill &base : BASES)
	{
		NDb::SSkill *skill = MakeSkill(base.id, nullptr);
		// relatedSkills runs both ways: a base lists its sub-skills, and each sub-skill lists its
		// base.
		for (int32_t sub : base.subSkills)
			if (sub != 0)
				skill->relatedSkills.push_back(MakeSkill(sub, skill));
	}
	for (int i = 0; i < 6; ++i)
	{
		// A feat points to its base, but the base does not list the feat, unlike a sub-skill. Feat
		// 53 + 3 = 56 belongs to FEAT_BASES[3], which is skill 22.
		NDb::SSkill *feat = MakeSkill(53 + i, MakeRecord<NDb::SSkill>(FEAT_BASES[i]));
		// Only one level name is added, so a request for a higher level finds none.
		feat->levelNames.push_back(MakeText(1053 + i, i == 0 ? u"First feat" : u"Another feat"));
		// Feat 54 stays without an icon, so that the feat dialog has to fall back on texture 2003.
		if (i != 1)
			feat->levelIcons.push_back(MakeRecord<NDb::STexture>(2053 + i));
	}
	// These three are looked up by number in the hero's code: the fallback feat icon, the icon of
	// the experience tag and the level-up sound.
	MakeRecord<NDb::STexture>(2003);
	MakeRecord<NDb::STexture>(993);
	MakeRecord<NDb::SSound>(88);
	for (int32_t kind = 0; kind <= 60; ++kind)
		MakeRecord<NDb::SArtifact>(ARTIFACT_BASE + kind)->kind = kind;
	// Comes last, when the fields and links of all the records are set.
	NDb::PostLoadAll();
}

// Kind 23 is record 123. Kinds run from 0 to 60; no records are made outside that range.
inline NDb::SArtifact *ArtifactOfKind(int32_t kind) { return NDb::Get<NDb::SArtifact>(ARTIFACT_BASE + kind); }

// Installs the records for each test and clears the cache afterwards.
class CRecordsTest : public ::testing::Test
{
protected:
	// Clears first, so records left in the cache by other code cannot mix with these. A derived
	// fixture that overrides SetUp has to call this one.
	void SetUp() override
	{
		NDb::ClearCache();
		InstallTestRecords();
	}
	void TearDown() override { NDb::ClearCache(); }
};

// ---- Stand-ins of the world and the map objects -----------------------------

class CTestTerrain : public CRMBase, public ITerrain
{
	OBJECT_BASIC_METHODS(CTestTerrain);

public:
	int32_t nWidth = 0;
	int32_t nHeight = 0;

	CTestTerrain() = default;
	CTestTerrain(CRMVersionTracker *tracker, int32_t width, int32_t height) : CRMBase(tracker), nWidth(width), nHeight(height) {}
	void GetGridSize(int32_t *width, int32_t *height) override
	{
		*width = nWidth;
		*height = nHeight;
	}
	// A member added to the class must be added here too, under a number not yet used in it, or it
	// is not stored with the object.
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.Add(2, &nWidth);
		saver.Add(3, &nHeight);
		return 0;
	}
};

class CTestFloor : public CRMBase, public IAdvMapFloor
{
	OBJECT_BASIC_METHODS(CTestFloor);

public:
	// Links only: a hero placed on the floor is owned by CTestWorld::mapHeroes, so an object
	// listed here needs an owner elsewhere.
	nstl::vector<CPtr<IAdvMapObject>> objects;
	CObj<CTestTerrain> pTerrain;

	CTestFloor() = default;
	// The terrain is created with the same tracker and size, so a floor made this way has one from
	// the start.
	CTestFloor(CRMVersionTracker *tracker, int32_t width, int32_t height)
		: CRMBase(tracker), pTerrain(new CTestTerrain(tracker, width, height))
	{
	}
	const nstl::vector<CPtr<IAdvMapObject>> &GetInteractiveObjects() override { return objects; }
	ITerrain *GetTerrain() override { return pTerrain; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.Add(2, &objects);
		saver.Add(3, &pTerrain);
		return 0;
	}
};

// A map object with cells, optionally owned by a player.
class CTestMapObject : public CRMBase, public IAdvMapObject, public IAdvMapFlagged
{
	OBJECT_BASIC_METHODS(CTestMapObject);

public:
	CVec3 vPosition;
	int32_t nFloor = 0;
	// Both cell lists start empty; a test fills them directly when the object is to occupy cells.
	nstl::vector<CVec2> footprint;
	nstl::vector<CVec2> active;
	// May be null, which means that the object belongs to nobody.
	CPtr<IPlayer> pOwner;

	CTestMapObject() = default;
	CTestMapObject(CRMVersionTracker *tracker, const CVec3 &position, int32_t floor, IPlayer *owner)
		: CRMBase(tracker), vPosition(position), nFloor(floor), pOwner(owner)
	{
	}
	CVec3 GetPosition() override { return vPosition; }
	int GetFloor() override { return nFloor; }
	const nstl::vector<CVec2> &GetFootprintCells() override { return footprint; }
	const nstl::vector<CVec2> &GetActiveCells() override { return active; }
	IPlayer *GetOwner() override { return pOwner; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.Add(2, &vPosition);
		saver.Add(3, &nFloor);
		saver.Add(4, &footprint);
		saver.Add(5, &active);
		saver.AddPtr(6, &pOwner);
		return 0;
	}
};

class CTestMapHero : public CRMBase, public IAdvMapObject, public IAdvMapHero
{
	OBJECT_BASIC_METHODS(CTestMapHero);

public:
	CVec3 vPosition;
	int32_t nFloor = 0;
	CPtr<CHero> pHero;
	// The two cell getters return a reference, so they need a list that lives as long as the
	// object; a map hero reports no cells.
	nstl::vector<CVec2> noCells;

	CTestMapHero() = default;
	CTestMapHero(CRMVersionTracker *tracker, CHero *hero, const CVec3 &position, int32_t floor)
		: CRMBase(tracker), vPosition(position), nFloor(floor), pHero(hero)
	{
	}
	CVec3 GetPosition() override { return vPosition; }
	int GetFloor() override { return nFloor; }
	const nstl::vector<CVec2> &GetFootprintCells() override { return noCells; }
	const nstl::vector<CVec2> &GetActiveCells() override { return noCells; }
	CHero *GetHero() override { return pHero; }
	// Asks the hero each time instead of keeping a copy, so a change of owner shows at once. Gives
	// null when the hero is gone.
	IPlayer *GetPlayer() override { return IsValid(pHero) ? pHero->GetPlayer() : nullptr; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.Add(2, &vPosition);
		saver.Add(3, &nFloor);
		saver.AddPtr(4, &pHero);
		return 0;
	}
};

class CTestTown : public CRMBase, public IAdvMapTown
{
	OBJECT_BASIC_METHODS(CTestTown);

public:
	CObj<CHero> pGarrison;
	CObj<CHero> pVisiting;

	CTestTown() = default;
	explicit CTestTown(CRMVersionTracker *tracker) : CRMBase(tracker) {}
	// Replaces whatever hero was in the chosen place; null empties it. The other place is left
	// alone, so moving a hero between them takes two calls.
	void SetHero(CHero *hero, bool garrison) override
	{
		// Tells the tracker before the write; otherwise the change would go unnoticed by it.
		MarkChanged();
		(garrison ? pGarrison : pVisiting) = hero;
	}
	CHero *GetHero(bool garrison) override { return garrison ? pGarrison : pVisiting; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.Add(2, &pGarrison);
		saver.Add(3, &pVisiting);
		return 0;
	}
};

class CTestOpenTown : public CRMBase, public ITown
{
	OBJECT_BASIC_METHODS(CTestOpenTown);

public:
	// A link, not ownership: the map town has to be kept alive by whoever made it.
	CPtr<IAdvMapTown> pMapTown;

	CTestOpenTown() = default;
	CTestOpenTown(CRMVersionTracker *tracker, IAdvMapTown *mapTown) : CRMBase(tracker), pMapTown(mapTown) {}
	IAdvMapTown *GetAdvMapTown() override { return pMapTown; }
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.AddPtr(2, &pMapTown);
		return 0;
	}
};

class CTestWorld : public CRMBase, public IWorld
{
	OBJECT_BASIC_METHODS(CTestWorld);

public:
	// Owns the players; SGame keeps only links to them.
	nstl::vector<CObj<IPlayer>> players;
	nstl::vector<CObj<CTestFloor>> floors;
	nstl::vector<CObj<CTestMapHero>> mapHeroes;
	CObj<CWorldLogList> pLog;

	CTestWorld() = default;
	// The log is made only here and is tied to this world; a default-constructed world has none
	// until it is loaded.
	explicit CTestWorld(CRMVersionTracker *tracker) : CRMBase(tracker) { pLog = new CWorldLogList(this); }

	IAdvMapFloor *GetFloor(int index) override
	{
		// Any index outside the list, negative ones included, gives null, in step with
		// IsValidFloor.
		return index >= 0 && index < int(floors.size()) ? floors[size_t(index)].GetPtr() : nullptr;
	}
	bool IsValidFloor(int index) override { return index >= 0 && index < int(floors.size()); }
	void AddPlayer(IPlayer *player) override
	{
		MarkChanged();
		players.push_back(player);
	}
	// The base must be named: an unqualified call would find this method again and recurse without
	// end.
	CRMVersionTracker *GetVersionTracker() override { return CRMBase::GetVersionTracker(); }
	IAdvMapHero *FindHero(CHero *hero) override
	{
		// Compares the hero itself and returns the first match. Null means that the hero is not on
		// the map, which is the case for one that was never passed to PlaceHero.
		for (const CObj<CTestMapHero> &mapHero : mapHeroes)
			if (IsValid(mapHero) && mapHero->pHero == hero)
				return mapHero;
		return nullptr;
	}
	CWorldLogList *GetWorldLog() override { return pLog; }

	using IWorld::AddFloor;
	// Floors are numbered in the order they are added, so the one SGame makes is floor 0.
	CTestFloor *AddFloor(int32_t width, int32_t height)
	{
		MarkChanged();
		floors.push_back(new CTestFloor(CRMBase::GetVersionTracker(), width, height));
		return floors.back();
	}
	// Puts the hero on the map at a cell of a floor.
	CTestMapHero *PlaceHero(CHero *hero, int32_t cellX, int32_t cellY, int32_t floor)
	{
		MarkChanged();
		// A cell is 2 units wide and the hero stands at its centre: cell 10 gives (10 + 0.5) * 2 =
		// 21.
		const CVec3 position((cellX + 0.5f) * 2, (cellY + 0.5f) * 2, 0);
		mapHeroes.push_back(new CTestMapHero(CRMBase::GetVersionTracker(), hero, position, floor));
		// The floor is an object of its own for the tracker, so marking the world does not cover
		// the change to its list.
		floors[size_t(floor)]->MarkChanged();
		floors[size_t(floor)]->objects.push_back(mapHeroes.back().GetPtr());
		return mapHeroes.back();
	}

	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<CRMBase>(this);
		saver.Add(2, &players);
		saver.Add(3, &floors);
		saver.Add(4, &mapHeroes);
		saver.Add(5, &pLog);
		return 0;
	}
};

// A tracker, a world with one 32 x 32 floor, a human and a computer player.
struct SGame
{
	// Members are initialised in the order of declaration, and the world needs the tracker, so the
	// tracker has to stay first.
	CObj<CRMVersionTracker> tracker = CreateVersionTracker();
	CObj<CTestWorld> world = new CTestWorld(tracker);
	CPtr<IPlayer> human;
	CPtr<IPlayer> computer;

	SGame()
	{
		world->AddFloor(32, 32);
		human = CreatePlayer(world, 1, PLAYER_HUMAN);
		computer = CreatePlayer(world, 2, PLAYER_COMPUTER);
		// Ends the set-up as a version of its own, so IsChanged reports only what a test does
		// afterwards.
		tracker->CommitVersion();
	}
	CPlayer *Human() const { return dynamic_cast<CPlayer *>(human.GetPtr()); }
	CWorldLogList *Log() const { return world->pLog; }
	bool IsChanged(const CRMBase *object) const { return tracker->IsChanged(object->GetObjectID()); }
};

// A hero record of a class with some statistics.
inline SHeroInfo HeroInfo(int32_t heroClass = 1, int32_t knowledge = 1)
{
	SHeroInfo info;
	info.nClass = heroClass;
	info.nOffence = 1;
	info.nDefence = 1;
	info.nSpellPower = 1;
	info.nKnowledge = knowledge;
	return info;
}

// Appends without looking for the same skill, so a second call for an id adds another entry
// instead of raising the first. The order of calls is the order in the hero's list, which the feat
// test relies on.
inline void GiveSkill(SHeroInfo *info, int32_t id, int32_t level)
{
	SHeroSkill skill;
	skill.pSkill = NDb::Get<NDb::SSkill>(id);
	skill.nLevel = level;
	info->skills.push_back(skill);
}
} // namespace NHeroTest
