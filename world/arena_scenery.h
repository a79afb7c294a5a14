#pragma once
// The scenery of an arena or town scene: the object set that an arena
// description yields (CArenaTownObjectSet) and its members, modifiable models
// that show a state and variant (a town's buildings at their levels) and
// named locators. Every one is a world object of the scene's tracker, so a
// change of look is versioned and saved with the world.
//
// Seam: this is only what the towns and the interface scenes ask of the
// scenery. The arena code brings the records of the scenery (names, looks and
// placements), builds the members from the description's list of objects,
// adds the environment models and obstacles, and draws the set with its
// lights and lightmaps. Until then a new object set holds what the installed
// scenery builder gives it, and the members carry the name and look counts
// their records will give. Seam-only fields are saved in chunks above the
// ones of the final layout.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/matrix.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "world/arena_town_interface.h"
#include "world/db_external_records.h"
#include "world/rm_base.h"

namespace NWorld
{
class CArenaTownObjectSet;

// Seam: appends the scenery of the description to a new object set, in the
// description's order, through CArenaTownObjectSet::AddMember. Without one a
// set stays empty.
using TArenaSceneryBuilder = void (*)(CArenaTownObjectSet *set, NDb::SArenaDesc *desc);
// Returns the builder it replaces.
TArenaSceneryBuilder SetArenaSceneryBuilder(TArenaSceneryBuilder builder);

// A member of the scenery.
class CArenaTownBaseObject : public CRMBase
{
public:
	CArenaTownBaseObject() = default;
	explicit CArenaTownBaseObject(CRMVersionTracker *tracker) : CRMBase(tracker) {}

	// The member's own number; views tell members apart by this number plus
	// 256 * (the member's place + 1).
	virtual int32_t GetPartSubId() { return 0; }

	// Chunk 1 the world-object part.
	int Serialize(IBinSaver &saver) override;
};

// A model whose look is one variant of one state.
class CArenaTownModObject : public CArenaTownBaseObject, public IModObject
{
	OBJECT_BASIC_METHODS(CArenaTownModObject);

public:
	static constexpr uint32_t CLASS_ID = 0x2111AC04;

	CArenaTownModObject() = default;
	// variantCounts: how many variants each state has (the looks its record lists).
	CArenaTownModObject(CRMVersionTracker *tracker, CArenaTownObjectSet *owner, const nstl::string &name,
		int32_t initialState, int32_t initialVariant, const nstl::vector<int32_t> &variantCounts);

	const nstl::string &GetName() const { return name; }
	CArenaTownObjectSet *GetOwner() const { return pOwner; }
	int32_t GetChangeTime() const { return nChangeTime; }

	// state * 16 + variant.
	int32_t GetPartSubId() override { return nState * 16 + nVariant; }

	int32_t GetStateCount() override { return int32_t(variantCounts.size()); }
	// 0 for a state the model does not have.
	int32_t GetVariantCount(int32_t state) override;
	int32_t GetState() override { return nState; }
	int32_t GetVariant() override { return nVariant; }
	void SetState(int32_t state) override;
	void SetVariant(int32_t variant) override;
	void SetChangeTime(int32_t time) override;
	// Whether the model has that look.
	bool HasLook(int32_t state, int32_t variant) { return variant >= 0 && variant < GetVariantCount(state); }

	// Chunk 1 the base part, 3 state, 4 variant, 5 the owning set, 6 change
	// time; seam: 7 name, 8 variant counts (chunk 2 will be the record).
	int Serialize(IBinSaver &saver) override;

private:
	int32_t nState = 0;
	int32_t nVariant = 0;
	CPtr<CArenaTownObjectSet> pOwner;
	int32_t nChangeTime = 0;
	nstl::string name;
	nstl::vector<int32_t> variantCounts;
};

// A named place of the scene; it draws nothing.
class CArenaTownLocator : public CArenaTownBaseObject, public ILocator
{
	OBJECT_BASIC_METHODS(CArenaTownLocator);

public:
	// The arena layout gives locators no class id; without one a saved scene
	// would lose its locators, so they take the free id of the scenery range.
	static constexpr uint32_t CLASS_ID = 0x2111AC02;

	CArenaTownLocator() = default;
	CArenaTownLocator(CRMVersionTracker *tracker, const nstl::string &name, const SHMatrix &placement);

	const nstl::string &GetName() const { return name; }
	SHMatrix GetPlacement() override { return placement; }

	// Chunk 1 the base part; seam: 3 name, 4 placement (64 raw bytes; chunk
	// 2 will be the record).
	int Serialize(IBinSaver &saver) override;

private:
	nstl::string name;
	SHMatrix placement = SHMatrix::Identity();
};

// The scenery built from one arena description.
class CArenaTownObjectSet : public CRMBase
{
	OBJECT_BASIC_METHODS(CArenaTownObjectSet);

public:
	static constexpr uint32_t CLASS_ID = 0x2111AC00;

	CArenaTownObjectSet() = default;
	// Registers with the owner's tracker, enters the owner's objects
	// (AddObject) and takes the scenery of the description from the builder.
	CArenaTownObjectSet(IArenaTownBase *owner, NDb::SArenaDesc *desc, bool lightsEnabled);

	NDb::SArenaDesc *GetArenaDesc() const { return record.GetPtr(); }
	bool AreLightsEnabled() const { return bLightsEnabled != 0; }
	// The members, in the description's order.
	const nstl::vector<CObj<CArenaTownBaseObject>> &GetObjects() const { return members; }
	// Appends a member (owning); the set is marked changed.
	void AddMember(CArenaTownBaseObject *member);

	// The names of the modifiable models (locators), in member order; answers their count.
	int GetModObjectNames(nstl::vector<nstl::string> *names) const;
	int GetLocatorNames(nstl::vector<nstl::string> *names) const;
	// The first modifiable model (locator) whose name has the same length and bytes; null when none.
	CArenaTownModObject *FindModObject(const nstl::string &name) const;
	CArenaTownLocator *FindLocator(const nstl::string &name) const;
	// GetPartSubId + 256 * (place + 1) of the member; -1 when it is not one.
	int32_t GetMemberIndex(const CObjectBase *object) const;

	// Chunk 1 the world-object part, 2 the description, 3 the members, 4 the lights flag (1 byte).
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SArenaDesc> record;
	nstl::vector<CObj<CArenaTownBaseObject>> members;
	uint8_t bLightsEnabled = 0;
};
} // namespace NWorld
