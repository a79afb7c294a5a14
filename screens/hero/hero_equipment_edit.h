#pragma once
// The hero's artifacts as the hero screen rearranges them: the nine
// equipment slots, the backpack (the unequipped artifacts) and what the
// player holds in the hand (a backpack entry or a slot). The artifacts are
// the world's own objects; moving them here changes nothing in the world.
// The worn list, once it differs from what the world holds (or was last
// sent), goes to the world as one command with the backpack.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/vector.h"
#include "world/kingdom/hero.h"
#include "world/state/transceiver_interface.h"

namespace NUI
{
// One row of the slot table: the template window that places the slot, its
// label (also its tooltip) and the artifact kind it takes. The position in
// the table is the hero's equipment slot.
struct SHeroSlotKind
{
	const char *szTemplate;
	const char16_t *wszLabel;
	int32_t nKind;
};
constexpr int HERO_SLOT_COUNT = NWorld::CHero::EQUIPMENT_SLOTS;
const SHeroSlotKind &GetHeroSlotKind(int slot);

class CHeroEquipmentEdit
{
public:
	void Reset(NWorld::CHero *hero);
	NWorld::CHero *GetHero() const { return pHero; }

	NWorld::CArtifact *GetSlot(int slot) const;
	const nstl::vector<CPtr<NWorld::CArtifact>> &GetBackpack() const { return backpack; }
	int32_t GetSelectedSlot() const { return nSelectedSlot; }
	int32_t GetSelectedBackpack() const { return nSelectedBackpack; }
	bool IsCarrying() const { return nSelectedSlot >= 0 || nSelectedBackpack >= 0; }
	// The first slot the artifact fits, -1 for none.
	int FindSlotFor(const NWorld::CArtifact *artifact) const;
	static bool Fits(const NWorld::CArtifact *artifact, int slot);

	// A click on a slot: drops what the hand holds into it when it fits, or
	// picks the slot's artifact up. False when nothing changed.
	bool ClickSlot(int slot);
	// A click on backpack entry index (-1: past the last entry): drops a
	// slot's artifact there, swaps two backpack entries or picks the entry up.
	bool ClickBackpack(int32_t index);
	// Empties the hand.
	void Drop();

	// Hands a CSwapArtifactsCmd to the transceiver when the worn list differs
	// from what the world holds or was last sent. A change of the backpack
	// order alone sends nothing. Answers whether a command went.
	bool Apply(NWorld::ITransceiver *transceiver);

	// Chunks 2 hero, 3 slots, 4 backpack, 5 selected slot, 6 selected backpack
	// entry, 7 the worn list last sent.
	int Serialize(IBinSaver &saver);

private:
	bool IsValidSlot(int slot) const { return slot >= 0 && slot < HERO_SLOT_COUNT; }

	CPtr<NWorld::CHero> pHero;
	nstl::vector<CPtr<NWorld::CArtifact>> slots;
	nstl::vector<CPtr<NWorld::CArtifact>> backpack;
	int32_t nSelectedSlot = -1;
	int32_t nSelectedBackpack = -1;
	nstl::vector<CPtr<NWorld::CArtifact>> sentSlots;
};
} // namespace NUI
