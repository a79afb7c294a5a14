#pragma once
// Triangle lists in main memory: 16-bit index triples that the dynamic
// triangle batch copies when they are drawn, and wrappers that draw the
// first triangles of a list.
#include "gfx/geometry.h"
#include "misc/nstl/list.h"
#include "misc/nstl/vector.h"

namespace NGfx
{
class CTriListCore;

class CTriListWrapper : public CTriList, public ISomeBuffer
{
	OBJECT_NOCOPY_METHODS(CTriListWrapper);

public:
	CTriListWrapper() = default;
	CTriListWrapper(CTriListCore *list, int32_t count);

	// CTriList: the wrapped list's indices, this wrapper's own count.
	const uint16_t *GetIndexData() override;
	int32_t GetTriCount() override { return count; }
	CObj<CTriListWrapper> MakeWrapper(int32_t wrapperCount) override;
	// ISomeBuffer
	int32_t GetKind() override;
	void SetCount(int32_t value) override { count = value; }
	int32_t GetCount() override { return count; }
	int32_t GetCapacity() override;

private:
	CPtr<CTriListCore> list;
	int32_t count = 0;
};

// Keeps track of the wrappers made of a list, so that they die with it.
class CTriListWrapperHandle
{
public:
	CObj<CTriListWrapper> AddWrapper(CTriListCore *list, int32_t count);
	void ClearWrappers() { wrappers.clear(); }
	int32_t GetWrapperCount() const { return int32_t(wrappers.size()); }

protected:
	~CTriListWrapperHandle() = default;

private:
	nstl::list<CHeldObj<CTriListWrapper>> wrappers;
	uint32_t made = 0;
};

class CTriListCore : public ILinearBuffer, public CTriList, public CTriListWrapperHandle
{
	OBJECT_NOCOPY_METHODS(CTriListCore);

public:
	CTriListCore() = default;
	explicit CTriListCore(int32_t count);
	// The wrappers die with the list.
	~CTriListCore() override { ClearWrappers(); }

	// ILinearBuffer
	int32_t GetKind() override { return BUFFER_KIND_TRI_LIST; }
	void SetCount(int32_t value) override { count = value; }
	int32_t GetCount() override { return count; }
	int32_t GetCapacity() override { return capacity; }
	void *Lock() override { return indices.empty() ? nullptr : indices.data(); }
	void Unlock() override {}
	// CTriList
	const uint16_t *GetIndexData() override { return indices.empty() ? nullptr : indices.data(); }
	int32_t GetTriCount() override { return count; }
	CObj<CTriListWrapper> MakeWrapper(int32_t wrapperCount) override { return AddWrapper(this, wrapperCount); }

private:
	nstl::vector<uint16_t> indices;
	int32_t capacity = 0;
	int32_t count = 0;
};
} // namespace NGfx
