/*
 * Runs a town's life on the map apart from building and recruiting: set-up from the placed record,
 * capture, heroes, garrison, income, looks and saving. Building levels drive both the income and
 * the choice of exterior, so an upgrade shows in both without further calls. The garrison is a
 * list of slots that code must bring to its fixed size before indexing, because a
 * default-constructed town starts with none. Capture empties the town first, then moves it from
 * one player's list to the other's.
 */
#include "world/advmap/adv_map_town.h"

#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/kingdom/creature.h"
#include "world/kingdom/hero.h"
#include "world/records/db_creature.h"
#include "world/records/db_external_records.h"
#include "world/state/player_interface.h"
#include "world/view/animated_creature.h"
#include "world/view/render_cmd.h"
#include "world/view/render_visitor.h"

REGISTER_CLASS(NWorld::CAdvMapTown::CLASS_ID, NWorld::CAdvMapTown)

namespace NWorld
{
namespace
{
constexpr int GARRISON_SLOTS = 7;
// The name of a town without a specialization.
const char16_t DEFAULT_TOWN_NAME[] = u"Town";

// The owning player's id for the drawing, 0 without a live owner.
int32_t OwnerIdOf(IPlayer *owner) { return IsValid(owner) ? owner->GetID() : 0; }
} // namespace

CAdvMapTown::CAdvMapTown() = default;

// A given shared record takes precedence over the placed record's own. The owner is looked up
// through the world, so without a world or a record the town starts unowned.
CAdvMapTown::CAdvMapTown(IWorld *world, NDb::SAdvMapTown *record, NDb::SAdvMapTownShared *shared, const SMapPlacement &placement)
	: CAdvMapFlagged(world, shared != nullptr ? shared : (record != nullptr ? record->shared.GetPtr() : nullptr), record, placement,
		  record != nullptr && world != nullptr ? world->GetPlayer(record->owner) : nullptr),
	  pTownRecord(record)
{
	if (record != nullptr)
		markerOffset = record->markerOffset;
	IPlayer *owner = GetOwner();
	if (IsValid(owner))
		owner->AddTown(this);
	// The slots must exist before the first garrison is put in slot 0 below. Likewise the offers
	// and creature levels are set up before the buildings, since opening a dwelling looks up its
	// level and writes to the offer at that index.
	FitGarrison();
	offers.resize(TOWN_DWELLING_LEVELS);
	creatureLevels = MakeTownCreatureLevels();
	CreateBuildings();
	// Cleared after the starting buildings are made, so that no cooldown from them can remain.
	nBuildCooldown = 0;

	CRMVersionTracker *tracker = world != nullptr ? world->GetVersionTracker() : nullptr;
	// Only an unowned town gets defenders, and only when there is a tracker to create them with
	// and the creature's record exists.
	if (!IsValid(owner) && tracker != nullptr && NDb::Get<NDb::SCreature>(START_GARRISON_CREATURE) != nullptr)
	{
		// Twice the creature's growth: a growth of 14 puts 28 in the first slot.
		const int32_t count = MultiplySaturated(GetCreatureGrowth(START_GARRISON_CREATURE), 2);
		garrison[0] = CreateCreature(tracker, START_GARRISON_CREATURE, count);
	}

	// The town's buildings are its exteriors; its own figure shows the model
	// its type names (the square it stands on), when there is one.
	NDb::SAdvMapObjectBaseShared *typeShared = GetShared();
	CreateRenderObject(typeShared != nullptr ? typeShared->model.GetPtr() : nullptr, nullptr, nullptr);
	NDb::SAdvMapTownShared *townShared = GetTownShared();
	const NDb::SAdvMapTownExterior *exterior = townShared != nullptr ? townShared->exterior.GetPtr() : nullptr;
	if (exterior != nullptr && tracker != nullptr)
	{
		// One figure per model, at the same index, so that GetExteriorIndex can address both
		// lists. A model that is null still takes its place, which keeps the later indices right.
		exteriors.resize(exterior->models.size());
		for (size_t i = 0; i < exterior->models.size(); ++i)
		{
			CRenderObject *figure = new CRenderObject(tracker, exterior->models[i].GetPtr(), nullptr, townShared->animSet.GetPtr());
			exteriors[i] = figure;
			PoseExterior(figure);
		}
	}
}

void CAdvMapTown::FitGarrison()
{
	// Slots added here are null, meaning empty; stacks already in the first seven slots stay where
	// they are.
	if (garrison.size() != size_t(GARRISON_SLOTS))
		garrison.resize(GARRISON_SLOTS);
}

// Places the figure where the town stands and faces now. Nothing happens without a figure or a
// world, so the constructor can call it for an exterior whose model gave no figure.
void CAdvMapTown::PoseExterior(CRenderObject *exterior)
{
	CAnimatedCreature *figure = exterior != nullptr ? exterior->GetFigure() : nullptr;
	IWorld *world = GetWorld();
	if (figure == nullptr || world == nullptr)
		return;
	figure->SetAnimation(world->GetWorldTime(), GetPosition(), GetDirection(), false);
}

// Null when the shared record is missing or of another class, so callers must check the result.
NDb::SAdvMapTownShared *CAdvMapTown::GetTownShared() const { return dynamic_cast<NDb::SAdvMapTownShared *>(GetShared()); }

// ---- Capture -----------------------------------------------------------------------

void CAdvMapTown::Visit(IWorld *world, IAdvMapHero *hero)
{
	if (!IsValid(hero) || world == nullptr)
		return;
	IPlayer *newOwner = hero->GetPlayer();
	// Taken before the base visit changes the owner, because the old owner is still needed
	// afterwards to remove the town and update the dwellings.
	const CPtr<IPlayer> oldOwner = GetOwner();
	// A hero of the owning player changes nothing, so the garrison and heroes survive a friendly
	// visit.
	if (newOwner == oldOwner.GetPtr())
		return;
	MarkChanged();
	FitGarrison();
	for (CObj<CCreature> &stack : garrison)
		stack = nullptr;
	pGarrisonHero = nullptr;
	pVisitingHero = nullptr;
	// The -1 here and the 1 at the end bracket the change of owner: the first call runs while the
	// town still belongs to the old owner, the second when it belongs to the new one. Keep them
	// paired around the steps between.
	world->UpdateDwellingsOf(oldOwner, newOwner, -1);
	CAdvMapFlagged::Visit(world, hero);
	if (IsValid(oldOwner))
		oldOwner->RemoveTown(this);
	if (IsValid(newOwner))
		newOwner->AddTown(this);
	// Called once both players' town lists are up to date, so the check sees the town under its
	// new owner.
	world->CheckGameState();
	world->UpdateDwellingsOf(oldOwner, newOwner, 1);
}

// ---- Heroes and garrison -------------------------------------------------------------

void CAdvMapTown::SetHero(CHero *hero, bool isGarrison)
{
	// Sets just the one place and leaves the other hero alone; null empties it.
	MarkChanged();
	(isGarrison ? pGarrisonHero : pVisitingHero) = hero;
}

bool CAdvMapTown::IsOccupied()
{
	if (pGarrisonHero || pVisitingHero)
		return true;
	for (const CObj<CCreature> &stack : garrison)
		if (IsValid(stack))
			return true;
	return false;
}

// Replaces whatever the slot held without merging, and null clears it. A slot outside 0 to 6
// stores nothing.
void CAdvMapTown::SetCreature(int slot, CCreature *stack)
{
	if (slot < 0)
		return;
	MarkChanged();
	FitGarrison();
	if (slot < GARRISON_SLOTS)
		garrison[size_t(slot)] = stack;
}

// Returns the slot used plus one, so that 0 can mean nothing was added. After a merge the passed
// stack keeps its own count and is not in the garrison, so the caller must drop it or the
// creatures exist twice.
int CAdvMapTown::AddCreatures(CCreature *stack, int slot)
{
	if (!IsValid(stack))
		return 0;
	if (garrison.size() != size_t(GARRISON_SLOTS))
	{
		MarkChanged();
		FitGarrison();
	}
	const int32_t creature = stack->GetCreatureID();
	auto mergeInto = [&](int index) -> bool {
		// The stack itself is refused as a target, otherwise adding it to its own slot would
		// double its count.
		CCreature *target = garrison[size_t(index)];
		if (!IsValid(target) || target == stack || target->GetCreatureID() != creature)
			return false;
		target->AddCount(stack->GetCount());
		return true;
	};
	// A named slot only merges: slot 3 with the same creature returns 4, while an empty slot,
	// another creature or a slot above 6 returns 0.
	if (slot >= 0)
		return slot < GARRISON_SLOTS && mergeInto(slot) ? slot + 1 : 0;
	// Every slot is tried for a merge before an empty one is taken, so a creature already present
	// doesn't use up a second slot.
	for (int i = 0; i < GARRISON_SLOTS; ++i)
		if (mergeInto(i))
			return i + 1;
	for (int i = 0; i < GARRISON_SLOTS; ++i)
		if (!garrison[size_t(i)])
		{
			MarkChanged();
			garrison[size_t(i)] = stack;
			return i + 1;
		}
	return 0;
}

// ---- Income and names ----------------------------------------------------------------

void CAdvMapTown::GetProduction(SResources *production)
{
	production->Clear();
	const int32_t hall = GetBuildingLevel(TOWN_HALL_KIND);
	// Without a hall the town pays nothing, whatever else is built.
	if (hall == 0)
		return;
	static const int32_t HALL_GOLD[] = {0, 500, 1000, 2000, 4000};
	// The level is the table index, and the bounds guard the lookup. Hall level 3 with a level 2
	// sawmill and a treasury pays 2000 + 5000 gold, 1 wood and 1 ore, if the type allows the
	// sawmill bonus.
	if (hall > 0 && hall <= 4)
		production->nGold += HALL_GOLD[hall];
	const NDb::SAdvMapTownShared *shared = GetTownShared();
	if (GetBuildingLevel(SAWMILL_KIND) >= 2 && shared != nullptr && shared->noKind2Bonus == 0)
	{
		production->nWood += 1;
		production->nOre += 1;
	}
	if (GetBuildingLevel(TREASURY_KIND) != 0)
		production->nGold += 5000;
}

nstl::wstring CAdvMapTown::GetName()
{
	const NDb::SAdvMapTown *record = pTownRecord.GetPtr();
	const NDb::STownSpecialization *specialization = record != nullptr ? record->specialization.GetPtr() : nullptr;
	if (specialization == nullptr)
		return nstl::wstring(DEFAULT_TOWN_NAME);
	return GetTextOrMissing(specialization->name.GetPtr());
}

int32_t CAdvMapTown::GetTownTypeID()
{
	const NDb::SAdvMapTownShared *shared = GetTownShared();
	return shared != nullptr && shared->arena ? shared->arena->GetRecordNumber() : 0;
}

void CAdvMapTown::SetMarkerOffset(float x, float y)
{
	MarkChanged();
	markerOffset = CVec2(x, y);
}

uint32_t CAdvMapTown::GetRecordClassId() { return pTownRecord ? pTownRecord->GetTypeID() : 0; }

int32_t CAdvMapTown::GetRecordNumber() { return pTownRecord ? pTownRecord->GetRecordNumber() : 0; }

TCell CAdvMapTown::GetEntranceCell()
{
	const CVec3 position = GetPosition();
	// A cell is 2 units wide. Floor rather than a cast keeps negative positions in the right cell:
	// x = -1 gives -0.5 and then cell -1, where a cast would give 0. The first active cell is an
	// offset from there: x = 13 with offset -1 gives cell 5.
	float x = std::floor(position.x * 0.5f);
	float y = std::floor(position.y * 0.5f);
	const nstl::vector<CVec2> &active = GetActiveCells();
	if (!active.empty())
	{
		x += active[0].x;
		y += active[0].y;
	}
	return TCell(int32_t(x), int32_t(y));
}

// ---- Looks -------------------------------------------------------------------------

int CAdvMapTown::GetExteriorIndex()
{
	const int32_t hall = GetBuildingLevel(TOWN_HALL_KIND);
	const int32_t harbour = GetBuildingLevel(HARBOUR_KIND);
	const int32_t fort = GetBuildingLevel(FORT_KIND);
	// Walls run from 0 to 2 and pick the look within a group of three: 0 to 2 for a low hall, 3 to
	// 5 with a harbour, 6 to 8 for hall level 3. Hall 2 with a harbour and fort 3 gives 2 + 3 = 5;
	// hall 4 is 9 whatever the fort. The exterior models must be listed in this order.
	const int walls = fort == 1 || fort == 2 ? 1 : (fort == 3 ? 2 : 0);
	if (hall <= 2)
		return harbour >= 1 ? walls + 3 : walls;
	if (hall == 3)
		return walls + 6;
	if (hall == 4)
		return 9;
	return walls;
}

void CAdvMapTown::Visit(NVisit::IAIVisitor *visitor)
{
	if (visitor == nullptr || !IsEnabled())
		return;
	const NDb::SAdvMapTownShared *townShared = GetTownShared();
	const NDb::SAdvMapTownExterior *exterior = townShared != nullptr ? townShared->exterior.GetPtr() : nullptr;
	if (exterior != nullptr && !exterior->models.empty())
	{
		int index = GetExteriorIndex();
		if (index < 0 || size_t(index) >= exterior->models.size())
			index = 0;
		const NDb::SModel *model = exterior->models[size_t(index)].GetPtr();
		const NDb::SGeometry *geometry = model != nullptr ? model->Geometry.GetPtr() : nullptr;
		if (geometry != nullptr && geometry->AIGeometry)
		{
			// Returning here keeps the base from handing the same town over a second time.
			visitor->AddAIGeometry(geometry->AIGeometry.GetPtr(), MakeFigurePlacement(GetPosition(), GetDirection()).forward, this, 0, -1);
			return;
		}
	}
	CAdvMapFlagged::Visit(visitor);
}

void CAdvMapTown::Visit(NVisit::IRenderVisitor *visitor)
{
	if (visitor == nullptr || !IsEnabled())
		return;
	CAdvMapFlagged::Visit(visitor);
	const int32_t ownerId = OwnerIdOf(GetOwner());
	// A zero offset counts as no marker. Offsets are in cells, hence the factor 2: a town at x =
	// 20 with offset 3 has its marker at x = 26, at height 0.
	if (IsMarked() && (markerOffset.x != 0 || markerOffset.y != 0))
	{
		NDb::SModel *marker = NDb::Get<NDb::SModel>(MARKER_MODEL);
		if (marker != nullptr)
		{
			const CVec3 position = GetPosition();
			SFBTransform placement;
			MakeFBTransformPos(&placement, CVec3(position.x + 2 * markerOffset.x, position.y + 2 * markerOffset.y, 0));
			const CObj<NVisit::CRenderCmd> command = new NVisit::CRenderCmdMeshStatic(
				0, 0, marker, placement, nstl::vector<CVec2>(), 0, nullptr, 0, 0, ownerId, NVisit::SFaderDesc());
			visitor->AddRenderCmd(command);
		}
	}
	for (const CObj<CRenderObject> &exterior : exteriors)
		if (IsValid(exterior))
			exterior->VisitModel(visitor);
	// A type with fewer exteriors than the looks it needs draws none in full.
	const int index = GetExteriorIndex();
	// Unlike the AI view, an index out of range doesn't fall back to the first exterior.
	if (index >= 0 && size_t(index) < exteriors.size() && IsValid(exteriors[size_t(index)]))
		exteriors[size_t(index)]->Visit(visitor, false, 0, 0, ownerId, NVisit::SFaderDesc());
}

// ---- Saving --------------------------------------------------------------------------

int CAdvMapTown::Serialize(IBinSaver &saver)
{
	// The numbers identify the chunks in saved games, so a new field needs a new number and
	// existing ones must keep theirs.
	saver.AddBase<CAdvMapFlagged>(this);
	SaveRecordRef(saver, 2, &pTownRecord);
	SaveRaw(saver, 3, &markerOffset);
	saver.AddObj(4, &pGarrisonHero);
	saver.AddObj(5, &pVisitingHero);
	SaveObjectVector(saver, 6, &garrison);
	saver.AddVector(7, &offers);
	saver.AddVector(8, &creatureLevels);
	SerializeBuildings(saver, 9);
	SaveRaw(saver, 10, &nBuildCooldown);
	SaveObjectVector(saver, 11, &exteriors);
	return 0;
}

CObjectBase *CreateAdvMapTown(IWorld *world, NDb::SAdvMapObjectBase *record, NDb::SAdvMapObjectBaseShared *shared,
	const SMapPlacement &placement)
{
	NDb::SAdvMapTown *town = dynamic_cast<NDb::SAdvMapTown *>(record);
	if (town == nullptr)
		return nullptr;
	// A shared record of another class becomes null here, and the constructor then uses the placed
	// record's own.
	return new CAdvMapTown(world, town, dynamic_cast<NDb::SAdvMapTownShared *>(shared), placement);
}
} // namespace NWorld
