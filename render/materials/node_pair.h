#pragma once
// A material's input: an owning reference to a value node and the node's
// version when the material last looked. Replacing the node, copying the
// material or loading it clears the version, so the next look counts as a
// change.
#include <cstdint>

#include "fileio/value_nodes.h"

namespace NGScene
{
template <class TNode> struct SNodePair
{
	CObj<TNode> node;
	int32_t version = 0;

	SNodePair() = default;
	SNodePair(const SNodePair &other) : node(other.node) {}
	SNodePair &operator=(const SNodePair &other)
	{
		node = other.node;
		version = 0;
		return *this;
	}

	void Set(TNode *newNode)
	{
		node = newNode;
		version = 0;
	}
	TNode *Get() const { return node.GetPtr(); }
	explicit operator bool() const { return IsValid(node); }

	// Examines the node once per frame stamp and keeps its version.
	void Refresh()
	{
		if (!IsValid(node))
			return;
		node->Refresh();
		version = node->GetVersion();
	}
};

// The object of a pointer node after a refresh: when it is missing or
// destroyed the node recalculates once more (which queues its load) and
// whatever it then holds is taken, possibly null.
template <class T> T *FetchValue(SNodePair<CPtrFuncBase<T>> &pair)
{
	if (!IsValid(pair.node))
		return nullptr;
	pair.Refresh();
	T *value = pair.node->GetValue();
	return IsValidObject(value) ? value : nullptr;
}
} // namespace NGScene
