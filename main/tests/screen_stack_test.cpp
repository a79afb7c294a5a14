// The screen stack, the interface-command queue and the frame step, driven
// with screens and commands that write what happens to them into one log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "main/game_timer.h"
#include "main/interface_commands.h"
#include "main/screen_stack.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "platform/clock.h"

namespace
{
using Log = std::vector<std::string>;
// Screens, commands, the fake input and the shell handler all write here, so one comparison checks
// the order between them.
Log events;

std::string KindName(EGameMessageKind kind)
{
	switch (kind)
	{
	case GMK_IDLE: return "idle";
	case GMK_KEY_WINDOW_EVENT: return "key";
	case GMK_MOUSE_WINDOW_EVENT: return "mouse";
	default: return "other";
	}
}

class CTestScreen : public IInterfaceBase
{
	OBJECT_NOCOPY_METHODS(CTestScreen);

public:
	std::string name;
	// What ProcessMessage() returns; true ends the message's way down the stack.
	bool handles = false;
	bool modal = true;
	// Queued again at each step for as long as it is set, so a test that steps further frames sets
	// it back to null.
	IInterfaceCommand *commandOnStep = nullptr;

	CTestScreen() = default;
	explicit CTestScreen(const char *screenName, bool screenModal = true) : name(screenName), modal(screenModal) {}
	// A reset runs the destructor once with the name set; the memory's own
	// destruction later meets an empty name.
	~CTestScreen() override
	{
		if (!name.empty())
			events.push_back("~" + name);
	}

	void Activate(bool becomesTop) override
	{
		// The depth shows on which side of the change the call comes: "B.off depth 2" means that B
		// was still on the stack when it was deactivated.
		events.push_back(name + (becomesTop ? ".on" : ".off") + " depth " + std::to_string(GetScreenList().size()));
	}
	void Step(bool active) override
	{
		events.push_back(name + ".step" + (active ? "" : " inactive"));
		// Queued after the step is logged and not run here, so its own events appear later in the
		// log.
		if (commandOnStep)
			PushInterfaceCommand(commandOnStep);
	}
	bool ProcessMessage(const SGameMessage &message) override
	{
		events.push_back(name + "." + KindName(message.kind));
		return handles;
	}
	void AfterLoad() override { events.push_back(name + ".afterload"); }
	bool IsModal() override { return modal; }
};

// Logs its run; may queue a follow-up command.
class CLogCommand : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CLogCommand);

public:
	std::string name;
	IInterfaceCommand *next = nullptr;
	CLogCommand() = default;
	CLogCommand(const char *commandName, IInterfaceCommand *nextCommand = nullptr) : name(commandName), next(nextCommand) {}
	void Exec() override
	{
		events.push_back("run " + name);
		// Goes to the back of the queue, behind commands that already wait there.
		if (next)
			PushInterfaceCommand(next);
	}
};

// Pushes a screen, as the screen creators do.
class CPushScreenCommand : public IInterfaceCommand
{
	OBJECT_NOCOPY_METHODS(CPushScreenCommand);

public:
	// Owns the screen while the command waits in the queue, before the stack takes hold of it.
	CObj<CTestScreen> screen;
	CPushScreenCommand() = default;
	explicit CPushScreenCommand(CTestScreen *s) : screen(s) {}
	void Exec() override { PushScreen(screen); }
};

class CFakeInput : public IFrameInput
{
public:
	std::vector<EGameMessageKind> pending;
	void Update(bool active) override { events.push_back(active ? "input.update" : "input.update inactive"); }
	// Hands out the pending kinds first to last. False, with the message reset, tells the frame
	// step that nothing is left.
	bool GetMessage(SGameMessage *message) override
	{
		*message = SGameMessage();
		if (pending.empty())
			return false;
		message->kind = pending.front();
		pending.erase(pending.begin());
		return true;
	}
};

bool ShellHandler(const SGameMessage &message)
{
	events.push_back("shell." + KindName(message.kind));
	return true;
}

class CScreenStackTest : public ::testing::Test
{
protected:
	CFakeInput input;

	void SetUp() override { Clear(); }
	void TearDown() override
	{
		Clear();
		// The fake input is a member of this fixture and dies with it, so the frame step must not
		// keep pointing at it.
		SetFrameInput(nullptr);
		SetShellMessageHandler(nullptr);
	}
	// The log is cleared last, since popping screens writes to it. Clearing the singletons drops
	// the timer that a test may have set.
	void Clear()
	{
		PopAllScreens();
		GetInterfaceCommandQueue().clear();
		SetInputSwitch(true);
		ClearSingletons();
		events.clear();
	}
	// Pushes the screens bottom first and forgets the events of doing so.
	static std::vector<CTestScreen *> Stack(std::vector<CTestScreen *> screens)
	{
		// The returned raw pointers are only good while the stack holds the screens; a test that
		// wants to change a screen does so before popping it.
		for (CTestScreen *s : screens)
			PushScreen(s);
		events.clear();
		return screens;
	}
};

TEST_F(CScreenStackTest, PushAndPopActivateAroundTheChange)
{
	PushScreen(new CTestScreen("A"));
	PushScreen(new CTestScreen("B"));
	// A is deactivated before B goes in and B is activated after, hence depth 1 and then depth 2.
	EXPECT_EQ(events, (Log{"A.on depth 1", "A.off depth 1", "B.on depth 2"}));
	events.clear();
	PopScreen();
	// B is destroyed before A is activated, so A already finds itself on top of a stack of one.
	EXPECT_EQ(events, (Log{"B.off depth 2", "~B", "A.on depth 1"}));
	events.clear();
	PopScreen();
	PopScreen(); // empty: nothing
	EXPECT_EQ(events, (Log{"A.off depth 1", "~A"}));
	EXPECT_EQ(GetTopScreen(), nullptr);
}

TEST_F(CScreenStackTest, PopAllDeactivatesTopFirstAndActivatesNone)
{
	Stack({new CTestScreen("A"), new CTestScreen("B"), new CTestScreen("C")});
	PopAllScreens();
	EXPECT_EQ(events, (Log{"C.off depth 3", "~C", "B.off depth 2", "~B", "A.off depth 1", "~A"}));
	EXPECT_TRUE(IsScreenStackEmpty());
}

TEST_F(CScreenStackTest, ScreenBelow)
{
	EXPECT_EQ(GetScreenBelow(nullptr), nullptr);
	const auto s = Stack({new CTestScreen("A"), new CTestScreen("B"), new CTestScreen("C")});
	// Never pushed, so there is nothing below it, although the stack has screens.
	CObj<CTestScreen> stranger = new CTestScreen;
	// Null stands for a place above the top, so the answer is the top screen C.
	EXPECT_EQ(GetScreenBelow(nullptr), s[2]);
	EXPECT_EQ(GetScreenBelow(s[2]), s[1]);
	EXPECT_EQ(GetScreenBelow(s[1]), s[0]);
	EXPECT_EQ(GetScreenBelow(s[0]), nullptr);
	EXPECT_EQ(GetScreenBelow(stranger), nullptr);
}

TEST_F(CScreenStackTest, MessagesGoDownUntilHandledOrStoppedByAModalScreen)
{
	const struct
	{
		EGameMessageKind kind;
		bool topModal;
		bool middleHandles;
		// The expected result of DispatchToScreens(). It is true when a screen handles the
		// message, and also when a modal screen merely stops it.
		bool handled;
		Log seen;
	} cases[] = {
		// Keys go down the whole stack when nobody handles them.
		{GMK_KEY_WINDOW_EVENT, true, false, false, {"C.key", "B.key", "A.key"}},
		{GMK_KEY_WINDOW_EVENT, true, true, true, {"C.key", "B.key"}},
		// Anything else stops at the first modal screen.
		{GMK_MOUSE_WINDOW_EVENT, true, false, true, {"C.mouse"}},
		{GMK_MOUSE_WINDOW_EVENT, false, false, true, {"C.mouse", "B.mouse"}},
		{GMK_IDLE, false, true, true, {"C.idle", "B.idle"}},
	};
	for (const auto &c : cases)
	{
		// A is at the bottom, then B, which is modal, then C, which is modal as the case says. In
		// the fourth case C lets the mouse message through, B stops it without handling it, and A
		// never sees it.
		const auto s = Stack({new CTestScreen("A", false), new CTestScreen("B", true), new CTestScreen("C", c.topModal)});
		s[1]->handles = c.middleHandles;
		SGameMessage message;
		message.kind = c.kind;
		EXPECT_EQ(DispatchToScreens(message), c.handled);
		EXPECT_EQ(events, c.seen);
		Clear();
	}
	SGameMessage message;
	// With no screens, nothing handles or stops the message.
	EXPECT_FALSE(DispatchToScreens(message));
}

TEST_F(CScreenStackTest, AfterLoadRunsBottomUpThenActivatesTheTop)
{
	Stack({new CTestScreen("A"), new CTestScreen("B")});
	// Called directly, without a load, on screens that were already active: only the top one gets
	// Activate(), and nothing is deactivated first.
	RunAfterLoad();
	EXPECT_EQ(events, (Log{"A.afterload", "B.afterload", "B.on depth 2"}));
}

TEST_F(CScreenStackTest, CommandsRunInOrderWithThoseQueuedMeanwhileInTheSameCall)
{
	// The queue starts as "first", "second". Running "first" adds its follow-up behind "second",
	// and the same call goes on until that has run too.
	PushInterfaceCommand(new CLogCommand("first", new CLogCommand("queued by first")));
	PushInterfaceCommand(new CLogCommand("second"));
	EXPECT_TRUE(RunInterfaceCommands());
	EXPECT_EQ(events, (Log{"run first", "run second", "run queued by first"}));
	EXPECT_TRUE(GetInterfaceCommandQueue().empty());
	// An empty queue is no reason to stop.
	EXPECT_TRUE(RunInterfaceCommands());
}

TEST_F(CScreenStackTest, NullOrDestroyedCommandPopsEverythingAndStops)
{
	for (bool destroyed : {false, true})
	{
		Stack({new CTestScreen("A"), new CTestScreen("B")});
		// Holding a reference keeps the object itself around after its contents are destroyed, so
		// the queue gets a command that exists but is no longer usable.
		CObj<CLogCommand> dead = new CLogCommand("dead");
		if (destroyed)
			dead->ForceDestroyContents();
		PushInterfaceCommand(destroyed ? static_cast<IInterfaceCommand *>(dead) : nullptr);
		PushInterfaceCommand(new CLogCommand("left over"));
		EXPECT_FALSE(RunInterfaceCommands());
		EXPECT_EQ(events, (Log{"B.off depth 2", "~B", "A.off depth 1", "~A"}));
		// The bad command ends the run at once, so the one behind it stays queued and never logs.
		EXPECT_EQ(GetInterfaceCommandQueue().size(), 1u);
		Clear();
	}
}

TEST_F(CScreenStackTest, ExitGameEmptiesTheStackAndEndsTheFrame)
{
	Stack({new CTestScreen("A"), new CTestScreen("B"), new CTestScreen("C")});
	PushInterfaceCommand(new CICExitGame);
	// Leaving the game ends the frame in its first stage: no screen is stepped, so the log shows
	// only the stack being emptied.
	EXPECT_FALSE(StepFrame(true));
	EXPECT_EQ(events, (Log{"C.off depth 3", "~C", "B.off depth 2", "~B", "A.off depth 1", "~A"}));
	EXPECT_TRUE(IsScreenStackEmpty());
	EXPECT_TRUE(GetInterfaceCommandQueue().empty());
}

TEST_F(CScreenStackTest, ClosingTheLastScreenEndsTheLoopNowOrAfterTheFrame)
{
	// Run in the frame's first stage: the frame step ends at once.
	Stack({new CTestScreen("A")});
	PushInterfaceCommand(NewCICCloseInterface());
	EXPECT_FALSE(StepFrame(true));
	EXPECT_EQ(events, (Log{"A.off depth 1", "~A"}));

	// Queued by the top screen's step: that frame ends normally, the next one stops.
	auto s = Stack({new CTestScreen("A")});
	s[0]->commandOnStep = new CICCloseInterface;
	// The close command runs after the step stage, so this frame still returns true although the
	// stack is empty by then. The next call finds no screens and returns false.
	EXPECT_TRUE(StepFrame(true));
	EXPECT_TRUE(IsScreenStackEmpty());
	EXPECT_FALSE(StepFrame(true));
}

TEST_F(CScreenStackTest, FrameStepRunsItsStagesInOrder)
{
	// With a fake clock, time moves only when the test advances it, which makes the game time
	// below exact.
	NPlatform::CFakeClock clock(1000000, 1000);
	NPlatform::CScopedClock scopedClock(&clock);
	CObj<CGameTimer> timer = new CGameTimer;
	timer->Init(1000);
	SetSingleton(timer, SINGLETON_ID_GAME_TIMER);
	SetFrameInput(&input);
	SetShellMessageHandler(&ShellHandler);

	// With B modal and A not, the key message should reach both, the mouse message only B.
	const auto s = Stack({new CTestScreen("A", false), new CTestScreen("B")});
	input.pending = {GMK_KEY_WINDOW_EVENT, GMK_MOUSE_WINDOW_EVENT};
	PushInterfaceCommand(new CLogCommand("queued before the frame"));
	s[1]->commandOnStep = new CLogCommand("queued by the step");
	clock.AdvanceMs(30);
	EXPECT_TRUE(StepFrame(true));
	// The shell gets both input messages after the screens, even the mouse message that B stopped,
	// while the idle message goes to the screens alone.
	EXPECT_EQ(events, (Log{"run queued before the frame", "input.update", "B.key", "A.key", "shell.key", "B.mouse",
		"shell.mouse", "B.idle", "B.step", "run queued by the step"}));
	// The 30 ms that the clock was advanced before the frame.
	EXPECT_EQ(*timer->GetGameTime(), 30u);

	// With the input switch off the screens see only the idle message and
	// the shell's commands nothing.
	events.clear();
	s[1]->commandOnStep = nullptr;
	SetInputSwitch(false);
	input.pending = {GMK_KEY_WINDOW_EVENT};
	EXPECT_TRUE(StepFrame(false));
	EXPECT_EQ(events, (Log{"input.update inactive", "B.idle", "B.step inactive"}));
	// Messages are still taken from the input while the switch is off, so old ones don't pile up
	// and arrive when it is turned on again.
	EXPECT_TRUE(input.pending.empty());
}

TEST_F(CScreenStackTest, CommandQueuedByAMessageRunsBeforeTheNextMessage)
{
	SetFrameInput(&input);
	const auto s = Stack({new CTestScreen("A")});
	// Queues a screen only for the key message, so the mouse message behind it shows which screen
	// is on top by then.
	SetShellMessageHandler([](const SGameMessage &message) {
		if (message.kind == GMK_KEY_WINDOW_EVENT)
			PushInterfaceCommand(new CPushScreenCommand(new CTestScreen("B")));
		return true;
	});
	input.pending = {GMK_KEY_WINDOW_EVENT, GMK_MOUSE_WINDOW_EVENT};
	EXPECT_TRUE(StepFrame(true));
	// The mouse message goes to B, not A: the push queued during the key message was carried out
	// before the next message was fetched.
	EXPECT_EQ(events, (Log{"input.update", "A.key", "A.off depth 1", "B.on depth 2", "B.mouse", "B.idle", "B.step"}));
}

TEST_F(CScreenStackTest, QueuedCommandsTravelThroughTheSerializerByClassId)
{
	// Reading creates the commands from their class ids, so both have to be registered.
	EXPECT_TRUE(NClassRegistry::IsClassRegistered(CLASS_ID_IC_EXIT_GAME));
	EXPECT_TRUE(NClassRegistry::IsClassRegistered(CLASS_ID_IC_CLOSE_INTERFACE));
	PushInterfaceCommand(NewCICCloseInterface());
	PushInterfaceCommand(new CICExitGame);
	CMemoryStream stream;
	{
		// The block releases the saver, and so finishes writing, before the stream is read back.
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->Add(2, &GetInterfaceCommandQueue());
	}
	// Emptied so that the two commands found later can only come from the stream.
	GetInterfaceCommandQueue().clear();
	stream.Seek(0);
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ);
		saver->Add(2, &GetInterfaceCommandQueue());
	}
	TInterfaceCommandQueue &queue = GetInterfaceCommandQueue();
	ASSERT_EQ(queue.size(), 2u);
	EXPECT_NE(dynamic_cast<CICCloseInterface *>(queue.front().GetPtr()), nullptr);
	EXPECT_NE(dynamic_cast<CICExitGame *>(queue.back().GetPtr()), nullptr);
	// Made through the base pointer, yet the copy has to be of the command's real class.
	CObj<CObjectBase> copy = queue.front()->Clone();
	EXPECT_NE(dynamic_cast<CICCloseInterface *>(copy.GetPtr()), nullptr);
}
} // namespace
