#pragma once
// The item window of the town-hero lists: the hero's figure standing at the
// item's horizontal centre, 50 units below its top edge, with a selection
// frame at its natural size in the top-left corner.
#include <cstdint>

#include "widgets/object_lists/object_list_entries.h"
#include "widgets/object_lists/object_list_item.h"

namespace NWidgets
{
class CWindowTownHero : public CObjectListItem
{
	OBJECT_BASIC_METHODS(CWindowTownHero);

public:
	static constexpr uint32_t CLASS_ID = 0x2111BBC0;
	static constexpr uint32_t LIST_CLASS_ID = 0x2111BBC1;
	using TEntry = STownHeroEntry;
	static constexpr int32_t SIZE = 71;
	static constexpr int32_t SELECTION_FRAME = 377;

	CWindowTownHero();

	void Clear();
	void SetEntry(const STownHeroEntry &value);
	void SetSelected(bool mark) { bSelected = mark; }
	bool IsSelected() const { return bSelected; }
	bool HasObject() const { return entry.object.GetPtr() != nullptr; }
	const STownHeroEntry &GetEntry() const { return entry; }
	CObjectBase *GetModel() const { return pModel.GetPtr(); }

	void Reposition(const CTRect<float> &parentRect) override { RepositionAtSize(parentRect, SIZE, SIZE); }
	void Draw(NUI::IUIVisitor *visitor) override;

	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::STexture> selectionFrame;
	STownHeroEntry entry;
	bool bSelected = false;
	CObj<CObjectBase> pModel;
};
} // namespace NWidgets
