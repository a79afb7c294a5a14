// Counted objects: two-stage destruction, the deferred queues and the order
// in which nested releases run.
#include "misc/nstl/list.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> events;
// How many destructors are running at once, and the most seen.
int destructorDepth = 0;
int deepestDestructor = 0;

// Declared first, so it is destroyed last: marks the end of a whole destructor.
struct SDepthProbe
{
	~SDepthProbe() { --destructorDepth; }
};

// Records its resets and frees; may hold references to other objects that it
// releases from its destructor (and so from DestroyContents).
class CNode : public CObjectBase
{
	OBJECT_BASIC_METHODS(CNode);

	SDepthProbe probe;

public:
	std::string name;
	int payload = 0;
	CObj<CNode> owned;
	CHeldObj<CNode> held;

	CNode() = default;
	explicit CNode(const char *n) : name(n), payload(1) {}
	~CNode() override
	{
		if (++destructorDepth > deepestDestructor)
			deepestDestructor = destructorDepth;
		events.push_back((name.empty() ? std::string("reset-shell") : name) + (IsContentsDestroyed() ? " reset" : " freed"));
	}
};

// A DestroyContents that does its own releasing, outside the destructor.
class CResettingNode : public CObjectBase
{
public:
	std::string name;
	CObj<CNode> owned;
	explicit CResettingNode(const char *n) : name(n) {}
	void DestroyContents() override
	{
		events.push_back(name + " reset begins");
		owned = nullptr;
		events.push_back(name + " reset ends");
	}
	~CResettingNode() override { events.push_back(name + " freed"); }
};

// Interfaces that reach CObjectBase through a virtual base.
class IShape : virtual public CObjectBase
{
public:
	virtual int Corners() const = 0;
};
class INamed : virtual public CObjectBase
{
public:
	virtual const char *Name() const = 0;
};
class CSquare : public IShape, public INamed
{
	OBJECT_NOCOPY_METHODS(CSquare);

public:
	static int alive;
	int corners = 4;
	CSquare() { ++alive; }
	~CSquare() override { --alive; }
	int Corners() const override { return corners; }
	const char *Name() const override { return "square"; }
};
int CSquare::alive = 0;

class ObjectBase : public ::testing::Test
{
protected:
	void SetUp() override { events.clear(); }
};
} // namespace

TEST_F(ObjectBase, LastObjDestroysContentsWhilePtrKeepsMemory)
{
	CNode *raw = new CNode("a");
	CPtr<CNode> weak(raw);
	{
		CObj<CNode> strong(raw);
		EXPECT_TRUE(IsValid(strong));
		EXPECT_EQ(raw->GetOwningWord(), 1u);
		EXPECT_EQ(raw->GetPlainCount(), 1);
	}
	// Reset in place: the destructor body ran with bit 31 set, the object is
	// default-constructed again with its counts kept.
	EXPECT_EQ(events, std::vector<std::string>{"a reset"});
	EXPECT_FALSE(IsValidObject(raw));
	EXPECT_FALSE(IsValid(weak));
	EXPECT_EQ(raw->GetOwningWord(), CObjectBase::DESTROYED_BIT);
	EXPECT_EQ(raw->GetPlainCount(), 1);
	EXPECT_EQ(raw->payload, 0);
	EXPECT_TRUE(raw->name.empty());
	weak = nullptr;
	EXPECT_EQ(events.back(), "reset-shell reset");
	EXPECT_EQ(events.size(), 2u);
}

TEST_F(ObjectBase, LastPtrWithObjRemainingDoesNothing)
{
	CObj<CNode> strong(new CNode("a"));
	{
		CPtr<CNode> weak(strong);
	}
	EXPECT_TRUE(events.empty());
	EXPECT_TRUE(IsValid(strong));
	EXPECT_EQ(strong->GetPlainCount(), 0);
	strong = nullptr;
	// Nothing else referred to it: freed straight away, contents intact.
	EXPECT_EQ(events, std::vector<std::string>{"a freed"});
}

TEST_F(ObjectBase, NestedReleasesInDestructorsRunAfterItInOrder)
{
	CNode *first = new CNode("first");
	CNode *second = new CNode("second");
	first->owned = second;
	second->owned = new CNode("third");
	CNode *other = new CNode("other");
	first->held = other;
	deepestDestructor = 0;
	{
		CObj<CNode> root(first);
	}
	EXPECT_EQ(deepestDestructor, 1);
	EXPECT_EQ(destructorDepth, 0);
	// Members go in reverse order: "first" releases "other" and then "second"
	// from its destructor; the third object's last reference goes while
	// "second" is being freed, so it is freed last.
	EXPECT_EQ(events, (std::vector<std::string>{"first freed", "other freed", "second freed", "third freed"}));
}

TEST_F(ObjectBase, ReleasesInsideDestroyContentsAreDeferred)
{
	// The reset object is kept by a CPtr: its inner object is first reset
	// (still referenced by a CPtr), the other case freed, both after the reset ends.
	CResettingNode *outer = new CResettingNode("outer");
	CPtr<CResettingNode> keepOuter(outer);
	CNode *kept = new CNode("kept");
	CPtr<CNode> keepKept(kept);
	outer->owned = kept;
	{
		CObj<CResettingNode> strong(outer);
	}
	EXPECT_EQ(events, (std::vector<std::string>{"outer reset begins", "outer reset ends", "kept reset"}));
	EXPECT_FALSE(IsValidObject(kept));
	EXPECT_EQ(kept->GetPlainCount(), 1);

	events.clear();
	CResettingNode *outer2 = new CResettingNode("outer2");
	CPtr<CResettingNode> keepOuter2(outer2);
	outer2->owned = new CNode("loose");
	{
		CObj<CResettingNode> strong(outer2);
	}
	EXPECT_EQ(events, (std::vector<std::string>{"outer2 reset begins", "outer2 reset ends", "loose freed"}));
}

TEST_F(ObjectBase, ResetWithoutRemainingReferencesFreesAfterReset)
{
	// CObj and CHeldObj judged separately: the last CObj resets the contents
	// though a CHeldObj remains; releasing the CHeldObj then frees the shell.
	CNode *raw = new CNode("r");
	CHeldObj<CNode> held(raw);
	EXPECT_EQ(raw->GetOwningWord(), CObjectBase::HELD_ONE);
	{
		CObj<CNode> strong(raw);
	}
	EXPECT_EQ(events, std::vector<std::string>{"r reset"});
	EXPECT_FALSE(IsValid(held));
	held = nullptr;
	EXPECT_EQ(events.back(), "reset-shell reset");

	// And the other way round.
	events.clear();
	CNode *raw2 = new CNode("h");
	CObj<CNode> strong2(raw2);
	{
		CHeldObj<CNode> held2(raw2);
	}
	EXPECT_EQ(events, std::vector<std::string>{"h reset"});
	EXPECT_EQ(raw2->GetOwningWord(), CObjectBase::DESTROYED_BIT | 1u);
	// An owning reference taken on a shell: releasing it resets once more, harmlessly.
	strong2 = nullptr;
	EXPECT_EQ(events.size(), 2u);
}

// Holds a plain reference to itself, as a record that names itself does.
class CSelfLinked : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CSelfLinked);

public:
	static int freed;
	CPtr<CSelfLinked> self;
	~CSelfLinked() override { ++freed; }
};
int CSelfLinked::freed = 0;

TEST_F(ObjectBase, ObjectReferringToItselfIsFreedAfterReset)
{
	CSelfLinked::freed = 0;
	{
		CObj<CSelfLinked> owner = new CSelfLinked;
		owner->self = owner.GetPtr();
	}
	// One destructor for the reset, one for the free: the self reference
	// released during the reset must not keep the memory alive.
	EXPECT_EQ(CSelfLinked::freed, 2);
}

TEST_F(ObjectBase, SelfAssignmentKeepsCounts)
{
	CObj<CNode> strong(new CNode("s"));
	CPtr<CNode> weak(strong);
	CHeldObj<CNode> held(strong);
	// Through references, so the compiler sees no plain self-assignment.
	CObj<CNode> &strongAlias = strong;
	CPtr<CNode> &weakAlias = weak;
	CHeldObj<CNode> &heldAlias = held;
	strong = strongAlias;
	weak = weakAlias;
	held = heldAlias;
	strong = strong.GetPtr();
	EXPECT_EQ(strong->GetOwningWord(), 1u + CObjectBase::HELD_ONE);
	EXPECT_EQ(strong->GetPlainCount(), 1);
	EXPECT_TRUE(events.empty());
}

TEST_F(ObjectBase, CopyAndAssignmentOfDestroyedObject)
{
	CNode *raw = new CNode("c");
	CPtr<CNode> weak(raw);
	CObj<CNode>(raw).Reset();
	ASSERT_TRUE(raw->IsContentsDestroyed());
	CObj<CObjectBase> copy(raw->Clone());
	EXPECT_TRUE(copy->IsContentsDestroyed());
	EXPECT_EQ(copy->GetOwningWord(), CObjectBase::DESTROYED_BIT | 1u);
	EXPECT_EQ(copy->GetPlainCount(), 0);

	// Assignment keeps the target's counts and takes only the source's bit.
	CObj<CNode> target(new CNode("t"));
	CPtr<CNode> targetWeak(target);
	*target = *raw;
	EXPECT_TRUE(target->IsContentsDestroyed());
	EXPECT_EQ(target->GetOwningWord(), CObjectBase::DESTROYED_BIT | 1u);
	EXPECT_EQ(target->GetPlainCount(), 1);
}

TEST_F(ObjectBase, ForceDestroyContentsKeepsReferencedMemory)
{
	CObj<CNode> strong(new CNode("f"));
	CPtr<CNode> weak(strong);
	strong->ForceDestroyContents();
	EXPECT_EQ(events, std::vector<std::string>{"f reset"});
	EXPECT_FALSE(IsValid(strong));
	EXPECT_EQ(strong->GetOwningWord(), CObjectBase::DESTROYED_BIT | 1u);
	EXPECT_EQ(strong->GetPlainCount(), 1);
}

TEST_F(ObjectBase, InterfacesThroughVirtualBase)
{
	{
		CSquare *square = new CSquare;
		CObj<IShape> shape(square);
		CPtr<INamed> named(square);
		EXPECT_EQ(static_cast<CObjectBase *>(square)->GetOwningWord(), 1u);
		EXPECT_EQ(static_cast<CObjectBase *>(square)->GetPlainCount(), 1);
		square->corners = 7;
		shape = nullptr;
		EXPECT_EQ(CSquare::alive, 1); // reset in place, memory kept
		EXPECT_FALSE(IsValid(named));
		EXPECT_EQ(static_cast<CSquare *>(named.GetPtr())->corners, 4);
		EXPECT_STREQ(named->Name(), "square");
	}
	EXPECT_EQ(CSquare::alive, 0);
	// Converting between pointer kinds and interfaces shares one set of counts.
	CObj<CSquare> square(new CSquare);
	CObj<IShape> shape(square);
	CHeldObj<INamed> named(square);
	EXPECT_EQ(square->GetOwningWord(), 2u + CObjectBase::HELD_ONE);
	square = nullptr;
	shape = nullptr;
	EXPECT_FALSE(IsValid(named));
	named = nullptr;
	EXPECT_EQ(CSquare::alive, 0);
}

TEST_F(ObjectBase, ContainersTakeAndReleaseReferences)
{
	CObj<CNode> a(new CNode("a"));
	CObj<CNode> b(new CNode("b"));
	{
		nstl::vector<CObj<CNode>> v;
		v.push_back(a);
		v.push_back(b);
		v.push_back(a);
		EXPECT_EQ(a->GetOwningWord(), 3u);
		nstl::vector<CObj<CNode>> copy(v);
		EXPECT_EQ(a->GetOwningWord(), 5u);
		copy.erase(copy.begin(), copy.begin() + 2);
		EXPECT_EQ(a->GetOwningWord(), 4u);
		EXPECT_EQ(b->GetOwningWord(), 2u);
		// Overwriting an element that holds the last reference to its own
		// replacement source stays safe: take before release.
		v[0] = v[0];
		v.insert(v.begin(), 2, b);
		EXPECT_EQ(b->GetOwningWord(), 4u);
		v.resize(1);
		EXPECT_EQ(b->GetOwningWord(), 2u);
		v = copy;
		EXPECT_EQ(b->GetOwningWord(), 1u);
	}
	EXPECT_EQ(a->GetOwningWord(), 1u);
	EXPECT_EQ(b->GetOwningWord(), 1u);
	EXPECT_TRUE(events.empty());
}

TEST_F(ObjectBase, EraseDestroyedObjectsFromHeldList)
{
	nstl::list<CHeldObj<CNode>> resources;
	CObj<CNode> alive(new CNode("alive"));
	resources.push_back(alive);
	EXPECT_FALSE(EraseDestroyedObjects(resources));
	CNode *dying = new CNode("dying");
	resources.push_back(dying);
	resources.push_back(nullptr);
	{
		CObj<CNode> strong(dying);
	}
	EXPECT_TRUE(IsValid(resources.front()));
	EXPECT_TRUE(EraseDestroyedObjects(resources));
	ASSERT_EQ(resources.size(), 1u);
	EXPECT_EQ(resources.front().GetPtr(), alive.GetPtr());
}
