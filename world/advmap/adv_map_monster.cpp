/*
 * Builds creature bands for the map's population and for the weekly spawn, answers questions about
 * them, grows them and takes them off their floor. Both ways of creation push one stack and one
 * carry together, and the two vectors pair by index from then on; a removed guard is therefore set
 * to null and not erased. The weekly update runs each remaining stack's count and its carry
 * through GrowMonsterBand and writes the result back. Strength class, disposition and the ban on
 * growth come from the placed record, which a spawned band does not have.
 */
#include "world/advmap/adv_map_monster.h"

#include <cstdio>

#include "misc/class_registry.h"
#include "misc/string_utils.h"
#include "world/records/db_map_desc.h"

REGISTER_CLASS(NWorld::CAdvMapMonster::CLASS_ID, NWorld::CAdvMapMonster)

namespace NWorld
{
namespace
{
// Growth is counted in hundredths of a creature.
constexpr int64_t HUNDREDTHS = 100;
constexpr int64_t MAX_HUNDREDTHS = int64_t(CAdvMapMonster::MAX_COUNT) * HUNDREDTHS;

// Without a placed record a band answers these.
constexpr int32_t DEFAULT_STRENGTH_CLASS = 1;
constexpr int32_t DEFAULT_DISPOSITION = 2;

// A null world is accepted and gives a null tracker.
CRMVersionTracker *TrackerOf(IWorld *world) { return world != nullptr ? world->GetVersionTracker() : nullptr; }

// A new band of count creatures of the type.
CCreature *MakeBand(IWorld *world, NDb::SCreature *creature, int32_t count)
{
	SCreatureInfo info;
	info.pCreature = creature;
	info.nCount = count;
	return CreateCreature(TrackerOf(world), info);
}

// The creature must not be null. A weekly growth of 8 gives a band of 16.
int32_t StartingCount(const NDb::SCreature *creature) { return int32_t(int64_t(creature->weeklyGrowth) * 2); }

NDb::SAnimSet *CharacterAnimSet(const NDb::SCreature *creature)
{
	const NDb::SCharacter *character = creature != nullptr ? creature->character.GetPtr() : nullptr;
	return character != nullptr ? character->animSet.GetPtr() : nullptr;
}

NDb::SModel *CharacterModel(const NDb::SCreature *creature)
{
	const NDb::SCharacter *character = creature != nullptr ? creature->character.GetPtr() : nullptr;
	return character != nullptr ? character->model.GetPtr() : nullptr;
}

nstl::wstring FormatCount(int32_t count)
{
	// Room for the longest 32-bit number, 11 characters with its sign, and the closing zero.
	char digits[16];
	std::snprintf(digits, sizeof(digits), "%d", count);
	nstl::wstring text;
	for (const char *c = digits; *c != 0; ++c)
		text.push_back(char16_t(*c));
	return text;
}
} // namespace

// The tenth is taken of count and carry together, so small bands grow too. 15 creatures with carry
// 0 are 1500 hundredths, which become 1650: 16 and carry 50. The next week 1650 becomes 1815: 18
// and carry 15. A band placed with more than MAX_COUNT creatures comes down to the cap at its
// first growth.
void GrowMonsterBand(int32_t *count, int32_t *carry)
{
	int64_t a = int64_t(*carry) + HUNDREDTHS * *count;
	a += a / 10;
	if (a >= MAX_HUNDREDTHS)
		a = MAX_HUNDREDTHS;
	*count = int32_t(a / HUNDREDTHS);
	*carry = int32_t(a % HUNDREDTHS);
}

NDb::SAdvMapMonsterShared *FindSpawnMonsterShared(int32_t creatureId)
{
	const NDb::SAdvMapSharedGroup *group = NDb::Get<NDb::SAdvMapSharedGroup>(CAdvMapMonster::SPAWN_GROUP_RECORD);
	if (group == nullptr || group->members.empty())
		return nullptr;
	for (const NDb::CRecordRef<NDb::SAdvMapObjectBaseShared> &member : group->members)
	{
		// A member of another type casts to null and is passed over.
		NDb::SAdvMapMonsterShared *shared = dynamic_cast<NDb::SAdvMapMonsterShared *>(member.GetPtr());
		if (shared != nullptr && shared->creature && shared->creature->GetRecordNumber() == creatureId)
			return shared;
	}
	return dynamic_cast<NDb::SAdvMapMonsterShared *>(group->members[0].GetPtr());
}

// ---- Construction --------------------------------------------------------------------

CAdvMapMonster::CAdvMapMonster(IWorld *world, NDb::SAdvMapMonster *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
	: CAdvMapInteractive(world, shared, record, placement)
{
	const NDb::SAdvMapMonsterShared *monsterShared = dynamic_cast<const NDb::SAdvMapMonsterShared *>(shared);
	NDb::SCreature *creature = monsterShared != nullptr ? monsterShared->creature.GetPtr() : nullptr;
	if (creature == nullptr)
		return;
	// The flag decides, not the number: a record that gives a count of 0 makes a band of 0, not
	// one of the starting size.
	const int32_t count = record != nullptr && record->countGiven != 0 ? record->count : StartingCount(creature);
	stacks.push_back(MakeBand(world, creature, count));
	carry.push_back(0);
	// The render object is built again only when the shared record names no animations; the
	// creature's character then supplies them.
	if (!monsterShared->animSet)
		CreateRenderObject(GetModel(), nullptr, CharacterAnimSet(creature));
}

CAdvMapMonster::CAdvMapMonster(IWorld *world, int32_t creatureId, const SMapPlacement &placement)
	: CAdvMapInteractive(world, FindSpawnMonsterShared(creatureId), nullptr, placement)
{
	NDb::SCreature *creature = NDb::Get<NDb::SCreature>(creatureId);
	if (creature != nullptr)
	{
		// The stack is of the requested creature even when the look comes from the group's first
		// member, which may belong to another creature.
		stacks.push_back(MakeBand(world, creature, StartingCount(creature)));
		carry.push_back(0);
	}
	// A band without a monster type keeps the plain render object of the base.
	const NDb::SAdvMapObjectBaseShared *shared = GetShared();
	if (shared == nullptr)
		return;
	// Model and animations fall back separately, so a shared record may give one and leave the
	// other to the creature's character.
	NDb::SModel *model = shared->model ? shared->model.GetPtr() : CharacterModel(creature);
	NDb::SAnimSet *animSet = shared->animSet ? shared->animSet.GetPtr() : CharacterAnimSet(creature);
	CreateRenderObject(model, nullptr, animSet);
}

// ---- Answers ------------------------------------------------------------------------

void CAdvMapMonster::GetLabel(nstl::wstring &name, nstl::wstring &secondText)
{
	// Without a first stack, or once it was removed, both texts stay as the caller passed them.
	if (stacks.empty() || !IsValid(stacks[0]))
		return;
	if (const NDb::SCreature *creature = stacks[0]->GetCreature())
		name = NStr::ToWideString(creature->name);
	secondText = FormatCount(stacks[0]->GetCount());
}

void CAdvMapMonster::GetNameAndDescription(nstl::wstring &name, nstl::wstring &description, nstl::wstring &, IAdvMapHero *, IPlayer *)
{
	GetLabel(name, description);
}

int32_t CAdvMapMonster::GetStrengthClass()
{
	const NDb::SAdvMapMonster *record = dynamic_cast<const NDb::SAdvMapMonster *>(GetRecord());
	return record != nullptr ? record->strengthClass : DEFAULT_STRENGTH_CLASS;
}

int32_t CAdvMapMonster::GetDisposition()
{
	const NDb::SAdvMapMonster *record = dynamic_cast<const NDb::SAdvMapMonster *>(GetRecord());
	return record != nullptr ? record->disposition : DEFAULT_DISPOSITION;
}

// ---- Guards ----------------------------------------------------------------------------

void CAdvMapMonster::RemoveGuard(CCreature *stack)
{
	// A null argument would otherwise match an entry that was emptied before.
	if (stack == nullptr)
		return;
	for (CObj<CCreature> &entry : stacks)
		if (entry.GetPtr() == stack)
		{
			MarkChanged();
			entry = nullptr;
			return;
		}
}

void CAdvMapMonster::OnGuardsDefeated(IWorld *world)
{
	// The caller's world goes first, the monster's own is the fallback; without a floor nothing
	// happens.
	IWorld *owner = world != nullptr ? world : GetWorld();
	IAdvMapFloor *floor = owner != nullptr ? owner->GetFloor(GetFloor()) : nullptr;
	if (floor != nullptr)
		floor->RemoveObject(this);
}

// ---- Weekly growth ---------------------------------------------------------------------

void CAdvMapMonster::WeeklyUpdate(IWorld *)
{
	const NDb::SAdvMapMonster *record = dynamic_cast<const NDb::SAdvMapMonster *>(GetRecord());
	if (record != nullptr && record->noGrowth != 0)
		return;
	MarkChanged();
	// A damaged save may hold fewer carries than stacks: the missing ones are 0.
	if (carry.size() < stacks.size())
		carry.resize(stacks.size(), 0);
	for (size_t i = 0; i < stacks.size(); ++i)
	{
		CCreature *stack = stacks[i];
		if (!IsValid(stack))
			continue;
		int32_t count = stack->GetCount();
		GrowMonsterBand(&count, &carry[i]);
		// Starts from the stack's present info, so that only the count changes.
		SCreatureInfo info = stack->GetInfo();
		info.nCount = count;
		stack->SetInfo(info);
		stack->MarkChanged();
	}
}

// ---- Saved form ------------------------------------------------------------------------

int CAdvMapMonster::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdvMapInteractive>(this);
	SaveObjectVector(saver, 2, &stacks);
	SaveRawVector(saver, 3, &carry);
	return 0;
}

// ---- Constructors of the population and the spawn ---------------------------------------

CObjectBase *CreateAdvMapMonster(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	// A record of another type casts to null, and the band is then made as if it had no placed
	// record.
	return new CAdvMapMonster(world, dynamic_cast<NDb::SAdvMapMonster *>(record), shared, placement);
}

CObjectBase *SpawnAdvMapMonster(IWorld *world, int32_t creatureId, const SMapPlacement &placement)
{
	// Checked first, since the constructor would otherwise make a monster without any stack.
	if (NDb::Get<NDb::SCreature>(creatureId) == nullptr)
		return nullptr;
	return new CAdvMapMonster(world, creatureId, placement);
}
} // namespace NWorld
