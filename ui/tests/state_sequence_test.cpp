// State sequences on the window screen: run forward, held and reversed,
// chained after another sequence by a window's message handler, named
// sequences played both ways and stopped, the effectors that move windows,
// flash button looks, send UI messages, run reactions and console lines,
// tooltips shown after the context's delay, and a screen saved and loaded in
// the middle of a running sequence.
#include "ui/tests/screen_test_fixture.h"

namespace
{
using namespace NScreenTest;
using NDb::Get;
using TLog = std::vector<std::string>;

constexpr int32_t FRAME = 250;

class StateSequenceTest : public ScreenTest
{
protected:
	// Slider positions after each frame.
	std::vector<int32_t> Frames(int count, int32_t time = FRAME)
	{
		std::vector<int32_t> positions;
		for (int i = 0; i < count; ++i)
		{
			screen->Segment(time);
			positions.push_back(SliderX());
		}
		return positions;
	}
	NUI::CWindow *Slider() { return Find("Slider"); }
};

TEST_F(StateSequenceTest, AMoveRunsForwardFrameByFrameAndEndsOnItsTarget)
{
	const int32_t id = screen->StartSequence(States({Get<NDb::SUISMoveTo>(1)}), Slider());
	EXPECT_EQ(id, 1);
	EXPECT_EQ(Frames(4), (std::vector<int32_t>{525, 550, 575, 600}));
	// The sequence moves past its finished step, reaches its end and goes.
	Frames(2);
	EXPECT_EQ(screen->FindSequence(id), nullptr);
	EXPECT_EQ(screen->GetRunningCount(), 0);
	// Frames longer than the rest of the move stop on the target.
	screen->StartSequence(States({Get<NDb::SUISMoveTo>(1)}), Slider());
	EXPECT_EQ(Frames(2, 700), (std::vector<int32_t>{670, 700}));
	// An empty list starts nothing.
	EXPECT_EQ(screen->StartSequence(States({}), Slider()), 0);
}

TEST_F(StateSequenceTest, AHeldSequenceWaitsAtItsEndAndRunsBackWhenReversed)
{
	const int32_t id = screen->StartSequence(States({Get<NDb::SUISMoveTo>(1)}, true), Slider());
	Frames(6);
	EXPECT_EQ(SliderX(), 600);
	EXPECT_EQ(screen->GetHeldCount(), 1);
	screen->ReverseSequence(id);
	EXPECT_EQ(screen->GetHeldCount(), 0);
	EXPECT_EQ(Frames(4), (std::vector<int32_t>{575, 550, 525, 500}));
	// Back at its first step it is finished and goes at the next step.
	Frames(2);
	EXPECT_EQ(screen->FindSequence(id), nullptr);
	// Its id is not given out again, so reversing it later does nothing.
	screen->ReverseSequence(id);
	EXPECT_EQ(screen->StartSequence(States({Get<NDb::SUISMoveTo>(1)}), Slider()), id + 1);
}

TEST_F(StateSequenceTest, AMoveReversedOnTheWayGoesBackFromWhereItStands)
{
	const int32_t id = screen->StartSequence(States({Get<NDb::SUISMoveTo>(1)}), Slider());
	Frames(2, 300); // 601 ms: x 560
	EXPECT_EQ(SliderX(), 560);
	screen->ReverseSequence(id);
	EXPECT_EQ(Frames(3, 200), (std::vector<int32_t>{540, 520, 500}));
}

TEST_F(StateSequenceTest, StepsWithoutWorkArePassedOverInTheSameFrame)
{
	// A move without offset, a move of a window that does not exist, then a
	// reaction: the reaction runs when the sequence starts.
	screen->StartSequence(
		States({Get<NDb::SUISMoveTo>(2), Get<NDb::SUISMoveTo>(3), Get<NDb::SUISDirectRunReaction>(1)}), Slider());
	EXPECT_EQ(Var("ui_seq"), "forward");
	EXPECT_EQ(SliderX(), 500);
}

TEST_F(StateSequenceTest, EffectorsFlashLooksSendMessagesAndRunNamedReactions)
{
	// A button look for 200 ms.
	screen->StartSequence(States({Get<NDb::SUISButtonSubstate>(1)}), Slider());
	EXPECT_EQ(TakeLog(), (TLog{"look 3 on"}));
	screen->Segment(FRAME);
	EXPECT_EQ(TakeLog(), (TLog{"look 3 off"}));
	// A hidden button is not flashed.
	Find("Panel")->Show(false);
	screen->StartSequence(States({Get<NDb::SUISButtonSubstate>(1)}), Slider());
	EXPECT_TRUE(TakeLog().empty());
	Find("Panel")->Show(true);

	// The panel handles "UI_ENABLE_WINDOW" for its button: 0 forward, 1 back.
	const int32_t id = screen->StartSequence(States({Get<NDb::SUISSendUIMessage>(1)}, true), Find("Panel"));
	EXPECT_FALSE(Find("Button")->IsEnabled());
	Frames(2);
	screen->ReverseSequence(id);
	EXPECT_FALSE(Find("Button")->IsEnabled()); // runs at the next step
	Frames(1);
	EXPECT_TRUE(Find("Button")->IsEnabled());

	// The screen's reaction by name, after asking the owner.
	screen->StartSequence(States({Get<NDb::SUISRunReaction>(1)}), Slider());
	EXPECT_EQ(Var("ui_named"), "ran");
	EXPECT_EQ(TakeLog(), (TLog{"owner Slider named_set"}));
}

TEST_F(StateSequenceTest, ANamedSequencePlaysForwardOnceAndBackward)
{
	CProbeWindow *slider = Find<CProbeWindow>("Slider");
	screen->RunNamedReaction("flash", slider, nullptr, true, 0);
	EXPECT_EQ(Var("ui_seq"), "forward");
	screen->RunNamedReaction("flash", slider, nullptr, true, 0); // already running: nothing new
	EXPECT_EQ(screen->GetRunningCount(), 1);
	Frames(2);
	EXPECT_EQ(slider->nSequenceEnds, 1);
	EXPECT_EQ(screen->GetHeldCount(), 1);
	screen->RunNamedReaction("flash", slider, nullptr, false, 0);
	EXPECT_EQ(Var("ui_seq"), "backward");
	Frames(2);
	EXPECT_EQ(slider->nSequenceEnds, 2);
	EXPECT_EQ(screen->GetRunningCount() + screen->GetHeldCount(), 0);
	// A name without an entry starts nothing and tells the window at once.
	screen->RunNamedReaction("nothing", slider, nullptr, true, 0);
	EXPECT_EQ(slider->nSequenceEnds, 3);
}

TEST_F(StateSequenceTest, StoppingANamedSequencePlaysItBackAtOnce)
{
	screen->SetNamedSequence("slide", States({Get<NDb::SUISMoveTo>(1)}), false);
	screen->RunNamedReaction("slide", Slider(), nullptr, true, 0);
	Frames(2);
	EXPECT_EQ(SliderX(), 550);
	screen->StopNamedSequence("slide");
	EXPECT_EQ(SliderX(), 500);
	EXPECT_EQ(screen->GetRunningCount(), 0);
}

TEST_F(StateSequenceTest, AMessageHandlerChainsANamedSequenceAfterItsMoveThatRunsAConsoleLine)
{
	NGlobal::SetVar("ui_console_ran", NGlobal::CValue("0"), -1);
	Find<CProbeEditLine>("Entry")->wszLine = u"ui_console_ran 1";
	EXPECT_TRUE(screen->ProcessMessage(NInput::MakeMessage("ui_test_go", 0, 0, GMK_KEY_WINDOW_EVENT)));
	EXPECT_EQ(Frames(5), (std::vector<int32_t>{525, 550, 575, 600, 600}));
	EXPECT_EQ(Var("ui_seq"), "unset");
	EXPECT_EQ(ExecuteCommandLines(), 0);
	// The step after the move ended starts the waiting sequence: its
	// reaction runs there, its console line one step later.
	screen->Segment(FRAME);
	EXPECT_EQ(Var("ui_seq"), "forward");
	EXPECT_EQ(ExecuteCommandLines(), 0);
	screen->Segment(FRAME);
	EXPECT_EQ(ExecuteCommandLines(), 1);
	EXPECT_EQ(Var("ui_console_ran"), "1");
	EXPECT_TRUE(Find<CProbeEditLine>("Entry")->wszLine.empty());

	// The waited-for id came back to the pool and goes to the next sequence
	// on the same window; the chained sequence does not start a second time.
	NGlobal::RemoveVar("ui_seq");
	EXPECT_EQ(screen->StartSequence(States({Get<NDb::SUISButtonSubstate>(1)}), Slider()), 1);
	Frames(4);
	EXPECT_EQ(Var("ui_seq"), "unset");
	EXPECT_EQ(ExecuteCommandLines(), 0);
}

TEST_F(StateSequenceTest, TheScreenSavedInTheMiddleOfASequenceResumesIt)
{
	NGlobal::SetVar("ui_console_ran", NGlobal::CValue("0"), -1);
	Find<CProbeEditLine>("Entry")->wszLine = u"ui_console_ran 1";
	screen->ProcessMessage(NInput::MakeMessage("ui_test_go", 0, 0, GMK_KEY_WINDOW_EVENT));
	EXPECT_EQ(Frames(2), (std::vector<int32_t>{525, 550}));
	SaveAndLoad();
	EXPECT_EQ(SliderX(), 550);
	EXPECT_EQ(Frames(3), (std::vector<int32_t>{575, 600, 600}));
	EXPECT_EQ(Var("ui_seq"), "unset");
	screen->Segment(FRAME);
	EXPECT_EQ(Var("ui_seq"), "forward");
	screen->Segment(FRAME);
	EXPECT_EQ(ExecuteCommandLines(), 1);
	EXPECT_EQ(Var("ui_console_ran"), "1");
	// The handler was subscribed again: the loaded screen starts it anew.
	NGlobal::RemoveVar("ui_seq");
	screen->ProcessMessage(NInput::MakeMessage("ui_test_go", 0, 0, GMK_KEY_WINDOW_EVENT));
	EXPECT_EQ(Frames(1), (std::vector<int32_t>{625}));
}

TEST_F(StateSequenceTest, ATooltipIsShownAfterTheDelayAndTakenDownThroughItsSequence)
{
	// The info window's centre; the cursor creeps by less than the radius.
	screen->ProcessMessage(MouseMessage("win_mouse_move", 164, 187));
	screen->Segment(200);
	screen->ProcessMessage(MouseMessage("win_mouse_move", 166, 187));
	screen->Segment(200);
	screen->ProcessMessage(MouseMessage("win_mouse_move", 168, 188));
	EXPECT_TRUE(TakeLog().empty());
	EXPECT_FALSE(screen->GetTooltipTracker().pShown);
	screen->Segment(200); // 600 ms at rest
	EXPECT_EQ(TakeLog(), (TLog{"tooltip at 215.04,240.64 over 220 width 200: Details"}));
	CProbeTooltip *tooltip = Find<CProbeTooltip>("Tooltip");
	ASSERT_NE(tooltip, nullptr);
	EXPECT_TRUE(tooltip->bPending);
	Frames(2);
	EXPECT_FALSE(tooltip->bPending); // slid 10 down and arrived
	int32_t y = 0;
	tooltip->GetPlacement(nullptr, &y, nullptr, nullptr);
	EXPECT_EQ(y, 250);
	// Resting on the window keeps it; leaving takes it down.
	Frames(2);
	EXPECT_TRUE(screen->GetTooltipTracker().pShown);
	screen->ProcessMessage(MouseMessage("win_mouse_move", 700, 500));
	screen->Segment(FRAME);
	EXPECT_FALSE(tooltip->bShown);
	EXPECT_TRUE(screen->GetTooltipTracker().pShown); // waits for the hide sequence
	Frames(3);
	EXPECT_FALSE(screen->GetTooltipTracker().pShown);
	tooltip->GetPlacement(nullptr, &y, nullptr, nullptr);
	EXPECT_EQ(y, 240);
	EXPECT_EQ(screen->FindWindow("Tooltip", true), nullptr);
	// A cursor that jumps by more than the radius starts resting anew.
	screen->ProcessMessage(MouseMessage("win_mouse_move", 164, 187));
	screen->Segment(400);
	screen->ProcessMessage(MouseMessage("win_mouse_move", 174, 187));
	screen->Segment(400);
	EXPECT_TRUE(TakeLog().empty());
	screen->Segment(200);
	EXPECT_EQ(TakeLog().size(), 1u);
}
} // namespace
