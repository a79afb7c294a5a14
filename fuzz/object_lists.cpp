// Feeds the bytes as a saved object list (object chunk 1 of the structure
// serializer), as a saved game hands a screen's list back: the list of any
// item class with its entries, item windows, scroll buttons and owner. A
// loaded list that is a sound tree is then used: placed, refreshed, scrolled,
// pressed, rotated, drawn and saved again.
// Seeds: text, hero and town, and creature lists saved filled, scrolled and
// selected.
#include <cstdint>
#include <cstdlib>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "widgets/object_lists/adv_hero_info.h"
#include "widgets/object_lists/artifact_item.h"
#include "widgets/object_lists/text_string_item.h"
#include "widgets/object_lists/town_creature_item.h"
#include "widgets/object_lists/town_hero_item.h"
#include "widgets/object_lists/window_object_list.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ObjectLists)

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

template <class TList> void UseList(TList *list)
{
	list->Refresh();
	list->UpdateScrollButtons();
	list->OnRelease(list);
	(void)list->GetSelectedEntry();
	(void)list->GetSelectedObject();
	list->FindAndSelect(list);
	list->ClearSlot(1);
	list->RemoveAt(0);
	list->Rotate(2);
}

void Use(NUI::CWindow *root)
{
	root->AfterLoad();
	root->Reposition(CTRect<float>(0, 0, 1024, 768));
	if (auto *list = dynamic_cast<NWidgets::CWindowHeroTownList *>(root))
		UseList(list);
	if (auto *list = dynamic_cast<NWidgets::CWindowArtifactList *>(root))
		UseList(list);
	if (auto *list = dynamic_cast<NWidgets::CWindowTextList *>(root))
		UseList(list);
	if (auto *list = dynamic_cast<NWidgets::CWindowCreatureList *>(root))
		UseList(list);
	if (auto *list = dynamic_cast<NWidgets::CWindowTownHeroList *>(root))
		UseList(list);
	const CVec2 points[] = {CVec2(10, 10), CVec2(150, 250), CVec2(600, 15), CVec2(-1, -1)};
	for (const CVec2 &point : points)
		for (int32_t button = 1; button <= 2; ++button)
		{
			root->OnButtonDown(point, button);
			root->OnDoubleClick(point, button);
		}
	NUI::IUIVisitor visitor;
	for (int frame = 0; frame < 12; ++frame)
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
	}
	ReleaseCycles(&loaded);
	return 0;
}
