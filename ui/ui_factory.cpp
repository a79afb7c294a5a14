/*
 * Makes live UI objects from records: the record's nClassTypeID goes to the class registry, the
 * object that comes back is cast to the wanted interface, and InitByDesc then fills it from the
 * same record. The constants record and the current game view are process-wide, so CUIFactory's
 * setters and the free functions act on the same state. A null record yields null throughout, and
 * an object of the wrong kind is released before null is returned.
 */
#include "ui/ui_factory.h"

#include "fileio/resource_db.h"
#include "misc/class_registry.h"
#include "ui/behaviour_interfaces.h"
#include "ui/ui_script_functions.h"
#include "ui/window.h"

REGISTER_CLASS(NUI::CUIFactory::CLASS_ID, NUI::CUIFactory)

namespace NUI
{
namespace
{
NDb::CRecordRef<NDb::SUIGameConsts> &GameConstsGlobal()
{
	// Built on the first call, so code that runs during static initialisation can use it too.
	static NDb::CRecordRef<NDb::SUIGameConsts> consts;
	return consts;
}
CObjectBase *currentGameView = nullptr;

// An object made by id, released again when it is not of the wanted kind.
template <class T> T *CreateAs(const NDb::SUIDesc *record)
{
	if (!record)
		return nullptr;
	CObjectBase *made = NClassRegistry::CreateObjectById(static_cast<uint32_t>(record->nClassTypeID));
	// The cast also accepts null, so an id the registry does not make falls through to the null
	// return. Only a real object of another kind needs freeing.
	T *typed = dynamic_cast<T *>(made);
	if (!typed && made)
		CObj<CObjectBase> drop = made; // frees it
	return typed;
}
} // namespace

NDb::SUIGameConsts *GetGameConsts() { return GameConstsGlobal().GetPtr(); }
void InstallGameConsts() { GameConstsGlobal() = NDb::Get<NDb::SUIGameConsts>(GAME_CONSTS_RECORD); }
CObjectBase *GetCurrentGameView() { return currentGameView; }

CWindow *CreateWindowByDesc(const NDb::SUIDesc *record)
{
	CWindow *window = CreateAs<CWindow>(record);
	if (window)
		window->InitByDesc(record);
	// A window its records could not build is refused (it said why).
	if (window && !window->IsBuilt())
	{
		CObj<CWindow> drop = window; // frees it
		return nullptr;
	}
	return window;
}

IWindowPart *CreateWindowPart(const NDb::SUIDesc *record)
{
	IWindowPart *part = CreateAs<IWindowPart>(record);
	if (part)
	{
		part->InitByDesc(record);
		// Refresh has to follow InitByDesc, as it works on the part that the record has just set
		// up.
		part->Refresh();
	}
	return part;
}

CObjectBase *CreateObjectByDesc(const NDb::SUIDesc *record)
{
	if (!record)
		return nullptr;
	// The result is neither cast nor initialised here, so the caller must check its kind and pass
	// it the record.
	return NClassRegistry::CreateObjectById(static_cast<uint32_t>(record->nClassTypeID));
}

IMessageReactionK4 *CreateActionByDesc(const NDb::SMessageReactionBase *record)
{
	IMessageReactionK4 *reaction = CreateAs<IMessageReactionK4>(record);
	if (reaction)
		reaction->InitByDesc(record);
	return reaction;
}

IMessageCheck *CreateCheckByDesc(const NDb::SMessageCheckBase *record)
{
	IMessageCheck *check = CreateAs<IMessageCheck>(record);
	if (check)
		check->InitByDesc(record);
	return check;
}

IUIEffector *CreateEffectorByDesc(
	const NDb::SUIStateBase *record, IScreen *screen, SWindowContext *context, const nstl::string &target)
{
	IUIEffector *effector = CreateAs<IUIEffector>(record);
	if (effector)
		effector->InitByDesc(record, screen, context, target);
	return effector;
}

// The interface's script functions are known by name to every script state,
// so that saved scripts holding them load.
CUIFactory::CUIFactory() : pController(new CVirtualScreenController())
{
	NScript::Script::RegisterFunctionNames(GetUIScriptFunctions());
}

void CUIFactory::SetGameConsts(NDb::SUIGameConsts *consts) { GameConstsGlobal() = consts; }

IWindow *CUIFactory::CreateWindow(const NDb::SUIDesc *record) { return CreateWindowByDesc(record); }

IWindow *CUIFactory::CreateScreen(const NDb::SWindow *screenRecord, NDb::SUIGameConsts *consts, CObjectBase *owner)
{
	// Set before the screen exists so that Init and the windows it makes can read the constants.
	// They stay set even when no screen can be made.
	GameConstsGlobal() = consts;
	CObjectBase *made = NClassRegistry::CreateObjectById(SCREEN_CLASS_ID);
	// Both views of the same object are needed: IScreen to run Init and IWindow to return. If
	// either is missing, the object is dropped.
	IScreen *screen = dynamic_cast<IScreen *>(made);
	IWindow *window = dynamic_cast<IWindow *>(made);
	if (!screen || !window)
	{
		if (made)
			CObj<CObjectBase> drop = made;
		return nullptr;
	}
	screen->Init(screenRecord, owner);
	return window;
}

void CUIFactory::SetGameView(CObjectBase *view) { SetCurrentGameView(view); }
void SetCurrentGameView(CObjectBase *view) { currentGameView = view; }

int CUIFactory::Serialize(IBinSaver &saver)
{
	// The process-wide constants travel with the factory in chunk 1, so loading a factory replaces
	// them for everyone. The game view is not saved.
	saver.AddRecordRef(1, &GameConstsGlobal());
	saver.AddObj(2, &pController);
	return 0;
}
} // namespace NUI
