#pragma once
// Value nodes: derived values (transforms, colours, layouts, loaded
// resources) kept as a graph of lazily recalculated nodes. A node is examined
// at most once per drawn frame, recalculates only when it says its inputs
// changed, and bumps a version that readers compare to learn whether the
// value changed since they last looked.
//
// The frame ring keeps recently used nodes alive for a few thousand frames
// after their last user let go, so that a resource dropped and requested
// again soon after is not loaded twice. Main thread only.
#include <cstdint>

#include "misc/matrix.h"
#include "misc/object_base.h"

class CVersioningBase : public CObjectBase
{
	OBJECT_BASIC_METHODS(CVersioningBase);

public:
	// Examines the node once per frame stamp: when the stamp moved and the
	// node needs it, the version goes up and the value is recalculated.
	void Refresh();

	int GetVersion() const { return nVersion; }
	int GetUpdateStamp() const { return nUpdateStamp; }
	// For nodes whose value is set from outside rather than recalculated.
	void IncrementVersion() { ++nVersion; }

	// Whether the inputs changed since the last recalculation.
	virtual bool NeedUpdate() { return false; }
	virtual void Recalc() {}

private:
	int nUpdateStamp = 0; // frame stamp of the last examination
	int nVersion = 1;
};

// A node whose value is a plain value; derived nodes implement NeedUpdate and Recalc.
template <class T> class CFuncBase : public CVersioningBase
{
public:
	const T &GetValue() const { return value; }
	// Sets the value of a node driven from outside; the caller bumps the version.
	void SetValue(const T &newValue) { value = newValue; }

protected:
	T value{};
};

// A node whose value is an object held by an owning pointer.
template <class T> class CPtrFuncBase : public CVersioningBase
{
public:
	// Recalculates (without a new version) whenever the object is missing
	// or its contents were destroyed, even twice in one frame.
	T *GetValue()
	{
		if (!IsValid(pValue))
			Recalc();
		return pValue.GetPtr();
	}

protected:
	CObj<T> pValue;
};

// What a reader keeps for each node it depends on.
template <class TNode = CVersioningBase> class CNodeWatch
{
public:
	CNodeWatch() = default;
	explicit CNodeWatch(TNode *node) : pNode(node) {}

	// Refreshes the node and reports whether its version moved since the
	// last call; a first call on a node reports a change.
	bool Refresh()
	{
		if (!pNode)
			return false;
		pNode->Refresh();
		const int version = pNode->GetVersion();
		const bool changed = version != nLastVersion;
		nLastVersion = version;
		return changed;
	}
	TNode *GetNode() const { return pNode.GetPtr(); }
	void SetNode(TNode *node)
	{
		pNode = node;
		nLastVersion = 0;
	}

private:
	CObj<TNode> pNode;
	int nLastVersion = 0; // versions start at 1, so 0 is never current
};

// Constant nodes: values that never need an update.
class CCTime : public CFuncBase<uint32_t>
{
	OBJECT_BASIC_METHODS(CCTime);

public:
	CCTime() = default;
	explicit CCTime(uint32_t time) { value = time; }
	int Serialize(IBinSaver &saver) override;
};

class CCSHMatrix : public CFuncBase<SHMatrix>
{
	OBJECT_BASIC_METHODS(CCSHMatrix);

public:
	CCSHMatrix() = default;
	explicit CCSHMatrix(const SHMatrix &matrix) { value = matrix; }
	int Serialize(IBinSaver &saver) override;
};

// The program-wide frame stamp: 100 at start, one more per drawn frame.
int GetFrameStamp();

constexpr int FRAME_RING_SLOTS = 4096;

// Holds an owning reference to node in the current frame's slot and sets
// *stampVar to the frame stamp plus 64-127 frames of jitter. Loaders call it
// when the frame stamp has passed *stampVar.
void KeepAliveInFrameRing(CVersioningBase *node, int *stampVar);
// Next frame: releases everything the slot of the new stamp held.
void AdvanceFrameRing();
// Releases every reference in every slot (shutdown).
void ClearFrameRing();
