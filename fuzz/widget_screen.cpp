// Feeds the bytes as a saved window screen of widgets (the root as object
// chunk 1 of the structure serializer), as a saved game hands a screen back:
// multi-state buttons with their looks and groups, backgrounds of every kind,
// pixel nodes and bitmaps. A loaded tree that is sound is then used: loaded,
// placed, pressed, released, hovered, drawn and saved again.
// Seeds: the demo widget screen saved as built and after clicks.
#include <cstdint>
#include <cstdlib>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "ui/window.h"
#include "widgets/bitmap.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(Widgets)

namespace
{
using TLoaded = nstl::vector<CPtr<CObjectBase>>;

// Objects held only by a reference cycle of a damaged save are let go here.
void ReleaseCycles(TLoaded *loaded)
{
	for (const CPtr<CObjectBase> &obj : *loaded)
		if (obj)
			obj->ForceDestroyContents();
	loaded->clear();
}

class CNullVisitor : public NUI::IUIVisitor
{
};

void Use(NUI::CWindow *root)
{
	root->AfterLoad();
	root->Reposition(CTRect<float>(0, 0, 1024, 768));
	const CVec2 points[] = {CVec2(316, 300), CVec2(420, 384), CVec2(540, 384), CVec2(-1, -1)};
	for (const CVec2 &point : points)
		for (int32_t button = 1; button <= 2; ++button)
		{
			root->OnMouseMove(point, 0);
			root->OnButtonDown(point, button);
			root->OnMouseMove(point, button);
			root->OnButtonUp(point, button);
		}
	CNullVisitor visitor;
	root->Draw(&visitor);
	root->ResetState();
	root->Draw(&visitor);
	CMemoryStream again;
	CObj<NUI::CWindow> hold = root;
	CStructureSaver saver(&again, SAVER_WRITE, TExternalObjects());
	saver.AddObj(1, &hold);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const bool silenced = (NPlatform::SetDebugSink([](const char *) {}), true);
	(void)silenced;
	CMemoryStream stream;
	if (size > 0)
		stream.Write(data, static_cast<int>(size));
	stream.Seek(0);
	TLoaded loaded;
	{
		CObj<CObjectBase> object;
		{
			CObj<CStructureSaver> saver = new CStructureSaver(&stream, SAVER_READ, TExternalObjects());
			saver->AddObj(1, &object);
			saver->GetLoadedObjects(&loaded);
		}
		NUI::CWindow *root = dynamic_cast<NUI::CWindow *>(object.GetPtr());
		if (root && NUI::IsSoundWindowTree(root))
			Use(root);
		// A bitmap window on its own: drawn and written to.
		if (NWidgets::CBitmapWindow *bitmap = dynamic_cast<NWidgets::CBitmapWindow *>(object.GetPtr()))
		{
			CNullVisitor visitor;
			bitmap->SetPixel(CVec2(3, 2), 0xFF00FF00u);
			(void)bitmap->GetPixel(CVec2(-1, 7));
			bitmap->Draw(&visitor);
		}
	}
	ReleaseCycles(&loaded);
	return 0;
}
