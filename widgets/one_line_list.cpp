/*
 * Sets up a list window's two records, a clone of its own for the instance record and a reference
 * to the shared one, and saves both.
 */
#include "widgets/one_line_list.h"

namespace NWidgets
{
void CWindow1LineList::InitByDesc(const NDb::SUIDesc *record)
{
	const NDb::SWindow1LineList *desc = dynamic_cast<const NDb::SWindow1LineList *>(record);
	// Another kind of record leaves both null.
	pInstance = desc ? dynamic_cast<NDb::SWindow1LineList *>(desc->Clone()) : nullptr;
	pShared = desc ? dynamic_cast<NDb::SWindow1LineListShared *>(desc->shared.GetPtr()) : nullptr;
	InitWindowByDesc(desc);
}

int CWindow1LineList::Serialize(IBinSaver &saver)
{
	saver.AddBase<NUI::CWindow>(this);
	saver.AddRecordRef(2, &pShared);
	saver.AddObj(3, &pInstance);
	return 0;
}
} // namespace NWidgets
