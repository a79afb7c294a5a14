// The effectors on their own, made from records held in memory: what an
// unset record field takes from the window context or the target window,
// looks forced for no time, console lines handed over once, reactions with
// no backward form, and UI messages offered to their target first.
#include <bit>

#include "ui/tests/screen_test_fixture.h"
#include "ui/ui_effectors.h"

namespace NUiEffectorsTest
{
namespace
{
using namespace NScreenTest;
using TLog = std::vector<std::string>;

// Writes what it is sent and takes it.
bool ProbeHandler(const NUI::SUIMessage &message, NUI::CWindow *window)
{
	Log().push_back(std::string(message.szMessage.c_str()) + " for '" + message.szWindow.c_str() + "' " +
		std::to_string(message.nParameter) + " at " + window->GetName().c_str());
	return true;
}

class EffectorTest : public ScreenTest
{
protected:
	template <class TEffector>
	CObj<TEffector> Make(const NDb::SUIStateBase *record, NUI::SWindowContext *context, const char *target)
	{
		CObj<TEffector> effector = new TEffector();
		effector->InitByDesc(record, screen, context, target);
		return effector;
	}
};

TEST_F(EffectorTest, AUIMessageTakesWhatItsRecordLeavesUnsetFromTheContextOrTheTarget)
{
	NUI::SetUIMessageHandler("UI_TEST_PROBE", &ProbeHandler);
	CObj<NDb::SUISSendUIMessage> named = new NDb::SUISSendUIMessage();
	named->message.Set("UI_TEST_PROBE");
	CObj<NDb::SUISSendUIMessage> bare = new NDb::SUISSendUIMessage();
	CObj<NUI::SWindowContext> context = new NUI::SWindowContext();
	context->szText4 = "UI_TEST_PROBE";
	context->nNumber2 = 5;
	context->nNumber3 = 9;
	CObj<NUI::SWindowContext> withWindow = new NUI::SWindowContext(*context);
	withWindow->szText5 = "Named";
	struct SCase
	{
		NDb::SUISSendUIMessage *record;
		NUI::SWindowContext *context;
		bool reversed;
		const char *sent;
	};
	const SCase cases[] = {
		{named, nullptr, false, "UI_TEST_PROBE for '' 0 at Panel"},    // no context: the window name stays empty
		{bare, context, false, "UI_TEST_PROBE for 'Panel' 5 at Panel"}, // the target fills the window name
		{bare, withWindow, true, "UI_TEST_PROBE for 'Named' 9 at Panel"},
	};
	for (const SCase &test : cases)
	{
		CObj<NUI::CEffectorSendUIMessage> effector = Make<NUI::CEffectorSendUIMessage>(test.record, test.context, "Panel");
		if (test.reversed)
			effector->Reverse();
		effector->Segment(1, screen, 0);
		EXPECT_TRUE(effector->IsFinished());
		EXPECT_EQ(TakeLog(), (TLog{test.sent}));
	}
	NUI::SetUIMessageHandler("UI_TEST_PROBE", nullptr);
}

TEST_F(EffectorTest, AMoveTakesItsOffsetTimeAndWindowFromTheContext)
{
	CObj<NDb::SUISMoveTo> bare = new NDb::SUISMoveTo();
	CObj<NUI::SWindowContext> context = new NUI::SWindowContext();
	context->pair.value.first = std::bit_cast<int32_t>(100.0f);
	context->number.value = std::bit_cast<int32_t>(1000.0f);
	context->text.value = "Slider";
	CObj<NUI::CEffectorMoveTo> move = Make<NUI::CEffectorMoveTo>(bare, context, "Panel");
	ASSERT_FALSE(move->IsFinished());
	move->Segment(500, screen, 0);
	EXPECT_EQ(SliderX(), 550);
	// Without a context the target window is the one moved; without any
	// window nothing is moved and the step is over at once.
	CObj<NDb::SUISMoveTo> offsetOnly = new NDb::SUISMoveTo();
	offsetOnly->offset.Set(CVec2(0, 40));
	offsetOnly->duration.Set(100);
	CObj<NUI::CEffectorMoveTo> onTarget = Make<NUI::CEffectorMoveTo>(offsetOnly, nullptr, "Slider");
	onTarget->Segment(100, screen, 0);
	EXPECT_TRUE(onTarget->IsFinished());
	int32_t y = 0;
	Find("Slider")->GetPlacement(nullptr, &y, nullptr, nullptr);
	EXPECT_EQ(y, 440);
	EXPECT_TRUE(Make<NUI::CEffectorMoveTo>(offsetOnly, nullptr, "")->IsFinished());
}

TEST_F(EffectorTest, ALookForNoTimeIsForcedAndClearedInOneStep)
{
	CObj<NDb::SUISButtonSubstate> instant = new NDb::SUISButtonSubstate();
	instant->nSubstate = 4;
	instant->button.Set("Button");
	CObj<NUI::CEffectorButtonState> look = Make<NUI::CEffectorButtonState>(instant, nullptr, "");
	look->Segment(1, screen, 0);
	EXPECT_EQ(TakeLog(), (TLog{"look 4 on", "look 4 off"}));
	// A window that is no button is not flashed.
	instant->button.Set("Panel");
	EXPECT_TRUE(Make<NUI::CEffectorButtonState>(instant, nullptr, "")->IsFinished());
}

TEST_F(EffectorTest, AConsoleLineIsHandedOverOnceWhateverTheSequenceDoes)
{
	Find<CProbeEditLine>("Entry")->wszLine = u"ui_console_ran 1";
	const int32_t id = screen->StartSequence(States({NDb::Get<NDb::SUIConsoleCommand>(1)}, true), Find("Entry"));
	EXPECT_EQ(DrainConsole(3), (std::vector<std::string>{"ui_console_ran 1"}));
	screen->Segment(100);
	screen->ReverseSequence(id);
	Find<CProbeEditLine>("Entry")->wszLine = u"again";
	screen->Segment(100);
	screen->Segment(100);
	EXPECT_TRUE(DrainConsole(3).empty());
	EXPECT_EQ(screen->FindSequence(id), nullptr);
}

TEST_F(EffectorTest, ANamedReactionWithoutABackwardNameRunsNothingBackward)
{
	const int32_t id = screen->StartSequence(States({NDb::Get<NDb::SUISRunReaction>(1)}, true), Find("Slider"));
	EXPECT_EQ(Var("ui_named"), "ran");
	NGlobal::RemoveVar("ui_named");
	screen->Segment(100);
	screen->ReverseSequence(id);
	for (int frame = 0; frame < 3; ++frame)
		screen->Segment(100);
	EXPECT_EQ(Var("ui_named"), "unset");
	EXPECT_EQ(screen->FindSequence(id), nullptr);
}
} // namespace
} // namespace NUiEffectorsTest
