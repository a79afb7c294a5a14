#pragma once
// The item window of the army lists: a creature stack as its model standing
// turned towards the viewer on a background that reaches 8 units beyond the
// item, with the creature's icon drawn over the stack's count.
#include <cstdint>

#include "scene2d/icon_outliner.h"
#include "widgets/object_lists/object_list_entries.h"
#include "widgets/object_lists/object_list_item.h"

namespace NWidgets
{
class CWindowTownCreature : public CObjectListItem
{
	OBJECT_BASIC_METHODS(CWindowTownCreature);

public:
	static constexpr uint32_t CLASS_ID = 0x21119B80;
	static constexpr uint32_t LIST_CLASS_ID = 0x21119B81;
	using TEntry = SCreatureListEntry;
	static constexpr int32_t SIZE = 70;
	static constexpr int32_t SELECTION_FRAME = 163;
	static constexpr int32_t BACKGROUND = 1791;
	static constexpr int32_t ICON_FILTER = 1200;

	CWindowTownCreature();

	// Drops the stack and what was built from it; the tag and text stay.
	void Clear();
	void SetEntry(const SCreatureListEntry &value);
	void SetSelected(bool mark) { bSelected = mark; }
	bool IsSelected() const { return bSelected; }
	bool HasObject() const { return entry.object.GetPtr() != nullptr; }
	const SCreatureListEntry &GetEntry() const { return entry; }
	CObjectBase *GetModel() const { return pModel.GetPtr(); }
	NGScene::CIconOutliner *GetIconBox() const { return pIconBox.GetPtr(); }

	void Reposition(const CTRect<float> &parentRect) override { RepositionAtSize(parentRect, SIZE, SIZE); }
	void Draw(NUI::IUIVisitor *visitor) override;

	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::STexture> selectionFrame;
	NDb::CRecordRef<NDb::STexture> background;
	SCreatureListEntry entry;
	bool bSelected = false;
	CObj<CObjectBase> pModel;
	CObj<NGScene::CIconOutliner> pIconBox;
};
} // namespace NWidgets
