#pragma once
// The UI factory: the global service through which screens create their
// window trees from records. A record carries the class id of the class to
// make; the class registry makes the object and the object initialises
// itself from the record.
#include <cstdint>

#include "misc/object_base.h"
#include "ui/ui_part_records.h"
#include "ui/ui_records.h"
#include "ui/virtual_screen.h"

namespace NUI
{
class CWindow;
class IMessageCheck;
class IMessageReactionK4;
class IScreen;
class IUIEffector;
class IWindow;
class IWindowPart;
struct SWindowContext;

// The window of the record's class, initialised from it; null for a null
// record, an unknown class id, a class that is no window or a window its
// records could not build.
CWindow *CreateWindowByDesc(const NDb::SUIDesc *record);
// The part of the record's class, initialised from it and refreshed.
IWindowPart *CreateWindowPart(const NDb::SUIDesc *record);
// The object a behaviour record (reaction, check, effector) names, not yet
// initialised: its own interface does that.
CObjectBase *CreateObjectByDesc(const NDb::SUIDesc *record);
// Reactions, checks and effectors made from their records and initialised;
// null for a null record or a record that names another kind of object.
IMessageReactionK4 *CreateActionByDesc(const NDb::SMessageReactionBase *record);
IMessageCheck *CreateCheckByDesc(const NDb::SMessageCheckBase *record);
IUIEffector *CreateEffectorByDesc(
	const NDb::SUIStateBase *record, IScreen *screen, SWindowContext *context, const nstl::string &target);

class CUIFactory : public CObjectBase
{
	OBJECT_BASIC_METHODS(CUIFactory);

public:
	static constexpr uint32_t CLASS_ID = 0x1109BC00;
	static constexpr uint32_t SCREEN_CLASS_ID = 0x11075B80;

	CUIFactory();

	virtual void SetGameConsts(NDb::SUIGameConsts *consts);
	virtual IWindow *CreateWindow(const NDb::SUIDesc *record);
	// Sets the constants global, makes a window screen and runs its Init;
	// null when no screen class is linked.
	virtual IWindow *CreateScreen(const NDb::SWindow *screenRecord, NDb::SUIGameConsts *consts, CObjectBase *owner);
	virtual CVirtualScreenController *GetVirtualScreenController() const { return pController.GetPtr(); }
	// The current 2D game view (not counted; the screens own it).
	virtual void SetGameView(CObjectBase *view);

	int Serialize(IBinSaver &saver) override;

private:
	CObj<CVirtualScreenController> pController;
};

// The process-wide UI constants record and 2D game view; both start null.
NDb::SUIGameConsts *GetGameConsts();
constexpr int32_t GAME_CONSTS_RECORD = 1;
// Installs the data's interface constants (their record 1) as the global
// ones; null when the data holds none.
void InstallGameConsts();
CObjectBase *GetCurrentGameView();
void SetCurrentGameView(CObjectBase *view);
} // namespace NUI
