// Feeds the bytes as a saved hero's box (object chunk 1 of the structure
// serializer), as a saved game hands an open level-up or chest box back with
// its screen window: its record, picture windows, offers or amounts, choice,
// hero and owner. A loaded box that is a sound tree is then used: placed,
// pressed with both buttons, confirmed, drawn and saved again.
// Seeds: level-up boxes with four, one and no offers, one of them with a
// skill chosen, and chest boxes with nothing, the gold and the experience
// chosen, each saved as a child of a screen window.
#include <cstdint>
#include <cstdlib>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "main/game_messages.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "screens/boxes/chest_box.h"
#include "screens/boxes/level_up_box.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)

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

void Use(NUI::CWindow *root)
{
	root->AfterLoad();
	root->Reposition(CTRect<float>(0, 0, 1024, 768));
	const CVec2 points[] = {CVec2(10, 10), CVec2(330, 300), CVec2(512, 384), CVec2(600, 450), CVec2(-1, -1)};
	for (const CVec2 &point : points)
		for (int32_t button = 1; button <= 3; ++button)
		{
			root->OnButtonDown(point, button);
			root->OnButtonUp(point, button);
		}
	NUI::IUIVisitor visitor;
	root->Draw(&visitor);
	CObj<NUI::CWindow> hold = root;
	{
		CMemoryStream again;
		CStructureSaver saver(&again, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &hold);
	}
	// The confirmations: a box with a choice (or one that needs none) closes.
	for (const char *name : {"MB_Button_Ok", "EndOfTurn"})
	{
		NInput::CGMOBinding command(name);
		root->ProcessMessage(NInput::MakeMessage(name, 0, 0, GMK_KEY_WINDOW_EVENT));
	}
	root->Draw(&visitor);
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
	}
	ReleaseCycles(&loaded);
	return 0;
}
