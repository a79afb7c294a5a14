/*
 * Keeps a hero's army in parallel lists by position: the world's stacks, the copies on show, and
 * the army as the commands made so far will leave it. Click changes the lists at once but queues
 * commands only for a merge or a split; moves and swaps show up merely as a difference between
 * worldStacks and sentArmy. Apply sends the queue and then settles that difference with one army
 * set. After a split, TakeUpSplitStack must succeed before Click accepts anything again.
 */
#include "screens/hero/hero_army_edit.h"

#include <utility>

#include "world/advmap/army_commands.h"

namespace NUI
{
void CHeroArmyEdit::Reset(NWorld::CHero *hero, NWorld::CRMVersionTracker *copyTracker)
{
	pHero = hero;
	pCopyTracker = copyTracker;
	worldStacks = decltype(worldStacks)(SLOTS, CPtr<NWorld::CCreature>());
	copies = decltype(copies)(SLOTS, CObj<NWorld::CCreature>());
	queued.clear();
	nAwaitedSplit = -1;
	for (int i = 0; i < SLOTS && hero != nullptr; ++i)
	{
		NWorld::CCreature *stack = hero->GetStack(i);
		if (!IsValid(stack))
			continue;
		worldStacks[i] = stack;
		copies[i] = new NWorld::CCreature(copyTracker, stack->GetInfo());
	}
	// Equal lists mean there is nothing to send yet.
	sentArmy = worldStacks;
}

NWorld::CCreature *CHeroArmyEdit::GetShown(int position) const
{
	return IsValidPosition(position) && position < static_cast<int>(copies.size()) ? copies[position].GetPtr() : nullptr;
}

NWorld::CCreature *CHeroArmyEdit::GetWorldStack(int position) const
{
	return IsValidPosition(position) && position < static_cast<int>(worldStacks.size()) ? worldStacks[position].GetPtr() : nullptr;
}

void CHeroArmyEdit::QueueArmySet()
{
	// The world first gets the order shown so far, so that a join or a split
	// names the slots the stacks stand in then.
	if (sentArmy != worldStacks)
	{
		queued.push_back(new NWorld::CSetHeroCreaturesCmd(pHero, MakeWorldVector(worldStacks)));
		sentArmy = worldStacks;
	}
}

CHeroArmyEdit::EClick CHeroArmyEdit::Click(int selected, int clicked, bool split)
{
	// The size test also refuses clicks before the first Reset. While a split is awaited
	// worldStacks has no entry for the new stack, so an army set made then would list its slot as
	// empty.
	if (!IsValidPosition(clicked) || (selected != -1 && !IsValidPosition(selected)) || copies.size() != SLOTS ||
		IsAwaitingSplit())
		return CLICK_REFUSED;
	NWorld::CCreature *source = selected == -1 ? nullptr : copies[selected].GetPtr();
	NWorld::CCreature *target = copies[clicked].GetPtr();
	if (selected == clicked || (source == nullptr && target == nullptr && selected != -1))
		return CLICK_DESELECT;
	// This also covers a selected position that is empty while the clicked one holds a stack.
	if (source == nullptr)
		return CLICK_SELECT;
	if (target != nullptr && source->GetCreature() != nullptr && source->GetCreature() == target->GetCreature())
	{
		QueueArmySet();
		queued.push_back(new NWorld::CJoinCreaturesCmd(pHero.GetPtr(), selected, pHero.GetPtr(), clicked));
		NWorld::SCreatureInfo merged = target->GetInfo();
		merged.nCount += source->GetCount();
		target->SetInfo(merged);
		copies[selected] = nullptr;
		worldStacks[selected] = nullptr;
		// The join empties this slot in the world too. Without this line the lists would differ
		// and a needless army set would follow.
		sentArmy[selected] = nullptr;
		return CLICK_MERGE;
	}
	if (split && target == nullptr && source->GetCount() >= 2)
	{
		// A stack of 7 sends 3 to the clicked position and keeps 4.
		const int32_t part = source->GetCount() / 2;
		QueueArmySet();
		queued.push_back(new NWorld::CSplitCreaturesCmd(pHero.GetPtr(), selected, clicked, part));
		NWorld::SCreatureInfo info = source->GetInfo();
		info.nCount = part;
		source->SetCount(source->GetCount() - part);
		copies[clicked] = new NWorld::CCreature(pCopyTracker, info);
		nAwaitedSplit = clicked;
		return CLICK_SPLIT;
	}
	// No command is queued here, so swapping two stacks and swapping them back before Apply sends
	// nothing.
	std::swap(copies[selected], copies[clicked]);
	std::swap(worldStacks[selected], worldStacks[clicked]);
	return target != nullptr ? CLICK_SWAP : CLICK_MOVE;
}

bool CHeroArmyEdit::TakeUpSplitStack()
{
	// While the split is still in the queue the world cannot have made its stack.
	if (!IsAwaitingSplit() || !queued.empty() || !IsValid(pHero))
		return false;
	NWorld::CCreature *made = pHero->GetStack(nAwaitedSplit);
	if (!IsValid(made))
		return false;
	worldStacks[nAwaitedSplit] = made;
	// Entered in both lists, so that taking the stack up does not count as a change to send.
	sentArmy[nAwaitedSplit] = made;
	nAwaitedSplit = -1;
	return true;
}

bool CHeroArmyEdit::HasUnsentChanges() const
{
	return !queued.empty() || sentArmy != worldStacks;
}

int CHeroArmyEdit::Apply(NWorld::ITransceiver *transceiver)
{
	if (transceiver == nullptr || !IsValid(pHero))
		return 0;
	int sent = 0;
	// The queue goes first and in order, because its joins and splits name slots as they stood
	// before any later moves.
	for (CObj<NWorld::CWorldCmd> &command : queued)
	{
		transceiver->AddCommand(command);
		++sent;
	}
	queued.clear();
	if (sentArmy != worldStacks)
	{
		transceiver->AddCommand(new NWorld::CSetHeroCreaturesCmd(pHero, MakeWorldVector(worldStacks)));
		sentArmy = worldStacks;
		++sent;
	}
	return sent;
}

nstl::vector<CObj<NWorld::CCreature>> CHeroArmyEdit::MakeWorldVector(const nstl::vector<CPtr<NWorld::CCreature>> &stacks) const
{
	nstl::vector<CObj<NWorld::CCreature>> army;
	for (const CPtr<NWorld::CCreature> &stack : stacks)
		army.push_back(stack.GetPtr());
	return army;
}

int CHeroArmyEdit::Serialize(IBinSaver &saver)
{
	saver.AddPtr(2, &pHero);
	saver.AddPtrVector(3, &worldStacks);
	saver.AddObjVector(4, &copies);
	saver.AddPtrVector(5, &sentArmy);
	saver.AddObjVector(6, &queued);
	saver.Add(7, &nAwaitedSplit);
	return 0;
}
} // namespace NUI
