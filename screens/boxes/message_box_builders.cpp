// The builders through which screens open message boxes.
#include <string>

#include "fileio/resource_db.h"
#include "misc/string_utils.h"
#include "screens/boxes/message_box.h"

namespace NUI
{
namespace
{
nstl::wstring Decimal(int32_t value)
{
	return NStr::ToWideString(nstl::string(std::to_string(value).c_str()));
}

nstl::wstring Titled(const nstl::wstring &title)
{
	// An empty title must stay empty: FillItems tests for that to decide whether the text comes
	// first, and mark-up alone would count as a title.
	return title.empty() ? title : nstl::wstring(BOX_TITLE_FONT) + title;
}

void ResourceItems(
	const NWorld::SResources &resources, nstl::vector<NDb::STexture *> *pictures, nstl::vector<nstl::wstring> *captions)
{
	NWorld::SResources amounts = resources;
	// Both lists grow in step, so each caption matches its picture. If only the amount at index 1
	// is set, to 5, the result is picture 1239 with the caption "5". Seven resources at most also
	// fit the seven caption windows of a box.
	for (int i = 0; i < NWorld::SResources::COUNT; ++i)
		if (amounts[i] != 0)
		{
			pictures->push_back(NDb::Get<NDb::STexture>(GetResourcePictureRecord(i)));
			captions->push_back(Decimal(amounts[i]));
		}
}

IWindow *ShowItems(IWindow *parent, const nstl::wstring &title, const nstl::wstring &text,
	const nstl::vector<NDb::STexture *> &pictures, const nstl::vector<nstl::wstring> &captions, int32_t boxId,
	int32_t parameter, int32_t buttons, bool show)
{
	if (parent == nullptr)
		return nullptr;
	// Holds the box during filling, before the parent has it.
	CObj<CWindowMessageBox> box = new CWindowMessageBox(boxId, parameter, buttons);
	if (show)
		box->Show(true);
	box->FillItems(title, text, pictures, captions);
	CWindowMessageBox::Place(box, parent);
	// The local reference ends here, so the returned pointer is good only as long as the parent
	// keeps the box. Answering removes it from there.
	return box;
}
} // namespace

IWindow *ShowMessageBox(IWindow *parent, const nstl::wstring &text, int32_t boxId, int32_t parameter, int32_t buttons)
{
	if (parent == nullptr)
		return nullptr;
	// Same order as in ShowItems: fill first, then Place, which centres by the finished size.
	CObj<CWindowMessageBox> box = new CWindowMessageBox(boxId, parameter, buttons);
	box->Show(true);
	box->FillText(text);
	CWindowMessageBox::Place(box, parent);
	return box;
}

IWindow *ShowTitledMessageBox(IWindow *parent, const nstl::wstring &title, const nstl::wstring &text,
	const NWorld::SResources &resources, int32_t boxId, int32_t parameter, int32_t buttons)
{
	nstl::vector<NDb::STexture *> pictures;
	nstl::vector<nstl::wstring> captions;
	ResourceItems(resources, &pictures, &captions);
	// Titled adds the font mark-up here, so callers pass a bare title.
	return ShowItems(parent, Titled(title), text, pictures, captions, boxId, parameter, buttons, true);
}

IWindow *ShowItemsMessageBox(IWindow *parent, const nstl::wstring &title, const nstl::wstring &text,
	const nstl::vector<NDb::STexture *> &pictures, const nstl::vector<nstl::wstring> &captions, int32_t boxId,
	int32_t parameter, int32_t buttons)
{
	return ShowItems(parent, Titled(title), text, pictures, captions, boxId, parameter, buttons, true);
}

IWindow *ShowCampfireMessageBox(IWindow *parent, const NWorld::SResources &resources)
{
	nstl::vector<NDb::STexture *> pictures;
	nstl::vector<nstl::wstring> captions;
	ResourceItems(resources, &pictures, &captions);
	// The title already carries its mark-up and therefore bypasses Titled. Box id and parameter
	// are both 0, so the answer does not tell this box from others opened with 0.
	return ShowItems(parent, nstl::wstring(u"<font face=Impact size=24>Campfire"),
		nstl::wstring(u"Ransacking an enemy camp, you<br>discover a hidden cache of<br>treasures"), pictures, captions, 0,
		0, CWindowMessageBox::BUTTON_OK, false);
}

IWindow *ShowItemInfoBox(IWindow *parent, const SItemInfo &item, bool withOk)
{
	if (parent == nullptr)
		return nullptr;
	// Without OK the button set is 0: both buttons are hidden, and a "MB_Button_Yes" message
	// closes the box without posting an answer.
	CObj<CWindowMessageBox> box = new CWindowMessageBox(0, 0, withOk ? CWindowMessageBox::BUTTON_OK : 0);
	box->Show(true);
	box->FillItemInfo(item.title, item.text, item.picture);
	CWindowMessageBox::Place(box, parent);
	return box;
}
} // namespace NUI
