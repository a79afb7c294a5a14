/*
 * Lets the player rearrange a hero's artifacts on local lists and sends the outcome as a single
 * command. Reset copies the worn and unworn artifacts from the hero. A first click picks up by
 * recording an index only, so the artifact stays in its list until a second click places it; at
 * most one of the two selection indices is set by these clicks. Apply compares the slots with
 * sentSlots to decide whether anything is to be sent.
 */
#include "screens/hero/hero_equipment_edit.h"

#include <utility>

#include "world/advmap/hero_book_commands.h"
#include "world/kingdom/artifact.h"
#include "world/records/db_artifact.h"

namespace NUI
{
namespace
{
// Both finger rows share kind 5, so an artifact of that kind fits slot 2 and slot 3 alike.
const SHeroSlotKind SLOT_TABLE[HERO_SLOT_COUNT] = {
	{"ArtShoulders", u"Shoulders", 7},
	{"ArtHead", u"Head", 2},
	{"ArtFinger1", u"Finger1", 5},
	{"ArtFinger2", u"Finger2", 5},
	{"ArtSecondary", u"Secondary", 1},
	{"ArtNeck", u"Neck", 4},
	{"ArtChest", u"Chest", 3},
	{"ArtPrimary", u"Primary", 0},
	{"ArtFeet", u"Feet", 6},
};

// The kind of slot an artifact is worn in: its record's value (0 primary, 1
// secondary, 2 head, 3 chest, 4 neck, 5 finger, 6 feet, 7 shoulders). The
// record's kind is its effect on the hero and says nothing of the slot.
int32_t GetSlotKind(const NWorld::CArtifact *artifact)
{
	const NDb::SArtifact *record = artifact != nullptr ? artifact->GetRecord() : nullptr;
	// No row has kind -1, so an artifact without a record fits nowhere.
	return record != nullptr ? record->value : -1;
}

// Null entries are kept, so each artifact's position in the list still names its slot.
template <class TPtr> nstl::vector<CObj<NWorld::CArtifact>> ToObjects(const nstl::vector<TPtr> &artifacts)
{
	nstl::vector<CObj<NWorld::CArtifact>> objects;
	for (const TPtr &artifact : artifacts)
		objects.push_back(artifact.GetPtr());
	return objects;
}
} // namespace

const SHeroSlotKind &GetHeroSlotKind(int slot)
{
	// A slot out of range gets the first row.
	return SLOT_TABLE[slot >= 0 && slot < HERO_SLOT_COUNT ? slot : 0];
}

void CHeroEquipmentEdit::Reset(NWorld::CHero *hero)
{
	pHero = hero;
	slots = decltype(slots)(HERO_SLOT_COUNT, CPtr<NWorld::CArtifact>());
	backpack.clear();
	nSelectedSlot = -1;
	nSelectedBackpack = -1;
	if (hero != nullptr)
	{
		for (int i = 0; i < HERO_SLOT_COUNT; ++i)
		{
			NWorld::CArtifact *artifact = hero->GetEquipped(i);
			// An empty slot keeps its null entry, whereas the backpack below leaves invalid
			// artifacts out.
			slots[i] = IsValid(artifact) ? artifact : nullptr;
		}
		for (const CObj<NWorld::CArtifact> &artifact : hero->GetUnequipped())
			if (IsValid(artifact))
				backpack.push_back(artifact.GetPtr());
	}
	sentSlots = slots;
}

NWorld::CArtifact *CHeroEquipmentEdit::GetSlot(int slot) const
{
	return IsValidSlot(slot) && slot < static_cast<int>(slots.size()) ? slots[slot].GetPtr() : nullptr;
}

bool CHeroEquipmentEdit::Fits(const NWorld::CArtifact *artifact, int slot)
{
	return artifact != nullptr && slot >= 0 && slot < HERO_SLOT_COUNT && GetSlotKind(artifact) == SLOT_TABLE[slot].nKind;
}

// Looks at kinds only, not at what is worn: an artifact of kind 5 gets slot 2 even when that slot
// is taken.
int CHeroEquipmentEdit::FindSlotFor(const NWorld::CArtifact *artifact) const
{
	for (int i = 0; i < HERO_SLOT_COUNT; ++i)
		if (Fits(artifact, i))
			return i;
	return -1;
}

void CHeroEquipmentEdit::Drop()
{
	nSelectedSlot = -1;
	nSelectedBackpack = -1;
}

bool CHeroEquipmentEdit::ClickSlot(int slot)
{
	if (!IsValidSlot(slot) || slots.size() != HERO_SLOT_COUNT)
		return false;
	if (nSelectedBackpack >= 0 && nSelectedBackpack < static_cast<int32_t>(backpack.size()))
	{
		// Held by a pointer of its own, because the backpack entry is overwritten or erased before
		// the slot receives it.
		CPtr<NWorld::CArtifact> held = backpack[nSelectedBackpack];
		if (!Fits(held, slot))
			return false;
		// The slot's old artifact takes the place of the one equipped.
		if (slots[slot])
			backpack[nSelectedBackpack] = slots[slot];
		else
			backpack.erase(backpack.begin() + nSelectedBackpack);
		slots[slot] = held;
		Drop();
		return true;
	}
	if (nSelectedSlot >= 0)
	{
		// On a misfit the hand keeps its artifact. Clicking the same slot again swaps it with
		// itself, which just empties the hand.
		if (!Fits(slots[nSelectedSlot], slot))
			return false;
		std::swap(slots[slot], slots[nSelectedSlot]);
		Drop();
		return true;
	}
	if (!slots[slot])
		return false;
	nSelectedSlot = slot;
	return true;
}

bool CHeroEquipmentEdit::ClickBackpack(int32_t index)
{
	const int32_t count = static_cast<int32_t>(backpack.size());
	const bool validIndex = index >= 0 && index < count;
	if (nSelectedBackpack < 0 && nSelectedSlot >= 0)
	{
		// With three entries, index 1 inserts before the second one, while -1 or anything past the
		// end appends at 3.
		const int32_t at = validIndex ? index : count;
		backpack.insert(backpack.begin() + at, slots[nSelectedSlot]);
		slots[nSelectedSlot] = nullptr;
		Drop();
		return true;
	}
	if (nSelectedBackpack < 0)
	{
		if (!validIndex)
			return false;
		nSelectedBackpack = index;
		return true;
	}
	if (validIndex)
	{
		// Clicking the held entry itself changes no order and only drops it.
		std::swap(backpack[index], backpack[nSelectedBackpack]);
		Drop();
		return true;
	}
	return false;
}

bool CHeroEquipmentEdit::Apply(NWorld::ITransceiver *transceiver)
{
	// Only the worn list is compared; the backpack travels along whole.
	if (transceiver == nullptr || !IsValid(pHero) || slots == sentSlots)
		return false;
	transceiver->AddCommand(new NWorld::CSwapArtifactsCmd(pHero, ToObjects(slots), ToObjects(backpack)));
	// Recorded on sending, not once the world has run the command, so a repeated call sends
	// nothing.
	sentSlots = slots;
	return true;
}

int CHeroEquipmentEdit::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pHero);
	saver.AddPtrVector(3, &slots);
	saver.AddPtrVector(4, &backpack);
	saver.Add(5, &nSelectedSlot);
	saver.Add(6, &nSelectedBackpack);
	saver.AddPtrVector(7, &sentSlots);
	return 0;
}
} // namespace NUI
