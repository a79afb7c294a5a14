#pragma once
// Who takes part in a network game, and when a received message is handed to
// the game. Every machine keeps one record per other member; a member that
// learns of a new member introduces it to the members it knows and them to
// it. A broadcast is delivered only when every member its sender introduced
// here has confirmed receiving it, and only after the sender's earlier
// messages; a departed member is forgotten only when every member tied to it
// has accounted for it. The group sends nothing itself: its messages collect
// in the outgoing list, which the driver puts on the peer channels.
#include <cstdint>

#include "fileio/data_stream.h"
#include "misc/nstl/list.h"
#include "misc/nstl/pair.h"
#include "misc/nstl/vector.h"

namespace NNet
{
// First byte of a group message.
enum EGroupMessage : uint8_t
{
	GROUP_MEMBER_INFO = 0,  // int32 id, uint8 slot, int32 length L, L bytes of data
	GROUP_MEMBER_LEFT = 1,  // int32 id
	GROUP_BROADCAST = 2,    // int32 counter, the data
	GROUP_DIRECT = 3,       // the data
	GROUP_CONFIRMATION = 4, // int32 counter, uint8 slot of the broadcast's origin
};

// Member-info data of this many bytes or more is not taken.
constexpr int MAX_MEMBER_DATA_BYTES = 1024;
// What one member can make this machine keep: the members it may introduce
// (a game has far fewer machines), the members known in all, and the
// confirmations of broadcasts not here yet (the oldest go first).
constexpr int MAX_ANNOUNCED_MEMBERS = 64;
constexpr int MAX_GROUP_MEMBERS = 128;
constexpr int MAX_EARLY_CONFIRMATIONS = 1024;

enum EGroupEvent
{
	GROUP_EVENT_JOINED = 0,    // data: the member's address record
	GROUP_EVENT_GONE = 1,
	GROUP_EVENT_DIRECT = 2,    // id: the sender
	GROUP_EVENT_BROADCAST = 3, // id: the sender; recipients: who confirmed it
};

struct SGroupEvent
{
	int nKind = 0;
	int nClientId = 0;
	nstl::vector<int> recipients;
	CMemoryStream data;
};

// A group message for the member with that id.
struct SGroupOutgoing
{
	int nClientId = 0;
	CMemoryStream message;
};

struct SPendingMessage
{
	int nCounter = -1; // -1 for a direct message
	bool bDirect = false;
	CMemoryStream data;
	nstl::list<nstl::pair<int, bool>> confirmations; // (member id, confirmed)
};

struct SMember
{
	int nClientId = 0;
	bool bActive = true;
	nstl::list<nstl::pair<int, uint8_t>> announced;   // members it introduced here, with its slots for them
	nstl::list<SPendingMessage> pending;             // received, not yet delivered, in order
	nstl::list<nstl::pair<int, int>> earlyConfirmations; // (counter, origin id) of broadcasts not here yet
	nstl::list<int> linked;                          // members still tied to this one
	uint8_t nSlot = 0;                               // this machine's number for the member
	CMemoryStream data;                              // its address record, opaque here
};

class CGroup
{
public:
	// Adds a member unless one with that id is known; with announce, it is
	// introduced to every active member and they to it.
	void AddMember(int clientId, CMemoryStream &data, bool announce);
	// Makes an active member inactive (announced to the others with announce),
	// then forgets every record nobody needs any more.
	void RemoveMember(int clientId, bool announce);
	// Sends the message to every active member as one broadcast.
	void Broadcast(CMemoryStream &message);
	// Sends the message to that member alone, when it is known.
	void SendTo(int clientId, CMemoryStream &message);
	// A group message received from that member; damaged messages are ignored.
	void Deliver(int senderId, CMemoryStream &message, bool announce);
	bool IsActive(int clientId) const;
	// Takes the oldest event; false when there is none.
	bool PopEvent(SGroupEvent *event);

	// Messages for the driver to queue on the peers; it clears them.
	nstl::vector<SGroupOutgoing> &GetOutgoing() { return outgoing; }
	void ClearOutgoing() { outgoing.clear(); }
	// Members removed since the driver last looked (it sends them drop notices).
	const nstl::vector<int> &GetDropped() const { return dropped; }
	void ClearDropped() { dropped.clear(); }

	const nstl::list<SMember> &GetMembers() const { return members; }
	const SMember *FindMember(int clientId) const;

	// The process-wide broadcast counter (1 at start, +1 per broadcast).
	static int32_t GetBroadcastCounter();

private:
	nstl::vector<SGroupOutgoing> outgoing;
	nstl::vector<int> dropped;
	nstl::list<SGroupEvent> events;
	nstl::list<SMember> members;

	SMember *Find(int clientId);
	uint8_t GetFreeSlot() const;
	void Send(int clientId, CMemoryStream &message);
	void SendMemberLeft(int to, int about);
	void QueueEvent(int kind, int clientId, const CMemoryStream *data, const nstl::vector<int> *recipients);
	void CleanUp();
	void TryDelivery(int clientId);

	void OnMemberInfo(SMember &from, int id, uint8_t slot, CMemoryStream &data, bool announce);
	void OnMemberLeft(int fromId, int id, bool announce);
	void OnBroadcast(SMember &from, int32_t counter, CMemoryStream &data);
	void OnConfirmation(SMember &from, int32_t counter, uint8_t slot);
};
} // namespace NNet
