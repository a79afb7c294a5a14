#pragma once
// An in-memory network of links managers for tests: datagrams between
// endpoints never touch a socket, and the network can lose, duplicate, delay
// and reorder them from a seeded generator, so every run is the same. Time is
// the network's own and moves only with Advance. The network must outlive its
// endpoints.
#include <cstdint>
#include <random>
#include <vector>

#include "net/links_manager.h"

namespace NNet
{
class CMemoryLinksManager;

struct SLinkConditions
{
	float fLoss = 0.0f;      // chance that a datagram is lost
	float fDuplicate = 0.0f; // chance that it arrives twice
	float fDelay = 0.0f;     // seconds every datagram takes
	float fJitter = 0.0f;    // up to this many seconds more, drawn per copy (reorders)
};

class CMemoryNetwork
{
public:
	// broadcast: the address whose datagrams reach every endpoint on the port.
	explicit CMemoryNetwork(uint32_t seed, uint32_t broadcastAddress = NPlatform::MakeIPv4(127, 255, 255, 255));
	~CMemoryNetwork();
	CMemoryNetwork(const CMemoryNetwork &) = delete;
	CMemoryNetwork &operator=(const CMemoryNetwork &) = delete;

	void SetConditions(const SLinkConditions &conditions) { linkConditions = conditions; }
	// An endpoint at that address, reporting those local addresses (all four
	// slots as given, the port from the address when the block's port is 0).
	// Hold it with a counted pointer.
	CMemoryLinksManager *CreateEndpoint(const SSocketAddress &address, const SLocalAddresses &reported = SLocalAddresses());
	void Advance(double seconds) { fNow += seconds; }
	double GetTime() const { return fNow; }

	int GetSentCount() const { return nSent; }
	int GetLostCount() const { return nLost; }
	int GetDuplicatedCount() const { return nDuplicated; }

private:
	friend class CMemoryLinksManager;
	struct SInFlight
	{
		double fDeliverAt;
		uint64_t nSequence; // ties keep the order of sending
		SSocketAddress source;
		std::vector<uint8_t> bytes;
	};

	std::mt19937 random;
	SSocketAddress broadcast;
	SLinkConditions linkConditions;
	double fNow = 0.0;
	uint64_t nSequence = 0;
	int nSent = 0;
	int nLost = 0;
	int nDuplicated = 0;
	std::vector<CMemoryLinksManager *> endpoints;

	float Draw();
	void Post(const SSocketAddress &source, const SSocketAddress &destination, const uint8_t *data, int size);
	void Unregister(CMemoryLinksManager *endpoint);
};

class CMemoryLinksManager : public ILinksManager
{
	OBJECT_NOCOPY_METHODS(CMemoryLinksManager);

public:
	CMemoryLinksManager() = default;
	~CMemoryLinksManager() override;

	bool MakeAddress(SSocketAddress *address, int port) override;
	bool IsLocalAddress(const SSocketAddress &address) override;
	bool Send(const SSocketAddress &destination, CMemoryStream &stream) override;
	bool Receive(SSocketAddress *source, CMemoryStream &stream) override;
	bool GetLocalAddresses(SLocalAddresses *addresses) override;
	bool AcceptAddress(const SSocketAddress &) override { return true; }

	const SSocketAddress &GetAddress() const { return address; }
	// While set, every send fails (nothing leaves).
	void SetSendFailing(bool failing) { bSendFailing = failing; }
	int GetWaitingCount() const { return static_cast<int>(inbox.size()); }
	// Sizes of the datagrams this endpoint sent successfully, in order.
	std::vector<int> &GetSentSizes() { return sentSizes; }

private:
	friend class CMemoryNetwork;
	CMemoryNetwork *pNetwork = nullptr;
	SSocketAddress address;
	SLocalAddresses reported;
	bool bSendFailing = false;
	std::vector<CMemoryNetwork::SInFlight> inbox;
	std::vector<int> sentSizes;
};
} // namespace NNet
