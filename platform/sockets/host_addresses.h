#pragma once
// The IPv4 addresses of this machine, in the order other machines should try
// them: the addresses of the interfaces that are up, loopback last. The source
// can be replaced, so that tests can give the network layer any host they need
// without touching the machine's real interfaces.
#include <cstdint>
#include <vector>

namespace NPlatform
{
class IHostAddressSource
{
public:
	virtual ~IHostAddressSource() = default;
	// Fills the list (host byte order); false when the addresses cannot be read.
	virtual bool GetHostAddresses(std::vector<uint32_t> *addresses) = 0;
};

// The source GetHostAddresses reads; null restores the real one. Returns the
// previous source (null when it was the real one).
IHostAddressSource *SetHostAddressSource(IHostAddressSource *source);
bool GetHostAddresses(std::vector<uint32_t> *addresses);

// A host with a fixed list of addresses; an empty list or failing=true makes
// the look-up fail.
class CFixedHostAddresses : public IHostAddressSource
{
public:
	explicit CFixedHostAddresses(std::vector<uint32_t> list, bool failing = false) : addresses(std::move(list)), bFailing(failing) {}
	bool GetHostAddresses(std::vector<uint32_t> *out) override;

private:
	std::vector<uint32_t> addresses;
	bool bFailing;
};

// Installs a source for the lifetime of a scope and restores the previous one.
class CScopedHostAddresses
{
public:
	explicit CScopedHostAddresses(IHostAddressSource *source) : previous(SetHostAddressSource(source)) {}
	~CScopedHostAddresses() { SetHostAddressSource(previous); }
	CScopedHostAddresses(const CScopedHostAddresses &) = delete;
	CScopedHostAddresses &operator=(const CScopedHostAddresses &) = delete;

private:
	IHostAddressSource *previous;
};
} // namespace NPlatform
