/*
 * Keeps the list of games that answer on the local network, answers the searches of others, and
 * converts game descriptions to and from chunked streams. SearchStep sends this machine's clock,
 * AnswerSearch on the other side returns it in an advert, and RecordAdvert takes it from the
 * current clock to get the ping. Age moves the clock, the search countdown and the lifetimes that
 * the other methods rely on.
 */
#include "net/game_browser.h"

#include <cstring>

#include "fileio/bin_saver.h"
#include "fileio/structure_saver.h"

namespace NNet
{
namespace
{
// A memory stream as a length and, one level down, its bytes.
void AddMemoryStream(IBinSaver &saver, uint8_t id, CMemoryStream *stream)
{
	if (!saver.StartChunk(id, 1))
		return;
	int32_t length = saver.IsReading() ? 0 : stream->GetSize();
	saver.Add(1, &length);
	if (saver.IsReading())
	{
		stream->SetSize(0);
		// A length from damaged bytes must not decide an allocation alone, so the saver is asked
		// first whether it can hold that many; if not, the stream stays empty.
		if (length > 0 && saver.CanHoldElements(length, 1) && saver.StartChunk(2, 1))
		{
			stream->SetSize(length);
			saver.DataChunk(1, stream->GetBuffer(), length, 1);
			saver.FinishChunk();
		}
		stream->Seek(0);
	}
	else if (saver.StartChunk(2, 1))
	{
		if (length > 0)
			saver.DataChunk(1, stream->GetBuffer(), length, 1);
		saver.FinishChunk();
	}
	saver.FinishChunk();
}
} // namespace

void SGameInfo::Serialize(IBinSaver &saver)
{
	saver.Add(2, &firstText);
	saver.Add(3, &nFirstNumber);
	saver.Add(4, &secondText);
	saver.Add(5, &thirdText);
	saver.Add(6, &nSecondNumber);
	saver.Add(7, &nThirdNumber);
	saver.Add(8, &nFourthNumber);
	saver.Add(9, &nFlag);
	saver.Add(10, &fourthText);
	saver.Add(11, &fifthText);
	AddMemoryStream(saver, 12, &extraData);
}

void WriteGameInfo(SGameInfo &info, CMemoryStream *out)
{
	out->SetSize(0);
	out->Seek(0);
	{
		// The inner block ends the saver's lifetime before the stream is rewound for the reader.
		CObj<IBinSaver> saver = CreateStructureSaver(out, SAVER_WRITE);
		saver->Add(1, &info);
	}
	out->Seek(0);
}

void ReadGameInfo(CMemoryStream &in, SGameInfo *info)
{
	in.Seek(0);
	// An advert arrives in one datagram: it is never written compressed, and a
	// compressed one (up to 96 times its size unpacked) is not taken.
	CObj<IBinSaver> saver = CreateStructureSaver(&in, SAVER_READ_UNCOMPRESSED);
	saver->Add(1, info);
}

void CGameBrowser::SetDescription(CMemoryStream &serialized)
{
	// ClearDescription lowers only the flag, so old bytes remain until this replaces them.
	description = serialized;
	bDescriptionSet = true;
}

void CGameBrowser::Age(float dt)
{
	fCountdown -= dt;
	fClock += dt;
	for (auto it = found.begin(); it != found.end();)
	{
		// A lifetime that runs out in this pass removes the game in the same pass: 3 seconds at
		// 0.5 a pass lasts until the sixth.
		if (it->fTimeToLive > 0)
			it->fTimeToLive -= dt;
		if (it->fTimeToLive <= 0)
			it = found.erase(it);
		else
			++it;
	}
}

void CGameBrowser::SearchStep(ILinksManager &links, int port, CMemoryStream &datagram)
{
	if (fCountdown > 0)
		return;
	// The countdown is set, not added to, so a long pass does not cause a burst of searches.
	fCountdown = SEARCH_INTERVAL_SECONDS;
	SSocketAddress broadcast;
	links.MakeAddress(&broadcast, port);
	WriteGameSearch(datagram, fClock);
	links.Send(broadcast, datagram);
}

void CGameBrowser::AnswerSearch(ILinksManager &links, const SSocketAddress &source, const uint8_t search[4],
	CMemoryStream &datagram)
{
	if (!bDescriptionSet)
		return;
	if (WriteGameAdvert(datagram, search, nVersion, description))
		links.Send(source, datagram);
}

void CGameBrowser::RecordAdvert(const SSocketAddress &source, const SGameAdvert &advert, float lifetime)
{
	// With our version 0x0102, 0x0105 differs only in the low byte and is listed, while 0x0202
	// leaves 0x0300 after the mask and is ignored.
	if ((advert.nVersion ^ nVersion) & ~MINOR_VERSION_MASK)
		return;
	SFoundGame *game = nullptr;
	for (SFoundGame &candidate : found)
		if (candidate.address == source)
		{
			game = &candidate;
			break;
		}
	if (game == nullptr)
	{
		found.push_back(SFoundGame());
		game = &found.back();
		game->address = source;
	}
	float sent;
	std::memcpy(&sent, advert.search, sizeof(sent));
	game->bVersionDiffers = advert.nVersion != nVersion;
	// In seconds: a clock of 12.50 and an echo of 12.42 give 0.08.
	game->fPing = fClock - sent;
	// Emptied first, or a shorter new description would keep the tail of the old one.
	game->description.SetSize(0);
	game->description.Seek(0);
	if (advert.nDescriptionBytes > 0)
		game->description.Write(advert.pDescription, advert.nDescriptionBytes);
	game->description.Seek(0);
	game->fTimeToLive = lifetime;
}

// Counts the index down along the list. Indexes shift when Age removes an earlier game, and the
// pointer lasts only until its own game is removed.
const SFoundGame *CGameBrowser::GetFoundGame(int index) const
{
	if (index < 0)
		return nullptr;
	for (const SFoundGame &game : found)
		if (index-- == 0)
			return &game;
	return nullptr;
}
} // namespace NNet
