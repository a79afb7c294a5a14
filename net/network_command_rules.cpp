/*
 * Decides whether a player's command may run, from the command's class and from the owners of the
 * objects it acts through. Judge refuses cheat classes first, then gathers the command's object
 * references by running its own Serialize against a saver that records pointers, and compares the
 * owners with the sender. The shared state is the player list and, for each player, the first
 * segment without that player's machine. Departures are weighed by segment number and not by when
 * they became known, so Judge has to be given the segment the command runs in.
 */
#include "net/network_command_rules.h"

#include <initializer_list>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/adv_map_commands.h"
#include "world/advmap/adv_map_town_hero_cmd.h"
#include "world/advmap/army_commands.h"
#include "world/advmap/attack_hero_cmd.h"
#include "world/advmap/enter_town_cmd.h"
#include "world/advmap/hero_book_commands.h"
#include "world/advmap/hero_map_commands.h"
#include "world/advmap/hire_creatures_cmd.h"
#include "world/advmap/move_along_path_cmd.h"
#include "world/advmap/town_building_cmd.h"
#include "world/advmap/town_view_commands.h"
#include "world/advmap/visit_commands.h"
#include "world/combat/combat_mode_commands.h"
#include "world/combat/combat_unit_commands.h"
#include "world/game/game_control_commands.h"
#include "world/kingdom/artifact.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/state/player_interface.h"
#include "world/state/world_cmd.h"
#include "world/state/world_interface.h"

namespace NWorld
{
namespace
{
// The cheat and test commands: console money, a hero from nothing, stacks
// added, set or killed by hand, and the combat test mode.
constexpr uint32_t CHEAT_COMMAND_IDS[] = {
	CAddPlayerMoneyCmd::CLASS_ID,
	CClearPlayerMoneyCmd::CLASS_ID,
	CDeployHeroCmd::CLASS_ID,
	CCombatTestModeCmd::CLASS_ID,
	CAddCombatCreatureCmd::CLASS_ID,
	CCombatKillCreature::CLASS_ID,
	CSetHeroCreatureCmd::CLASS_ID,
	CSetTownCreatureCmd::CLASS_ID,
};

constexpr uint32_t END_OF_TURN_ID = CEndOfTurn::CLASS_ID;

// The fields through which a command acts: the hero, town or player whose
// owner must be the sender.
struct SActorFields
{
	uint32_t classId;
	// The list only points at its numbers. They last here because the table is a namespace-scope
	// object; an entry built inside a function would lose them with the function.
	std::initializer_list<uint8_t> fields;
};

// The numbers are the chunk ids under which each command's Serialize writes the object, so a row
// has to change together with that operation. A number that matches no chunk leaves the object
// uncompared, and a class without a row is not checked for ownership.
const SActorFields ACTOR_FIELDS[] = {
	{CSetWalkPathCmd::CLASS_ID, {3}}, // hero
	{CStartMoveHeroCmd::CLASS_ID, {3}}, // hero
	{CMoveAlongPathCmd::CLASS_ID, {3}}, // hero
	{CCancelActionCmd::CLASS_ID, {3}}, // hero
	{CHeroVisitCmd::CLASS_ID, {3}}, // hero
	{CAttackHeroCmd::CLASS_ID, {3}}, // attacking hero
	{CEnterTownCmd::CLASS_ID, {3, 5}}, // hero, player
	{CTakeChestCmd::CLASS_ID, {3}}, // hero
	{CLevelUpCmd::CLASS_ID, {3}}, // hero
	{CJoinCreatureCmd::CLASS_ID, {3}}, // hero
	{CBuildShipCmd::CLASS_ID, {3}}, // player
	{CCastAdvSpellCmd::CLASS_ID, {3}}, // hero
	{CEnterCutsceneCmd::CLASS_ID, {2}}, // player
	{CCutsceneLeave::CLASS_ID, {2}}, // player
	{CSetHeroCreaturesCmd::CLASS_ID, {2}}, // hero
	{CSwapCreaturesCmd::CLASS_ID, {2, 4}}, // both armies
	{CJoinCreaturesCmd::CLASS_ID, {2, 4}}, // both armies
	{CSplitCreaturesCmd::CLASS_ID, {2}}, // army
	{CSwapArtifactsCmd::CLASS_ID, {2}}, // hero
	{CSetHeroPageCmd::CLASS_ID, {2}}, // hero
	{CUpgradeTownBuildingCmd::CLASS_ID, {2, 3}}, // player, town
	{CExitTown::CLASS_ID, {2}}, // player
	{CLeaveTown::CLASS_ID, {2}}, // player
	{CBuildBalistaCmd::CLASS_ID, {2, 4}}, // player, hero
	{CHireHeroCmd::CLASS_ID, {3, 4}}, // player, town
	{CHireCreaturesCmd::CLASS_ID, {2}}, // buyer
	{CSetTownHero::CLASS_ID, {3}}, // town
	{CShowGridCmd::CLASS_ID, {2}}, // player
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

	// Only a chunk opened at the top level sets the field. If chunk 3 contains chunk 1, the field
	// stays 3 and the depth becomes 2, where StoreObject keeps nothing.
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
	// Answering as a writer makes a command hand out its fields; as a reader it would expect to
	// have them filled in.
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

// The first cast that fits decides, and a player counts as its own owner. A null object fits none
// and comes back as OWNER_UNKNOWN.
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

// The list is cleared even for a null command. The pointers collected are plain ones and do not
// keep their objects alive.
void CollectCommandReferences(CObjectBase *command, nstl::vector<SCommandReference> *references)
{
	references->clear();
	if (command == nullptr)
		return;
	CReferenceCollector collector(references);
	command->Serialize(collector);
}

void CNetworkCommandRules::SetPlayers(const nstl::vector<CPtr<IPlayer>> &playerList) { players = playerList; }

void CNetworkCommandRules::SetPlayerLeft(int playerIndex, int32_t segment)
{
	if (playerIndex < 0)
		return;
	// New places are filled with -1, meaning still there: if player 2 is the first to leave, at
	// segment 40, the list becomes {-1, -1, 40}.
	if (int(leftAt.size()) <= playerIndex)
		leftAt.resize(size_t(playerIndex) + 1, -1);
	// The first report stands; a second one for the same player with segment 45 would not move the
	// 40.
	if (leftAt[size_t(playerIndex)] < 0)
		leftAt[size_t(playerIndex)] = segment;
}

bool CNetworkCommandRules::HasLeft(int playerIndex, int32_t segment) const
{
	// With a departure at 40 this is false for segment 39 and true from 40 on. An index beyond the
	// list has no departure recorded.
	return playerIndex >= 0 && playerIndex < int(leftAt.size()) && leftAt[size_t(playerIndex)] >= 0 &&
		segment >= leftAt[size_t(playerIndex)];
}

int CNetworkCommandRules::GetStandIn(int32_t segment) const
{
	for (int index = 0; index < int(players.size()); ++index)
		if (!HasLeft(index, segment))
			return index;
	return -1;
}

int CNetworkCommandRules::FindPlayer(IPlayer *player) const
{
	for (size_t index = 0; index < players.size(); ++index)
		if (players[index] == player)
			return int(index);
	return -1;
}

bool CNetworkCommandRules::ActsFor(int playerIndex, IPlayer *owner, int32_t segment) const
{
	if (owner == nullptr)
		return false;
	const int ownerIndex = FindPlayer(owner);
	if (ownerIndex < 0)
		return false;
	if (ownerIndex == playerIndex)
		return true;
	return HasLeft(ownerIndex, segment) && GetStandIn(segment) == playerIndex;
}

ECommandVerdict CNetworkCommandRules::Judge(CWorldCmd *command, int playerIndex, int32_t segment) const
{
	if (command == nullptr)
		return COMMAND_ALLOWED;
	const uint32_t classId = NClassRegistry::GetClassId(command);
	if (IsCheatCommandClassId(classId))
		return COMMAND_CHEAT;
	// Without players there is nobody to compare owners with, so the ownership rules start only
	// after SetPlayers.
	if (players.empty())
		return COMMAND_ALLOWED;
	nstl::vector<SCommandReference> references;
	if (classId == END_OF_TURN_ID)
	{
		CollectCommandReferences(command, &references);
		// The turn is read from the world when the command is judged. The first world reference
		// settles it, and a world without a current player gives a refusal.
		for (const SCommandReference &reference : references)
			if (IWorld *world = dynamic_cast<IWorld *>(reference.pObject))
				return ActsFor(playerIndex, world->GetCurrentPlayer(), segment) ? COMMAND_ALLOWED : COMMAND_OTHER_PLAYER;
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
		// A null or invalid reference has no owner to ask for and is passed over.
		if (!isActor || !IsValidObject(reference.pObject))
			continue;
		IPlayer *owner = nullptr;
		const EOwnerAnswer answer = FindOwner(reference.pObject, &owner);
		if (answer == OWNER_UNKNOWN)
			continue;
		// One foreign object is enough: a creature swap with the sender's army in field 2 and
		// another player's in field 4 is refused. An actor that belongs to nobody is refused as
		// well.
		if (answer == OWNER_NONE || !ActsFor(playerIndex, owner, segment))
			return COMMAND_OTHER_PLAYER;
	}
	return COMMAND_ALLOWED;
}
} // namespace NWorld
