#pragma once
// File requests: resources that live in files of their own ("bin\<folder>\<n>"
// in the data storage) are read whole into a memory stream. A request is
// loaded by whoever first needs its bytes: Wait loads it on the calling
// thread unless the loading thread already has it in hand.
//
// Beside this runs one background loading thread that serves a queue of
// requests under three locks (read, list, work) and a manual-reset wake-up
// event. The program itself queues nothing but the stop marker at exit.
//
// Also here: the precache list the frame step works through, and the polling
// the scene's first draw uses to wait until no request is pending.
#include <atomic>
#include <cstdint>

#include "fileio/buffered_stream.h"
#include "fileio/data_stream.h"
#include "misc/nstl/string.h"
#include "misc/object_base.h"

// The data-relative name of a resource file: "bin\<folder>\<number>", or the
// folder text itself when number is 0.
nstl::string MakeDataFileName(const char *folder, int32_t number);
// The record number of a two-part key: second * 65536 + first.
int32_t MakeFileKeyNumber(uint32_t first, uint32_t second);

// A buffered stream opened for reading on a resource file of the data storage.
// Raises "error opening file <name>" when the file cannot be opened.
class CDataFileStream : public CFileStream
{
public:
	CDataFileStream(const char *folder, int32_t number) : CFileStream(MakeDataFileName(folder, number).c_str(), FLAG_READ) {}
};

struct SFileLoaderAccess;

namespace NGScene
{
class CFileRequest : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CFileRequest);

public:
	// The empty state: nothing to load, done, empty stream.
	CFileRequest();
	// folder is not copied: it must outlive the request (folder names are literals).
	CFileRequest(const char *folder, int32_t number);
	CFileRequest(const char *folder, uint32_t keyFirst, uint32_t keySecond);
	// Withdraws the request from the loading queue, waiting for the loading
	// thread when it is reading this very request.
	~CFileRequest() override;

	// Reads the whole file into the stream unless done. A missing, unreadable
	// or short file still ends the request as done, with an empty or partial
	// stream; loading a done request does nothing.
	void Load();
	// Makes sure the request is done and answers whether the whole file was
	// read. Never waits for a thread that is not running: a request still in
	// the queue is taken back and loaded here.
	bool Wait();

	bool IsDone() const { return done.load(std::memory_order_acquire); }
	// Whether the load read the whole file (false before it and after a failure).
	bool IsLoaded() const { return loaded; }
	CMemoryStream &GetStream() { return stream; }
	const char *GetFolder() const { return pszFolder; }
	int32_t GetNumber() const { return nNumber; }
	nstl::string GetFileName() const { return MakeDataFileName(pszFolder, nNumber); }

private:
	friend struct ::SFileLoaderAccess;

	const char *pszFolder = nullptr;
	int32_t nNumber = 0;
	std::atomic<bool> done{true};
	bool loaded = false;
	CMemoryStream stream;
	// Guarded by the list lock.
	bool bQueued = false;
	bool bLoadingOnThread = false;
	// Main thread only: set once the request was handed to the thread.
	bool bHandedToThread = false;
};

// An object whose resources can be forced to load.
class IPrecache : public CObjectBase
{
public:
	// Steps the loading once; answers whether everything is loaded.
	virtual bool Step() = 0;
	// Loads everything and returns only when it is loaded.
	virtual void ForceLoad() = 0;
};

// Appends obj to the precache list (a plain reference).
void AddPrecache(IPrecache *obj);
// Forces every listed object that is not destroyed to load, including those
// appended during the pass, then empties the list.
void StepPrecaches();
int GetPrecacheCount();
} // namespace NGScene

// Starts the loading thread (102,400-byte stack); false when it cannot be
// created. Starting a running thread does nothing.
bool StartFileLoaderThread();
// Queues the stop marker and waits for the thread to end; returns at once
// when no thread runs. Also runs by itself at process exit.
void StopFileLoaderThread();
bool IsFileLoaderThreadRunning();

// Hands a request to the loading thread. The thread reads through the data
// storage, which has no lock of its own: queue only while the main thread
// leaves the storage alone. Queuing a done or already queued request does nothing.
void QueueFileRequest(NGScene::CFileRequest *request);

// True while a request is being loaded or the queue is not empty.
bool IsFileLoaderBusy();
int GetFileRequestCount();

// Records (requester, request) that outlive neither of the two.
void WatchFileRequest(CObjectBase *requester, NGScene::CFileRequest *request);
// When the queue is empty, drops the records whose requester or request is
// gone or destroyed.
void PruneFinishedFileRequests();
int GetFileRequestWatchCount();

// Whether the resource file exists in the data storage.
bool IsFileAvailable(const char *folder, int32_t number);
bool IsFileAvailableByKey(const char *folder, uint32_t keyFirst, uint32_t keySecond);

// Told the number of pending requests while the scene waits for them.
class IFileLoadProgress
{
public:
	virtual ~IFileLoadProgress() = default;
	virtual void SetPendingCount(int count) = 0;
};

constexpr int DEFAULT_FILE_LOAD_YIELDS = 1000000;

// Waits, yielding the processor, until no request is pending. Answers false
// (without waiting further) when requests are pending but no thread runs to
// serve them, or after maxYields yields.
bool WaitForPendingFileLoads(IFileLoadProgress *progress, int maxYields = DEFAULT_FILE_LOAD_YIELDS);
