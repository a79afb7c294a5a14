// Feeds the bytes as a saved window screen (the screen as object chunk 1 of
// the structure serializer), as a saved game hands a screen back with its
// running state sequences, waiting sequences, tooltip and named reactions. A
// loaded screen whose tree is sound is then used as a game screen uses it:
// loaded, stepped frame by frame while mouse and game messages arrive,
// sequences started, reversed and stopped, and saved again.
// Windows and records are those of the window-screen tests.
// Seeds: the test screen saved at rest, in the middle of a chained sequence,
// and with a tooltip on display.
#include <cstdint>
#include <cstdlib>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "platform/debug_output.h"
#include "ui/tests/screen_test_support.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIScreen)
REGISTER_CLASS(NScreenTest::CProbeWindow::CLASS_ID, NScreenTest::CProbeWindow)
REGISTER_CLASS(NScreenTest::CProbeButton::CLASS_ID, NScreenTest::CProbeButton)
REGISTER_CLASS(NScreenTest::CProbeTabs::CLASS_ID, NScreenTest::CProbeTabs)
REGISTER_CLASS(NScreenTest::CProbeEditLine::CLASS_ID, NScreenTest::CProbeEditLine)
REGISTER_CLASS(NScreenTest::CProbeTextView::CLASS_ID, NScreenTest::CProbeTextView)
REGISTER_CLASS(NScreenTest::CProbeTooltip::CLASS_ID, NScreenTest::CProbeTooltip)
REGISTER_CLASS(NScreenTest::CTestOwner::CLASS_ID, NScreenTest::CTestOwner)
REGISTER_CLASS(NScreenTest::STestScreen::typeID, NScreenTest::STestScreen)

namespace
{
using TLoaded = nstl::vector<CPtr<CObjectBase>>;

void MakeRecordsOnce()
{
	static const bool made = [] {
		NDb::ClearCache();
		NScreenTest::MakeScreenRecords();
		NDb::PostLoadAll();
		NScreenTest::UseProbeClasses();
		CObj<NUI::CUIFactory> factory = new NUI::CUIFactory();
		factory->SetGameConsts(NDb::Get<NDb::SUIGameConsts>(1));
		return true;
	}();
	(void)made;
}

// What a damaged save tied into reference cycles is let go here.
void ReleaseCycles(TLoaded *loaded)
{
	for (const CPtr<CObjectBase> &obj : *loaded)
		if (obj)
			obj->ForceDestroyContents();
	loaded->clear();
}

void Use(NUI::CWindowScreen *screen)
{
	screen->AfterLoad();
	screen->Reposition(CTRect<float>(0, 0, 1024, 768));
	const int32_t points[][2] = {{117, 97}, {164, 187}, {166, 188}, {700, 500}, {810, 10}};
	int32_t frame = 0;
	for (const auto &point : points)
	{
		screen->ProcessMessage(NScreenTest::MouseMessage("win_mouse_move", point[0], point[1]));
		screen->ProcessMessage(NScreenTest::MouseMessage("win_left_button_down", point[0], point[1]));
		screen->Segment(250);
		screen->ProcessMessage(NScreenTest::MouseMessage("win_left_button_up", point[0], point[1]));
		screen->ProcessMessage(NInput::MakeMessage("ui_test_go", 0, 0, GMK_KEY_WINDOW_EVENT));
		screen->Segment(300 + 100 * frame++);
	}
	if (NUI::CWindow *slider = dynamic_cast<NUI::CWindow *>(screen->FindWindow("Slider", true)))
	{
		const int32_t id = screen->StartSequence(NScreenTest::States({NDb::Get<NDb::SUISMoveTo>(1)}, true), slider);
		screen->RunNamedReaction("flash", slider, slider->GetContext(), true, 0);
		screen->Segment(600);
		screen->ReverseSequence(id);
		screen->RunNamedReaction("flash", slider, nullptr, false, id);
		screen->Segment(600);
	}
	for (int32_t id = 0; id < 4; ++id)
		screen->ReverseSequence(id);
	screen->StopNamedSequence("after_move");
	screen->StopNamedSequence("show_tooltip");
	screen->Segment(1000);
	screen->Draw(nullptr);
	CMemoryStream again;
	CObj<NUI::CWindowScreen> hold = screen;
	CStructureSaver saver(&again, SAVER_WRITE, TExternalObjects());
	saver.AddObj(1, &hold);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const bool silenced = (NPlatform::SetDebugSink([](const char *) {}), true);
	(void)silenced;
	MakeRecordsOnce();
	NScreenTest::Log().clear();
	CMemoryStream stream;
	if (size > 0)
		stream.Write(data, static_cast<int>(size));
	stream.Seek(0);
	TLoaded loaded;
	{
		CObj<NUI::CWindowScreen> screen;
		{
			CObj<CStructureSaver> saver = new CStructureSaver(&stream, SAVER_READ, TExternalObjects());
			saver->AddObj(1, &screen);
			saver->GetLoadedObjects(&loaded);
		}
		if (screen && NUI::IsSoundWindowTree(screen))
			Use(screen);
	}
	ReleaseCycles(&loaded);
	return 0;
}
