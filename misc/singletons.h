#pragma once
// Program-wide services (the console buffer, the game timer, the interface
// factory...) are reached by a 32-bit id instead of through globals, so a
// saved game can store them by id and find the running service on loading.
// The registry holds an owning reference to each service until the shell
// clears it as the last step of shutdown.
//
// Also here: the process-wide list of resource shares, to which a saved game
// offers its saver before it writes the services (main/saved_singletons.h).
#include <cstdint>

#include "misc/nstl/fwd.h"
#include "misc/object_base.h"

class IBinSaver;

// Ids of the services.
constexpr int SINGLETON_ID_CONSOLE_BUFFER = 0;
constexpr int SINGLETON_ID_GAME_TIMER = 0x10075C05;
constexpr int SINGLETON_ID_UI_FACTORY = 0x1109BC00;
constexpr int SINGLETON_ID_DEBUG = 0x11095440;
constexpr int SINGLETON_ID_TEXT_LOCALE_INFO = 0x2016EB40;
// Looked up but never registered: their lookups give null.
constexpr int SINGLETON_ID_AFTER_LOAD = 0x110BDC40;
constexpr int SINGLETON_ID_RECORD_PROVIDER = 0x10074AC0;

// The service registered under id, or null. No reference is taken.
CObjectBase *GetSingleton(int id);
// The same, cast to the service's interface (null when it has another type).
template <class T> T *GetSingleton(int id)
{
	return dynamic_cast<T *>(GetSingleton(id));
}
// The entry for id takes an owning reference on obj (null allowed) and
// releases the service it held before.
void SetSingleton(CObjectBase *obj, int id);
// Replaces the contents of ids with every registered id, in the registry's
// iteration order.
void ListSingletonIds(nstl::vector<int> *ids);
// Releases every service and empties the registry.
void ClearSingletons();
// Offers the saver to every resource share, from the share constructed last.
void SerializeShares(IBinSaver &saver);

// The base of every resource share (a cache of loaders by key). Shares are
// global objects built before the program's entry; the base constructor puts
// each at the head of one process-wide list, so the list runs from the share
// constructed last to the first. The cache itself (its table, its loaders and
// how it creates them) belongs to the derived class.
class CBasicShareBase
{
public:
	// chunkId names the share's chunk inside a saved game; distinct per share.
	// carryOver: loading keeps the state of loaders that were alive before.
	CBasicShareBase(int32_t chunkId, bool carryOver);
	// Leaves the list: a share destroyed before exit must not be offered a saver.
	virtual ~CBasicShareBase();
	CBasicShareBase(const CBasicShareBase &) = delete;
	CBasicShareBase &operator=(const CBasicShareBase &) = delete;

	// Writes or reads the share's cached entries under its chunk id.
	virtual void Serialize(IBinSaver &saver) = 0;

	int32_t GetChunkId() const { return chunkId; }
	bool IsCarryOver() const { return carryOver; }
	CBasicShareBase *GetNextShare() const { return next; }
	// The head of the list (the share constructed last), or null.
	static CBasicShareBase *GetFirstShare();

private:
	int32_t chunkId;
	CBasicShareBase *next;
	bool carryOver;
};
