// The SDL backend, with no display: key, mouse and controller events are
// pushed into SDL's queue (or made by SDL's virtual controller) and read back
// as buffered items and immediate states.
#include "platform/input/sdl/sdl_controller_device.h"
#include "platform/input/sdl/sdl_input_system.h"
#include "platform/input/sdl/sdl_key_codes.h"
#include "platform/input/sdl/sdl_mouse_device.h"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace NPlatform;

namespace
{
// Gives each test a fresh input system on SDL's dummy video driver and the helpers to feed and
// drain it. A test creates a device, makes it Ready, pushes events into SDL's queue, then calls
// Read for the buffered items or GetDeviceState for the current picture. Ready comes before the
// events, because a device that is not acquired buffers nothing. The queue belongs to the whole
// process, so TearDown empties it lest events left by one test reach the next one's devices.
class SdlInput : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// SDL chooses its video driver when video starts, so the variable is set before the system
		// is created; the 1 replaces a value already in the environment.
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		system = CreateSdlInputSystem();
		ASSERT_NE(nullptr, system);
	}
	void TearDown() override
	{
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
		system.reset();
	}
	// Buffer size and cooperative level are settled before Acquire. A failed ASSERT returns from
	// this helper only, and the calling test carries on.
	static void Ready(IInputDevice &device, uint32_t bufferSize)
	{
		ASSERT_EQ(IR_OK, device.SetBufferSize(bufferSize));
		ASSERT_EQ(IR_OK, device.SetCooperativeLevel(nullptr, ICL_NON_EXCLUSIVE | ICL_FOREGROUND));
		ASSERT_EQ(IR_OK, device.Acquire());
	}
	static void PushKey(SDL_Scancode scancode, bool down, int repeat = 0)
	{
		SDL_Event event{};
		event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		event.key.keysym.scancode = scancode;
		event.key.repeat = static_cast<Uint8>(repeat);
		// SDL copies the event into its queue, so a local variable is enough.
		SDL_PushEvent(&event);
	}
	// Room for 2048 items exceeds the largest buffer used here, 1024, so one call drains a device.
	// It checks with EXPECT because ASSERT cannot be used in a function that returns a value.
	static std::vector<SInputObjectDatum> Read(IInputDevice &device, EInputResult expected = IR_OK)
	{
		std::vector<SInputObjectDatum> items(2048);
		uint32_t count = static_cast<uint32_t>(items.size());
		EXPECT_EQ(expected, device.GetDeviceData(items.data(), count));
		items.resize(count);
		return items;
	}
	std::shared_ptr<IInputSystem> system;
};
} // namespace

TEST(SdlKeyCodes, MapBothWays)
{
	struct SCase
	{
		SDL_Scancode scancode;
		uint8_t keyCode;
	} cases[] = {{SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_BACKSLASH, 43},
		{SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_DELETE, 211},
		{SDL_SCANCODE_MEDIASELECT, 237}};
	for (const SCase &c : cases)
	{
		EXPECT_EQ(c.keyCode, KeyCodeFromScancode(c.scancode)) << c.scancode;
		EXPECT_EQ(c.scancode, ScancodeFromKeyCode(c.keyCode)) << int(c.keyCode);
	}
	// Two scancodes share key code 43, and the way back gives BACKSLASH, so this one is checked in
	// one direction only.
	EXPECT_EQ(43, KeyCodeFromScancode(SDL_SCANCODE_NONUSHASH));
	EXPECT_EQ(0, KeyCodeFromScancode(SDL_SCANCODE_F24));
	EXPECT_EQ(SDL_SCANCODE_UNKNOWN, ScancodeFromKeyCode(43 + 200));
	// The round trip starts from key codes, since starting from scancodes would fail where two
	// share a code. Code 0 is left out because it stands for no key.
	for (int code = 1; code < 256; ++code)
	{
		const SDL_Scancode scancode = ScancodeFromKeyCode(static_cast<uint8_t>(code));
		if (scancode != SDL_SCANCODE_UNKNOWN)
		{
			EXPECT_EQ(code, KeyCodeFromScancode(scancode));
		}
	}
}

TEST(SdlHat, AnglesInHundredthsOfADegree)
{
	struct SCase
	{
		bool up, right, down, left;
		// Opposite directions cancel out: up with down is centred, and up, right and down together
		// leave right, 9000.
		uint32_t angle;
	} cases[] = {{false, false, false, false, HAT_CENTRED}, {true, false, false, false, 0}, {true, true, false, false, 4500},
		{false, true, false, false, 9000}, {false, true, true, false, 13500}, {false, false, true, false, 18000},
		{false, false, true, true, 22500}, {false, false, false, true, 27000}, {true, false, false, true, 31500},
		{true, false, true, false, HAT_CENTRED}, {true, true, true, false, 9000}};
	for (const SCase &c : cases)
		EXPECT_EQ(c.angle, CSdlControllerDevice::HatAngle(c.up, c.right, c.down, c.left));
}

TEST_F(SdlInput, KeyboardBuffersPressesAndReleasesButNotRepeats)
{
	auto keyboard = system->CreateSystemDevice(IDT_KEYBOARD);
	ASSERT_NE(nullptr, keyboard);
	EXPECT_EQ(IR_OK, keyboard->SetStandardFormat(ISF_KEYBOARD));
	Ready(*keyboard, 1024);
	PushKey(SDL_SCANCODE_A, true);
	PushKey(SDL_SCANCODE_A, true, 1);
	PushKey(SDL_SCANCODE_UP, true);
	PushKey(SDL_SCANCODE_A, false);
	PushKey(SDL_SCANCODE_F24, true); // no key code: ignored
	const auto items = Read(*keyboard);
	// Five events give three items: the repeat of A and the unmapped F24 add nothing.
	ASSERT_EQ(3u, items.size());
	EXPECT_EQ(30u, items[0].offset);
	EXPECT_EQ(0x80u, items[0].data);
	EXPECT_EQ(200u, items[1].offset);
	EXPECT_EQ(30u, items[2].offset);
	EXPECT_EQ(0u, items[2].data);
	EXPECT_LT(items[0].sequence, items[1].sequence);
	EXPECT_LT(items[1].sequence, items[2].sequence);
	uint8_t state[KEYBOARD_STATE_SIZE];
	ASSERT_EQ(IR_OK, keyboard->GetDeviceState(state, sizeof(state)));
	EXPECT_EQ(0, state[30]);
	EXPECT_EQ(0x80, state[200]);
	// 20 bytes cannot hold the keyboard state, so the call is refused.
	EXPECT_EQ(IR_INVALID_PARAM, keyboard->GetDeviceState(state, 20));
}

TEST_F(SdlInput, FullBufferReportsOverflowOnce)
{
	auto keyboard = system->CreateSystemDevice(IDT_KEYBOARD);
	Ready(*keyboard, 4);
	// Three presses and releases make six changes for four places. The first read returns four
	// with the overflow, the second finds neither items nor a pending overflow.
	for (int i = 0; i < 3; ++i)
	{
		PushKey(SDL_SCANCODE_B, true);
		PushKey(SDL_SCANCODE_B, false);
	}
	EXPECT_EQ(4u, Read(*keyboard, IR_BUFFER_OVERFLOW).size());
	EXPECT_EQ(0u, Read(*keyboard, IR_OK).size());
}

TEST_F(SdlInput, UnacquiredKeyboardBuffersNothingButKeepsItsState)
{
	auto keyboard = system->CreateSystemDevice(IDT_KEYBOARD);
	Ready(*keyboard, 16);
	ASSERT_EQ(IR_OK, keyboard->Unacquire());
	// The press comes while the device is unacquired: it must never turn up as an item, yet the
	// state read after Acquire shows the key, code 46, held.
	PushKey(SDL_SCANCODE_C, true);
	EXPECT_EQ(0u, Read(*keyboard, IR_NOT_ACQUIRED).size());
	ASSERT_EQ(IR_OK, keyboard->Acquire());
	EXPECT_EQ(0u, Read(*keyboard).size());
	uint8_t state[KEYBOARD_STATE_SIZE];
	ASSERT_EQ(IR_OK, keyboard->GetDeviceState(state, sizeof(state)));
	EXPECT_EQ(0x80, state[46]);
}

TEST_F(SdlInput, MouseSumsAxesAndCountsTheWheelIn120s)
{
	auto mouse = system->CreateSystemDevice(IDT_MOUSE);
	ASSERT_NE(nullptr, mouse);
	ASSERT_EQ(IR_OK, mouse->SetStandardFormat(ISF_MOUSE_EXTENDED));
	ASSERT_EQ(IR_OK, mouse->SetAxisMode(true));
	Ready(*mouse, 64);
	SDL_Event event{};
	event.type = SDL_MOUSEMOTION;
	event.motion.xrel = 3;
	event.motion.yrel = -2;
	SDL_PushEvent(&event);
	// Items carry the running sum in this axis mode, so the same motion sent twice gives X 3 then
	// 6 and Y -2 then -4.
	SDL_PushEvent(&event);
	event = {};
	event.type = SDL_MOUSEWHEEL;
	event.wheel.y = 1;
	SDL_PushEvent(&event);
	// Two notches back from 120 give 120 - 240 = -120.
	event.wheel.y = -2;
	SDL_PushEvent(&event);
	event = {};
	event.type = SDL_MOUSEBUTTONDOWN;
	event.button.button = SDL_BUTTON_RIGHT;
	SDL_PushEvent(&event);

	const auto items = Read(*mouse);
	// Two motions of two axes, two wheel turns and one button make 4 + 2 + 1 = 7.
	ASSERT_EQ(7u, items.size());
	EXPECT_EQ(MOUSE_OFFSET_X, items[0].offset);
	EXPECT_EQ(3u, items[0].data);
	EXPECT_EQ(MOUSE_OFFSET_Y, items[1].offset);
	EXPECT_EQ(uint32_t(-2), items[1].data);
	EXPECT_EQ(items[0].sequence, items[1].sequence); // one motion, one sequence number
	EXPECT_EQ(6u, items[2].data);
	EXPECT_EQ(uint32_t(-4), items[3].data);
	EXPECT_EQ(MOUSE_OFFSET_WHEEL, items[4].offset);
	EXPECT_EQ(120u, items[4].data);
	EXPECT_EQ(uint32_t(-120), items[5].data);
	EXPECT_EQ(MOUSE_OFFSET_BUTTON0 + 1, items[6].offset);
	EXPECT_EQ(0x80u, items[6].data);

	int32_t granularity = 0;
	ASSERT_EQ(IR_OK, mouse->GetGranularity(MOUSE_OFFSET_WHEEL, granularity));
	EXPECT_EQ(120, granularity);
	ASSERT_EQ(IR_OK, mouse->GetGranularity(MOUSE_OFFSET_X, granularity));
	EXPECT_EQ(1, granularity);

	uint8_t state[MOUSE_STATE_SIZE];
	ASSERT_EQ(IR_OK, mouse->GetDeviceState(state, sizeof(state)));
	// Joins four bytes, lowest first, into a signed value. The top byte is made unsigned before
	// its shift, as it may reach the sign bit.
	auto value = [&](int at) { return int32_t(state[at] | state[at + 1] << 8 | state[at + 2] << 16 | uint32_t(state[at + 3]) << 24); };
	EXPECT_EQ(6, value(0));
	EXPECT_EQ(-4, value(4));
	EXPECT_EQ(-120, value(8));
	// Three four-byte axes fill bytes 0 to 11 and the buttons follow, so the right button, index
	// 1, is byte 13.
	EXPECT_EQ(0x80, state[13]);
}

// SDL counts the middle button as 2 and the right as 3; those two change places, and the others
// are SDL's number less one.
TEST(SdlMouseButtons, GameOrderIsLeftRightMiddle)
{
	EXPECT_EQ(0, CSdlMouseDevice::ButtonIndexFromSdl(SDL_BUTTON_LEFT));
	EXPECT_EQ(1, CSdlMouseDevice::ButtonIndexFromSdl(SDL_BUTTON_RIGHT));
	EXPECT_EQ(2, CSdlMouseDevice::ButtonIndexFromSdl(SDL_BUTTON_MIDDLE));
	EXPECT_EQ(3, CSdlMouseDevice::ButtonIndexFromSdl(SDL_BUTTON_X1));
	EXPECT_EQ(7, CSdlMouseDevice::ButtonIndexFromSdl(8));
	EXPECT_EQ(-1, CSdlMouseDevice::ButtonIndexFromSdl(9));
}

TEST_F(SdlInput, VirtualControllerGivesRangedAxesHatAndButtons)
{
	SDL_VirtualJoystickDesc desc{};
	desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
	desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
	desc.naxes = SDL_CONTROLLER_AXIS_MAX;
	desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
	// One bit for each button: DPAD_RIGHT is 14, so there are 15 buttons and the mask is 0x7FFF.
	desc.button_mask = (1u << desc.nbuttons) - 1;
	desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
	desc.name = "Virtual pad";
	const int index = SDL_JoystickAttachVirtualEx(&desc);
	ASSERT_GE(index, 0) << SDL_GetError();
	// The virtual axes and buttons are set through an open joystick, so the test holds its own
	// handle beside the pad's.
	SDL_Joystick *joystick = SDL_JoystickOpen(index);
	ASSERT_NE(nullptr, joystick);

	const auto found = system->EnumAttachedControllers();
	ASSERT_EQ(1u, found.size());
	EXPECT_EQ(IDT_GAMEPAD, found[0].deviceType);
	auto pad = system->CreateDevice(found[0]);
	ASSERT_NE(nullptr, pad);

	// The layout read back below: each axis takes four bytes at 4 times its kind, the hat sits at
	// 24, and the buttons take one byte each from 28 in the order they are enumerated.
	SInputDataFormat format;
	format.dataSize = 60;
	uint32_t buttonOffset = 28;
	for (const SInputObjectInfo &object : pad->EnumObjects())
	{
		SInputDataFormatEntry entry{object.kind, 0, object.objectType, 0};
		// Relies on the axis kinds being numbered before the hat and button kinds, with
		// IOK_RZ_AXIS the last of them.
		if (object.kind <= IOK_RZ_AXIS)
			entry.offset = 4 * uint32_t(object.kind);
		else if (object.kind == IOK_HAT)
			entry.offset = 24;
		else
			entry.offset = buttonOffset++;
		format.entries.push_back(entry);
		if ((object.objectType & IOT_AXIS) != 0)
		{
			ASSERT_EQ(IR_OK, pad->SetAxisRange(object.objectType, -10000, 10000));
		}
	}
	EXPECT_EQ(6u, pad->GetCaps().axes);
	EXPECT_EQ(1u, pad->GetCaps().hats);
	// The four d-pad buttons become the single hat, leaving 15 - 4 = 11.
	EXPECT_EQ(11u, pad->GetCaps().buttons);
	ASSERT_EQ(IR_OK, pad->SetDataFormat(format));
	Ready(*pad, 1024);

	SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
	SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
	SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
	SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
	// The setters only store values; this update makes SDL take them up and queue the events.
	SDL_GameControllerUpdate();

	uint8_t state[60];
	ASSERT_EQ(IR_OK, pad->GetDeviceState(state, sizeof(state)));
	auto value = [&](int at) { return int32_t(state[at] | state[at + 1] << 8 | state[at + 2] << 16 | uint32_t(state[at + 3]) << 24); };
	// The full throw of 32767 and -32768 lands exactly on the ends of the range set above, 10000
	// and -10000.
	EXPECT_EQ(10000, value(0));
	EXPECT_EQ(-10000, value(4));
	EXPECT_EQ(-10000, value(8)); // a released trigger sits at the bottom of its range
	EXPECT_EQ(0, value(12));
	EXPECT_EQ(9000, value(24));
	// B is SDL's second button, so it falls at 28 + 1.
	EXPECT_EQ(0x80, state[29]);

	const auto items = Read(*pad);
	bool sawHat = false;
	for (const SInputObjectDatum &item : items)
		sawHat = sawHat || (item.offset == 24 && item.data == 9000);
	EXPECT_TRUE(sawHat);
	// Two axes, the hat and B changed, so four is the least; further axis items are allowed.
	EXPECT_GE(items.size(), 4u);

	SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0);
	SDL_GameControllerUpdate();
	// The read above emptied the buffer, so only the d-pad release is left, as one hat item.
	const auto centred = Read(*pad);
	ASSERT_EQ(1u, centred.size());
	EXPECT_EQ(24u, centred[0].offset);
	EXPECT_EQ(HAT_CENTRED, centred[0].data);

	// The pad lets go of the controller before the joystick beneath it is closed and detached.
	pad.reset();
	SDL_JoystickClose(joystick);
	SDL_JoystickDetachVirtual(index);
}
