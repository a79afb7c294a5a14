#pragma once
// A plain reference to a listener that is known by one of its interfaces:
// the interfaces have no object base of their own, so the reference keeps
// the listener's object (its memory, not its contents) and finds the
// interface again on every use. A listener whose contents were destroyed
// answers null.
#include "fileio/bin_saver.h"
#include "misc/object_base.h"

namespace NWidgets
{
template <class TInterface> class CInterfaceRef
{
public:
	void Set(TInterface *listener) { pObject = dynamic_cast<CObjectBase *>(listener); }
	TInterface *Get() const
	{
		return IsValidObject(pObject.GetPtr()) ? dynamic_cast<TInterface *>(pObject.GetPtr()) : nullptr;
	}
	bool Is(const void *listener) const { return listener != nullptr && Get() == listener; }
	void Serialize(IBinSaver &saver, uint8_t id) { saver.AddPtr(id, &pObject); }

private:
	CPtr<CObjectBase> pObject;
};
} // namespace NWidgets
