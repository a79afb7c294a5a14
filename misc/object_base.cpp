// Releasing references and the deferred destruction that keeps destructors
// from running nested inside each other. Everything here runs on the main
// thread without locks.
#include "misc/object_base.h"
#include "misc/nstl/list.h"

namespace
{
using TObjectQueue = nstl::list<CObjectBase *>;

// Constant-initialised, so they are valid whatever the order of static
// initialisers and destructors.
bool destructionRunning = false;
bool programAlive = true;
TObjectQueue *pendingDelete = nullptr;
TObjectQueue *pendingReset = nullptr;

void Enqueue(TObjectQueue *&queue, CObjectBase *obj)
{
	if (queue == nullptr)
		queue = new TObjectQueue;
	queue->push_back(obj);
}

bool IsQueueEmpty(const TObjectQueue *queue) { return queue == nullptr || queue->empty(); }

CObjectBase *TakeFirst(TObjectQueue *queue)
{
	CObjectBase *obj = queue->front();
	queue->pop_front();
	return obj;
}

void FreeQueues()
{
	delete pendingDelete;
	delete pendingReset;
	pendingDelete = nullptr;
	pendingReset = nullptr;
}

// At exit: from here on every drain frees the queues once it has emptied
// them, so no queue storage outlives the program.
struct SExitTimeCleanup
{
	~SExitTimeCleanup()
	{
		programAlive = false;
		if (IsQueueEmpty(pendingDelete) && IsQueueEmpty(pendingReset))
			FreeQueues();
	}
} exitTimeCleanup;
} // namespace

void CObjectBase::DrainPendingQueues()
{
	for (;;)
	{
		while (!IsQueueEmpty(pendingDelete))
		{
			CObjectBase *obj = TakeFirst(pendingDelete);
			delete obj;
		}
		if (IsQueueEmpty(pendingReset))
			break;
		while (!IsQueueEmpty(pendingReset))
		{
			CObjectBase *obj = TakeFirst(pendingReset);
			obj->DestroyContents();
			// Drop the guard that kept the memory while the reset waited.
			if (--obj->plain == 0 && (obj->owning & ~DESTROYED_BIT) == 0)
				Enqueue(pendingDelete, obj);
		}
	}
	destructionRunning = false;
	if (!programAlive)
		FreeQueues();
}

// Frees the object now, or after the destruction that is running.
void CObjectBase::DeleteNowOrLater()
{
	if (destructionRunning)
	{
		Enqueue(pendingDelete, this);
		return;
	}
	destructionRunning = true;
	delete this;
	DrainPendingQueues();
}

// Expects bit 31 set and a plain guard taken: resets the contents now, or
// after the destruction that is running, then drops the guard.
void CObjectBase::ResetNowOrLater()
{
	if (destructionRunning)
	{
		Enqueue(pendingReset, this);
		return;
	}
	destructionRunning = true;
	DestroyContents();
	// The flag is still set: when this was the last reference the object
	// goes onto the pending-delete queue and is freed by the drain.
	ReleasePlainRef();
	DrainPendingQueues();
}

void CObjectBase::ReleasePlainRef()
{
	if (--plain != 0 || (owning & ~DESTROYED_BIT) != 0)
		return;
	DeleteNowOrLater();
}

void CObjectBase::ReleaseOwningRef(uint32_t amount, uint32_t mask)
{
	owning -= amount;
	if ((owning & ~DESTROYED_BIT) == 0 && plain == 0)
	{
		// No reference of any kind remains.
		DeleteNowOrLater();
		return;
	}
	// Each owning kind is judged by its own bits only.
	if ((owning & mask) != 0)
		return;
	owning |= DESTROYED_BIT;
	++plain;
	ResetNowOrLater();
}

void CObjectBase::ForceDestroyContents()
{
	owning |= DESTROYED_BIT;
	++plain;
	ResetNowOrLater();
}
