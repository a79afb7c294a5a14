#pragma once
// What object creation hands back: a render node, the set of scene objects
// made for one created object. The caller holds the node (or a fader around
// it) for as long as the object is to be seen; the scene keeps its parts by
// plain references only, so releasing the node removes them.
#include "misc/nstl/vector.h"
#include "misc/object_base.h"

namespace NGScene
{
// A set of owning references; null members are kept (a part the scene refused).
template <class T> class CObjectSet : public CObjectBase
{
	OBJECT_BASIC_METHODS(CObjectSet);

public:
	void Add(T *object) { members.push_back(CObj<T>(object)); }
	int GetCount() const { return static_cast<int>(members.size()); }
	T *Get(int index) const { return members[static_cast<size_t>(index)].GetPtr(); }
	// Chunk 1: the members.
	int Serialize(IBinSaver &saver) override
	{
		saver.AddObjVector(1, &members);
		return 0;
	}

protected:
	nstl::vector<CObj<T>> members;
};

class CRenderNode : public CObjectSet<CObjectBase>
{
	OBJECT_BASIC_METHODS(CRenderNode);
};

// A live render node gives each of its members in order; any other object gives itself.
void CollectRenderNodeParts(const nstl::vector<CObj<CObjectBase>> &objects, nstl::vector<CPtr<CObjectBase>> *parts);
} // namespace NGScene
