#pragma once
// The item window of the artifact lists and of the hero screen's equipment
// slots: the artifact's model on a background, lying flat and enlarged, with
// a selection frame. A selected artifact shows no model (it is in the hand)
// until it is given its entry again.
#include <cstdint>

#include "scene/nodes/scene_nodes.h"
#include "widgets/object_lists/object_list_entries.h"
#include "widgets/object_lists/object_list_item.h"

namespace NWidgets
{
class CWindowArtifact : public CObjectListItem
{
	OBJECT_BASIC_METHODS(CWindowArtifact);

public:
	static constexpr uint32_t CLASS_ID = 0x2D123380;
	static constexpr uint32_t LIST_CLASS_ID = 0x2D123381;
	using TEntry = SArtifactListEntry;
	static constexpr int32_t SIZE = 100;
	static constexpr int32_t SELECTION_FRAME = 163;
	static constexpr int32_t BACKGROUND = 1791;

	CWindowArtifact();

	void Clear();
	void SetEntry(const SArtifactListEntry &value);
	void SetSelected(bool mark);
	bool IsSelected() const { return bSelected; }
	bool HasObject() const { return entry.object.GetPtr() != nullptr; }
	const SArtifactListEntry &GetEntry() const { return entry; }
	void SetBackground(NDb::STexture *texture) { background = texture; }
	NDb::STexture *GetBackground() const { return background.GetPtr(); }
	CObjectBase *GetModel() const { return pModel.GetPtr(); }
	NGScene::CCFBTransform *GetModelTransform() const { return pModelTransform.GetPtr(); }

	void Reposition(const CTRect<float> &parentRect) override { RepositionAtSize(parentRect, SIZE, SIZE); }
	void Draw(NUI::IUIVisitor *visitor) override;

	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::STexture> selectionFrame;
	NDb::CRecordRef<NDb::STexture> background;
	SArtifactListEntry entry;
	bool bSelected = false;
	CObj<CObjectBase> pModel;
	CObj<NGScene::CCFBTransform> pModelTransform;
};

// The placement of an artifact's model over the virtual point (cx, cy):
// enlarged 1.5 times, 30 units lower, turned to lie flat, at depth 92.
SFBTransform MakeArtifactPlacement(float cx, float cy);
} // namespace NWidgets
