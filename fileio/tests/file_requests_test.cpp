// File requests read whole files of the data storage (loose or inside a .pak
// made by the zip tool) on the waiting thread; the loading thread starts,
// serves its queue and stops through the stop marker; waiting never spins on
// work nobody will do; the precache list and the watch list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fileio/data_storage.h"
#include "fileio/file_requests.h"

namespace
{
using NGScene::CFileRequest;

std::string Pattern(int n)
{
	std::string bytes(n, '\0');
	for (int i = 0; i < n; ++i)
		bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
	return bytes;
}

std::string StreamText(CFileRequest &request)
{
	CMemoryStream &stream = request.GetStream();
	return std::string(stream.GetBuffer(), stream.GetSize());
}

void WriteFile(const std::filesystem::path &path, const std::string &bytes)
{
	std::filesystem::create_directories(path.parent_path());
	std::ofstream(path, std::ios::binary) << bytes;
}

class FileRequestsTest : public ::testing::Test
{
protected:
	std::filesystem::path tmp;
	std::filesystem::path data;
	const std::string sound = Pattern(5000); // several windows of the buffered stream
	const std::string texture = [] {
		std::string s;
		for (int i = 0; i < 40; ++i)
			s += "packed texture ";
		return s;
	}();

	void SetUp() override
	{
		char pattern[] = "/tmp/file_requests_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		tmp = pattern;
		data = tmp / "Data";
		// Names on disk in their own case; the program asks in lower case.
		WriteFile(data / "bin" / "Sounds" / "12", sound);
		WriteFile(data / "bin" / "Sounds" / "131075", "keyed");
		WriteFile(data / "Maps" / "Intro.TXT", "whole name");
		// The zip tool deflates the member, as the game's own archives are.
		WriteFile(tmp / "pak" / "bin" / "Textures" / "7", texture);
		const std::string zip = "cd '" + (tmp / "pak").string() + "' && zip -q -9 -r '" + (data / "textures.pak").string() + "' bin";
		ASSERT_EQ(std::system(zip.c_str()), 0);
		ASSERT_TRUE(NDataStorage::Mount(data.string().c_str()));
	}
	void TearDown() override
	{
		StopFileLoaderThread();
		NGScene::StepPrecaches();
		NDataStorage::Shutdown();
		std::filesystem::remove_all(tmp);
	}
};

TEST(FileRequestNames, FolderAndNumberMakeTheFileName)
{
	struct SCase
	{
		const char *folder;
		int32_t number;
		const char *name;
	} cases[] = {
		{"Sounds", 12, "bin\\Sounds\\12"},
		{"Models", -3, "bin\\Models\\-3"},
		{"maps\\intro.txt", 0, "maps\\intro.txt"},
		{nullptr, 0, ""},
	};
	for (const SCase &c : cases)
		EXPECT_STREQ(MakeDataFileName(c.folder, c.number).c_str(), c.name) << c.name;
	EXPECT_EQ(MakeFileKeyNumber(3, 2), 131075);
	CFileRequest keyed("Sounds", 3u, 2u);
	EXPECT_EQ(keyed.GetNumber(), 131075);
	EXPECT_FALSE(keyed.IsDone());
}

TEST_F(FileRequestsTest, WaitReadsTheWholeFileOnTheCallingThread)
{
	struct SCase
	{
		const char *folder;
		int32_t number;
		std::string bytes;
	} cases[] = {
		{"Sounds", 12, sound},
		{"maps\\intro.txt", 0, "whole name"},
		{"Textures", 7, texture},
	};
	for (const SCase &c : cases)
	{
		CObj<CFileRequest> request = new CFileRequest(c.folder, c.number);
		EXPECT_FALSE(request->IsDone());
		EXPECT_TRUE(request->Wait()) << c.folder;
		EXPECT_TRUE(request->IsDone());
		EXPECT_EQ(request->GetStream().GetPosition(), 0);
		EXPECT_EQ(StreamText(*request), c.bytes) << c.folder;
	}
	CObj<CFileRequest> keyed = new CFileRequest("Sounds", 3u, 2u);
	EXPECT_TRUE(keyed->Wait());
	EXPECT_EQ(StreamText(*keyed), "keyed");
	EXPECT_FALSE(IsFileLoaderBusy());
}

TEST_F(FileRequestsTest, MissingFileEndsDoneAndEmptyWithoutRetrying)
{
	CObj<CFileRequest> request = new CFileRequest("Sounds", 13);
	EXPECT_FALSE(request->Wait());
	EXPECT_TRUE(request->IsDone());
	EXPECT_FALSE(request->IsLoaded());
	EXPECT_EQ(request->GetStream().GetSize(), 0);

	// The file appearing later does not change a done request.
	WriteFile(data / "bin" / "Sounds" / "13", "late");
	EXPECT_FALSE(request->Wait());
	EXPECT_EQ(request->GetStream().GetSize(), 0);
	EXPECT_FALSE(IsFileLoaderBusy());
	EXPECT_TRUE(IsFileAvailable("Sounds", 13));
}

TEST_F(FileRequestsTest, ResetLeavesAnEmptyDoneRequestAndKeepsCounts)
{
	CObj<CFileRequest> request = new CFileRequest("Sounds", 12);
	ASSERT_TRUE(request->Wait());
	CPtr<CFileRequest> plain = request.GetPtr();
	request->DestroyContents();
	EXPECT_TRUE(request->IsDone());
	EXPECT_EQ(request->GetNumber(), 0);
	EXPECT_EQ(request->GetFolder(), nullptr);
	EXPECT_EQ(request->GetStream().GetSize(), 0);
	EXPECT_EQ(request->GetOwningWord(), 1u);
	EXPECT_EQ(request->GetPlainCount(), 1);
	EXPECT_EQ(request->Clone(), nullptr);
}

TEST_F(FileRequestsTest, AvailabilityFollowsTheStorage)
{
	EXPECT_TRUE(IsFileAvailable("Sounds", 12));
	EXPECT_TRUE(IsFileAvailable("Textures", 7));
	EXPECT_TRUE(IsFileAvailable("MAPS\\INTRO.TXT", 0));
	EXPECT_FALSE(IsFileAvailable("Sounds", 99));
	EXPECT_TRUE(IsFileAvailableByKey("Sounds", 3, 2));
	EXPECT_FALSE(IsFileAvailableByKey("Sounds", 2, 3));
	CDataFileStream stream("Sounds", 12);
	EXPECT_EQ(stream.GetSize(), 5000);
	EXPECT_THROW(CDataFileStream("Sounds", 99), SFileIOError);
}

TEST_F(FileRequestsTest, ThreadStartsServesItsQueueAndStopsOnTheMarker)
{
	StopFileLoaderThread(); // none started: returns at once
	EXPECT_FALSE(IsFileLoaderThreadRunning());

	ASSERT_TRUE(StartFileLoaderThread());
	EXPECT_TRUE(IsFileLoaderThreadRunning());
	EXPECT_TRUE(StartFileLoaderThread());
	EXPECT_TRUE(WaitForPendingFileLoads(nullptr));

	CObj<CFileRequest> first = new CFileRequest("Sounds", 12);
	CObj<CFileRequest> second = new CFileRequest("Textures", 7);
	CObj<CFileRequest> missing = new CFileRequest("Sounds", 99);
	QueueFileRequest(first);
	QueueFileRequest(second);
	QueueFileRequest(missing);
	QueueFileRequest(first); // already queued or done: ignored
	ASSERT_TRUE(WaitForPendingFileLoads(nullptr));
	EXPECT_EQ(GetFileRequestCount(), 0);
	// Loaded by the thread: nobody called Wait on them.
	EXPECT_TRUE(first->IsDone());
	EXPECT_TRUE(second->IsDone());
	EXPECT_TRUE(missing->IsDone());
	EXPECT_EQ(StreamText(*first), sound);
	EXPECT_TRUE(second->IsLoaded());
	EXPECT_FALSE(missing->IsLoaded());

	// A request handed over while the thread runs can also be awaited directly.
	CObj<CFileRequest> awaited = new CFileRequest("Sounds", 12);
	QueueFileRequest(awaited);
	EXPECT_TRUE(awaited->Wait());
	EXPECT_EQ(StreamText(*awaited), sound);

	StopFileLoaderThread();
	EXPECT_FALSE(IsFileLoaderThreadRunning());
	EXPECT_FALSE(IsFileLoaderBusy());
	// A stopped thread can be started again.
	ASSERT_TRUE(StartFileLoaderThread());
	StopFileLoaderThread();
}

class CCountingProgress : public IFileLoadProgress
{
public:
	int reports = 0;
	int last = -1;
	void SetPendingCount(int count) override
	{
		++reports;
		last = count;
	}
};

TEST_F(FileRequestsTest, WaitingNeverSpinsOnRequestsNobodyServes)
{
	CCountingProgress progress;
	EXPECT_TRUE(WaitForPendingFileLoads(&progress));
	EXPECT_EQ(progress.reports, 1);
	EXPECT_EQ(progress.last, 0);

	// No thread: the queued requests can never finish by themselves.
	CObj<CFileRequest> request = new CFileRequest("Sounds", 12);
	QueueFileRequest(request);
	{
		CObj<CFileRequest> dropped = new CFileRequest("Sounds", 12);
		QueueFileRequest(dropped);
		EXPECT_EQ(GetFileRequestCount(), 2);
	}
	// Destroying a queued request takes it out of the queue.
	EXPECT_EQ(GetFileRequestCount(), 1);
	EXPECT_TRUE(IsFileLoaderBusy());
	EXPECT_FALSE(WaitForPendingFileLoads(&progress));
	EXPECT_EQ(progress.last, 1);

	// Waiting on the request itself takes it back and reads it here.
	EXPECT_TRUE(request->Wait());
	EXPECT_EQ(StreamText(*request), sound);
	EXPECT_EQ(GetFileRequestCount(), 0);
	EXPECT_FALSE(IsFileLoaderBusy());
	EXPECT_TRUE(WaitForPendingFileLoads(&progress));
}

class CPrecacheProbe : public NGScene::IPrecache
{
	OBJECT_NOCOPY_METHODS(CPrecacheProbe);

public:
	int *log = nullptr;
	int id = 0;
	CPrecacheProbe *addDuringLoad = nullptr;

	bool Step() override { return true; }
	void ForceLoad() override
	{
		*log = *log * 10 + id;
		if (addDuringLoad)
			NGScene::AddPrecache(addDuringLoad);
	}
};

TEST(PrecacheListTest, AddedDuringTheStepIsSteppedInTheSamePassThenReleased)
{
	int log = 0;
	CPtr<CPrecacheProbe> late = new CPrecacheProbe;
	late->log = &log;
	late->id = 3;
	CObj<CPrecacheProbe> first = new CPrecacheProbe;
	first->log = &log;
	first->id = 1;
	first->addDuringLoad = late;
	CObj<CPrecacheProbe> destroyed = new CPrecacheProbe;
	destroyed->log = &log;
	destroyed->id = 2;

	NGScene::AddPrecache(first);
	NGScene::AddPrecache(destroyed);
	destroyed->ForceDestroyContents();
	EXPECT_EQ(NGScene::GetPrecacheCount(), 2);
	NGScene::StepPrecaches();
	EXPECT_EQ(log, 13);
	EXPECT_EQ(NGScene::GetPrecacheCount(), 0);
	EXPECT_EQ(late->GetPlainCount(), 1); // only ours is left
	NGScene::StepPrecaches();
	EXPECT_EQ(log, 13);
}

TEST(FileRequestWatchTest, PruneDropsRecordsWithAGoneSide)
{
	CObj<CFileRequest> request = new CFileRequest("Sounds", 1);
	CObj<CFileRequest> requester = new CFileRequest("Sounds", 2);
	CObj<CFileRequest> shortLived = new CFileRequest("Sounds", 3);
	WatchFileRequest(requester, request);
	WatchFileRequest(requester, shortLived);
	WatchFileRequest(nullptr, request);
	shortLived = nullptr;
	PruneFinishedFileRequests();
	EXPECT_EQ(GetFileRequestWatchCount(), 1);
	requester = nullptr;
	PruneFinishedFileRequests();
	EXPECT_EQ(GetFileRequestWatchCount(), 0);
}
} // namespace
