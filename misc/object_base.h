#pragma once
// The root of nearly every class: two-stage destruction driven by three kinds
// of counted pointer. When the last owning reference of a kind goes, the
// contents are reset (the object becomes an empty shell); when no reference of
// any kind remains, the memory is freed. Releases that happen while another
// destruction runs are queued and run afterwards, so destructors never nest.
#include "misc/nstl/fwd.h"
#include <cstdint>
#include <new>

class IBinSaver;

class CObjectBase
{
public:
	// Owning word layout.
	static constexpr uint32_t OWN_MASK = 0x000fffffu;      // CObj references
	static constexpr uint32_t HELD_ONE = 0x00100000u;      // one CHeldObj reference
	static constexpr uint32_t HELD_MASK = 0x7ff00000u;     // CHeldObj references
	static constexpr uint32_t DESTROYED_BIT = 0x80000000u; // contents destroyed

	CObjectBase() = default;
	CObjectBase(const CObjectBase &src) : owning(src.owning & DESTROYED_BIT), plain(0) {}
	CObjectBase &operator=(const CObjectBase &src)
	{
		owning = (owning & ~DESTROYED_BIT) | (src.owning & DESTROYED_BIT);
		return *this;
	}

	// Reset the object to its default-constructed state, keeping its counts.
	virtual void DestroyContents() = 0;
	// A new object made by the copy constructor; null when the class does not clone.
	virtual CObjectBase *Clone() const { return nullptr; }
	virtual ~CObjectBase()
	{
		// A reset in place keeps the counts as they stand once the members are
		// gone, including releases the members made of this very object.
		if (countsWatch != nullptr && countsWatch->target == this)
		{
			countsWatch->owning = owning;
			countsWatch->plain = plain;
		}
	}
	virtual int Serialize(IBinSaver &) { return 0; }

	bool IsContentsDestroyed() const { return (owning & DESTROYED_BIT) != 0; }
	uint32_t GetOwningWord() const { return owning; }
	int32_t GetPlainCount() const { return plain; }

	// Reference operations used by the counted pointers.
	void AddOwningRef(uint32_t amount) { owning += amount; }
	void AddPlainRef() { ++plain; }
	void ReleaseOwningRef(uint32_t amount, uint32_t mask);
	void ReleasePlainRef();

	// Marks the contents destroyed and runs `DestroyContents` now (or after the
	// running destruction), whatever owning references remain: used for objects
	// loaded as "destroyed" and by explicit resets. The memory stays while any
	// reference holds it; an object nothing refers to is freed afterwards.
	void ForceDestroyContents();
	// Brings a destroyed object back to life in the same memory; the caller
	// refills its contents (the world's version tracker rolling back a version).
	void ClearContentsDestroyed() { owning &= ~DESTROYED_BIT; }

private:
	// Runs queued deletions and contents resets until both queues are empty.
	static void DrainPendingQueues();
	void DeleteNowOrLater();
	void ResetNowOrLater();

	template <class T> friend void ResetObjectInPlace(T *obj);
	// The counts of the object being reset in place, taken by its destructor.
	struct SCountsWatch
	{
		const CObjectBase *target;
		uint32_t owning;
		int32_t plain;
	};
	static inline SCountsWatch *countsWatch = nullptr;

	uint32_t owning = 0;
	int32_t plain = 0;
};

// Resets obj by running its destructor and default constructor in place,
// keeping the reference counts and the contents-destroyed bit.
template <class T> void ResetObjectInPlace(T *obj)
{
	CObjectBase *base = obj;
	CObjectBase::SCountsWatch counts{base, base->owning, base->plain};
	CObjectBase::SCountsWatch *outer = CObjectBase::countsWatch;
	CObjectBase::countsWatch = &counts;
	obj->~T();
	CObjectBase::countsWatch = outer;
	new (obj) T();
	base = obj;
	base->owning += counts.owning;
	base->plain += counts.plain;
}

// Every concrete class derived from CObjectBase puts one of these in its body.
#define OBJECT_NOCOPY_METHODS(ClassName)                                                 \
public:                                                                                  \
	void DestroyContents() override { ResetObjectInPlace<ClassName>(this); }          \
                                                                                         \
private:

#define OBJECT_BASIC_METHODS(ClassName)                                                  \
public:                                                                                  \
	void DestroyContents() override { ResetObjectInPlace<ClassName>(this); }          \
	CObjectBase *Clone() const override { return new ClassName(*this); }               \
                                                                                         \
private:

inline bool IsValidObject(const CObjectBase *p) { return p != nullptr && !p->IsContentsDestroyed(); }

namespace NObjectPtr
{
// Reference policies of the three pointer kinds.
struct SOwning
{
	static void Take(CObjectBase *p) { p->AddOwningRef(1); }
	static void Release(CObjectBase *p) { p->ReleaseOwningRef(1, CObjectBase::OWN_MASK); }
};
struct SHeld
{
	static void Take(CObjectBase *p) { p->AddOwningRef(CObjectBase::HELD_ONE); }
	static void Release(CObjectBase *p) { p->ReleaseOwningRef(CObjectBase::HELD_ONE, CObjectBase::HELD_MASK); }
};
struct SPlain
{
	static void Take(CObjectBase *p) { p->AddPlainRef(); }
	static void Release(CObjectBase *p) { p->ReleasePlainRef(); }
};

// One counted pointer; T may reach CObjectBase through a plain or a virtual base.
template <class T, class Policy> class CCountedPtr
{
	T *ptr = nullptr;

	static void Take(T *p)
	{
		if (p)
			Policy::Take(static_cast<CObjectBase *>(p));
	}
	static void Release(T *p)
	{
		if (p)
			Policy::Release(static_cast<CObjectBase *>(p));
	}

public:
	CCountedPtr() = default;
	CCountedPtr(T *p) : ptr(p) { Take(ptr); }
	CCountedPtr(const CCountedPtr &a) : ptr(a.ptr) { Take(ptr); }
	template <class U, class P2> CCountedPtr(const CCountedPtr<U, P2> &a) : ptr(a.GetPtr()) { Take(ptr); }
	~CCountedPtr() { Release(ptr); }

	// Take the new reference before releasing the old one: self-assignment is safe.
	CCountedPtr &operator=(T *p)
	{
		Take(p);
		T *old = ptr;
		ptr = p;
		Release(old);
		return *this;
	}
	CCountedPtr &operator=(const CCountedPtr &a) { return *this = a.ptr; }
	template <class U, class P2> CCountedPtr &operator=(const CCountedPtr<U, P2> &a) { return *this = a.GetPtr(); }

	T *GetPtr() const { return ptr; }
	T *operator->() const { return ptr; }
	T &operator*() const { return *ptr; }
	operator T *() const { return ptr; }
	explicit operator bool() const { return ptr != nullptr; }
	// Drops the reference; same as assigning null.
	void Reset() { *this = static_cast<T *>(nullptr); }
};
} // namespace NObjectPtr

// Owning reference: keeps contents and memory alive.
template <class T> using CObj = NObjectPtr::CCountedPtr<T, NObjectPtr::SOwning>;
// Owning reference of graphics and sound resources (bits 20-30 of the owning word).
template <class T> using CHeldObj = NObjectPtr::CCountedPtr<T, NObjectPtr::SHeld>;
// Plain reference: keeps only the memory; the target may be an empty shell.
template <class T> using CPtr = NObjectPtr::CCountedPtr<T, NObjectPtr::SPlain>;

template <class T, class P> bool IsValid(const NObjectPtr::CCountedPtr<T, P> &p)
{
	return IsValidObject(p.GetPtr());
}
template <class T> bool IsValid(const T *p) { return IsValidObject(p); }

// Erases every element of a list of counted pointers (in practice held
// resources) whose object is null or has its contents destroyed; reports
// whether it erased any.
template <class T, class P> bool EraseDestroyedObjects(nstl::list<NObjectPtr::CCountedPtr<T, P>> &objects)
{
	bool erased = false;
	for (auto it = objects.begin(); it != objects.end();)
	{
		if (IsValidObject(it->GetPtr()))
			++it;
		else
		{
			it = objects.erase(it);
			erased = true;
		}
	}
	return erased;
}
