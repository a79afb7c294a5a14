#pragma once
// Finding network games on the local network. A machine that is neither
// hosting nor connecting broadcasts a search (kind 2) once a second; every
// machine with a game description set answers with an advert (kind 3) that
// echoes the search's clock, so the searcher's ping is its own clock
// difference. Games whose version agrees in its upper 24 bits are listed, in
// order of first answer, and drop out when they stop answering.
#include <cstdint>

#include "fileio/data_stream.h"
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "net/datagrams.h"
#include "net/links_manager.h"
#include "net/net_address.h"

class IBinSaver;

namespace NNet
{
// The description a host advertises. Nothing in the game fills it yet; the
// fields and their chunks are fixed by the advert format.
struct SGameInfo
{
	nstl::wstring firstText;   // chunk 2
	int32_t nFirstNumber = 0;  // chunk 3
	nstl::wstring secondText;  // chunk 4
	nstl::string thirdText;    // chunk 5
	int32_t nSecondNumber = 0; // chunk 6
	int32_t nThirdNumber = 0;  // chunk 7
	int32_t nFourthNumber = 0; // chunk 8
	uint8_t nFlag = 0;         // chunk 9
	nstl::string fourthText;   // chunk 10
	nstl::string fifthText;    // chunk 11
	CMemoryStream extraData;   // chunk 12: chunk 1 its length, chunk 2 holding chunk 1 its bytes

	void Serialize(IBinSaver &saver);
};

// The description as a chunked file with the record in chunk 1.
void WriteGameInfo(SGameInfo &info, CMemoryStream *out);
// Damaged bytes give empty fields, never a crash.
void ReadGameInfo(CMemoryStream &in, SGameInfo *info);

// Versions whose upper 24 bits differ cannot play together; the low 8 bits
// are a minor number.
constexpr int32_t MINOR_VERSION_MASK = 0xFF;
constexpr float SEARCH_INTERVAL_SECONDS = 1.0f;

struct SFoundGame
{
	SSocketAddress address;
	float fTimeToLive = 0;
	float fPing = 0;
	bool bVersionDiffers = false;
	CMemoryStream description;
};

class CGameBrowser
{
public:
	void SetVersion(int32_t version) { nVersion = version; }
	// Searches are answered with this description from now on.
	void SetDescription(CMemoryStream &serialized);
	void ClearDescription() { bDescriptionSet = false; }
	bool IsDescriptionSet() const { return bDescriptionSet; }

	// Every pass, before the receive pass.
	void Age(float dt);
	// Every pass while searching: one search to the broadcast address with the
	// game port, once a second starting with the first pass.
	void SearchStep(ILinksManager &links, int port, CMemoryStream &datagram);
	// A search arrived from source: answered when a description is set and
	// it fits into an advert.
	void AnswerSearch(ILinksManager &links, const SSocketAddress &source, const uint8_t search[4], CMemoryStream &datagram);
	// An advert arrived from source: listed (or renewed) for lifetime seconds
	// unless its version cannot play with ours.
	void RecordAdvert(const SSocketAddress &source, const SGameAdvert &advert, float lifetime);

	int GetFoundCount() const { return static_cast<int>(found.size()); }
	// The index-th game found; false when fewer were found.
	const SFoundGame *GetFoundGame(int index) const;
	float GetClock() const { return fClock; }

private:
	nstl::list<SFoundGame> found;
	float fClock = 0;
	float fCountdown = 0;
	int32_t nVersion = 0;
	bool bDescriptionSet = false;
	CMemoryStream description;
};
} // namespace NNet
