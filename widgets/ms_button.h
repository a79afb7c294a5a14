#pragma once
// The multi-state button: a window with one or more states, each with five
// looks (normal, hover, pressed, disabled, right-pressed) and its own click
// effects. The mouse picks the look; a click runs the current state's UI
// states, action sequence and named reaction, and may first advance the
// state. Buttons with a group id form a radio group under their parent.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "ui/text/foreground_text.h"
#include "ui/widget_records.h"
#include "ui/window.h"
#include "widgets/button_group.h"
#include "widgets/button_interfaces.h"

namespace NWidgets
{
class CWindowMSButton : public NUI::CWindow, public IButton
{
	OBJECT_BASIC_METHODS(CWindowMSButton);

public:
	static constexpr uint32_t CLASS_ID = 0x11075B87;
	enum ELook : int32_t
	{
		LOOK_NORMAL = 0,
		LOOK_HOVER = 1,
		LOOK_PRESSED = 2,
		LOOK_DISABLED = 3,
		LOOK_RIGHT_PRESSED = 4,
		LOOK_COUNT = 5,
	};

	// The run-time form of one look.
	struct SLook
	{
		CObj<NUI::IWindowPart> pBackground;
		CObj<NUI::IWindowPart> pTopPart;
		CObj<NUIText::CForegroundTextString> pText; // a source of text and placement, never drawn
		NDb::CRecordRef<NDb::STextFormat> pTextFormat;

		bool IsEmpty() const { return !pBackground && !pTopPart && !pText; }
		int Serialize(IBinSaver &saver);
	};
	struct SStateLooks
	{
		SLook looks[LOOK_COUNT];
		int32_t nLastLook = 0;

		int Serialize(IBinSaver &saver);
	};

	// ---- IButton -----------------------------------------------------------------
	void SetNotify(IButtonNotify *listener) override { pNotify = dynamic_cast<CObjectBase *>(listener); }
	bool IsPressedState() const override;
	void NextState() override;
	void SetButtonState(int32_t state) override;
	void SwitchState(int32_t state) override;
	int32_t GetStateByName(const nstl::string &name) const override;
	int32_t GetButtonState() const override { return pInstance ? pInstance->nState : 0; }
	CButtonGroup *GetGroup() const override { return pGroup.GetPtr(); }
	void JoinGroup(int32_t group) override;
	void ForceLook(int32_t look, bool on) override;

	// ---- The window ----------------------------------------------------------------
	// A record without states, or with fewer click descriptions than looks,
	// leaves the button unbuilt: the factory refuses it with a message.
	void InitByDesc(const NDb::SUIDesc *record) override;
	bool IsBuilt() const override { return !looks.empty(); }
	bool OnButtonDown(const CVec2 &point, int32_t button) override;
	bool OnButtonUp(const CVec2 &point, int32_t button) override;
	bool OnMouseMove(const CVec2 &point, int32_t mask) override;
	void Enable(bool enable) override;
	void SetState(int32_t value) override;
	// A text from outside shows until the next look change.
	void SetText(const nstl::wstring &text) override;
	// A caption given at run time (a tab's name): it follows every look's
	// text, as the record's caption does, in place of the record's.
	void SetCaption(const nstl::wstring &caption);
	void ResetState() override;
	void AfterLoad() override;

	NDb::SWindow *GetInstanceDesc() const override { return pInstance.GetPtr(); }
	nstl::wstring GetCaptionPrefix() const override;
	nstl::wstring GetCaptionText() const override;
	const NDb::SUIPlacement *GetCaptionPlacement() const override;

	int32_t GetCurrentLook() const { return nCurrentLook; }
	int32_t GetLastLook() const;
	int32_t GetSequenceHandle() const { return nSequence; }
	const SStateLooks *GetStateLooks(int32_t state) const;

	int Serialize(IBinSaver &saver) override;

private:
	int32_t GetStateCount() const { return static_cast<int32_t>(looks.size()); }
	const NDb::SMSButtonState &SharedState() const;
	const NDb::SMSButtonStateAction &StateAction() const;
	bool IsPressFlagSet(int32_t button) const;
	void SetPressFlag(int32_t button, int32_t value);

	void BuildStateLooks(SStateLooks *state, const NDb::SMSButtonState &record);
	void BuildLook(SLook *look, const NDb::SMSButtonLook &record);
	void ApplyLook();
	void ApplyLookText(const SLook &look);
	// Into every look's text part and the window's text.
	void ShowText(const nstl::wstring &text);
	void Press(int32_t button);
	void Release(bool inside, int32_t button);
	void MouseEnter(int32_t mask);
	void MouseLeave();
	void ReverseSequence();
	void StartLook(int32_t look);
	int32_t StartSequence(const NDb::SUIStateSequence &states);
	void RunStateEffects(bool forward);

	CObj<NDb::SWindowMSButton> pInstance;
	NDb::CRecordRef<NDb::SWindowMSButtonShared> pShared;
	nstl::vector<SStateLooks> looks;
	IButtonNotify *GetNotify() const;

	CPtr<CObjectBase> pNotify;
	nstl::vector<int32_t> pressFlags = nstl::vector<int32_t>(4, 0);
	bool bHover = false;
	int32_t nSequence = 0;
	CObj<CButtonGroup> pGroup;
	bool bForcedLook = false;
	int32_t nForcedLook = 0;
	int32_t nCurrentLook = 0;
	nstl::wstring wszCaption;
	uint8_t bCaption = 0;
};
} // namespace NWidgets
