#pragma once
// The modal message box of every screen: a framed window with a title, a
// text, an optional row of pictures with captions and up to two buttons
// (OK, Cancel). It is built from window record 20, whose buttons post
// "MB_Button_Yes" and "MB_Button_No"; the box answers by removing itself and
// posting "MB_Yes", "MB_No" or "MB_Cancel" as an input event whose value is
// the box id and whose parameter is the opener's parameter, so that each
// screen reacts only to its own boxes. The parameter is an object id (or
// any number), never an address: addresses do not fit 32 bits and would not
// survive a saved game.
#include <cstdint>
#include <string>

#include "main/game_messages.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "scene/records/surface_records.h"
#include "ui/ui_records.h"
#include "ui/window.h"
#include "widgets/static_text.h"
#include "world/records/resources.h"

namespace NUI
{
// The boxes' layout trace goes to the console channel of the first debug
// window, out of the player's sight until the "Debug" command shows it.
constexpr int BOX_LAYOUT_CHANNEL = 10;
void WriteBoxLayoutLine(const std::string &line);

class CWindowMessageBox : public CWindow
{
	OBJECT_BASIC_METHODS(CWindowMessageBox);

public:
	static constexpr uint32_t CLASS_ID = 0x2111DC80;
	static constexpr int32_t BOX_RECORD = 20;
	static constexpr int32_t ITEM_RECORD = 33;
	static constexpr int32_t FRAME_TEXTURE_FIRST = 1711;
	static constexpr int32_t FRAME_TEXTURE_SECOND = 1712;
	static constexpr int32_t TEXT_WINDOWS = 9;
	// Button set bits.
	static constexpr int32_t BUTTON_OK = 1;
	static constexpr int32_t BUTTON_CANCEL = 2;

	// The class factory's empty box (loading fills it); it answers the
	// button messages like every box, so a loaded box still closes.
	CWindowMessageBox() { Subscribe(); }
	CWindowMessageBox(int32_t boxId, int32_t parameter, int32_t buttons);

	// Fillers (each ends with the frame and the state reset; Place follows).
	void FillText(const nstl::wstring &text);
	void FillItems(const nstl::wstring &title, const nstl::wstring &text, const nstl::vector<NDb::STexture *> &pictures,
		const nstl::vector<nstl::wstring> &captions);
	void FillItemInfo(const nstl::wstring &title, const nstl::wstring &text, NDb::STexture *picture);
	// Centres the box on the virtual screen and adds it, modal and named
	// "MessageBox", above every child of the parent.
	static void Place(CWindowMessageBox *box, IWindow *parent);

	int32_t GetBoxId() const { return nBoxId; }
	int32_t GetParameter() const { return nParameter; }
	int32_t GetButtons() const { return nButtons; }
	IWindow *GetOkButton() const { return pOkButton.GetPtr(); }
	IWindow *GetCancelButton() const { return pCancelButton.GetPtr(); }
	NWidgets::CWindowStaticText *GetTextWindow(int index) const;
	const nstl::vector<CObj<IWindow>> &GetItemWindows() const { return itemWindows; }

	// ---- The window -------------------------------------------------------------
	void InitByDesc(const NDb::SUIDesc *record) override;
	void Draw(IUIVisitor *visitor) override;
	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	// Lays one text out at a wrap width of 400 units: the first text starts
	// the box's rectangle, a later one goes 20 units under it.
	void PlaceText(const nstl::wstring &text, NWidgets::CWindowStaticText *window, bool first);
	void PlaceButtons();
	// Moves every child so that the content rectangle sits in the middle of
	// the frame rectangle, which becomes the box's size.
	void CenterContent(const CTRect<float> &content, const CTRect<float> &frame);
	void StorePixelScale();
	void Include(const CTRect<float> &rect);
	void Answer(const char *message);
	void Subscribe();

	bool OnButtonYes(const SGameMessage &message);
	bool OnButtonNo(const SGameMessage &message);
	bool OnButtonCancel(const SGameMessage &message);

	NDb::CRecordRef<NDb::SWindowSimple> pRecord;
	CObj<NDb::SWindowSimple> pInstance;
	CObj<IWindow> pOkButton;
	CObj<IWindow> pCancelButton;
	CObj<IWindow> pThirdButton;
	CObj<IWindow> pSpareWindow;
	nstl::vector<CObj<NWidgets::CWindowStaticText>> textWindows;
	nstl::vector<CObj<IWindow>> itemWindows;
	nstl::vector<NDb::CRecordRef<NDb::STexture>> itemPictures;
	NDb::CRecordRef<NDb::STexture> pFrameFirst;
	NDb::CRecordRef<NDb::STexture> pFrameSecond;
	int32_t nBoxId = 0;
	int32_t nParameter = 0;
	int32_t nButtons = 0;
	CVec2 pixelScale = CVec2(1, 1);
	// The content rectangle while the box is filled (not saved).
	CTRect<float> rcContent;
};

// The builders: each makes a box with the id, parameter and button set,
// fills it and places it in the parent; null (and no box) for a null parent.
IWindow *ShowMessageBox(IWindow *parent, const nstl::wstring &text, int32_t boxId, int32_t parameter, int32_t buttons);
// One picture per non-zero amount, captioned with the amount.
IWindow *ShowTitledMessageBox(IWindow *parent, const nstl::wstring &title, const nstl::wstring &text,
	const NWorld::SResources &resources, int32_t boxId, int32_t parameter, int32_t buttons);
IWindow *ShowItemsMessageBox(IWindow *parent, const nstl::wstring &title, const nstl::wstring &text,
	const nstl::vector<NDb::STexture *> &pictures, const nstl::vector<nstl::wstring> &captions, int32_t boxId,
	int32_t parameter, int32_t buttons);
IWindow *ShowCampfireMessageBox(IWindow *parent, const NWorld::SResources &resources);
struct SItemInfo
{
	nstl::wstring title;
	nstl::wstring text;
	NDb::CRecordRef<NDb::STexture> picture;
};
IWindow *ShowItemInfoBox(IWindow *parent, const SItemInfo &item, bool withOk);

// The texture records of the seven resource pictures, in the amounts' order.
int32_t GetResourcePictureRecord(int resource);
// Mark-up every box title starts with.
extern const char16_t *const BOX_TITLE_FONT;
} // namespace NUI
