#include "screens/cursor/system_cursors.h"

#include <memory>
#include <set>

namespace NUI
{
namespace
{
class CMemorySystemCursors : public ISystemCursors
{
public:
	THWCursorHandle Create(const SCursorImage &image) override
	{
		if (image.width <= 0 || image.height <= 0)
			return nullptr;
		SCursorImage *copy = new SCursorImage(image);
		live.insert(copy);
		return copy;
	}
	void Destroy(THWCursorHandle handle) override
	{
		// The search compares pointer values and does not read the image, so null or a handle
		// missing from the set is passed over.
		auto found = live.find(static_cast<SCursorImage *>(handle));
		if (found == live.end())
			return;
		// Cleared so that the shown handle does not outlive its image.
		if (shown == handle)
			shown = nullptr;
		delete *found;
		live.erase(found);
	}
	void Show(THWCursorHandle handle) override { shown = handle; }

	const SCursorImage *Find(THWCursorHandle handle) const
	{
		auto found = live.find(static_cast<SCursorImage *>(handle));
		return found != live.end() ? *found : nullptr;
	}

	std::set<SCursorImage *> live;
	THWCursorHandle shown = nullptr;
};

CMemorySystemCursors &GetMemoryCursors()
{
	// Lives until the program ends: handles may be released by static objects.
	static CMemorySystemCursors *cursors = new CMemorySystemCursors();
	return *cursors;
}

ISystemCursors *installed = nullptr;
} // namespace

ISystemCursors *GetSystemCursors() { return installed != nullptr ? installed : &GetMemoryCursors(); }

ISystemCursors *SetSystemCursors(ISystemCursors *cursors)
{
	ISystemCursors *previous = installed;
	installed = cursors;
	return previous;
}

const SCursorImage *GetMemoryCursorImage(THWCursorHandle handle) { return GetMemoryCursors().Find(handle); }
int GetMemoryCursorCount() { return static_cast<int>(GetMemoryCursors().live.size()); }
THWCursorHandle GetMemoryCursorShown() { return GetMemoryCursors().shown; }
} // namespace NUI
