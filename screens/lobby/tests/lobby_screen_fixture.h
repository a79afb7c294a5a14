#pragma once
// The lobby's screens on the demo data over the recording device: the data
// mounted, the virtual screen and the UI factory set, the messages, the
// interface commands and the screen stack emptied before and after a test,
// and the fonts of a screen's 2D view for the texts it lays out.
#include <gtest/gtest.h>

#include <memory>

#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/tests/gfx_test_support.h"
#include "main/game_messages.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "screens/base/base_screen.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "ui/widget_records.h"

// The records, windows and classes the lobby's screens are built from and
// the games they start.
LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(MultiplayerLobby)
LINK_REGISTRATION_UNIT(ObjectLists)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(TransportClasses)

namespace NLobbyTest
{
class CLobbyScreenTest : public NGfxTest::CGfxDeviceTest
{
protected:
	// Skips the test when the demo data lacks the screen record.
	void SetUpScreens(int32_t screenRecord)
	{
		NGfxTest::CGfxDeviceTest::SetUp();
		UseProfile(NGfxDevice::SRecordingProfile::Default());
		ASSERT_TRUE(Start());
		NDb::ClearCache();
		if (!NDataStorage::Mount(ENGINE_BINARY_DIR "/data") || NDb::Get<NDb::SWindowScreen>(screenRecord) == nullptr)
			GTEST_SKIP() << "the demo data is not built";
		NDb::PostLoadAll();
		NUI::SetScreenSizeGlobal(1024, 768);
		NUI::SetScreenOriginGlobal(0, 0);
		SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
		EmptyShell();
	}
	void TearDown() override
	{
		EmptyShell();
		if (fonts)
			NUI::SetMLFontTable(previousFonts);
		fonts.reset();
		NDataStorage::Shutdown();
		NDb::ClearCache();
		NGfxTest::CGfxDeviceTest::TearDown();
	}
	// The texts are measured with the fonts of the screen's view.
	void UseFonts(NUI::CBaseScreen *screen)
	{
		fonts = std::make_unique<NUIText::CMLFontTable>(screen->GetView2D()->GetTextLocaleInfo());
		previousFonts = NUI::GetMLFontTable();
		NUI::SetMLFontTable(fonts.get());
	}

private:
	std::unique_ptr<NUIText::CMLFontTable> fonts;
	NUI::IMLFontTable *previousFonts = nullptr;

	static void EmptyShell()
	{
		NInput::ClearMessages();
		GetInterfaceCommandQueue().clear();
		PopAllScreens();
	}
};
} // namespace NLobbyTest
