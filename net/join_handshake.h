#pragma once
// The join handshake of a network game. A client asks its host to be admitted
// with join requests at growing gaps (0.1 s doubled after each, given up
// after the gap exceeds 3 s) until an accept or a refusal for its current
// attempt comes from the host's address. A host remembers every admission for
// a while, so that a client whose accept was lost and who asks again with the
// same stamp gets the same client id. The driver sends the datagrams and keeps
// the group; this object holds the state and the decisions.
#include <cstdint>

#include "fileio/data_stream.h"
#include "misc/nstl/list.h"
#include "net/datagrams.h"
#include "net/net_address.h"

namespace NNet
{
enum EHandshakeState
{
	HANDSHAKE_IDLE = 0, // no attempt, or given up
	HANDSHAKE_ASKING = 1,
	HANDSHAKE_ADMITTED = 2,
	HANDSHAKE_REFUSED = 3,
};

// Gap before the second request; each request doubles it.
constexpr float JOIN_FIRST_INTERVAL = 0.1f;
// An attempt is given up when the timer runs out with a gap above this.
constexpr float JOIN_GIVE_UP_INTERVAL = 3.0f;
// How long a host remembers an admission.
constexpr float PENDING_JOIN_SECONDS = 2000.0f;

struct SPendingJoin
{
	SSocketAddress address;
	int32_t nStamp = 0;
	float fTimeToLive = 0;
	int32_t nClientId = 0;
};

class CJoinHandshake
{
public:
	// Takes the low 32 bits of the time-stamp counter as the game key.
	CJoinHandshake();

	void SetVersion(int32_t version) { nVersion = version; }
	int32_t GetVersion() const { return nVersion; }

	// Client: a new attempt towards the host; earlier answers no longer count.
	void Begin(const SSocketAddress &hostAddress, CMemoryStream &requestPayload, int32_t attemptStamp);
	// Every pass: runs the request timer (giving up an unanswered attempt) and
	// ages the host's remembered admissions.
	void Age(float dt);
	bool IsRequestDue() const { return nState == HANDSHAKE_ASKING && fTimer < 0; }
	// A request went out: the gap doubles.
	void OnRequestSent();
	// An accept or refusal from source: taken only from the host's address, for
	// the current stamp, while asking. True when it was taken.
	bool TakeAccept(const SSocketAddress &source, const SJoinAccept &accept);
	bool TakeRefusal(const SSocketAddress &source, const SJoinRefusal &refusal);

	// Host: the client id for an admission of source with this stamp: the one
	// given before when the admission is still remembered (its time renewed),
	// else the next id.
	int32_t Admit(const SSocketAddress &source, int32_t requestStamp);
	bool HasPendingJoin(const SSocketAddress &source, int32_t requestStamp) const;

	EHandshakeState GetState() const { return nState; }
	int32_t GetReason() const { return nReason; }
	int32_t GetStamp() const { return nStamp; }
	const SSocketAddress &GetHostAddress() const { return hostAddress; }
	CMemoryStream &GetPayload() { return payload; }
	const SLocalAddresses &GetHostAddresses() const { return hostAddresses; }
	int32_t GetOwnId() const { return nOwnId; }
	int32_t GetGameKey() const { return nGameKey; }
	float GetTimer() const { return fTimer; }
	float GetInterval() const { return fInterval; }
	const nstl::list<SPendingJoin> &GetPendingJoins() const { return pendingJoins; }

private:
	int32_t nVersion = 0;
	float fTimer = 0;
	float fInterval = 0;
	int32_t nStamp = 0;
	SSocketAddress hostAddress;
	CMemoryStream payload;
	EHandshakeState nState = HANDSHAKE_IDLE;
	int32_t nReason = 0;
	nstl::list<SPendingJoin> pendingJoins;
	int32_t nLastClientId = 0;
	int32_t nOwnId = 0;
	SLocalAddresses hostAddresses;
	int32_t nGameKey = 0;

	bool IsAnswerToAttempt(const SSocketAddress &source, int32_t stamp) const;
};
} // namespace NNet
