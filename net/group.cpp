/*
 * Tracks the members of a game and holds received messages back until they may be handed over as
 * events. Deliver decodes a message and passes it to a handler, which updates the member records
 * and queues replies. TryDelivery turns messages that are ready into events, and both it and
 * RemoveMember finish with CleanUp, which erases records. A pointer or reference to a member may
 * therefore be dead after these calls, so handlers carry ids across them and look the member up
 * again. The driver collects the outgoing messages, the dropped ids and the events.
 */
#include "net/group.h"

#include "net/datagram_reader.h"

namespace NNet
{
namespace
{
// Shared by every CGroup in the process. Receivers match a broadcast by this number together with
// its origin's id, so two machines may use the same number.
int32_t broadcastCounter = 1;

template <class T> bool Contains(const nstl::list<T> &values, const T &value)
{
	for (const T &v : values)
		if (v == value)
			return true;
	return false;
}

void AddUnique(nstl::list<int> &ids, int id)
{
	if (!Contains(ids, id))
		ids.push_back(id);
}

void RemoveAll(nstl::list<int> &ids, int id)
{
	for (auto it = ids.begin(); it != ids.end();)
		it = *it == id ? ids.erase(it) : ++it;
}

void WriteBytes(CMemoryStream &out, CMemoryStream &data) { out.Write(data.GetBuffer(), data.GetSize()); }
} // namespace

int32_t CGroup::GetBroadcastCounter() { return broadcastCounter; }

// Returns inactive records too, so callers that need a member still in the game must test bActive
// as well.
SMember *CGroup::Find(int clientId)
{
	for (SMember &member : members)
		if (member.nClientId == clientId)
			return &member;
	return nullptr;
}

const SMember *CGroup::FindMember(int clientId) const
{
	for (const SMember &member : members)
		if (member.nClientId == clientId)
			return &member;
	return nullptr;
}

bool CGroup::IsActive(int clientId) const
{
	const SMember *member = FindMember(clientId);
	return member != nullptr && member->bActive;
}

// Gives the lowest number not in use: with 0, 1 and 3 taken it is 2. Inactive members still hold
// their slots, so a number is not reused while its old record exists. If all 256 are taken the
// answer is 255.
uint8_t CGroup::GetFreeSlot() const
{
	bool used[256] = {};
	for (const SMember &member : members)
		used[member.nSlot] = true;
	for (int slot = 0; slot < 256; ++slot)
		if (!used[slot])
			return static_cast<uint8_t>(slot);
	return 255;
}

void CGroup::Send(int clientId, CMemoryStream &message)
{
	outgoing.push_back(SGroupOutgoing());
	outgoing.back().nClientId = clientId;
	outgoing.back().message = message;
}

namespace
{
// The slot is the sending machine's own number for the member. The receiver keeps it in its
// announced list, because later confirmations name a broadcast's origin by that slot alone.
void WriteMemberInfo(CMemoryStream &out, int id, uint8_t slot, CMemoryStream &data)
{
	out.WriteUInt8(GROUP_MEMBER_INFO);
	out.WriteInt32(id);
	out.WriteUInt8(slot);
	out.WriteInt32(data.GetSize());
	WriteBytes(out, data);
}
} // namespace

void CGroup::SendMemberLeft(int to, int about)
{
	CMemoryStream message;
	message.WriteUInt8(GROUP_MEMBER_LEFT);
	message.WriteInt32(about);
	Send(to, message);
}

void CGroup::QueueEvent(int kind, int clientId, const CMemoryStream *data, const nstl::vector<int> *recipients)
{
	events.push_back(SGroupEvent());
	SGroupEvent &event = events.back();
	event.nKind = kind;
	event.nClientId = clientId;
	if (data != nullptr)
		event.data = *data;
	if (recipients != nullptr)
		event.recipients = *recipients;
}

bool CGroup::PopEvent(SGroupEvent *event)
{
	if (events.empty())
		return false;
	*event = events.front();
	events.pop_front();
	return true;
}

void CGroup::AddMember(int clientId, CMemoryStream &data, bool announce)
{
	// An inactive record blocks the id as well: a member that left cannot be added again until
	// CleanUp has erased it.
	if (Find(clientId) != nullptr)
		return;
	const uint8_t slot = GetFreeSlot();
	QueueEvent(GROUP_EVENT_JOINED, clientId, &data, nullptr);
	if (announce)
	{
		CMemoryStream info;
		WriteMemberInfo(info, clientId, slot, data);
		for (SMember &member : members)
			if (member.bActive)
				Send(member.nClientId, info);
	}
	SMember record;
	record.nClientId = clientId;
	record.bActive = true;
	record.data = data;
	record.nSlot = slot;
	if (announce)
	{
		// Introduces the members already here to the newcomer and ties both sides together, so
		// that neither record is forgotten until the other has accounted for it.
		for (SMember &member : members)
		{
			if (!member.bActive)
				continue;
			CMemoryStream info;
			WriteMemberInfo(info, member.nClientId, member.nSlot, member.data);
			Send(clientId, info);
			record.linked.push_back(member.nClientId);
			AddUnique(member.linked, clientId);
		}
	}
	// Added last, so that the loops above do not introduce the newcomer to itself.
	members.push_back(record);
}

void CGroup::RemoveMember(int clientId, bool announce)
{
	SMember *record = Find(clientId);
	if (record != nullptr && record->bActive)
	{
		dropped.push_back(clientId);
		// Cleared before the loop, so the departed member is not told of its own departure. Its
		// own linked list is left as it is: those ties go one by one as the others report the
		// departure or leave themselves.
		record->bActive = false;
		for (SMember &member : members)
		{
			RemoveAll(member.linked, clientId);
			if (announce && member.bActive)
				SendMemberLeft(member.nClientId, clientId);
		}
		// Early confirmations for broadcasts of the departed member are of no more use.
		for (SMember &member : members)
			for (auto it = member.earlyConfirmations.begin(); it != member.earlyConfirmations.end();)
				it = it->second == clientId ? member.earlyConfirmations.erase(it) : ++it;
	}
	CleanUp();
}

void CGroup::CleanUp()
{
	for (auto it = members.begin(); it != members.end();)
	{
		// An inactive member stays while it has undelivered messages or ties. If 7 leaves while
		// tied to 3 and 4, its record waits until both have accounted for it, and its GONE event
		// follows its last delivered message.
		if (it->bActive || !it->pending.empty() || !it->linked.empty())
		{
			++it;
			continue;
		}
		const int clientId = it->nClientId;
		it = members.erase(it);
		QueueEvent(GROUP_EVENT_GONE, clientId, nullptr, nullptr);
	}
}

void CGroup::Broadcast(CMemoryStream &message)
{
	CMemoryStream packed;
	packed.WriteUInt8(GROUP_BROADCAST);
	packed.WriteInt32(broadcastCounter);
	WriteBytes(packed, message);
	for (SMember &member : members)
		if (member.bActive)
			Send(member.nClientId, packed);
	// Raised once after the loop, because every copy must carry the same number for the recipients
	// to confirm it to each other.
	++broadcastCounter;
}

void CGroup::SendTo(int clientId, CMemoryStream &message)
{
	// Only an unknown id is turned away; an inactive member whose record remains still counts as
	// known.
	if (Find(clientId) == nullptr)
		return;
	CMemoryStream packed;
	packed.WriteUInt8(GROUP_DIRECT);
	WriteBytes(packed, message);
	Send(clientId, packed);
}

void CGroup::Deliver(int senderId, CMemoryStream &message, bool announce)
{
	SMember *sender = Find(senderId);
	if (sender == nullptr || !sender->bActive)
		return;
	CDatagramReader in(message);
	const uint8_t kind = in.ReadUInt8();
	if (in.IsFailed())
		return;
	switch (kind)
	{
	case GROUP_MEMBER_INFO:
	{
		const int id = in.ReadInt32();
		const uint8_t slot = in.ReadUInt8();
		const int32_t length = in.ReadInt32();
		CMemoryStream data;
		// A length outside 0 to 1023 leaves the data empty but still introduces the member. A
		// length within the range that runs past the message fails the reader, and the whole
		// message is dropped.
		if (length >= 0 && length < MAX_MEMBER_DATA_BYTES)
		{
			const uint8_t *bytes = in.Take(length);
			if (bytes != nullptr && length > 0)
				data.Write(bytes, length);
		}
		if (in.IsFailed())
			return;
		OnMemberInfo(*sender, id, slot, data, announce);
		break;
	}
	case GROUP_MEMBER_LEFT:
	{
		const int id = in.ReadInt32();
		if (!in.IsFailed())
			OnMemberLeft(senderId, id, announce);
		break;
	}
	case GROUP_BROADCAST:
	{
		const int32_t counter = in.ReadInt32();
		if (in.IsFailed())
			return;
		// The length first: the order in which arguments are evaluated is unspecified.
		const int rest = in.GetRemaining();
		CMemoryStream data;
		data.Write(in.Take(rest), rest);
		OnBroadcast(*sender, counter, data);
		break;
	}
	case GROUP_DIRECT:
	{
		// Direct messages join the same queue as broadcasts, which keeps the sender's order.
		// Having no confirmations to wait for, one is ready as soon as it reaches the front.
		sender->pending.push_back(SPendingMessage());
		SPendingMessage &pending = sender->pending.back();
		pending.nCounter = -1;
		pending.bDirect = true;
		const int rest = in.GetRemaining();
		pending.data.Write(in.Take(rest), rest);
		TryDelivery(senderId);
		break;
	}
	case GROUP_CONFIRMATION:
	{
		const int32_t counter = in.ReadInt32();
		const uint8_t slot = in.ReadUInt8();
		if (!in.IsFailed())
			OnConfirmation(*sender, counter, slot);
		break;
	}
	default:
		break;
	}
}

void CGroup::OnMemberInfo(SMember &from, int id, uint8_t slot, CMemoryStream &data, bool announce)
{
	const int fromId = from.nClientId;
	SMember *about = Find(id);
	if (about == nullptr)
	{
		// A member cannot grow this machine's records without end by
		// introducing members that never come.
		if (int(from.announced.size()) >= MAX_ANNOUNCED_MEMBERS || int(members.size()) >= MAX_GROUP_MEMBERS)
			return;
		AddMember(id, data, announce);
		about = Find(id);
	}
	else if (!about->bActive)
	{
		// The sender still knows a member we saw leave: make it forget it too.
		SendMemberLeft(fromId, id);
		return;
	}
	AddUnique(about->linked, fromId);
	SMember *sender = Find(fromId);
	// The new member is also tied to the active members this sender introduced earlier, so its
	// record must wait for them too.
	for (const auto &entry : sender->announced)
	{
		const SMember *known = Find(entry.first);
		if (known != nullptr && known->bActive)
			AddUnique(about->linked, entry.first);
	}
	if (int(sender->announced.size()) >= MAX_ANNOUNCED_MEMBERS)
		return;
	// The same id may be listed twice here; OnBroadcast allows for that.
	sender->announced.push_back(nstl::pair<int, uint8_t>(id, slot));
}

void CGroup::OnMemberLeft(int fromId, int id, bool announce)
{
	if (SMember *sender = Find(fromId))
		for (auto it = sender->announced.begin(); it != sender->announced.end();)
			it = it->first == id ? sender->announced.erase(it) : ++it;
	// This can erase records, so both members are looked up again below.
	RemoveMember(id, announce);
	if (SMember *sender = Find(fromId))
	{
		// Broadcasts of the sender no longer wait for the departed member.
		for (SPendingMessage &pending : sender->pending)
			for (auto it = pending.confirmations.begin(); it != pending.confirmations.end();)
				it = it->first == id ? pending.confirmations.erase(it) : ++it;
		TryDelivery(fromId);
	}
	if (SMember *left = Find(id))
	{
		RemoveAll(left->linked, fromId);
		// The sender never got these, so they can never be delivered everywhere.
		for (auto it = left->pending.begin(); it != left->pending.end();)
		{
			bool missing = false;
			for (const auto &confirmation : it->confirmations)
				missing = missing || (confirmation.first == fromId && !confirmation.second);
			it = missing ? left->pending.erase(it) : ++it;
		}
		// Needed even with nothing left to deliver: the tie removed above may have been the last,
		// and the CleanUp at the end of TryDelivery then forgets the member.
		TryDelivery(id);
	}
}

void CGroup::OnBroadcast(SMember &from, int32_t counter, CMemoryStream &data)
{
	const int fromId = from.nClientId;
	from.pending.push_back(SPendingMessage());
	SPendingMessage &pending = from.pending.back();
	pending.nCounter = counter;
	pending.bDirect = false;
	pending.data = data;
	// Each active member the sender introduced here gets one entry that must become true before
	// delivery. It starts out true if that member's confirmation arrived ahead of the broadcast.
	// With no such members the list stays empty and the broadcast can go as soon as it is at the
	// front.
	for (const auto &entry : from.announced)
	{
		SMember *member = Find(entry.first);
		if (member == nullptr || !member->bActive)
			continue;
		bool listed = false;
		for (const auto &confirmation : pending.confirmations)
			listed = listed || confirmation.first == entry.first;
		if (listed)
			continue; // a member announced twice confirms once
		bool confirmed = false;
		for (auto it = member->earlyConfirmations.begin(); it != member->earlyConfirmations.end(); ++it)
		{
			if (it->first == counter && it->second == fromId)
			{
				member->earlyConfirmations.erase(it);
				confirmed = true;
				break;
			}
		}
		pending.confirmations.push_back(nstl::pair<int, bool>(entry.first, confirmed));
		CMemoryStream message;
		message.WriteUInt8(GROUP_CONFIRMATION);
		message.WriteInt32(counter);
		// This machine's slot for the origin, which the recipient turns back into an id through
		// the member info it got from here.
		message.WriteUInt8(from.nSlot);
		Send(entry.first, message);
	}
	TryDelivery(fromId);
}

void CGroup::OnConfirmation(SMember &from, int32_t counter, uint8_t slot)
{
	if (from.announced.empty())
		return;
	int originId = from.announced.front().first;
	// Slots are the confirming member's numbers, not ours: if it announced 3 in slot 0 and 7 in
	// slot 1, slot 1 means a broadcast from 7.
	for (const auto &entry : from.announced)
	{
		if (entry.second == slot)
		{
			originId = entry.first;
			break;
		}
	}
	SMember *origin = Find(originId);
	if (origin == nullptr)
		return;
	for (SPendingMessage &pending : origin->pending)
	{
		if (pending.bDirect || pending.nCounter != counter)
			continue;
		for (auto &confirmation : pending.confirmations)
		{
			if (confirmation.first == from.nClientId && !confirmation.second)
			{
				confirmation.second = true;
				break;
			}
		}
		TryDelivery(originId);
		return;
	}
	// The confirmation came before its broadcast, so it is kept with the confirming member until
	// OnBroadcast finds it. For an inactive origin nothing is kept, in line with RemoveMember,
	// which discards such entries.
	if (origin->bActive)
	{
		// Confirmations that match no broadcast may never find one: only the
		// newest are kept.
		if (int(from.earlyConfirmations.size()) >= MAX_EARLY_CONFIRMATIONS)
			from.earlyConfirmations.pop_front();
		from.earlyConfirmations.push_back(nstl::pair<int, int>(counter, originId));
	}
}

void CGroup::TryDelivery(int clientId)
{
	if (SMember *member = Find(clientId))
	{
		// Only the front is examined, so a ready message waits behind one that is not. With
		// broadcast 5 unconfirmed and a direct message after it, both stay; the last confirmation
		// for 5 then releases both in one call.
		while (!member->pending.empty())
		{
			SPendingMessage &front = member->pending.front();
			bool ready = true;
			for (const auto &confirmation : front.confirmations)
				ready = ready && confirmation.second;
			if (!ready)
				break;
			if (front.bDirect)
				QueueEvent(GROUP_EVENT_DIRECT, clientId, &front.data, nullptr);
			else
			{
				nstl::vector<int> recipients;
				for (const auto &confirmation : front.confirmations)
					recipients.push_back(confirmation.first);
				QueueEvent(GROUP_EVENT_BROADCAST, clientId, &front.data, &recipients);
			}
			member->pending.pop_front();
		}
	}
	// An emptied queue may have been the last thing that kept an inactive record.
	CleanUp();
}
} // namespace NNet
