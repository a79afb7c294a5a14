#include "fileio/value_nodes.h"

#include <array>
#include <memory>
#include <vector>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"

REGISTER_CLASS(0x1009DCC3, CVersioningBase)
REGISTER_CLASS(0x0251100C, CCTime)

namespace
{
int frameStamp = 100;
// Spreads the re-entries of nodes used together over many slots.
uint32_t keepAliveJitter = 1234567;

constexpr int RING_MASK = FRAME_RING_SLOTS - 1;
constexpr int BLOCK_REFS = 64;

using TRingBlock = std::array<CObj<CVersioningBase>, BLOCK_REFS>;

struct SRingSlot
{
	std::vector<std::unique_ptr<TRingBlock>> blocks;
	int fill = 0; // used positions of the last block
};

std::array<SRingSlot, FRAME_RING_SLOTS> &Ring()
{
	static std::array<SRingSlot, FRAME_RING_SLOTS> ring;
	return ring;
}

// Empties the slot before letting its references go: a node destroyed by the
// release may itself ask to be kept alive, which lands in this very slot.
void ReleaseSlot(SRingSlot &slot)
{
	std::vector<std::unique_ptr<TRingBlock>> released;
	released.swap(slot.blocks);
	slot.fill = 0;
	released.clear();
}
} // namespace

void CVersioningBase::Refresh()
{
	if (nUpdateStamp == frameStamp)
		return;
	if (NeedUpdate())
	{
		++nVersion;
		Recalc();
	}
	nUpdateStamp = frameStamp;
}

int CCTime::Serialize(IBinSaver &saver)
{
	saver.DataChunk(1, &value, 4, 1);
	return 0;
}

int CCSHMatrix::Serialize(IBinSaver &saver)
{
	static_assert(sizeof(value.m) == 64, "sixteen 4-byte floats");
	saver.DataChunk(1, &value.m[0][0], 64, 1);
	return 0;
}

int GetFrameStamp() { return frameStamp; }

void KeepAliveInFrameRing(CVersioningBase *node, int *stampVar)
{
	*stampVar = frameStamp;
	SRingSlot &slot = Ring()[frameStamp & RING_MASK];
	if (slot.blocks.empty() || slot.fill == BLOCK_REFS)
	{
		slot.blocks.push_back(std::make_unique<TRingBlock>());
		slot.fill = 0;
	}
	(*slot.blocks.back())[slot.fill++] = node;
	keepAliveJitter = keepAliveJitter * 13u + 2457823u;
	*stampVar += static_cast<int>(keepAliveJitter & 63u) + 64;
}

void AdvanceFrameRing()
{
	++frameStamp;
	ReleaseSlot(Ring()[frameStamp & RING_MASK]);
}

void ClearFrameRing()
{
	for (SRingSlot &slot : Ring())
		ReleaseSlot(slot);
}
