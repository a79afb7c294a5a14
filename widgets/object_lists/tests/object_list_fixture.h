#pragma once
// What the object-list tests share: a display of 1024 x 768 pixels (a virtual
// unit is a pixel), lists made from a one-line-list record at a place, a
// button double that the lists scroll with, and an owner that records the
// presses it is told of.
#include <gtest/gtest.h>

#include <vector>

#include "ui/virtual_screen.h"
#include "ui/widget_records.h"
#include "widgets/button_interfaces.h"
#include "widgets/object_lists/window_object_list.h"

namespace NObjectListTest
{
// A window that answers as a scroll button.
class CFakeButton : public NUI::CWindow, public NWidgets::IButton
{
	OBJECT_NOCOPY_METHODS(CFakeButton);

public:
	CFakeButton() : pRecord(new NDb::SWindowSimple) {}
	NDb::SWindow *GetInstanceDesc() const override { return pRecord.GetPtr(); }
	void SetNotify(NWidgets::IButtonNotify *listener) override { pListener = listener; }
	bool IsPressedState() const override { return false; }
	void NextState() override {}
	void SetButtonState(int32_t) override {}
	void SwitchState(int32_t) override {}
	int32_t GetStateByName(const nstl::string &) const override { return -1; }
	int32_t GetButtonState() const override { return 0; }
	NWidgets::CButtonGroup *GetGroup() const override { return nullptr; }
	void JoinGroup(int32_t) override {}
	void ForceLook(int32_t, bool) override {}
	// A click as the button reports it.
	void Click() { pListener->OnRelease(this); }

	NWidgets::IButtonNotify *pListener = nullptr;

private:
	CObj<NDb::SWindowSimple> pRecord;
};

// Records every press the list reports; consumes them when told to.
class COwner : public CObjectBase, public NWidgets::IChildNotify
{
	OBJECT_NOCOPY_METHODS(COwner);

public:
	struct SCall
	{
		int32_t index, position;
		bool twice;
		bool operator==(const SCall &) const = default;
	};
	bool OnChildClick(NUI::IWindow *, int32_t index, int32_t position) override
	{
		calls.push_back({index, position, false});
		return consume;
	}
	bool OnChildDoubleClick(NUI::IWindow *, int32_t index, int32_t position) override
	{
		calls.push_back({index, position, true});
		return consume;
	}
	std::vector<SCall> calls;
	bool consume = false;
};

// A one-line-list record of the size and count at a place.
inline CObj<NDb::SWindow1LineList> MakeListRecord(float x, float y, float w, float h, int32_t count, bool horizontal)
{
	CObj<NDb::SWindow1LineList> record = new NDb::SWindow1LineList;
	record->szName = "List";
	record->placement.position.Set(CVec2(x, y));
	record->placement.size.Set(CVec2(w, h));
	record->nVisibleItems = count;
	record->bHorizontal = horizontal ? 1 : 0;
	return record;
}

// A list of the layout mode made from the record and placed on the screen.
template <class TList> CObj<TList> MakeList(NDb::SWindow1LineList *record, int32_t layoutMode)
{
	CObj<TList> list = new TList(layoutMode);
	list->InitByDesc(record);
	list->Reposition(CTRect<float>(0, 0, 1024, 768));
	return list;
}

class CObjectListTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
	}
};
} // namespace NObjectListTest
