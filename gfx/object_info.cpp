/*
 * Bounds a description by its positions and finds keyed arrays by linear search.
 */
#include "gfx/object_info.h"

#include "gfx/bound_box.h"

namespace NGScene
{
SBound CObjectInfo::GetBound() const
{
	if (packedVertices.empty())
		return SBound();
	return SBox::GetBoundOfPoints(positions.data(), positions.size());
}

const nstl::vector<uint32_t> &FindEntryByKey16(const CObjectInfo &object, int32_t key)
{
	for (const SKeyedVertexArray &entry : object.keyedArrays)
	{
		if (entry.key == key)
			return entry.values;
	}
	// Static, so the returned reference stays valid after the call.
	static const nstl::vector<uint32_t> EMPTY;
	return EMPTY;
}
} // namespace NGScene
