/*
 * Lists this host's IPv4 addresses from the system's interfaces or from a replacement source.
 * GetHostAddresses empties the caller's list and loads the shared source pointer once. That
 * source, or the interface reader when the pointer is null, then fills the list.
 */
#include "platform/sockets/host_addresses.h"

#include <arpa/inet.h>
#include <atomic>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace NPlatform
{
namespace
{
// Not owned: an installed source must stay alive until it is replaced and no call is still using
// it.
std::atomic<IHostAddressSource *> replacedSource{nullptr};

// The interfaces that are up and carry IPv4, in the system's order; loopback
// addresses go last because other machines cannot reach them.
bool ReadInterfaceAddresses(std::vector<uint32_t> *addresses)
{
	ifaddrs *interfaces = nullptr;
	if (getifaddrs(&interfaces) != 0)
		return false;
	std::vector<uint32_t> loopback;
	for (const ifaddrs *entry = interfaces; entry != nullptr; entry = entry->ifa_next)
	{
		// An interface may have no address, so the null test must precede the family test.
		if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
			continue;
		const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr);
		if ((entry->ifa_flags & IFF_LOOPBACK) != 0)
			loopback.push_back(address);
		else
			addresses->push_back(address);
	}
	freeifaddrs(interfaces);
	addresses->insert(addresses->end(), loopback.begin(), loopback.end());
	return !addresses->empty();
}
} // namespace

IHostAddressSource *SetHostAddressSource(IHostAddressSource *source) { return replacedSource.exchange(source); }

bool GetHostAddresses(std::vector<uint32_t> *addresses)
{
	addresses->clear();
	if (IHostAddressSource *source = replacedSource.load())
		return source->GetHostAddresses(addresses);
	return ReadInterfaceAddresses(addresses);
}

bool CFixedHostAddresses::GetHostAddresses(std::vector<uint32_t> *out)
{
	*out = addresses;
	// The list is copied out even when the answer is false.
	return !bFailing && !addresses.empty();
}
} // namespace NPlatform
