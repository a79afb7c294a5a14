// Group membership with the messages routed by hand, so that each test can
// hold back or lose exactly the message its case needs.
#include "net/group.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using namespace NNet;

namespace
{
struct SRouted
{
	int from;
	int to;
	CMemoryStream message;
};

// Machines by client id; the host is 0. Messages wait in `wire` until routed.
class CGroupNet
{
public:
	std::map<int, CGroup> machines;
	std::vector<SRouted> wire;

	CGroup &operator[](int id) { return machines[id]; }

	// Moves every machine's outgoing messages onto the wire.
	void Collect()
	{
		for (auto &[id, group] : machines)
		{
			for (SGroupOutgoing &out : group.GetOutgoing())
				wire.push_back(SRouted{id, out.nClientId, out.message});
			group.ClearOutgoing();
		}
	}
	// Delivers what is on the wire, and what that produces, until quiet;
	// `hold` keeps messages back (they stay on the wire).
	template <class THold> void Route(THold hold)
	{
		for (bool moved = true; moved;)
		{
			Collect();
			moved = false;
			std::vector<SRouted> pending;
			pending.swap(wire);
			for (SRouted &r : pending)
			{
				if (hold(r) || machines.count(r.to) == 0)
				{
					wire.push_back(r);
					continue;
				}
				machines[r.to].Deliver(r.from, r.message, true);
				moved = true;
			}
		}
	}
	void Route()
	{
		Route([](const SRouted &) { return false; });
	}
	// Host 0 admits the client; the client adds the host.
	void Admit(int client)
	{
		CMemoryStream record = Data(client);
		machines[0].AddMember(client, record, true);
		CMemoryStream hostRecord = Data(0);
		machines[client].AddMember(0, hostRecord, true);
	}
	static CMemoryStream Data(int id)
	{
		CMemoryStream data;
		for (int i = 0; i < 36; ++i)
			data.WriteUInt8(static_cast<uint8_t>(id * 10 + i));
		return data;
	}
};

CMemoryStream Text(const std::string &text)
{
	CMemoryStream stream;
	stream.Write(text.data(), static_cast<int>(text.size()));
	return stream;
}

std::string TextOf(CMemoryStream &stream) { return std::string(stream.GetBuffer(), stream.GetSize()); }

// Events as short text: "join 1", "gone 2", "direct 0 hi", "bcast 0 hi [1,2]".
std::vector<std::string> Events(CGroup &group)
{
	std::vector<std::string> out;
	SGroupEvent e;
	while (group.PopEvent(&e))
	{
		std::string s;
		switch (e.nKind)
		{
		case GROUP_EVENT_JOINED:
			s = "join " + std::to_string(e.nClientId);
			break;
		case GROUP_EVENT_GONE:
			s = "gone " + std::to_string(e.nClientId);
			break;
		case GROUP_EVENT_DIRECT:
			s = "direct " + std::to_string(e.nClientId) + " " + TextOf(e.data);
			break;
		default:
			s = "bcast " + std::to_string(e.nClientId) + " " + TextOf(e.data) + " [";
			for (size_t i = 0; i < e.recipients.size(); ++i)
				s += (i ? "," : "") + std::to_string(e.recipients[i]);
			s += "]";
		}
		out.push_back(s);
	}
	return out;
}

using TEvents = std::vector<std::string>;

// Host 0 with clients 1 and 2, everyone introduced and all joins consumed.
void MakeThree(CGroupNet &net)
{
	net.Admit(1);
	net.Route();
	net.Admit(2);
	net.Route();
	for (int id : {0, 1, 2})
	{
		Events(net[id]);
		ASSERT_TRUE(net.wire.empty());
	}
}
} // namespace

TEST(Group, TwoMachinesDeliverAtOnce)
{
	CGroupNet net;
	net.Admit(1);
	net.Route();
	EXPECT_EQ(Events(net[0]), TEvents({"join 1"}));
	EXPECT_EQ(Events(net[1]), TEvents({"join 0"}));
	CMemoryStream hello = Text("hello");
	net[0].Broadcast(hello);
	CMemoryStream back = Text("back");
	net[1].Broadcast(back);
	CMemoryStream direct = Text("only");
	net[1].SendTo(0, direct);
	net.Route();
	EXPECT_EQ(Events(net[1]), TEvents({"bcast 0 hello []"}));
	EXPECT_EQ(Events(net[0]), TEvents({"bcast 1 back []", "direct 1 only"}));
}

TEST(Group, ThreeMachinesIntroduceEachOther)
{
	CGroupNet net;
	net.Admit(1);
	net.Route();
	net.Admit(2);
	net.Route();
	EXPECT_EQ(Events(net[0]), TEvents({"join 1", "join 2"}));
	EXPECT_EQ(Events(net[1]), TEvents({"join 0", "join 2"}));
	EXPECT_EQ(Events(net[2]), TEvents({"join 0", "join 1"}));
	for (int id : {0, 1, 2})
		for (int other : {0, 1, 2})
			EXPECT_EQ(net[id].IsActive(other), id != other) << id << " knows " << other;
}

TEST(Group, BroadcastWaitsForTheOtherMembersConfirmation)
{
	CGroupNet net;
	MakeThree(net);
	CMemoryStream hello = Text("hello");
	net[0].Broadcast(hello);
	// Hold every confirmation: both clients got the broadcast but wait.
	net.Route([](const SRouted &r) { return r.message.GetBuffer()[0] == GROUP_CONFIRMATION; });
	EXPECT_TRUE(Events(net[1]).empty());
	EXPECT_TRUE(Events(net[2]).empty());
	ASSERT_EQ(net.wire.size(), 2u); // 1 -> 2 and 2 -> 1
	net.Route();
	EXPECT_EQ(Events(net[1]), TEvents({"bcast 0 hello [2]"}));
	EXPECT_EQ(Events(net[2]), TEvents({"bcast 0 hello [1]"}));
}

TEST(Group, ConfirmationBeforeTheBroadcastIsKept)
{
	CGroupNet net;
	MakeThree(net);
	CMemoryStream hello = Text("early");
	net[0].Broadcast(hello);
	// The broadcast to 2 waits; 1 gets it and confirms to 2 first.
	net.Route([](const SRouted &r) { return r.from == 0 && r.to == 2; });
	EXPECT_TRUE(Events(net[1]).empty());
	net.Route();
	EXPECT_EQ(Events(net[2]), TEvents({"bcast 0 early [1]"}));
	EXPECT_EQ(Events(net[1]), TEvents({"bcast 0 early [2]"}));
}

TEST(Group, DirectMessageWaitsBehindAnEarlierBroadcast)
{
	CGroupNet net;
	MakeThree(net);
	CMemoryStream first = Text("first");
	net[0].Broadcast(first);
	CMemoryStream second = Text("second");
	net[0].SendTo(1, second);
	net.Route([](const SRouted &r) { return r.message.GetBuffer()[0] == GROUP_CONFIRMATION && r.to == 1; });
	EXPECT_TRUE(Events(net[1]).empty());
	net.Route();
	EXPECT_EQ(Events(net[1]), TEvents({"bcast 0 first [2]", "direct 0 second"}));
}

TEST(Group, BroadcastOfADepartedMemberIsDroppedWhereOthersNeverGotIt)
{
	CGroupNet net;
	MakeThree(net);
	CMemoryStream last = Text("last words");
	net[1].Broadcast(last);
	// Client 1's broadcast reaches 2 but not the host; then 1 is gone.
	net.Route([](const SRouted &r) { return r.from == 1 && r.to == 0; });
	EXPECT_TRUE(Events(net[2]).empty());
	net.wire.clear();
	net.machines.erase(1);
	net[0].RemoveMember(1, true);
	net[2].RemoveMember(1, true);
	net.Route();
	EXPECT_EQ(Events(net[0]), TEvents({"gone 1"}));
	EXPECT_EQ(Events(net[2]), TEvents({"gone 1"}));
}

TEST(Group, BroadcastEveryoneGotIsDeliveredAfterTheSenderLeft)
{
	CGroupNet net;
	MakeThree(net);
	CMemoryStream last = Text("last words");
	net[1].Broadcast(last);
	// Both got it, and their confirmations are still under way when the
	// sender goes; the channel between them keeps them ahead of the notices.
	net.Route([](const SRouted &r) { return r.message.GetBuffer()[0] == GROUP_CONFIRMATION; });
	ASSERT_EQ(net.wire.size(), 2u);
	net.machines.erase(1);
	net[0].RemoveMember(1, true);
	net[2].RemoveMember(1, true);
	net.Route();
	EXPECT_EQ(Events(net[0]), TEvents({"bcast 1 last words [2]", "gone 1"}));
	EXPECT_EQ(Events(net[2]), TEvents({"bcast 1 last words [0]", "gone 1"}));
}

TEST(Group, DepartureIsReportedOnlyAfterTheOthersAccountForIt)
{
	CGroupNet net;
	MakeThree(net);
	net.machines.erase(1);
	net[0].RemoveMember(1, true);
	EXPECT_TRUE(Events(net[0]).empty()); // 2 still tied to 1
	EXPECT_EQ(net[0].GetDropped(), nstl::vector<int>({1}));
	net.Collect();
	// Host's notice reaches 2 first: 2 forgets 1 only after its own removal.
	net.Route([](const SRouted &r) { return r.from == 2; });
	EXPECT_TRUE(Events(net[0]).empty());
	net.Route();
	EXPECT_EQ(Events(net[0]), TEvents({"gone 1"}));
	EXPECT_EQ(Events(net[2]), TEvents({"gone 1"}));
	EXPECT_EQ(net[0].FindMember(1), nullptr);
	EXPECT_EQ(net[2].FindMember(1), nullptr);
}

TEST(Group, SecondAddWithAKnownIdChangesNothing)
{
	CGroupNet net;
	net.Admit(1);
	net.Route();
	Events(net[0]);
	CMemoryStream other = Text("other");
	net[0].AddMember(1, other, true);
	net.Collect();
	EXPECT_TRUE(net.wire.empty());
	EXPECT_TRUE(Events(net[0]).empty());
	EXPECT_EQ(net[0].GetMembers().size(), 1u);
}

TEST(Group, SlotsAreReusedOnceAMemberIsForgotten)
{
	CGroup host;
	CMemoryStream data = CGroupNet::Data(9);
	for (int id : {1, 2, 3})
		host.AddMember(id, data, false);
	std::vector<int> slots;
	for (const SMember &m : host.GetMembers())
		slots.push_back(m.nSlot);
	EXPECT_EQ(slots, std::vector<int>({0, 1, 2}));
	host.RemoveMember(2, false);
	EXPECT_EQ(host.FindMember(2), nullptr); // nothing tied to it without announcements
	host.AddMember(4, data, false);
	EXPECT_EQ(host.FindMember(4)->nSlot, 1);
	Events(host);
	// Removing again only cleans up.
	host.RemoveMember(2, false);
	EXPECT_TRUE(Events(host).empty());
}

TEST(Group, MemberInfoAboutADepartedMemberIsAnswered)
{
	CGroupNet net;
	MakeThree(net);
	// 2 leaves as far as 1 knows; the host has not heard yet.
	net[1].RemoveMember(2, false);
	net.Collect();
	net.wire.clear();
	// A late introduction of 2 from the host: 1 tells the host to forget 2.
	CMemoryStream info;
	info.WriteUInt8(GROUP_MEMBER_INFO);
	info.WriteInt32(2);
	info.WriteUInt8(1);
	info.WriteInt32(0);
	net[1].Deliver(0, info, true);
	net.Collect();
	ASSERT_EQ(net.wire.size(), 1u);
	EXPECT_EQ(net.wire[0].to, 0);
	EXPECT_EQ(static_cast<uint8_t>(net.wire[0].message.GetBuffer()[0]), GROUP_MEMBER_LEFT);
}

TEST(Group, DamagedMessagesAreIgnored)
{
	CGroupNet net;
	MakeThree(net);
	std::vector<std::vector<uint8_t>> damaged = {
		{},
		{5},
		{255, 1, 2},
		{GROUP_MEMBER_INFO, 7, 0, 0},
		{GROUP_MEMBER_INFO, 7, 0, 0, 0, 1, 10, 0, 0, 0, 1, 2}, // length past the end
		{GROUP_MEMBER_LEFT, 1},
		{GROUP_BROADCAST, 1, 0},
		{GROUP_CONFIRMATION, 1, 0, 0, 0},
	};
	for (const auto &bytes : damaged)
	{
		CMemoryStream message;
		message.Write(bytes.data(), static_cast<int>(bytes.size()));
		net[1].Deliver(0, message, true);
	}
	net.Collect();
	EXPECT_TRUE(net.wire.empty());
	EXPECT_TRUE(Events(net[1]).empty());
	EXPECT_EQ(net[1].GetMembers().size(), 2u);

	// Random bytes from a member never crash the group.
	std::mt19937 random(7);
	for (int i = 0; i < 5000; ++i)
	{
		CMemoryStream message;
		const int n = static_cast<int>(random() % 24);
		for (int b = 0; b < n; ++b)
			message.WriteUInt8(static_cast<uint8_t>(b == 0 ? random() % 6 : random() % 4));
		net[1].Deliver(static_cast<int>(random() % 3), message, true);
		net.Collect();
		net.wire.clear();
		Events(net[1]);
	}
	// A member info with an over-long length adds the member with no data.
	CMemoryStream info;
	info.WriteUInt8(GROUP_MEMBER_INFO);
	info.WriteInt32(77);
	info.WriteUInt8(3);
	info.WriteInt32(MAX_MEMBER_DATA_BYTES);
	CGroupNet fresh;
	fresh.Admit(1);
	fresh.Route();
	Events(fresh[1]);
	fresh[1].Deliver(0, info, true);
	const SMember *added = fresh[1].FindMember(77);
	ASSERT_NE(added, nullptr);
	EXPECT_EQ(const_cast<SMember *>(added)->data.GetSize(), 0);
}

namespace
{
CMemoryStream MemberInfo(int id, uint8_t slot)
{
	CMemoryStream info;
	info.WriteUInt8(GROUP_MEMBER_INFO);
	info.WriteInt32(id);
	info.WriteUInt8(slot);
	info.WriteInt32(0);
	return info;
}

CMemoryStream Confirmation(int32_t counter, uint8_t slot)
{
	CMemoryStream message;
	message.WriteUInt8(GROUP_CONFIRMATION);
	message.WriteInt32(counter);
	message.WriteUInt8(slot);
	return message;
}
} // namespace

// A member that introduces members that never come, or confirms broadcasts
// that never come, keeps no more records here than a game could need.
TEST(Group, WhatOneMemberCanMakeAnotherKeepIsBounded)
{
	CGroupNet net;
	MakeThree(net);
	for (int i = 0; i < 10 * MAX_ANNOUNCED_MEMBERS; ++i)
	{
		CMemoryStream info = MemberInfo(1000 + i, static_cast<uint8_t>(i));
		net[1].Deliver(0, info, true);
	}
	const SMember *host = net[1].FindMember(0);
	ASSERT_NE(host, nullptr);
	EXPECT_LE(host->announced.size(), size_t(MAX_ANNOUNCED_MEMBERS));
	EXPECT_LE(net[1].GetMembers().size(), size_t(MAX_ANNOUNCED_MEMBERS) + 2);

	for (int32_t counter = 1; counter <= 10 * MAX_EARLY_CONFIRMATIONS; ++counter)
	{
		CMemoryStream confirmation = Confirmation(1000000 + counter, net[1].FindMember(2)->nSlot);
		net[0].Deliver(1, confirmation, true);
	}
	EXPECT_EQ(net[0].FindMember(1)->earlyConfirmations.size(), size_t(MAX_EARLY_CONFIRMATIONS));
}
