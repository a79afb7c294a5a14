// The input devices over the fake device queue: control names and ids,
// double clicks, ordering by sequence number, hat parts, axis ranges and
// scales, resynchronisation after an overflow or an inactive spell, and the
// buffered-record fill.
#include "main/input_control_names.h"
#include "main/input_devices.h"
#include "platform/clock.h"
#include "platform/input/debugger_presence.h"
#include "platform/input/fake_input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace NPlatform;
using namespace NInput;

namespace
{
constexpr uint32_t KEY_A = 30;
constexpr uint32_t KEY_C = 46;
// The mouse takes the first index, then the keyboard, then the controllers, though the fixture
// adds the keyboard first. An index is a place among the devices found, so without a mouse the
// keyboard moves to 0.
constexpr int32_t MOUSE_INDEX = 0;
constexpr int32_t KEYBOARD_INDEX = 1;
constexpr int32_t FIRST_CONTROLLER_INDEX = 2;

// Runs the input module against a fake device system and a fake clock. `clock` is declared before
// `scopedClock`, which takes its address, so it exists first and ends last.
class InputDevices : public ::testing::Test
{
protected:
	InputDevices() : clock(3000000000ull, 1000), scopedClock(&clock) {}

	void SetUp() override
	{
		// Sets the debugger answer to no, because an attached debugger changes how controllers are
		// shared and would change the flags checked below.
		OverrideDebuggerAttached(0);
		system = std::make_shared<CFakeInputSystem>();
		keyboard = system->AddKeyboard();
		mouse = system->AddMouse();
		SetInputSystemFactory([this]() -> std::shared_ptr<IInputSystem> { return system; });
	}
	void TearDown() override
	{
		Done();
		SetInputSystemFactory(nullptr);
		OverrideDebuggerAttached(-1);
	}
	// A failed ASSERT_TRUE inside a helper leaves only the helper, so the calling test goes on
	// after the failure is recorded.
	void Start() { ASSERT_TRUE(Init(nullptr, false, false, -1)); }
	// One frame later: the clock moves so that the read is not skipped.
	std::vector<SInputEvent> Frame(bool active = true)
	{
		clock.AdvanceMs(10);
		Update(active);
		std::vector<SInputEvent> events;
		SInputEvent event;
		// TakeEvent fills `event` even when it answers false, with an idle event; the loop stops
		// there and keeps that one out of the list.
		while (TakeEvent(&event))
			events.push_back(event);
		return events;
	}
	uint32_t Now() { return clock.GetTickCount(); }

	CFakeClock clock;
	CScopedClock scopedClock;
	std::shared_ptr<CFakeInputSystem> system;
	std::shared_ptr<CFakeInputDevice> keyboard;
	std::shared_ptr<CFakeInputDevice> mouse;
};

std::vector<int32_t> Ids(const std::vector<SInputEvent> &events)
{
	std::vector<int32_t> ids;
	for (const SInputEvent &event : events)
		ids.push_back(event.controlId);
	return ids;
}
} // namespace

// An id joins a device index and an offset in that device's data, with a bit for the double-click
// twin. Mouse buttons start at offset 12, so button 7 is 12 + 7 = 19. Axes have no twin, and an
// unknown name gives NO_CONTROL.
TEST_F(InputDevices, NamesTheKeyboardAndMouseControls)
{
	Start();
	int rows = 0;
	GetStandardControlRows(&rows);
	EXPECT_EQ(155, rows);
	struct SCase
	{
		const char *name;
		int32_t id;
	} cases[] = {
		{"ESC", MakeControlId(KEYBOARD_INDEX, 1)},
		{"A", MakeControlId(KEYBOARD_INDEX, KEY_A)},
		{"A_DBLCLK", MakeControlId(KEYBOARD_INDEX, KEY_A) | DOUBLE_CLICK_BIT},
		{"\\", MakeControlId(KEYBOARD_INDEX, 43)},
		{"`", MakeControlId(KEYBOARD_INDEX, 41)},
		{"MEDIA_SELECT", MakeControlId(KEYBOARD_INDEX, 237)},
		{"MOUSE_AXIS_Z", MakeControlId(MOUSE_INDEX, 8)},
		{"MOUSE_BUTTON7", MakeControlId(MOUSE_INDEX, 19)},
		{"MOUSE_BUTTON0_DBLCLK", MakeControlId(MOUSE_INDEX, 12) | DOUBLE_CLICK_BIT},
		{"MOUSE_AXIS_X_DBLCLK", NO_CONTROL},
		{"NO_SUCH_KEY", NO_CONTROL},
	};
	for (const SCase &c : cases)
	{
		EXPECT_EQ(c.id, GetControlId(c.name)) << c.name;
		if (c.id != NO_CONTROL)
		{
			EXPECT_STREQ(c.name, GetControlName(c.id).c_str());
		}
	}
	EXPECT_EQ(2u, GetDevices().size());
	EXPECT_EQ(ICL_NON_EXCLUSIVE | ICL_FOREGROUND, keyboard->GetCooperativeFlags());
	EXPECT_EQ(1024u, keyboard->GetBufferSize());
	EXPECT_EQ(1024u, mouse->GetBufferSize());
	EXPECT_TRUE(mouse->IsAxisModeAbsolute());
}

// The gap is measured between the time stamps of the presses, not by the clock, which moves only
// 10 ms per frame. It has to be under 500: 499 gives the twin, 500 does not.
TEST_F(InputDevices, DoubleClickNeedsTwoPressesWithinHalfASecond)
{
	const int32_t a = MakeControlId(KEYBOARD_INDEX, KEY_A);
	const int32_t twin = a | DOUBLE_CLICK_BIT;
	struct SCase
	{
		uint32_t gap;
		std::vector<int32_t> second;
		std::vector<int32_t> third;
	} cases[] = {{499, {a, twin}, {a}}, {500, {a}, {a, twin}}};
	for (const SCase &c : cases)
	{
		Start();
		const uint32_t t = Now() + 10000 * c.gap;
		keyboard->SetButton(KEY_A, true, t);
		keyboard->SetButton(KEY_A, false, t + 50);
		EXPECT_EQ(std::vector<int32_t>({a, a}), Ids(Frame()));
		keyboard->SetButton(KEY_A, true, t + c.gap);
		const auto second = Frame();
		EXPECT_EQ(c.second, Ids(second)) << c.gap;
		for (const SInputEvent &event : second)
		{
			EXPECT_TRUE(event.pressed);
			EXPECT_EQ(0x80, event.delta);
			EXPECT_EQ(t + c.gap, event.time);
		}
		// The release ends the twin too, when it was pressed.
		keyboard->SetButton(KEY_A, false, t + c.gap + 10);
		const auto released = Frame();
		EXPECT_EQ(c.second, Ids(released));
		for (const SInputEvent &event : released)
			EXPECT_FALSE(event.pressed);
		// A third quick press after a double click is a single press again;
		// after two slow presses it completes a double click.
		keyboard->SetButton(KEY_A, true, t + c.gap + 20);
		// With a gap of 500 the second press starts a new pair, and the third comes 20 ms after
		// it. With 499 the double click used up both presses, so the third has no partner.
		EXPECT_EQ(c.third, Ids(Frame())) << c.gap;
		keyboard->SetButton(KEY_A, false, t + c.gap + 30);
		Frame();
		Done();
	}
}

// Reading one device after the other would group the events by device. The sequence numbers, given
// in push order across both devices, put key and mouse events back into the order in which they
// happened.
TEST_F(InputDevices, EventsOfAllDevicesFollowTheSequenceNumbers)
{
	Start();
	keyboard->SetButton(KEY_A, true, 5000);
	mouse->Push(MOUSE_OFFSET_X, 7, 5001);
	keyboard->SetButton(KEY_A, false, 5002);
	mouse->Push(MOUSE_OFFSET_WHEEL, 120, 5003);
	const auto events = Frame();
	ASSERT_EQ(4u, events.size());
	EXPECT_EQ(MakeControlId(KEYBOARD_INDEX, KEY_A), events[0].controlId);
	EXPECT_EQ(GetControlId("MOUSE_AXIS_X"), events[1].controlId);
	EXPECT_EQ(7, events[1].delta);
	EXPECT_EQ(GMK_RELATIVE_AXIS, events[1].kind);
	EXPECT_TRUE(events[1].pressed);
	EXPECT_EQ(MakeControlId(KEYBOARD_INDEX, KEY_A), events[2].controlId);
	EXPECT_FALSE(events[2].pressed);
	EXPECT_EQ(GetControlId("MOUSE_AXIS_Z"), events[3].controlId);
	EXPECT_EQ(120, events[3].delta);
	EXPECT_EQ(5003u, GetLastEventTime());
}

TEST_F(InputDevices, ReadsAtMostOncePerTickAndAnswersIdleWhenEmpty)
{
	Start();
	Frame();
	keyboard->SetButton(KEY_A, true, 5000);
	Update(true); // same tick as the frame before
	SInputEvent event;
	// The press stays in the device queue: this update did not read it, and the frame below, one
	// tick later, does.
	EXPECT_FALSE(TakeEvent(&event));
	EXPECT_EQ(GMK_IDLE, event.kind);
	EXPECT_EQ(Now(), event.time);
	EXPECT_EQ(1u, Frame().size());
}

// The wheel's scale is its granularity of 120, one notch. Hat parts run from -1000 to 1000, so
// hats get 1000. An id with no control behind it answers UNREGISTERED_KIND and a harmless scale of
// 1.
TEST_F(InputDevices, ScalesAxesByGranularityAndHatsByAThousand)
{
	system->AddController(IDT_JOYSTICK, "Stick", 2, 4, 1);
	Start();
	struct SCase
	{
		int32_t id;
		int32_t kind;
		float scale;
	} cases[] = {
		{GetControlId("MOUSE_AXIS_Z"), GMK_RELATIVE_AXIS, 120.0f},
		{GetControlId("MOUSE_AXIS_X"), GMK_RELATIVE_AXIS, 1.0f},
		{GetControlId("MOUSE_BUTTON1"), GMK_BUTTON, 1.0f},
		{MakeControlId(FIRST_CONTROLLER_INDEX, 0), GMK_ABSOLUTE_AXIS, 1.0f},
		{MakeControlId(FIRST_CONTROLLER_INDEX, 24), GMK_HAT_SWITCH, 1000.0f},
		{MakeControlId(FIRST_CONTROLLER_INDEX, 24) | HAT_X_PART_BIT, GMK_HAT_SWITCH, 1000.0f},
		{MakeControlId(7, 1234), UNREGISTERED_KIND, 1.0f},
	};
	for (const SCase &c : cases)
	{
		float scale = -1;
		EXPECT_EQ(c.kind, GetControlScale(c.id, &scale)) << c.id;
		EXPECT_EQ(c.scale, scale) << c.id;
	}
}

// An inactive update gives the keyboard up, so the release at 2100 reaches no buffer. On
// reactivation the module compares the key's present state with the last one it reported and makes
// the missing event itself, stamped with the present tick.
TEST_F(InputDevices, ReleaseWhileInactiveArrivesOnReactivation)
{
	Start();
	keyboard->SetButton(KEY_A, true, 2000);
	ASSERT_EQ(1u, Frame().size());
	EXPECT_TRUE(Frame(false).empty());
	EXPECT_FALSE(keyboard->IsAcquired());
	keyboard->SetButton(KEY_A, false, 2100); // not buffered: the device is released
	clock.AdvanceMs(300);
	const auto events = Frame(true);
	ASSERT_EQ(1u, events.size());
	EXPECT_EQ(MakeControlId(KEYBOARD_INDEX, KEY_A), events[0].controlId);
	EXPECT_FALSE(events[0].pressed);
	EXPECT_EQ(-0x80, events[0].delta);
	EXPECT_EQ(Now(), events[0].time);
}

TEST_F(InputDevices, LostFocusIsRegainedOnALaterRead)
{
	Start();
	system->SetForeground(false);
	keyboard->SetButton(KEY_A, true, 5001);
	EXPECT_TRUE(Frame().empty());
	system->SetForeground(true);
	keyboard->SetButton(KEY_A, false, 5002); // lost: the device was not acquired yet
	// Acquiring the keyboard again brings no event for A: its press was not reported and it is up
	// by now, so there is no difference to tell.
	EXPECT_TRUE(Frame().empty());            // this read acquires it again
	keyboard->SetButton(KEY_C, true, 5003);
	EXPECT_EQ(std::vector<int32_t>({MakeControlId(KEYBOARD_INDEX, KEY_C)}), Ids(Frame()));
}

// A session started after another forgets it: its first update reads even
// at the tick of the last session's last read, and a press does not complete
// a double click begun in the last session.
TEST_F(InputDevices, ARestartedModuleForgetsTheLastSessionsReadAndPresses)
{
	const int32_t a = MakeControlId(KEYBOARD_INDEX, KEY_A);
	Start();
	keyboard->SetButton(KEY_A, true, 5000);
	keyboard->SetButton(KEY_A, false, 5001);
	EXPECT_EQ(std::vector<int32_t>({a, a}), Ids(Frame()));
	Done();
	Start();
	keyboard->SetButton(KEY_A, true, 5100);
	Update(true); // the clock has not moved since the last session's read
	std::vector<SInputEvent> events;
	SInputEvent event;
	while (TakeEvent(&event))
		events.push_back(event);
	EXPECT_EQ(std::vector<int32_t>({a}), Ids(events));
}

// The 512 press and release pairs fill the buffer of 1024, so the press of C is dropped. The frame
// hands out the 1024 buffered events and then one made from the key states: 1025. Pairs are 1000
// ms apart so that no double-click twin spoils the count.
TEST_F(InputDevices, OverflowIsRepairedFromTheImmediateState)
{
	Start();
	for (uint32_t i = 0; i < 512; ++i)
	{
		keyboard->SetButton(KEY_A, true, 10000 + i * 1000);
		keyboard->SetButton(KEY_A, false, 10000 + i * 1000 + 1);
	}
	keyboard->SetButton(KEY_C, true, 900000); // lost: the buffer is full
	EXPECT_EQ(1024u, keyboard->GetQueuedItems());
	const auto events = Frame();
	ASSERT_EQ(1025u, events.size());
	const SInputEvent &resynced = events.back();
	EXPECT_EQ(MakeControlId(KEYBOARD_INDEX, KEY_C), resynced.controlId);
	EXPECT_TRUE(resynced.pressed);
	EXPECT_EQ(0x80, resynced.delta);
	EXPECT_EQ(Now(), resynced.time);
	EXPECT_FALSE(GetDevices()[KEYBOARD_INDEX].overflowed);
	keyboard->SetButton(KEY_C, false, 900100);
	EXPECT_EQ(1u, Frame().size());
}

// Axes take four bytes each, so six end at 24, where the hat sits; the buttons follow from 28, one
// byte each. 28 + 31 = 59 is the last button kept of the 40, and 28 + 32 = 60 is the data size.
TEST_F(InputDevices, ControllerGetsRangedAxesHatPartsAndAtMost32Buttons)
{
	auto pad = system->AddController(IDT_GAMEPAD, "Pad", 6, 40, 2);
	Start();
	ASSERT_EQ(3u, GetDevices().size());
	EXPECT_EQ(ICL_EXCLUSIVE | ICL_FOREGROUND, pad->GetCooperativeFlags());
	const std::string prefix = GetControlName(MakeControlId(FIRST_CONTROLLER_INDEX, 0)).c_str();
	ASSERT_EQ(0u, prefix.rfind("GAMEPAD", 0)) << prefix;
	// The device part of the name carries a number that depends on controllers made earlier in the
	// program, so it is taken from the name of an axis by cutting off the known ending.
	const std::string device = prefix.substr(0, prefix.size() - std::string("_AXIS_X").size());
	EXPECT_EQ(MakeControlId(FIRST_CONTROLLER_INDEX, 28), GetControlId((device + "_BUTTON0").c_str()));
	EXPECT_EQ(MakeControlId(FIRST_CONTROLLER_INDEX, 59), GetControlId((device + "_BUTTON31").c_str()));
	EXPECT_EQ(NO_CONTROL, GetControlId((device + "_BUTTON32").c_str()));
	EXPECT_EQ(NO_CONTROL, GetControlId((device + "_BUTTON0_DBLCLK").c_str()));
	EXPECT_EQ(MakeControlId(FIRST_CONTROLLER_INDEX, 20), GetControlId((device + "_AXIS_RZ").c_str()));
	EXPECT_EQ(MakeControlId(FIRST_CONTROLLER_INDEX, 24) | HAT_Y_PART_BIT, GetControlId((device + "_POV_Y").c_str()));
	EXPECT_EQ(6u + 1 + 32, pad->GetDataFormat().entries.size());
	EXPECT_EQ(60u, pad->GetDataFormat().dataSize);
	for (uint32_t axis = 0; axis < 6; ++axis)
	{
		int32_t low = 0, high = 0;
		ASSERT_TRUE(pad->GetAxisRange(MakeInputObjectType(IOT_ABSOLUTE_AXIS, axis), low, high));
		EXPECT_EQ(-10000, low);
		EXPECT_EQ(10000, high);
	}

	// The hat angle is in hundredths of a degree, clockwise from up, with X growing to the right
	// and Y downwards. 4500 is 45 degrees: X = 1000 * 0.707 = 707 and Y = -707. A centred hat
	// gives 0 for both.
	const int32_t hat = MakeControlId(FIRST_CONTROLLER_INDEX, 24);
	struct SCase
	{
		uint32_t angle;
		int32_t x, y;
	} cases[] = {{9000, 1000, 0}, {0, 0, -1000}, {HAT_CENTRED, 0, 0}, {27000, -1000, 0}, {18000, 0, 1000}, {4500, 707, -707}};
	uint32_t previous = UNSEEN_VALUE;
	for (const SCase &c : cases)
	{
		pad->Push(24, c.angle, 100);
		const auto events = Frame();
		ASSERT_EQ(3u, events.size()) << c.angle;
		EXPECT_EQ(hat, events[0].controlId);
		// The hat's own event carries the change of the raw angle, counted from UNSEEN_VALUE for
		// the first push. The parts below carry their present position instead: from 27000 to
		// 18000 X answers 0, not the change of 1000.
		EXPECT_EQ(static_cast<int32_t>(c.angle - previous), events[0].delta);
		EXPECT_EQ(hat | HAT_X_PART_BIT, events[1].controlId);
		EXPECT_EQ(1, events[1].subAxis);
		EXPECT_EQ(c.x, events[1].delta) << c.angle;
		EXPECT_EQ(hat | HAT_Y_PART_BIT, events[2].controlId);
		EXPECT_EQ(2, events[2].subAxis);
		EXPECT_EQ(c.y, events[2].delta) << c.angle;
		for (const SInputEvent &event : events)
			EXPECT_EQ(GMK_HAT_SWITCH, event.kind);
		previous = c.angle;
	}

	pad->Push(0, static_cast<uint32_t>(-10000), 200);
	pad->Push(0, 10000, 201);
	const auto axis = Frame();
	ASSERT_EQ(2u, axis.size());
	EXPECT_EQ(GMK_ABSOLUTE_AXIS, axis[1].kind);
	EXPECT_EQ(20000, axis[1].delta);

	// Quick presses of a controller button: no twin, and no event for any other control.
	for (uint32_t t : {300u, 310u, 320u})
	{
		pad->Push(28, 0x80, t);
		pad->Push(28, 0, t + 1);
	}
	const auto buttons = Frame();
	EXPECT_EQ(std::vector<int32_t>(6, MakeControlId(FIRST_CONTROLLER_INDEX, 28)), Ids(buttons));
}

// Either the third argument of Init or a debugger is enough to turn the exclusive mode into the
// shared one. The second start passes false, so there only the debugger can be the cause.
TEST_F(InputDevices, ControllersShareWhenAskedOrUnderADebugger)
{
	auto pad = system->AddController(IDT_GAMEPAD, "Pad", 2, 2, 0);
	ASSERT_TRUE(Init(nullptr, false, true, -1));
	EXPECT_EQ(ICL_NON_EXCLUSIVE | ICL_FOREGROUND, pad->GetCooperativeFlags());
	Done();
	OverrideDebuggerAttached(1);
	ASSERT_TRUE(Init(nullptr, false, false, -1));
	EXPECT_EQ(ICL_NON_EXCLUSIVE | ICL_FOREGROUND, pad->GetCooperativeFlags());
}

TEST_F(InputDevices, ControllerWithARefusedFormatIsLeftOutWithoutNames)
{
	auto broken = system->AddController(IDT_DRIVING, "Wheel", 6, 8, 0);
	broken->FailCall(FIC_SET_FORMAT);
	auto pad = system->AddController(IDT_JOYSTICK, "Stick", 2, 2, 0);
	Start();
	ASSERT_EQ(3u, GetDevices().size());
	EXPECT_EQ(IDT_JOYSTICK, GetDevices()[FIRST_CONTROLLER_INDEX].deviceType);
	// Only this test makes driving controllers, so the wheel would have been DRIVING0.
	EXPECT_EQ(NO_CONTROL, GetControlId("DRIVING0_AXIS_RZ"));
	EXPECT_EQ(NO_CONTROL, GetControlId("DRIVING0_BUTTON0"));
}

TEST_F(InputDevices, StartUpFailures)
{
	SetInputSystemFactory(nullptr);
	EXPECT_FALSE(Init(nullptr, false, false, -1));
	SetInputSystemFactory([]() { return std::shared_ptr<IInputSystem>(); });
	EXPECT_FALSE(Init(nullptr, false, false, -1));
	SetInputSystemFactory([this]() -> std::shared_ptr<IInputSystem> { return system; });
	// Unlike a controller, which is left out, a mouse that is present but fails its set-up fails
	// the whole start, and the keyboard is not kept either.
	mouse->FailCall(FIC_SET_BUFFER_SIZE);
	EXPECT_FALSE(Init(nullptr, false, false, -1));
	EXPECT_FALSE(IsInitialised());
	EXPECT_TRUE(GetDevices().empty());
}

TEST_F(InputDevices, KeyboardWorksWithoutAMouse)
{
	system->RemoveSystemDevice(IDT_MOUSE);
	Start();
	ASSERT_EQ(1u, GetDevices().size());
	keyboard->SetButton(KEY_C, true, 5000);
	EXPECT_EQ(std::vector<int32_t>({MakeControlId(0, KEY_C)}), Ids(Frame()));
}

// The mouse is given up only when three things meet: a debugger is attached, the system is a
// legacy one, and the debugger mouse was not asked for.
TEST(InputMouseChoice, OnlyOldSystemsUnderADebuggerGiveUpTheMouse)
{
	struct SCase
	{
		bool debugger, debuggerMouse, legacy, use;
	} cases[] = {{false, false, false, true}, {false, false, true, true}, {true, false, false, true},
		{true, false, true, false}, {true, true, true, true}};
	for (const SCase &c : cases)
		EXPECT_EQ(c.use, ShouldUseSystemMouse(c.debugger, c.debuggerMouse, c.legacy));
}

// The change is the 32-bit difference from the last value, which wraps: 16 - 0xfffffff0 = 32. The
// id, kind and sub-axis come from the control, the time and sequence number from the datum.
TEST(BufferedEvent, FillTakesTheControlAndTheDatum)
{
	struct SCase
	{
		uint32_t lastValue, value;
		int32_t change;
	} cases[] = {{0, 77, 77}, {0xfffffff0u, 16, 32}, {16, 16, 0}, {0x80, 0, -0x80}};
	for (const SCase &c : cases)
	{
		SControlState control;
		control.id = MakeControlId(3, 12) | DOUBLE_CLICK_BIT;
		control.lastValue = c.lastValue;
		control.subAxis = 2;
		control.kind = GMK_HAT_SWITCH;
		SBufferedEvent record;
		record.pressed = 7;
		FillBufferedEvent(&record, SInputObjectDatum{12, c.value, 4321, 99, 0}, &control);
		EXPECT_EQ(99u, record.sequence);
		EXPECT_EQ(static_cast<uint32_t>(control.id), record.controlId);
		EXPECT_EQ(2u, record.parameter);
		EXPECT_EQ(GMK_HAT_SWITCH, record.kind);
		EXPECT_EQ(c.change, record.valueChange);
		EXPECT_EQ(4321u, record.time);
		EXPECT_EQ(7, record.pressed);
		EXPECT_EQ(c.value, control.lastValue);
		// The first fill stored the value in the control, so the same value again is no change.
		FillBufferedEvent(&record, SInputObjectDatum{12, c.value, 4322, 100, 0}, &control);
		EXPECT_EQ(0, record.valueChange);
	}
}
