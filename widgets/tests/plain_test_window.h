#pragma once
// The plain window of the widget tests: a window with no behaviour of its
// own, registered by the tests under the plain window's class id so that the
// demo screen's panel and banner are built.
#include "fileio/bin_saver.h"
#include "ui/window.h"

namespace NWidgetsTest
{
class CPlainWindow : public NUI::CWindow
{
	OBJECT_BASIC_METHODS(CPlainWindow);

public:
	NDb::SWindow *GetInstanceDesc() const override { return pCopy.GetPtr(); }
	void InitByDesc(const NDb::SUIDesc *record) override
	{
		const NDb::SWindowSimple *simple = dynamic_cast<const NDb::SWindowSimple *>(record);
		pCopy = simple ? dynamic_cast<NDb::SWindowSimple *>(simple->Clone()) : nullptr;
		InitWindowByDesc(simple);
	}
	int Serialize(IBinSaver &saver) override
	{
		saver.AddBase<NUI::CWindow>(this);
		saver.AddObj(2, &pCopy);
		return 0;
	}

private:
	CObj<NDb::SWindowSimple> pCopy;
};
} // namespace NWidgetsTest
