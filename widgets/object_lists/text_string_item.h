#pragma once
// The item window of the name lists: one line of mark-up text, laid out
// again on every frame for the item's width. The selected mark is kept but
// not drawn.
#include <cstdint>

#include "widgets/object_lists/object_list_entries.h"
#include "widgets/object_lists/object_list_item.h"

namespace NWidgets
{
class CWindowTextString : public CObjectListItem
{
	OBJECT_BASIC_METHODS(CWindowTextString);

public:
	static constexpr uint32_t CLASS_ID = 0x21118440;
	static constexpr uint32_t LIST_CLASS_ID = 0x21118441;
	using TEntry = STextListEntry;
	static constexpr int32_t WIDTH = 300;
	static constexpr int32_t HEIGHT = 20;

	// Empties the text; the object stays.
	void Clear() { entry.text.clear(); }
	void SetEntry(const STextListEntry &value) { entry = value; }
	void SetSelected(bool mark) { bSelected = mark; }
	bool IsSelected() const { return bSelected; }
	bool HasObject() const { return entry.object.GetPtr() != nullptr; }
	const STextListEntry &GetEntry() const { return entry; }

	void Reposition(const CTRect<float> &parentRect) override { RepositionAtSize(parentRect, WIDTH, HEIGHT); }
	void Draw(NUI::IUIVisitor *visitor) override;

	int Serialize(IBinSaver &saver) override;

private:
	STextListEntry entry;
	bool bSelected = false;
};
} // namespace NWidgets
