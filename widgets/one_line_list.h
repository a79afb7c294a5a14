#pragma once
// The window of a one-line list: a plain window that keeps its typed records
// for the object lists built on it (the shared record names the two scroll
// buttons among the list's siblings).
#include <cstdint>

#include "ui/widget_records.h"
#include "ui/window.h"

namespace NWidgets
{
class CWindow1LineList : public NUI::CWindow
{
	OBJECT_BASIC_METHODS(CWindow1LineList);

public:
	static constexpr uint32_t CLASS_ID = 0x210C0C80;

	void InitByDesc(const NDb::SUIDesc *record) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }
	const NDb::SWindow1LineListShared *GetListShared() const { return pShared.GetPtr(); }
	const NDb::SWindow1LineList *GetListDesc() const { return pInstance.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SWindow1LineListShared> pShared;
	CObj<NDb::SWindow1LineList> pInstance;
};
} // namespace NWidgets
