// The message queue: window events turned into named messages, messages
// posted by name, the idle message, subscriptions and observers.
#include "main/game_messages.h"
#include "main/input_devices.h"
#include "main/key_bindings.h"
#include "platform/clock.h"
#include "platform/input/debugger_presence.h"
#include "platform/input/fake_input.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace NInput;

namespace
{
// Runs each test on a fake clock and with drained queues, because both queues are reached through
// free functions and would carry leftovers from one test to the next.
class GameMessages : public ::testing::Test
{
protected:
	GameMessages() : clock(3000000000ull, 5000), scopedClock(&clock) {}

	void SetUp() override
	{
		ClearMessages();
		SWindowEvent event;
		while (PopWindowEvent(&event))
		{
		}
	}

	// Reads until GetMessage answers false. The idle message that ends the loop is not added, so a
	// test sees just what was really queued.
	std::vector<SGameMessage> TakeAll()
	{
		std::vector<SGameMessage> messages;
		SGameMessage message;
		while (GetMessage(&message))
			messages.push_back(message);
		return messages;
	}

	// Must stay declared before scopedClock, which receives its address: members are built in this
	// order and destroyed in reverse.
	NPlatform::CFakeClock clock;
	NPlatform::CScopedClock scopedClock;
};

// A screen-like owner of subscriptions that records which observer ran.
class CRecorder : public CObjectBase
{
	OBJECT_NOCOPY_METHODS(CRecorder);

public:
	std::vector<int> calls;
	// What NoteAndAnswer returns; false lets the container go on to an older observer.
	bool answer = true;

	// The number comes from the registration, so one method can serve several observers and still
	// be told apart in calls.
	void Note(const SGameMessage &, int which) { calls.push_back(which); }
	void NoteFirst(const SGameMessage &) { calls.push_back(1); }
	bool NoteAndAnswer(const SGameMessage &)
	{
		calls.push_back(2);
		return answer;
	}
};

int funCalls = 0;
void CountCall(const SGameMessage &)
{
	++funCalls;
}
} // namespace

TEST_F(GameMessages, WindowEventsBecomeNamedMessagesInOrder)
{
	CGMOBinding charBinding("win_char");
	CGMOBinding keyBinding("win_key");
	CGMOBinding moveBinding("win_mouse_move");
	CGMOBinding leftBinding("win_left_button_dblclk");
	// For characters and key presses the third argument is a repeat count: 'b' with 2 gives two
	// messages and key 0x41 with 3 gives three. The key release and the wheel add none, so the
	// eight events make 1 + 2 + 3 + 1 + 1 + 1 = 9 messages.
	PushWindowEvent(WEK_CHAR, 'a', 1, 0);
	PushWindowEvent(WEK_CHAR, 'b', 2, 0);
	PushWindowEvent(WEK_KEY_DOWN, 0x41, 3, 0);
	PushWindowEvent(WEK_KEY_UP, 0x41, 1, 0);
	PushWindowEvent(WEK_MOUSE_WHEEL, 5, 7, 0x00780000);
	PushWindowEvent(WEK_MOUSE_MOVE, 5, 7, 1);
	// x is 0x8000, whose single set bit lies above the 15 kept, so it becomes 0; y is 0x10003 and
	// becomes 3.
	PushWindowEvent(WEK_LEFT_BUTTON_DBLCLK, 0x8000, 0x10000 + 3, 0);
	PushWindowEvent(WEK_CHAR, 'c', 1, 0);
	ProcessWindowEvents();

	struct SExpected
	{
		CCommand *target;
		EInputKind kind;
		int32_t value;
		int32_t parameter;
	} expected[] = {
		{charBinding.GetCommand(), GMK_KEY_WINDOW_EVENT, 'a', 0},
		{charBinding.GetCommand(), GMK_KEY_WINDOW_EVENT, 'b', 0},
		{charBinding.GetCommand(), GMK_KEY_WINDOW_EVENT, 'b', 0},
		{keyBinding.GetCommand(), GMK_KEY_WINDOW_EVENT, 0x41, 0},
		{keyBinding.GetCommand(), GMK_KEY_WINDOW_EVENT, 0x41, 0},
		{keyBinding.GetCommand(), GMK_KEY_WINDOW_EVENT, 0x41, 0},
		{moveBinding.GetCommand(), GMK_MOUSE_WINDOW_EVENT, 0x40038005, 1},
		// Only 15 bits of each coordinate are kept.
		{leftBinding.GetCommand(), GMK_MOUSE_WINDOW_EVENT, 0x40000000 | 3 << 15, 0},
		{charBinding.GetCommand(), GMK_KEY_WINDOW_EVENT, 'c', 0},
	};
	const std::vector<SGameMessage> messages = TakeAll();
	// Stops the test on a wrong count, since the loop below indexes expected by message number.
	ASSERT_EQ(std::size(expected), messages.size());
	for (size_t i = 0; i < messages.size(); ++i)
	{
		const SGameMessage &m = messages[i];
		ASSERT_EQ(1u, m.targets.size()) << i;
		EXPECT_EQ(expected[i].target, m.targets[0]) << i;
		EXPECT_EQ(expected[i].kind, m.kind) << i;
		EXPECT_EQ(expected[i].value, m.value) << i;
		EXPECT_EQ(expected[i].parameter, m.parameter) << i;
		EXPECT_EQ(-1, m.controlId);
		EXPECT_EQ(clock.GetTickCount(), m.time);
		EXPECT_TRUE(charBinding.Matches(m) || keyBinding.Matches(m) || moveBinding.Matches(m) || leftBinding.Matches(m));
	}
	// 0x40038005 is 0x40000000 + 7 * 0x8000 + 5, so the low 15 bits give x = 5 and the next ones y
	// = 7.
	EXPECT_EQ(5, GetPackedMouseX(0x40038005));
	EXPECT_EQ(7, GetPackedMouseY(0x40038005));
}

TEST_F(GameMessages, EmptyQueueGivesTheIdleMessageAfterUpdatingCommands)
{
	SWindowEvent event;
	// Preset to another kind so that the check below proves a failed pop writes WEK_NONE itself.
	event.kind = WEK_KEY_DOWN;
	EXPECT_FALSE(PopWindowEvent(&event));
	EXPECT_EQ(WEK_NONE, event.kind);

	CCommand &command = GetCommand("idle_probe");
	clock.AdvanceMs(250);
	SGameMessage message;
	// A stale target, put in to show that GetMessage empties the list when it fills in the idle
	// message.
	message.targets.push_back(&command);
	EXPECT_FALSE(GetMessage(&message));
	EXPECT_EQ(GMK_IDLE, message.kind);
	EXPECT_EQ(clock.GetTickCount(), message.time);
	EXPECT_EQ(0, message.controlId);
	EXPECT_TRUE(message.targets.empty());
	EXPECT_EQ(clock.GetTickCount(), command.lastUpdate);
}

TEST_F(GameMessages, PostingNeverCreatesACommand)
{
	PostEvent("never_subscribed_name", 1, 0);
	EXPECT_EQ(nullptr, FindCommand("never_subscribed_name"));
	CGMOBinding binding("later_subscribed_name");
	PostMouseEvent("later_subscribed_name", 2, 3);
	// The first message still has no target although its name has a command by now: targets are
	// settled when a message is posted, not when it is taken out.
	const std::vector<SGameMessage> messages = TakeAll();
	ASSERT_EQ(2u, messages.size());
	EXPECT_TRUE(messages[0].targets.empty());
	EXPECT_FALSE(binding.Matches(messages[0]));
	ASSERT_EQ(1u, messages[1].targets.size());
	EXPECT_TRUE(binding.Matches(messages[1]));
	EXPECT_EQ(GMK_MOUSE_WINDOW_EVENT, messages[1].kind);
}

TEST_F(GameMessages, NewestObserverIsAskedFirstUntilOneHandles)
{
	CObj<CRecorder> owner = new CRecorder();
	CGMORegContainer container;
	container.AddMemFunObserver<CRecorder>("observed", &CRecorder::NoteFirst);
	container.AddMemFunObserver<CRecorder>("observed", &CRecorder::NoteAndAnswer);
	container.AddMemFunObserver<CRecorder>("observed", &CRecorder::Note, 3);
	container.AddMemFunObserver<CRecorder>("other", &CRecorder::Note, 4);
	container.AddFunObserver("counted", &CountCall);

	const SGameMessage observed = MakeMessage("observed", 0, 0, GMK_KEY_WINDOW_EVENT);
	// Note with 3 is the newest observer of this name. It returns nothing, which counts as
	// handled, so the two older ones are not called; the later "other" and "counted" observers
	// don't match the message.
	EXPECT_TRUE(container.ProcessEvent(observed, owner));
	EXPECT_EQ(std::vector<int>({3}), owner->calls);

	// A null target makes member observers decline; the question goes on.
	EXPECT_FALSE(container.ProcessEvent(observed, nullptr));

	CGMORegContainer older;
	older.AddMemFunObserver<CRecorder>("observed", &CRecorder::NoteFirst);
	older.AddMemFunObserver<CRecorder>("observed", &CRecorder::NoteAndAnswer);
	owner->calls.clear();
	// With a false answer the newer observer records 2 and declines, then NoteFirst records 1 and
	// ends the search, hence the order 2, 1.
	owner->answer = false;
	EXPECT_TRUE(older.ProcessEvent(observed, owner));
	EXPECT_EQ(std::vector<int>({2, 1}), owner->calls);

	funCalls = 0;
	// A plain function needs no target object, so null does not make this observer decline.
	EXPECT_TRUE(container.ProcessEvent(MakeMessage("counted", 0, 0, GMK_KEY_WINDOW_EVENT), nullptr));
	EXPECT_EQ(1, funCalls);

	// A copy shares the observers and asks them the same way.
	CGMORegContainer copy = container;
	owner->calls.clear();
	EXPECT_TRUE(copy.ProcessEvent(MakeMessage("other", 0, 0, GMK_KEY_WINDOW_EVENT), owner));
	EXPECT_EQ(std::vector<int>({4}), owner->calls);
}

TEST_F(GameMessages, IdleMessagesSumTheCommandValueIntoEverySubscription)
{
	CGMOBinding first("summed");
	CGMOBinding second("summed");
	CCommand &command = GetCommand("summed");
	SGameMessage idle;
	idle.kind = GMK_IDLE;
	command.value = 0.25f;
	// Matches answers false for an idle message but still adds the command's value to the
	// binding's own sum. first is asked at 0.25 and at 0.5 and collects 0.75, while second is
	// asked once and keeps 0.25. TakeValue also resets the sum, so a second call gives 0.
	EXPECT_FALSE(first.Matches(idle));
	EXPECT_FALSE(second.Matches(idle));
	command.value = 0.5f;
	EXPECT_FALSE(first.Matches(idle));
	EXPECT_EQ(0.75f, first.TakeValue());
	EXPECT_EQ(0.0f, first.TakeValue());
	EXPECT_EQ(0.25f, second.TakeValue());
	command.value = 0;
}

TEST_F(GameMessages, PostedMessagesComeBeforeWaitingDeviceEvents)
{
	NPlatform::OverrideDebuggerAttached(0);
	auto system = std::make_shared<NPlatform::CFakeInputSystem>();
	auto keyboard = system->AddKeyboard();
	// With the mouse the devices take the indices every other session of
	// the program gives them, so the controls this one registers stay right.
	system->AddMouse();
	// The lambda shares ownership of the fake system, so Init gets the very object the keyboard
	// and mouse were added to.
	SetInputSystemFactory([system]() -> std::shared_ptr<NPlatform::IInputSystem> { return system; });
	ASSERT_TRUE(Init(nullptr, false, false, -1));
	keyboard->SetButton(30, true, 5000);
	keyboard->SetButton(30, false, 5001);
	clock.AdvanceMs(10);
	Update(true);
	// Posted after Update has run on the key press and release, yet expected first: the order
	// comes from the queue's preference, not from arrival.
	PostEvent("win_key", 1, 0);
	const std::vector<SGameMessage> messages = TakeAll();
	ASSERT_EQ(3u, messages.size());
	EXPECT_EQ(-1, messages[0].controlId);
	// The posted name alone does not make a keyboard button; this message carries control id -1,
	// unlike the two from the device.
	EXPECT_FALSE(IsKeyboardButton(messages[0]));
	EXPECT_EQ(GetControlId("A"), messages[1].controlId);
	EXPECT_TRUE(messages[1].pressed);
	EXPECT_TRUE(IsKeyboardButton(messages[1]));
	EXPECT_FALSE(messages[2].pressed);
	Done();
	// The factory is program-wide and would otherwise hand this fake system to a later session.
	SetInputSystemFactory(nullptr);
	NPlatform::OverrideDebuggerAttached(-1);
}

TEST_F(GameMessages, WindowEventQueueTakesPushesFromOtherThreads)
{
	constexpr uint32_t PER_THREAD = 2000;
	auto pusher = [](uint32_t tag) {
		// The tag travels in the event's a field and the running number in b, so the reader can
		// check each thread's sequence separately. Events are popped raw, without
		// ProcessWindowEvents, so b is not used as a repeat count here.
		for (uint32_t i = 0; i < PER_THREAD; ++i)
			PushWindowEvent(WEK_KEY_UP, tag, i, 0);
	};
	std::thread a(pusher, 1);
	std::thread b(pusher, 2);
	a.join();
	b.join();
	// Indexed by tag, 1 or 2; slot 0 stays unused.
	uint32_t next[3] = {0, 0, 0};
	SWindowEvent event;
	while (PopWindowEvent(&event))
	{
		// The two threads may interleave freely, but each one's numbers must arrive as 0, 1, 2 and
		// so on; a lost, doubled or reordered event breaks the match. The final counts catch
		// events missing at the end.
		ASSERT_EQ(next[event.a], event.b);
		++next[event.a];
	}
	EXPECT_EQ(PER_THREAD, next[1]);
	EXPECT_EQ(PER_THREAD, next[2]);
}
