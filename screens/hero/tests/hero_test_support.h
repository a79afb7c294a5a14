#pragma once
// The small world of the hero screens' tests: the town tests' world with its
// creatures, three artifact records (a ring of slot kind 5, a helmet of slot kind 2, a
// cloak of slot kind 7) and spells of every tab, and a transceiver that keeps the
// commands handed to it until the test runs them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "world/game/tests/cmd_test_support.h"
#include "world/kingdom/artifact.h"
#include "world/records/db_artifact.h"
#include "world/records/db_spell.h"
#include "world/state/transceiver_interface.h"
#include "world/state/world_cmd.h"

namespace NHeroScreenTest
{
constexpr int32_t ARTIFACT_RING = 700;
constexpr int32_t ARTIFACT_HELMET = 701;
constexpr int32_t ARTIFACT_CLOAK = 702;
// Spells 801.. of the tests: (record, school, map spell, cost, cost with skill).
struct STestSpell
{
	int32_t record;
	int32_t school;
	bool mapSpell;
	int32_t cost;
	int32_t costWithSkill;
};
inline const std::vector<STestSpell> &TestSpells()
{
	static const std::vector<STestSpell> spells = {
		{801, 0, false, 5, 5},
		{802, 0, false, 12, 8},
		{803, 2, false, 6, 6},
		{804, 1, true, 7, 7},
		{805, 3, false, 9, 9},
		{806, 0, false, 4, 4},
		{807, 0, false, 3, 3},
		{808, 0, false, 3, 3},
		{809, 0, false, 3, 3},
		{810, 4, false, 0, 0},
		{811, 1, true, 2, 2},
	};
	return spells;
}

class CHeroScreenTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NDb::ClearCache();
		NTownMapTest::InstallTownRecords();
		// The slot kind decides where an artifact is worn, never its effect's
		// kind: the ring's effect is the number of the head slot's kind.
		const struct
		{
			int32_t record, slotKind, effectKind;
		} artifacts[] = {{ARTIFACT_RING, 5, 2}, {ARTIFACT_HELMET, 2, 5}, {ARTIFACT_CLOAK, 7, 3}};
		for (const auto &artifact : artifacts)
		{
			NDb::SArtifact *record = NHeroTest::MakeRecord<NDb::SArtifact>(artifact.record);
			record->value = artifact.slotKind;
			record->kind = artifact.effectKind;
		}
		for (const STestSpell &test : TestSpells())
		{
			NDb::SSpell *spell = NHeroTest::MakeRecord<NDb::SSpell>(test.record);
			spell->school = test.school;
			spell->notInCombat = test.mapSpell ? 1 : 0;
			spell->cost = test.cost;
			spell->costWithSkill = test.costWithSkill;
		}
		previousSpawner = NWorld::SetMonsterSpawner(&NWorldTest::SpawnTestMonster);
	}
	void TearDown() override
	{
		NWorld::SetMonsterSpawner(previousSpawner);
		NDb::ClearCache();
	}

private:
	NWorld::TMonsterSpawner previousSpawner = nullptr;
};

// The town tests' world; the hero is the human player's.
struct SHeroWorld
{
	NTownMapTest::SWorld game;
	CPtr<NWorld::CHero> hero;

	SHeroWorld() { hero = game.humanHero->GetHero(); }
	NWorld::IAdvMapHero *humanHero() { return game.humanHero.GetPtr(); }
	NWorld::CArtifact *Make(int32_t record)
	{
		return new NWorld::CArtifact(game.tracker, NDb::Get<NDb::SArtifact>(record));
	}
	NWorld::CArtifact *Equip(int32_t record, int slot)
	{
		NWorld::CArtifact *artifact = Make(record);
		hero->EquipArtifact(artifact, slot);
		return artifact;
	}
	NWorld::CArtifact *Carry(int32_t record) { return Equip(record, -1); }
};

class CRecordingTransceiver : public NWorld::ITransceiver
{
	OBJECT_NOCOPY_METHODS(CRecordingTransceiver);

public:
	std::vector<CObj<NWorld::CWorldCmd>> commands;

	void AddCommand(NWorld::CWorldCmd *command) override { commands.push_back(command); }
	int GetCount() const { return static_cast<int>(commands.size()); }
	void Clear() { commands.clear(); }
	// Runs the commands in the order given; true when each was carried out.
	bool RunAll()
	{
		bool all = true;
		for (CObj<NWorld::CWorldCmd> &command : commands)
			all = command->Execute() && all;
		commands.clear();
		return all;
	}
	int Serialize(IBinSaver &) override { return 0; }
};
} // namespace NHeroScreenTest
