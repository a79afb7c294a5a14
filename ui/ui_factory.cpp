#include "ui/ui_factory.h"

#include "misc/class_registry.h"
#include "ui/window.h"

REGISTER_CLASS(NUI::CUIFactory::CLASS_ID, NUI::CUIFactory)

namespace NUI
{
namespace
{
NDb::CRecordRef<NDb::SUIGameConsts> &GameConstsGlobal()
{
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
	T *typed = dynamic_cast<T *>(made);
	if (!typed && made)
		CObj<CObjectBase> drop = made; // frees it
	return typed;
}
} // namespace

NDb::SUIGameConsts *GetGameConsts() { return GameConstsGlobal().GetPtr(); }
CObjectBase *GetCurrentGameView() { return currentGameView; }

CWindow *CreateWindowByDesc(const NDb::SUIDesc *record)
{
	CWindow *window = CreateAs<CWindow>(record);
	if (window)
		window->InitByDesc(record);
	return window;
}

IWindowPart *CreateWindowPart(const NDb::SUIDesc *record)
{
	IWindowPart *part = CreateAs<IWindowPart>(record);
	if (part)
	{
		part->InitByDesc(record);
		part->Refresh();
	}
	return part;
}

CObjectBase *CreateObjectByDesc(const NDb::SUIDesc *record)
{
	if (!record)
		return nullptr;
	return NClassRegistry::CreateObjectById(static_cast<uint32_t>(record->nClassTypeID));
}

CUIFactory::CUIFactory() : pController(new CVirtualScreenController()) {}

void CUIFactory::SetGameConsts(NDb::SUIGameConsts *consts) { GameConstsGlobal() = consts; }

IWindow *CUIFactory::CreateWindow(const NDb::SUIDesc *record) { return CreateWindowByDesc(record); }

IWindow *CUIFactory::CreateScreen(const NDb::SWindow *screenRecord, NDb::SUIGameConsts *consts, CObjectBase *owner)
{
	GameConstsGlobal() = consts;
	CObjectBase *made = NClassRegistry::CreateObjectById(SCREEN_CLASS_ID);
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

void CUIFactory::SetGameView(CObjectBase *view) { currentGameView = view; }

int CUIFactory::Serialize(IBinSaver &saver)
{
	saver.AddRecordRef(1, &GameConstsGlobal());
	saver.AddObj(2, &pController);
	return 0;
}
} // namespace NUI
