#pragma once
// The objectives of the current map and whether each has been reached, as one
// versioned world object that the world creates and hands out through
// IWorld::GetObjectives. Objectives are integer keys; the rules that reach
// them live with their callers. A key the map does not define counts as
// reached, so rules about objectives a map lacks do nothing.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "world/state/rm_base.h"

namespace NWorld
{
class IWorldObjectives : virtual public CObjectBase
{
public:
	// The reached flag of the first entry with the key; true when none has it.
	virtual bool IsObjectiveDone(int32_t key) = 0;
	// Sets the flag of the first entry with the key; nothing when none has it.
	virtual void SetObjectiveDone(int32_t key) = 0;
	// Appends every key in entry order.
	virtual void GetObjectiveKeys(nstl::vector<int32_t> *keys) = 0;
	// One open entry per key, in order (a key listed twice gives two entries).
	virtual void SetObjectives(const nstl::vector<int32_t> &keys) = 0;
};

class CWorldObjectives : public CRMBase, public IWorldObjectives
{
	OBJECT_BASIC_METHODS(CWorldObjectives);

public:
	static constexpr uint32_t CLASS_ID = 0x7516D580;

	// Saved as 8 raw bytes: the key (least significant byte first), the flag
	// and three padding bytes that are always written as 0.
	struct SEntry
	{
		int32_t nKey = 0;
		uint8_t bDone = 0;
		uint8_t padding[3] = {0, 0, 0};
	};
	static_assert(sizeof(SEntry) == 8, "the saved entry is 8 bytes");

	CWorldObjectives() = default;
	// An empty list, registered with the tracker.
	explicit CWorldObjectives(CRMVersionTracker *tracker) : CRMBase(tracker) {}

	bool IsObjectiveDone(int32_t key) override;
	void SetObjectiveDone(int32_t key) override;
	void GetObjectiveKeys(nstl::vector<int32_t> *keys) override;
	void SetObjectives(const nstl::vector<int32_t> &keys) override;

	// Chunk 1 the world-object part, 2 the entries (1 count, 2 the raw entries
	// when there is at least one).
	int Serialize(IBinSaver &saver) override;

private:
	nstl::vector<SEntry> objectives;
};
} // namespace NWorld
