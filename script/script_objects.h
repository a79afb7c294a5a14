#pragma once
// The heap objects other than prototypes and tables (closures, user data,
// call records) and the index-addressed pool that holds every heap object.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "script/script_value.h"

namespace NScript
{
struct lua_State;
struct Proto;

// A native function: receives the state, returns how many results it left
// at the top of the API stack.
using lua_CFunction = int32_t (*)(lua_State *L);

// A function value: a native entry, or a prototype index, with upvalues.
struct Closure
{
	lua_CFunction nativeEntry = nullptr; // native closures
	int32_t protoIndex = -1;             // script closures
	int16_t isNative = 0;
	int16_t unused = 0;
	Closure *markLink;                   // itself while unmarked
	nstl::vector<TObject> upvalues;
	// Run-time only, never saved: the prototype of a script closure once a
	// call has looked it up (a closure keeps its prototype alive).
	mutable const Proto *calledProto = nullptr;
	// Run-time only, set with calledProto when the prototype takes no
	// variable arguments: its run code, its parameter count and the stack
	// room a call needs above them, read from the closure so that a call
	// reaches the callee's first instruction without going through the
	// prototype.
	mutable const uint64_t *calledCode = nullptr;
	mutable int32_t calledParams = 0;
	mutable int32_t calledRoom = 0;

	Closure() : markLink(this) {}
	Closure(const Closure &) = delete;
	Closure &operator=(const Closure &) = delete;
};

// User tags of the user data that carry game objects.
constexpr int32_t TAG_CPTR = 6; // plain reference: the object may be destroyed meanwhile
constexpr int32_t TAG_COBJ = 7; // owning reference: keeps the object alive

// User data carries a game object into scripts.
struct Udata
{
	int32_t tag = 0;
	int32_t mark = 0;
	CPtr<CObjectBase> plainRef;  // tag 6
	CObj<CObjectBase> owningRef; // tag 7
};

// One call in progress; the called function's stack slot holds a LUA_TMARK
// value with this record's index until the results are delivered.
struct CallInfo
{
	int32_t closureIndex = -1;
	int32_t protoIndex = -1; // set when a script function is entered
	int32_t unused[3] = {0, 0, 0};
};
static_assert(sizeof(CallInfo) == 20, "call records are 20 bytes");

// A vector of {link, object} slots with a free list through the links.
// Objects keep their index for life; freed slots are reused last-freed first.
template <class T> class ObjectPool
{
	struct SSlot
	{
		int32_t link;
		T *object;
	};
	nstl::vector<SSlot> slots;
	int32_t freeHead = -1;

public:
	ObjectPool() = default;
	ObjectPool(const ObjectPool &) = delete;
	ObjectPool &operator=(const ObjectPool &) = delete;
	~ObjectPool() { Clear(); }

	int32_t Allocate(T *object)
	{
		if (freeHead >= 0)
		{
			const int32_t index = freeHead;
			SSlot &slot = slots[index];
			freeHead = slot.link;
			slot.link = 0;
			slot.object = object;
			return index;
		}
		slots.push_back(SSlot{0, object});
		return static_cast<int32_t>(slots.size() - 1);
	}
	void Free(int32_t index)
	{
		SSlot &slot = slots[index];
		T *object = slot.object;
		slot.object = nullptr;
		slot.link = freeHead;
		freeHead = index;
		delete object;
	}
	// Frees every live slot in ascending order, so the free list then starts
	// at the highest freed index.
	void Clear()
	{
		for (size_t i = 0; i < slots.size(); ++i)
			if (slots[i].object != nullptr)
				Free(static_cast<int32_t>(i));
	}

	T *operator[](int32_t index) const { return slots[index].object; }
	// Reads objects by index without going through the pool each time; valid
	// until the next allocation (the slots may move then).
	class CView
	{
		const SSlot *slots;

	public:
		explicit CView(const SSlot *first) : slots(first) {}
		T *operator[](int32_t index) const { return slots[index].object; }
	};
	CView View() const { return CView(slots.data()); }
	// The object, or null for an index outside the pool or a free slot.
	T *Find(int32_t index) const
	{
		if (index < 0 || static_cast<size_t>(index) >= slots.size())
			return nullptr;
		return slots[index].object;
	}
	bool IsLive(int32_t index) const { return Find(index) != nullptr; }
	int32_t GetSlotCount() const { return static_cast<int32_t>(slots.size()); }

	// Raw slot access for the heap save (the same on CallInfoPool).
	int32_t GetFreeHead() const { return freeHead; }
	void SetFreeHead(int32_t head) { freeHead = head; }
	int32_t GetLink(int32_t index) const { return slots[index].link; }
	void SetLink(int32_t index, int32_t link) { slots[index].link = link; }
	// Resizes the slot vector (new slots empty, link 0); live objects beyond
	// the new size are freed first.
	void SetSlotCount(int32_t count)
	{
		for (size_t i = static_cast<size_t>(count); i < slots.size(); ++i)
			delete slots[i].object;
		slots.resize(static_cast<size_t>(count), SSlot{0, nullptr});
	}
	// Puts a new default object in an empty slot (the free list is the
	// caller's to set); the object.
	T *Emplace(int32_t index)
	{
		delete slots[index].object;
		slots[index].object = new T;
		return slots[index].object;
	}
};

// The call-record pool: the same slots, free list and reuse order as
// ObjectPool, with the 20-byte records kept in the slots themselves, since
// a record is made and freed for every call.
class CallInfoPool
{
	// 32 bytes, so that a slot's place is its index shifted.
	struct SSlot
	{
		int32_t link;
		int32_t present;
		CallInfo info;
		int32_t padding;
	};
	static_assert(sizeof(SSlot) == 32, "call-record slots are 32 bytes");
	nstl::vector<SSlot> slots;
	int32_t freeHead = -1;

	// Unlinks the first free slot and marks it present; its record is left
	// for the caller to fill.
	int32_t TakeFreeSlot()
	{
		const int32_t index = freeHead;
		SSlot &slot = slots[index];
		freeHead = slot.link;
		slot.link = 0;
		slot.present = 1;
		return index;
	}

public:
	int32_t Allocate()
	{
		if (freeHead >= 0)
		{
			const int32_t index = TakeFreeSlot();
			slots[index].info = CallInfo();
			return index;
		}
		slots.push_back(SSlot{0, 1, CallInfo(), 0});
		return static_cast<int32_t>(slots.size() - 1);
	}
	// Allocate with the closure and prototype filled in.
	int32_t Allocate(int32_t closureIndex, int32_t protoIndex)
	{
		if (freeHead >= 0)
		{
			const int32_t index = TakeFreeSlot();
			SSlot &slot = slots[index];
			slot.info.closureIndex = closureIndex;
			slot.info.protoIndex = protoIndex;
			slot.info.unused[0] = 0;
			slot.info.unused[1] = 0;
			slot.info.unused[2] = 0;
			return index;
		}
		const int32_t index = Allocate();
		slots[index].info.closureIndex = closureIndex;
		slots[index].info.protoIndex = protoIndex;
		return index;
	}
	void Free(int32_t index)
	{
		SSlot &slot = slots[index];
		slot.present = 0;
		slot.link = freeHead;
		freeHead = index;
	}
	void Clear()
	{
		for (size_t i = 0; i < slots.size(); ++i)
			if (slots[i].present)
				Free(static_cast<int32_t>(i));
	}

	CallInfo *operator[](int32_t index) { return &slots[index].info; }
	CallInfo *Find(int32_t index)
	{
		// The bound in bytes: the slot count would take a division.
		const size_t bytes = static_cast<size_t>(reinterpret_cast<const char *>(slots.end()) -
			reinterpret_cast<const char *>(slots.data()));
		if (index < 0 || static_cast<size_t>(index) * sizeof(SSlot) >= bytes || !slots[index].present)
			return nullptr;
		return &slots[index].info;
	}
	const CallInfo *Find(int32_t index) const { return const_cast<CallInfoPool *>(this)->Find(index); }
	bool IsLive(int32_t index) const { return Find(index) != nullptr; }
	int32_t GetSlotCount() const { return static_cast<int32_t>(slots.size()); }

	int32_t GetFreeHead() const { return freeHead; }
	void SetFreeHead(int32_t head) { freeHead = head; }
	int32_t GetLink(int32_t index) const { return slots[index].link; }
	void SetLink(int32_t index, int32_t link) { slots[index].link = link; }
	void SetSlotCount(int32_t count) { slots.resize(static_cast<size_t>(count), SSlot{0, 0, CallInfo(), 0}); }
	CallInfo *Emplace(int32_t index)
	{
		slots[index].present = 1;
		slots[index].info = CallInfo();
		return &slots[index].info;
	}
};
} // namespace NScript
