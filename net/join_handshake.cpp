/*
 * Holds the state of both ends of admission to a game. On the client, Begin starts an attempt, Age
 * runs its timer down, and OnRequestSent sets the next wait. Accepts and refusals must both pass
 * IsAnswerToAttempt before they change a field. On the host, Admit searches and extends the list
 * that Age shortens.
 */
#include "net/join_handshake.h"

#include "platform/clock.h"

namespace NNet
{
CJoinHandshake::CJoinHandshake() : nGameKey(static_cast<int32_t>(static_cast<uint32_t>(NPlatform::ReadTimeStampCounter())))
{
}

void CJoinHandshake::Begin(const SSocketAddress &host, CMemoryStream &requestPayload, int32_t attemptStamp)
{
	nState = HANDSHAKE_ASKING;
	hostAddress = host;
	payload = requestPayload;
	fTimer = 0;
	fInterval = JOIN_FIRST_INTERVAL;
	nStamp = attemptStamp;
}

void CJoinHandshake::Age(float dt)
{
	if (fInterval != 0)
	{
		fTimer -= dt;
		// Only an attempt still waiting is given up; an answer already taken stays.
		if (fTimer < 0 && fInterval > JOIN_GIVE_UP_INTERVAL && nState == HANDSHAKE_ASKING)
			nState = HANDSHAKE_IDLE;
	}
	for (auto it = pendingJoins.begin(); it != pendingJoins.end();)
	{
		it->fTimeToLive -= dt;
		if (it->fTimeToLive < 0)
			it = pendingJoins.erase(it);
		else
			++it;
	}
}

void CJoinHandshake::OnRequestSent()
{
	// Doubled before it is used, so the waits after successive requests are 0.2, 0.4, 0.8, 1.6 and
	// 3.2 s. Only the last is above 3, so Age gives up when the fifth wait runs out.
	fInterval *= 2;
	fTimer = fInterval;
}

bool CJoinHandshake::IsAnswerToAttempt(const SSocketAddress &source, int32_t stamp) const
{
	// Taking an answer ends the asking state, so a repeated accept is turned away here.
	return source == hostAddress && stamp == nStamp && nState == HANDSHAKE_ASKING;
}

bool CJoinHandshake::TakeAccept(const SSocketAddress &source, const SJoinAccept &accept)
{
	if (!IsAnswerToAttempt(source, accept.nStamp))
		return false;
	nOwnId = accept.nClientId;
	hostAddresses = accept.hostAddresses;
	nGameKey = accept.nGameKey;
	nState = HANDSHAKE_ADMITTED;
	return true;
}

bool CJoinHandshake::TakeRefusal(const SSocketAddress &source, const SJoinRefusal &refusal)
{
	if (!IsAnswerToAttempt(source, refusal.nStamp))
		return false;
	nState = HANDSHAKE_REFUSED;
	nReason = refusal.nReason;
	return true;
}

int32_t CJoinHandshake::Admit(const SSocketAddress &source, int32_t requestStamp)
{
	for (SPendingJoin &join : pendingJoins)
		if (join.address == source && join.nStamp == requestStamp)
		{
			join.fTimeToLive = PENDING_JOIN_SECONDS;
			return join.nClientId;
		}
	SPendingJoin join;
	join.address = source;
	join.nStamp = requestStamp;
	join.fTimeToLive = PENDING_JOIN_SECONDS;
	// Ids start at 1. The same source with a new stamp also gets here and receives a new id.
	join.nClientId = ++nLastClientId;
	pendingJoins.push_back(join);
	return join.nClientId;
}

bool CJoinHandshake::HasPendingJoin(const SSocketAddress &source, int32_t requestStamp) const
{
	for (const SPendingJoin &join : pendingJoins)
		if (join.address == source && join.nStamp == requestStamp)
			return true;
	return false;
}
} // namespace NNet
