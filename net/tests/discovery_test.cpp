// Finding games on the local network: the browser's searches, the host's
// adverts, version rules, aging, the description's saved form, and a driver
// finding a hosted game over loopback broadcast.
#include "net/game_browser.h"

#include <gtest/gtest.h>

#include "driver_test_support.h"
#include "fileio/structure_saver.h"
#include "net/memory_links.h"

using namespace NNet;
using namespace NNetTest;
using NPlatform::MakeIPv4;
using NPlatform::MakeSocketAddress;

namespace
{
const int GAME_PORT = 8888;

struct SBrowserRig
{
	CMemoryNetwork network{11};
	CPtr<CMemoryLinksManager> browserLinks;
	CPtr<CMemoryLinksManager> hostLinks;
	CGameBrowser browser;
	CGameBrowser host;
	CMemoryStream datagram;
	CMemoryStream incoming;

	SBrowserRig(int32_t browserVersion, int32_t hostVersion)
	{
		browserLinks = network.CreateEndpoint(MakeSocketAddress(MakeIPv4(127, 0, 0, 2), 40000));
		hostLinks = network.CreateEndpoint(MakeSocketAddress(MakeIPv4(127, 0, 0, 3), GAME_PORT));
		browser.SetVersion(browserVersion);
		host.SetVersion(hostVersion);
		CMemoryStream description = MakeStream("a game");
		host.SetDescription(description);
	}

	// One pass of the browser (aging and search), then the host answers what
	// arrived, then the browser records the adverts. Returns searches sent.
	int Pass(float dt)
	{
		browser.Age(dt);
		host.Age(dt);
		const int before = network.GetSentCount();
		browser.SearchStep(*browserLinks, GAME_PORT, datagram);
		const int searches = network.GetSentCount() - before;
		SSocketAddress source;
		while (hostLinks->Receive(&source, incoming))
		{
			uint8_t search[4];
			if (ParseGameSearch(reinterpret_cast<const uint8_t *>(incoming.GetBuffer()), incoming.GetSize(), search))
				host.AnswerSearch(*hostLinks, source, search, datagram);
		}
		while (browserLinks->Receive(&source, incoming))
		{
			SGameAdvert advert;
			if (ParseGameAdvert(reinterpret_cast<const uint8_t *>(incoming.GetBuffer()), incoming.GetSize(), &advert))
				browser.RecordAdvert(source, advert, 20.0f);
		}
		return searches;
	}
};
} // namespace

TEST(GameBrowser, SearchesGoOutInTheFirstPassThenOncePerSecond)
{
	SBrowserRig rig(0x100, 0x100);
	std::vector<int> passesWithSearch;
	for (int pass = 0; pass < 50; ++pass)
		if (rig.Pass(0.1f) > 0)
			passesWithSearch.push_back(pass);
	ASSERT_GE(passesWithSearch.size(), 5u);
	EXPECT_EQ(passesWithSearch[0], 0);
	for (size_t i = 1; i < passesWithSearch.size(); ++i)
	{
		// Ten passes of 0.1 s apart, or eleven when rounding keeps the countdown just above zero.
		const int gap = passesWithSearch[i] - passesWithSearch[i - 1];
		EXPECT_TRUE(gap == 10 || gap == 11) << gap;
	}
}

TEST(GameBrowser, PingIsTheBrowsersOwnClockDifference)
{
	SBrowserRig rig(0x100, 0x100);
	rig.browser.Age(2.5f);
	rig.browser.SearchStep(*rig.browserLinks, GAME_PORT, rig.datagram);
	// The advert comes back 0.25 s later on the browser's clock.
	SSocketAddress source;
	ASSERT_TRUE(rig.hostLinks->Receive(&source, rig.incoming));
	uint8_t search[4];
	ASSERT_TRUE(ParseGameSearch(reinterpret_cast<const uint8_t *>(rig.incoming.GetBuffer()), rig.incoming.GetSize(), search));
	rig.host.AnswerSearch(*rig.hostLinks, source, search, rig.datagram);
	rig.browser.Age(0.25f);
	ASSERT_TRUE(rig.browserLinks->Receive(&source, rig.incoming));
	SGameAdvert advert;
	ASSERT_TRUE(ParseGameAdvert(reinterpret_cast<const uint8_t *>(rig.incoming.GetBuffer()), rig.incoming.GetSize(), &advert));
	rig.browser.RecordAdvert(source, advert, 20.0f);
	ASSERT_EQ(rig.browser.GetFoundCount(), 1);
	const SFoundGame *game = rig.browser.GetFoundGame(0);
	EXPECT_FLOAT_EQ(game->fPing, 0.25f);
	EXPECT_EQ(game->address, rig.hostLinks->GetAddress());
	EXPECT_EQ(Bytes(const_cast<CMemoryStream &>(game->description)), "a game");
	EXPECT_FALSE(game->bVersionDiffers);
	EXPECT_EQ(rig.browser.GetFoundGame(1), nullptr); // index equal to the count
}

TEST(GameBrowser, VersionsMustAgreeAboveTheMinorNumber)
{
	struct SCase
	{
		int32_t hostVersion;
		bool listed;
		bool differs;
	} cases[] = {{0x1234, true, false}, {0x1235, true, true}, {0x12FF, true, true}, {0x1334, false, false}, {0x101234, false, false}};
	for (const SCase &c : cases)
	{
		SBrowserRig rig(0x1234, c.hostVersion);
		rig.Pass(0.1f);
		ASSERT_EQ(rig.browser.GetFoundCount(), c.listed ? 1 : 0) << std::hex << c.hostVersion;
		if (c.listed)
		{
			EXPECT_EQ(rig.browser.GetFoundGame(0)->bVersionDiffers, c.differs) << std::hex << c.hostVersion;
		}
	}
}

TEST(GameBrowser, OneEntryPerHostRenewedByEachAdvertAndDroppedWhenSilent)
{
	SBrowserRig rig(0x100, 0x100);
	rig.Pass(0.1f);
	for (int pass = 0; pass < 30; ++pass)
		rig.Pass(0.1f);
	ASSERT_EQ(rig.browser.GetFoundCount(), 1);
	EXPECT_GT(rig.browser.GetFoundGame(0)->fTimeToLive, 18.0f);
	// The host stops answering: 20 s after its last advert it is gone.
	rig.host.ClearDescription();
	int passes = 0;
	while (rig.browser.GetFoundCount() == 1 && passes < 1000)
	{
		rig.Pass(0.1f);
		++passes;
	}
	EXPECT_EQ(rig.browser.GetFoundCount(), 0);
	EXPECT_GE(passes, 190);
	EXPECT_LE(passes, 201);
}

TEST(GameBrowser, GameInfoKeepsEveryFieldAndSurvivesDamage)
{
	SGameInfo info;
	info.firstText = u"First";
	info.nFirstNumber = -5;
	info.secondText = u"Second \u00E9";
	info.thirdText = "third";
	info.nSecondNumber = 2;
	info.nThirdNumber = 3;
	info.nFourthNumber = 4;
	info.nFlag = 1;
	info.fourthText = "fourth";
	info.fifthText = "fifth";
	info.extraData = MakeStream(std::string("\x00\x01\x02extra", 8));
	CMemoryStream saved;
	WriteGameInfo(info, &saved);
	SGameInfo read;
	ReadGameInfo(saved, &read);
	EXPECT_TRUE(read.firstText == info.firstText);
	EXPECT_TRUE(read.secondText == info.secondText);
	EXPECT_EQ(std::string(read.thirdText.c_str()), "third");
	EXPECT_EQ(std::string(read.fifthText.c_str()), "fifth");
	EXPECT_EQ(read.nFirstNumber, -5);
	EXPECT_EQ(read.nFourthNumber, 4);
	EXPECT_EQ(read.nFlag, 1);
	EXPECT_EQ(Bytes(read.extraData), std::string("\x00\x01\x02extra", 8));

	// Every cut of the saved form reads without a crash.
	const std::string bytes = Bytes(saved);
	for (size_t cut = 0; cut < bytes.size(); ++cut)
	{
		CMemoryStream damaged = MakeStream(bytes.substr(0, cut));
		SGameInfo any;
		ReadGameInfo(damaged, &any);
	}
}

// An advert comes in one datagram; compressed, a few hundred bytes could
// unpack to tens of kilobytes of description, so a compressed one is not taken.
TEST(GameBrowser, ACompressedAdvertIsNotTaken)
{
	SGameInfo info;
	info.thirdText = "third";
	info.extraData = MakeStream(std::string(20000, 'x'));
	CMemoryStream packed;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&packed, SAVER_WRITE_COMPRESSED);
		saver->Add(1, &info);
	}
	ASSERT_LT(packed.GetSize(), 1000);
	SGameInfo read;
	ReadGameInfo(packed, &read);
	EXPECT_EQ(std::string(read.thirdText.c_str()), "");
	EXPECT_EQ(read.extraData.GetSize(), 0);
}

namespace
{
// A loopback socket whose searches go to the loopback network's broadcast address.
class CLoopbackBroadcastLinks : public CLinksManagerCommon
{
	OBJECT_NOCOPY_METHODS(CLoopbackBroadcastLinks);

public:
	bool MakeAddress(SSocketAddress *address, int port) override
	{
		*address = MakeSocketAddress(MakeIPv4(127, 255, 255, 255), port);
		return true;
	}
};
} // namespace

TEST(GameBrowser, DriverFindsAGameHostedOnLoopback)
{
	NPlatform::CFixedHostAddresses hostAddresses{{LOOPBACK}};
	NPlatform::CScopedHostAddresses scope{&hostAddresses};
	STestDriver host;
	host.driver->Host();
	SGameInfo info;
	info.firstText = u"Loopback game";
	info.nFirstNumber = 4;
	host.driver->SetGameInfo(info);

	CObj<CNetDriver> browser = CreateNetDriver(SNetDriverParams(), true);
	CPtr<CLoopbackBroadcastLinks> links = new CLoopbackBroadcastLinks;
	ASSERT_TRUE(links->OpenOnFreePort());
	browser->StartWithoutWorker(GAME_VERSION + 1, host.address.nPort, true, links);

	SSocketAddress address;
	bool differs = true;
	float ping = -1;
	SGameInfo found;
	bool listed = false;
	for (int pass = 0; pass < 100 && !listed; ++pass)
	{
		browser->Pass(PASS_SECONDS);
		host.Pass();
		listed = browser->GetFoundGame(0, &address, &differs, &ping, &found);
	}
	ASSERT_TRUE(listed);
	EXPECT_EQ(address, host.address);
	EXPECT_TRUE(differs); // only the minor number differs
	EXPECT_GE(ping, 0.0f);
	EXPECT_TRUE(found.firstText == info.firstText);
	EXPECT_EQ(found.nFirstNumber, 4);
	EXPECT_FALSE(browser->GetFoundGame(1, &address, &differs, &ping, &found));

	// Once the description is cleared the host stays silent.
	host.driver->ClearGameInfo();
	CPtr<ILinksManager> searcher = CreateLinksManagerOnFreePort();
	CMemoryStream search;
	WriteGameSearch(search, 1.0f);
	searcher->Send(host.address, search);
	host.Pass();
	EXPECT_TRUE(Drain(*searcher).empty());
}
