// Feeds the bytes as a saved window tree (the root as object chunk 1 of the
// structure serializer), as a saved game hands a screen's tree back. A loaded
// tree that is sound is then used as the screen uses it: loaded, placed,
// pressed, released, hovered, searched, given UI messages and saved again.
// Windows of the plain kind are the window-tree tests' windows.
// Seeds: trees of the demo records saved with a press, a focus and a hover.
#include <cstdint>
#include <cstdlib>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "ui/tests/ui_test_window.h"
#include "ui/ui_message.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
REGISTER_CLASS(0x110772C1, NUITest::CTestWindow)

namespace
{
using TLoaded = nstl::vector<CPtr<CObjectBase>>;

// What is still valid here is held by nothing but a reference cycle. A
// window that a damaged save made own itself can also end while it loads and
// be filled again afterwards: its shell's contents are let go as well.
void ReleaseCycles(TLoaded *loaded)
{
	for (const CPtr<CObjectBase> &obj : *loaded)
		if (obj)
			obj->ForceDestroyContents();
	loaded->clear();
}

void Use(NUI::CWindow *root)
{
	NUI::RegisterUIMessageHandlers();
	root->AfterLoad();
	root->Reposition(CTRect<float>(0, 0, 1024, 768));
	const CVec2 points[] = {CVec2(382, 494), CVec2(500, 300), CVec2(-1, -1)};
	for (const CVec2 &point : points)
	{
		root->OnMouseMove(point, 0);
		root->OnButtonDown(point, 1);
		root->OnMouseMove(point, 1);
		root->OnButtonUp(point, 1);
		root->OnDoubleClick(point, 2);
	}
	(void)root->GetChild("OkButton", true);
	(void)root->GetVisibleChild("Panel", true);
	root->ProcessUIMessage(NUI::SUIMessage{"UI_SHOW_WINDOW", "Dialog", 1});
	root->ProcessUIMessage(NUI::SUIMessage{"UI_SET_FOCUS", "OkButton", 0});
	root->Draw(nullptr);
	root->ResetState();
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
	NUITest::Log().clear();
	CMemoryStream stream;
	if (size > 0)
		stream.Write(data, static_cast<int>(size));
	stream.Seek(0);
	TLoaded loaded;
	{
		CObj<NUI::CWindow> root;
		{
			CObj<CStructureSaver> saver = new CStructureSaver(&stream, SAVER_READ, TExternalObjects());
			saver->AddObj(1, &root);
			saver->GetLoadedObjects(&loaded);
		}
		if (root && NUI::IsSoundWindowTree(root))
			Use(root);
	}
	ReleaseCycles(&loaded);
	return 0;
}
