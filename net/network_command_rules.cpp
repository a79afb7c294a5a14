#include "net/network_command_rules.h"

#include <initializer_list>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/hero.h"
#include "world/player_interface.h"
#include "world/world_cmd.h"
#include "world/world_interface.h"

namespace NWorld
{
namespace
{
// The cheat and test commands: console money, a hero from nothing, stacks
// added, set or killed by hand, and the combat test mode.
constexpr uint32_t CHEAT_COMMAND_IDS[] = {
	0x75139B00, // CAddPlayerMoneyCmd
	0x1616F380, // CClearPlayerMoneyCmd
	0x75130C40, // CDeployHeroCmd
	0x751442C0, // CCombatTestModeCmd
	0x75135440, // CAddCombatCreatureCmd
	0xB4527140, // CCombatKillCreature
	0x751352C0, // CSetHeroCreatureCmd
	0x751352C1, // CSetTownCreatureCmd
};

constexpr uint32_t END_OF_TURN_ID = 0x751294C0;

// The fields through which a command acts: the hero, town or player whose
// owner must be the sender.
struct SActorFields
{
	uint32_t classId;
	std::initializer_list<uint8_t> fields;
};

const SActorFields ACTOR_FIELDS[] = {
	{0x2014E4C0, {3}},    // CSetWalkPathCmd: hero
	{0x2014E4C2, {3}},    // CStartMoveHeroCmd: hero
	{0x2014E4C1, {3}},    // CMoveAlongPathCmd: hero
	{0x20116482, {3}},    // CCancelActionCmd: hero
	{0x75134C80, {3}},    // CHeroVisitCmd: hero
	{0x20116480, {3}},    // CAttackHeroCmd: attacking hero
	{0x2111B340, {3, 5}}, // CEnterTownCmd: hero, player
	{0x2D12DC80, {3}},    // CTakeChestCmd: hero
	{0x2D138B40, {3}},    // CLevelUpCmd: hero
	{0x7515E380, {3}},    // CJoinCreatureCmd: hero
	{0x75160B41, {3}},    // CBuildShipCmd: player
	{0x75131480, {3}},    // CCastAdvSpellCmd: hero
	{0x50168C00, {2}},    // CEnterCutsceneCmd: player
	{0x50168C01, {2}},    // CCutsceneLeave: player
	{0x2D139B00, {2}},    // CSetHeroCreaturesCmd: hero
	{0x1616D5C0, {2, 4}}, // CSwapCreaturesCmd: both armies
	{0x1616EB40, {2, 4}}, // CJoinCreaturesCmd: both armies
	{0x2D13D4C0, {2}},    // CSwapArtifactsCmd: hero
	{0x2D165480, {2}},    // CSetHeroPageCmd: hero
	{0x21126480, {2, 3}}, // CUpgradeTownBuildingCmd: player, town
	{0x2012DC40, {2}},    // CExitTown: player
	{0x16165500, {2}},    // CLeaveTown: player
	{0x2D131C80, {2}},    // CBuildBalistaCmd: player
	{0x2D139380, {3, 4}}, // CHireHeroCmd: player, town
	{0x2D13CB80, {2}},    // CHireCreaturesCmd: buyer
	{0x2D14C380, {3}},    // CSetTownHero: town
	{0x2D161340, {2}},    // CShowGridCmd: player
};

const SActorFields *FindActorFields(uint32_t classId)
{
	for (const SActorFields &entry : ACTOR_FIELDS)
		if (entry.classId == classId)
			return &entry;
	return nullptr;
}

// A writing saver that keeps only the object references of the top-level
// field chunks.
class CReferenceCollector : public IBinSaver
{
	OBJECT_NOCOPY_METHODS(CReferenceCollector);

public:
	nstl::vector<SCommandReference> *pReferences = nullptr;

	CReferenceCollector() = default;
	explicit CReferenceCollector(nstl::vector<SCommandReference> *references) : pReferences(references) {}

	bool StartChunk(uint8_t id, int) override
	{
		if (nDepth++ == 0)
			nField = id;
		return true;
	}
	void FinishChunk() override { --nDepth; }
	int CountChunks(uint8_t) override { return 0; }
	void DataChunk(uint8_t, void *, int, int) override {}
	void WString(nstl::wstring &) override {}
	void String(nstl::string &) override {}
	void StoreObject(CObjectBase *object) override
	{
		if (nDepth == 1 && pReferences != nullptr)
			pReferences->push_back({nField, object});
	}
	CObjectBase *LoadObject() override { return nullptr; }
	bool IsReading() const override { return false; }
	int GetVersion() const override { return 4; }

private:
	int nDepth = 0;
	uint8_t nField = 0;
};

enum EOwnerAnswer
{
	OWNER_FOUND,
	OWNER_NONE,    // a hero, town or player object that belongs to nobody
	OWNER_UNKNOWN, // not an object the rules judge
};

EOwnerAnswer FindOwner(CObjectBase *object, IPlayer **owner)
{
	*owner = nullptr;
	if (IPlayer *player = dynamic_cast<IPlayer *>(object))
		*owner = player;
	else if (IAdvMapHero *mapHero = dynamic_cast<IAdvMapHero *>(object))
		*owner = mapHero->GetPlayer();
	else if (CHero *hero = dynamic_cast<CHero *>(object))
		*owner = hero->GetPlayer();
	else if (IAdvMapTown *town = dynamic_cast<IAdvMapTown *>(object))
		*owner = town->GetOwner();
	else if (IAdvMapFlagged *flagged = dynamic_cast<IAdvMapFlagged *>(object))
		*owner = flagged->GetOwner();
	else
		return OWNER_UNKNOWN;
	return *owner != nullptr ? OWNER_FOUND : OWNER_NONE;
}
} // namespace

bool IsCheatCommandClassId(uint32_t classId)
{
	for (uint32_t id : CHEAT_COMMAND_IDS)
		if (id == classId)
			return true;
	return false;
}

void CollectCommandReferences(CObjectBase *command, nstl::vector<SCommandReference> *references)
{
	references->clear();
	if (command == nullptr)
		return;
	CReferenceCollector collector(references);
	command->Serialize(collector);
}

void CNetworkCommandRules::SetPlayers(const nstl::vector<CPtr<IPlayer>> &playerList) { players = playerList; }

ECommandVerdict CNetworkCommandRules::Judge(CWorldCmd *command, int playerIndex) const
{
	if (command == nullptr)
		return COMMAND_ALLOWED;
	const uint32_t classId = NClassRegistry::GetClassId(command);
	if (IsCheatCommandClassId(classId))
		return COMMAND_CHEAT;
	if (players.empty())
		return COMMAND_ALLOWED;
	IPlayer *sender = playerIndex >= 0 && playerIndex < int(players.size()) ? players[playerIndex].GetPtr() : nullptr;
	nstl::vector<SCommandReference> references;
	if (classId == END_OF_TURN_ID)
	{
		CollectCommandReferences(command, &references);
		for (const SCommandReference &reference : references)
			if (IWorld *world = dynamic_cast<IWorld *>(reference.pObject))
				return world->GetCurrentPlayer() == sender ? COMMAND_ALLOWED : COMMAND_OTHER_PLAYER;
		return COMMAND_ALLOWED;
	}
	const SActorFields *actors = FindActorFields(classId);
	if (actors == nullptr)
		return COMMAND_ALLOWED;
	CollectCommandReferences(command, &references);
	for (const SCommandReference &reference : references)
	{
		bool isActor = false;
		for (uint8_t field : actors->fields)
			isActor = isActor || field == reference.nField;
		if (!isActor || !IsValidObject(reference.pObject))
			continue;
		IPlayer *owner = nullptr;
		const EOwnerAnswer answer = FindOwner(reference.pObject, &owner);
		if (answer == OWNER_UNKNOWN)
			continue;
		if (answer == OWNER_NONE || owner != sender)
			return COMMAND_OTHER_PLAYER;
	}
	return COMMAND_ALLOWED;
}
} // namespace NWorld
