/*
 * Wrappers forward index, kind and capacity queries to the list they were made from, and answer
 * with null, zero or a fixed kind once that list is no longer valid.
 */
#include "gfx/tri_list.h"

namespace NGfx
{
namespace
{
// The registry drops the wrappers nobody holds any more once every this many
// wrappers made.
constexpr uint32_t PURGE_PERIOD_MASK = 0xFF;
} // namespace

CTriListWrapper::CTriListWrapper(CTriListCore *wrapped, int32_t wrapperCount) : list(wrapped), count(wrapperCount)
{
}

const uint16_t *CTriListWrapper::GetIndexData()
{
	// GetTriCount still returns the stored count when this is null.
	return IsValid(list) ? list->GetIndexData() : nullptr;
}

CObj<CTriListWrapper> CTriListWrapper::MakeWrapper(int32_t wrapperCount)
{
	// Made by the list itself, so the new wrapper does not depend on this one, nor is its count
	// limited by this one's.
	return IsValid(list) ? list->MakeWrapper(wrapperCount) : CObj<CTriListWrapper>();
}

int32_t CTriListWrapper::GetKind()
{
	return IsValid(list) ? list->GetKind() : int32_t(BUFFER_KIND_TRI_LIST);
}

int32_t CTriListWrapper::GetCapacity()
{
	return IsValid(list) ? list->GetCapacity() : 0;
}

CObj<CTriListWrapper> CTriListWrapperHandle::AddWrapper(CTriListCore *list, int32_t count)
{
	// Tested before the increment: the 256th call finds 255 here and purges before adding its own
	// wrapper.
	if ((made & PURGE_PERIOD_MASK) == PURGE_PERIOD_MASK)
		EraseDestroyedObjects(wrappers);
	++made;
	CObj<CTriListWrapper> wrapper = new CTriListWrapper(list, count);
	wrappers.push_back(CHeldObj<CTriListWrapper>(wrapper.GetPtr()));
	return wrapper;
}

CTriListCore::CTriListCore(int32_t triangles)
{
	// A negative count would turn into a huge size_t in the resize.
	if (triangles < 0)
		triangles = 0;
	// Widened before the multiplication, which could overflow int32_t.
	indices.resize(size_t(triangles) * 3);
	capacity = count = triangles;
}
} // namespace NGfx
