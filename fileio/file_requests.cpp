#include "fileio/file_requests.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <string>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "fileio/data_storage.h"

namespace
{
using NGScene::CFileRequest;

constexpr size_t LOADER_STACK_BYTES = 102400;

// A manual-reset event: stays signalled until reset.
class CManualResetEvent
{
public:
	void Signal()
	{
		std::lock_guard<std::mutex> guard(lock);
		signalled = true;
		wake.notify_all();
	}
	// Waits without limit until signalled, then resets.
	void WaitAndReset()
	{
		std::unique_lock<std::mutex> guard(lock);
		wake.wait(guard, [this] { return signalled; });
		signalled = false;
	}

private:
	std::mutex lock;
	std::condition_variable wake;
	bool signalled = false;
};

struct SWatchRecord
{
	CPtr<CObjectBase> requester;
	CPtr<CFileRequest> request;
};

// Everything of the loader, built before the program's entry. Its destructor
// stops the thread before any member is torn down.
struct SFileLoader
{
	std::mutex readLock; // serialises loads
	std::mutex listLock; // the queue, the busy flag, the watch list, the requests' queue flags
	std::mutex workLock; // held by the thread while it serves entries
	CManualResetEvent wakeUp;
	std::condition_variable loadFinished; // with listLock: the thread finished a request
	std::vector<SWatchRecord> watchList;
	std::deque<CFileRequest *> queue; // null: the stop marker
	bool busy = false;
	// The thread has taken a request off the queue and not finished it yet.
	bool threadLoading = false;

	// Main thread only.
	pthread_t thread{};
	bool started = false;

	~SFileLoader() { StopFileLoaderThread(); }
};

SFileLoader loader;

// Precache list: main thread only, no lock.
std::vector<CPtr<NGScene::IPrecache>> &PrecacheList()
{
	static std::vector<CPtr<NGScene::IPrecache>> list;
	return list;
}

void SetBusy(bool busy)
{
	std::lock_guard<std::mutex> list(loader.listLock);
	loader.busy = busy;
}
} // namespace

// The loader's view of a request's queue flags.
struct SFileLoaderAccess
{
	static void *Run(void *)
	{
		for (;;)
		{
			loader.wakeUp.WaitAndReset();
			std::unique_lock<std::mutex> work(loader.workLock);
			std::unique_lock<std::mutex> list(loader.listLock);
			while (!loader.queue.empty())
			{
				CFileRequest *request = loader.queue.front();
				loader.queue.pop_front();
				if (request == nullptr)
					return nullptr;
				request->bQueued = false;
				request->bLoadingOnThread = true;
				loader.threadLoading = true;
				list.unlock();
				request->Load();
				list.lock();
				request->bLoadingOnThread = false;
				loader.threadLoading = false;
				loader.loadFinished.notify_all();
				list.unlock();
				work.unlock();
				work.lock();
				list.lock();
			}
		}
	}

	// Under the list lock: takes the request back from the queue and waits
	// while the thread is reading it (that read ends by itself).
	static void Withdraw(CFileRequest *request, std::unique_lock<std::mutex> &list)
	{
		if (request->bQueued)
		{
			auto it = std::find(loader.queue.begin(), loader.queue.end(), request);
			if (it != loader.queue.end())
				loader.queue.erase(it);
			request->bQueued = false;
		}
		loader.loadFinished.wait(list, [request] { return !request->bLoadingOnThread; });
	}

	static void Queue(CFileRequest *request)
	{
		if (request == nullptr || request->IsDone())
			return;
		{
			std::lock_guard<std::mutex> list(loader.listLock);
			if (request->bQueued || request->bLoadingOnThread)
				return;
			request->bQueued = true;
			loader.queue.push_back(request);
		}
		request->bHandedToThread = true;
		loader.wakeUp.Signal();
	}
};

////////////////////////////////////////////////////////////////////////////////
// Names

nstl::string MakeDataFileName(const char *folder, int32_t number)
{
	const char *text = folder ? folder : "";
	if (number == 0)
		return nstl::string(text);
	// "bin\%s\%d" without a fixed buffer: a long folder name is kept whole.
	const std::string name = std::string("bin\\") + text + "\\" + std::to_string(number);
	return nstl::string(name.c_str(), name.size());
}

int32_t MakeFileKeyNumber(uint32_t first, uint32_t second)
{
	return static_cast<int32_t>(second * 65536u + first);
}

bool IsFileAvailable(const char *folder, int32_t number)
{
	SFileStats stats;
	return NFile::GetFileStats(&stats, MakeDataFileName(folder, number).c_str());
}

bool IsFileAvailableByKey(const char *folder, uint32_t keyFirst, uint32_t keySecond)
{
	return IsFileAvailable(folder, MakeFileKeyNumber(keyFirst, keySecond));
}

////////////////////////////////////////////////////////////////////////////////
// Requests

namespace NGScene
{
CFileRequest::CFileRequest() = default;

CFileRequest::CFileRequest(const char *folder, int32_t number) : pszFolder(folder), nNumber(number), done(false) {}

CFileRequest::CFileRequest(const char *folder, uint32_t keyFirst, uint32_t keySecond)
	: CFileRequest(folder, MakeFileKeyNumber(keyFirst, keySecond))
{
}

CFileRequest::~CFileRequest()
{
	// Only a request that was ever queued can still be known to the thread.
	if (!bHandedToThread)
		return;
	std::unique_lock<std::mutex> list(loader.listLock);
	SFileLoaderAccess::Withdraw(this, list);
}

void CFileRequest::Load()
{
	if (IsDone())
		return;
	std::lock_guard<std::mutex> read(loader.readLock);
	SetBusy(true);
	bool whole = false;
	try
	{
		CDataFileStream file(pszFolder, nNumber);
		const int size = file.GetSize();
		if (size >= 0)
		{
			stream.ReadFrom(file, size);
			whole = true;
		}
	}
	catch (const std::exception &)
	{
		// A missing or short file (or one too large to hold) leaves what was
		// read; IsLoaded tells the caller.
		stream.Seek(0);
	}
	SetBusy(false);
	loaded = whole;
	done.store(true, std::memory_order_release);
}

bool CFileRequest::Wait()
{
	if (!IsDone() && bHandedToThread)
	{
		std::unique_lock<std::mutex> list(loader.listLock);
		SFileLoaderAccess::Withdraw(this, list);
	}
	Load();
	return loaded;
}

void AddPrecache(IPrecache *obj) { PrecacheList().push_back(CPtr<IPrecache>(obj)); }

void StepPrecaches()
{
	auto &list = PrecacheList();
	// Re-read the length every time: objects appended by a call are stepped in this pass.
	for (size_t i = 0; i < list.size(); ++i)
	{
		CPtr<IPrecache> obj = list[i];
		if (IsValid(obj))
			obj->ForceLoad();
	}
	std::vector<CPtr<IPrecache>> released;
	released.swap(list);
}

int GetPrecacheCount() { return static_cast<int>(PrecacheList().size()); }
} // namespace NGScene

////////////////////////////////////////////////////////////////////////////////
// The thread

bool StartFileLoaderThread()
{
	if (loader.started)
		return true;
	pthread_attr_t attributes;
	if (pthread_attr_init(&attributes) != 0)
		return false;
	bool ok = pthread_attr_setstacksize(&attributes, LOADER_STACK_BYTES) == 0;
	ok = ok && pthread_create(&loader.thread, &attributes, &SFileLoaderAccess::Run, nullptr) == 0;
	pthread_attr_destroy(&attributes);
	loader.started = ok;
	return ok;
}

void StopFileLoaderThread()
{
	if (!loader.started)
		return;
	{
		std::lock_guard<std::mutex> list(loader.listLock);
		loader.queue.push_back(nullptr);
		loader.wakeUp.Signal();
	}
	pthread_join(loader.thread, nullptr);
	loader.started = false;
}

bool IsFileLoaderThreadRunning() { return loader.started; }

void QueueFileRequest(NGScene::CFileRequest *request) { SFileLoaderAccess::Queue(request); }

bool IsFileLoaderBusy()
{
	std::lock_guard<std::mutex> list(loader.listLock);
	return loader.busy || loader.threadLoading || !loader.queue.empty();
}

int GetFileRequestCount()
{
	std::lock_guard<std::mutex> list(loader.listLock);
	return static_cast<int>(loader.queue.size());
}

void WatchFileRequest(CObjectBase *requester, NGScene::CFileRequest *request)
{
	std::lock_guard<std::mutex> list(loader.listLock);
	loader.watchList.push_back(SWatchRecord{CPtr<CObjectBase>(requester), CPtr<CFileRequest>(request)});
}

void PruneFinishedFileRequests()
{
	std::lock_guard<std::mutex> list(loader.listLock);
	if (!loader.queue.empty())
		return;
	std::erase_if(loader.watchList,
		[](const SWatchRecord &r) { return !IsValid(r.requester) || !IsValid(r.request); });
}

int GetFileRequestWatchCount()
{
	std::lock_guard<std::mutex> list(loader.listLock);
	return static_cast<int>(loader.watchList.size());
}

bool WaitForPendingFileLoads(IFileLoadProgress *progress, int maxYields)
{
	if (progress)
		progress->SetPendingCount(GetFileRequestCount());
	for (int yields = 0; IsFileLoaderBusy(); ++yields)
	{
		// Queued requests with no thread to serve them never finish.
		if ((!loader.started && GetFileRequestCount() > 0) || yields >= maxYields)
			return false;
		if (progress)
			progress->SetPendingCount(GetFileRequestCount());
		std::this_thread::yield();
	}
	return true;
}
