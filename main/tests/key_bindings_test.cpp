// Key bindings driven end to end: bind lines through the console, device
// items through the fake device queue, messages through the message queue
// and subscriptions, as the frame step sees them.
#include "console/console_registry.h"
#include "console/tests/console_test_helpers.h"
#include "main/game_messages.h"
#include "main/input_devices.h"
#include "main/key_bindings.h"
#include "misc/string_utils.h"
#include "platform/clock.h"
#include "platform/input/debugger_presence.h"
#include "platform/input/fake_input.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace NPlatform;
using namespace NInput;

namespace NKeyBindingsTest
{
namespace
{
constexpr uint32_t KEY_A = 30;
constexpr uint32_t KEY_C = 46;
constexpr uint32_t KEY_S = 31;
constexpr uint32_t KEY_W = 17;
constexpr uint32_t KEY_ESC = 1;
constexpr uint32_t KEY_LCTRL = 29;
constexpr uint32_t KEY_D = 32;
constexpr int32_t CONTROLLER_INDEX = 2;
constexpr uint32_t CONTROLLER_AXIS_X = 0;
constexpr uint32_t CONTROLLER_HAT = 24;

class KeyBindings : public ::testing::Test
{
protected:
	KeyBindings() : clock(3000000000ull, 100000), scopedClock(&clock) {}

	// Binds, key states and messages are program-wide and outlast a test, so all three are cleared
	// here. A key left marked as pressed could otherwise count towards a combination in the next
	// test.
	void SetUp() override
	{
		OverrideDebuggerAttached(0);
		RegisterKeyBindings();
		SetBindSection("", false);
		Run("unbindall");
		for (auto &entry : GetControlStates())
			entry.second.pressed = false;
		ClearMessages();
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
		NConsoleTest::DrainChannel(2);
	}
	void Start() { ASSERT_TRUE(Init(nullptr, false, false, -1)); }

	static void Run(const std::string &line) { NGlobal::ProcessCommandLine(NStr::ToWideString(line.c_str())); }
	// Subscriptions the frames offer every message to.
	void Subscribe(const char *name) { subscriptions.emplace(name, CGMOBinding(name)); }
	float TakeValue(const char *name) { return subscriptions.at(name).TakeValue(); }

	// One frame: the devices are read, every message is offered to each
	// subscription; answers the names that matched, in order.
	std::vector<std::string> Frame(uint32_t ms = 10)
	{
		clock.AdvanceMs(ms);
		Update(true);
		std::vector<std::string> fired;
		SGameMessage message;
		bool more = true;
		while (more)
		{
			// GetMessage answers false for the idle message that ends the queue, and that message
			// is offered too, because sliders receive their value through it.
			more = GetMessage(&message);
			// Every subscription is asked even after one matched, since Matches also adds slider
			// values up. The map gives names matched by one message in alphabetical order.
			for (auto &entry : subscriptions)
				if (entry.second.Matches(message))
					fired.push_back(entry.first);
		}
		return fired;
	}
	// A joystick whose X axis, with the given coefficient, moves "steer".
	std::shared_ptr<CFakeInputDevice> StartWithSteeringAxis(const char *coefficient)
	{
		auto stick = system->AddController(IDT_JOYSTICK, "Stick", 2, 4, 1);
		Start();
		Subscribe("steer");
		const std::string axis = ControllerControlName(CONTROLLER_AXIS_X);
		Run("bindconfigure " + axis + " " + coefficient);
		Run("bind +steer '" + axis + "'");
		return stick;
	}
	uint32_t Now() { return clock.GetTickCount(); }
	// The time stamp of an item read by the next frame.
	uint32_t Next() { return Now() + 10; }
	// Needs Start to have run with a controller added. The name is looked up by id because it
	// contains a device number that other tests can shift.
	static std::string ControllerControlName(uint32_t offset, int32_t partBit = 0)
	{
		return GetControlName(MakeControlId(CONTROLLER_INDEX, offset) | partBit).c_str();
	}

	CFakeClock clock;
	CScopedClock scopedClock;
	std::shared_ptr<CFakeInputSystem> system;
	std::shared_ptr<CFakeInputDevice> keyboard;
	std::shared_ptr<CFakeInputDevice> mouse;
	std::map<std::string, CGMOBinding> subscriptions;
};

using TNames = std::vector<std::string>;

std::vector<TNames> KeyNames(const char *bindId)
{
	std::vector<TNames> result;
	for (const SBindDescription &bind : GetBinds(bindId))
	{
		TNames names;
		for (const nstl::string &name : bind.keyNames)
			names.push_back(name.c_str());
		result.push_back(names);
	}
	return result;
}
} // namespace

// CTRL stands for either side, so one line makes a bind for LCTRL and one for RCTRL. With two such
// modifiers there are 2 * 2 = 4, the first one changing fastest. A bind with the same keys is not
// stored again, whether spelled with CTRL or LCTRL.
TEST_F(KeyBindings, ModifierOfEitherSideBindsBothAndDuplicatesAreKeptOnce)
{
	Start();
	Run("bind jump 'CTRL' + 'J'");
	EXPECT_EQ(std::vector<TNames>({{"LCTRL", "J"}, {"RCTRL", "J"}}), KeyNames("jump"));
	Run("bind jump 'CTRL' + 'J'");
	Run("bind 'jump' 'LCTRL' + 'J'");
	EXPECT_EQ(2u, KeyNames("jump").size());
	Run("bind combo 'SHIFT' + 'CTRL' + 'K'");
	EXPECT_EQ(std::vector<TNames>({{"LSHIFT", "LCTRL", "K"}, {"RSHIFT", "LCTRL", "K"}, {"LSHIFT", "RCTRL", "K"},
				  {"RSHIFT", "RCTRL", "K"}}),
		KeyNames("combo"));
	// Leading prefix characters go, the binding keeps its kind.
	Run("bind !!quit 'ESC'");
	const auto quit = GetBinds("quit");
	ASSERT_EQ(1u, quit.size());
	EXPECT_EQ(BIND_PREFIX_RELEASE, quit.front().prefix);

	NConsoleTest::DrainChannel(2);
	Run("showbind jump");
	Run("showbind nothing");
	EXPECT_EQ(std::vector<std::string>({"Bind 'jump' :", "LCTRL J ", "RCTRL J ", "Bind 'nothing' :"}),
		NConsoleTest::DrainChannel(2));
}

// Three either-side modifiers make 2 * 2 * 2 = 8 binds. Beyond three the whole line is refused,
// not cut short, so no part of it is bound.
TEST_F(KeyBindings, LineWithMoreThanThreeEitherSideModifiersIsRefused)
{
	Start();
	Run("bind all3 'CTRL' + 'ALT' + 'SHIFT' + 'K'");
	EXPECT_EQ(8u, KeyNames("all3").size());
	NConsoleTest::DrainChannel(2);
	// Each one doubles the bindings: thirty would make a billion.
	std::string line = "bind many";
	for (int i = 0; i < 30; ++i)
		line += " 'CTRL'";
	Run(line + " 'J'");
	EXPECT_TRUE(GetBinds("many").empty());
	EXPECT_EQ(std::vector<std::string>({"bind: more than 3 modifiers of either side in one line, nothing bound"}),
		NConsoleTest::DrainChannel(2));
}

// The commands report missing arguments without any device, so Start is not called, and the
// incomplete bind leaves nothing behind.
TEST_F(KeyBindings, MissingArgumentsPrintUsage)
{
	NConsoleTest::DrainChannel(2);
	Run("bind jump");
	Run("bindconfigure MOUSE_AXIS_X");
	Run("unbind");
	Run("showbind");
	EXPECT_EQ(std::vector<std::string>({"usage: bind[+,-,!]'bind-id' 'KEY' + ...",
				  "'+' - slider plus, '-' - slider minus, '!' - on release", "usage: bindconfigure'bind-id' #coef",
				  "usage: unbind'bind-id'", "usage: showbind'bind-id'"}),
		NConsoleTest::DrainChannel(2));
	EXPECT_TRUE(GetBinds("jump").empty());
}

// S alone fires `down`. While LCTRL is held, S completes the larger `save` and `down` stays
// silent, though its only key was pressed too. Once LCTRL is up, S means `down` again.
TEST_F(KeyBindings, LargerCombinationSuppressesTheSmallerOne)
{
	Start();
	Subscribe("save");
	Subscribe("down");
	Run("bind save 'LCTRL' + 'S'");
	Run("bind down 'S'");
	Run("bind_update");
	keyboard->SetButton(KEY_S, true, Next());
	EXPECT_EQ(TNames({"down"}), Frame());
	keyboard->SetButton(KEY_S, false, Next());
	EXPECT_EQ(TNames(), Frame());
	keyboard->SetButton(KEY_LCTRL, true, Next());
	EXPECT_EQ(TNames(), Frame());
	keyboard->SetButton(KEY_S, true, Next());
	EXPECT_EQ(TNames({"save"}), Frame());
	keyboard->SetButton(KEY_S, false, Next());
	keyboard->SetButton(KEY_LCTRL, false, Next() + 1);
	EXPECT_EQ(TNames(), Frame());
	keyboard->SetButton(KEY_S, true, Next());
	EXPECT_EQ(TNames({"down"}), Frame());
}

TEST_F(KeyBindings, OnReleaseBindingFiresOnRelease)
{
	Start();
	Subscribe("menu");
	Run("bind !menu 'ESC'");
	keyboard->SetButton(KEY_ESC, true, Next());
	EXPECT_EQ(TNames(), Frame());
	keyboard->SetButton(KEY_ESC, false, Next());
	EXPECT_EQ(TNames({"menu"}), Frame());
}

// A bind belongs to the section named when it was made, and one made in a named section works only
// while that section is on. The command without a name goes back to the general section.
TEST_F(KeyBindings, SectionsSwitchBindingsOnAndOffAndLimitUnbind)
{
	Start();
	Subscribe("scroll");
	Run("bindsection adventure_screen");
	Run("bind scroll 'W'");
	Run("bindsection");
	SetBindSection("combat_screen", true);
	keyboard->SetButton(KEY_W, true, Next());
	EXPECT_EQ(TNames(), Frame());
	keyboard->SetButton(KEY_W, false, Next());
	Frame();
	SetBindSection("adventure_screen", true);
	keyboard->SetButton(KEY_W, true, Next());
	EXPECT_EQ(TNames({"scroll"}), Frame());

	Run("bindsection");
	Run("bind x 'Q'");
	Run("bindsection adventure_screen");
	Run("bind x 'E'");
	// Inside a named section unbind removes only that section's bind, so E goes and Q stays. From
	// the general section, below, it removes both.
	Run("unbind x");
	EXPECT_EQ(std::vector<TNames>({{"Q"}}), KeyNames("x"));
	Run("bind x 'E'");
	Run("bindsection");
	Run("unbind x");
	EXPECT_TRUE(GetBinds("x").empty());
}

TEST_F(KeyBindings, DoubleClickTwinFiresOnlyWithinHalfASecond)
{
	Start();
	Subscribe("dbl");
	Run("bind dbl 'A_DBLCLK'");
	struct SCase
	{
		uint32_t gap;
		TNames fired;
	} cases[] = {{499, {"dbl"}}, {500, {}}};
	for (const SCase &c : cases)
	{
		const uint32_t t = Next() + 10000;
		keyboard->SetButton(KEY_A, true, t);
		keyboard->SetButton(KEY_A, false, t + 50);
		EXPECT_EQ(TNames(), Frame());
		keyboard->SetButton(KEY_A, true, t + c.gap);
		EXPECT_EQ(c.fired, Frame()) << c.gap;
		keyboard->SetButton(KEY_A, false, t + c.gap + 10);
		Frame();
		// Keeps the cases apart: the next case's first press comes 1030 ms after this one's, so
		// 531 ms after the second press of the 499 case and outside the half second.
		clock.AdvanceMs(1000);
	}
}

// A held key adds a thousandth of a unit per millisecond: 990 ms give 0.99. The speed divides by
// the time in 1024ths of a second, so 0.99 / (990 / 1024) is about 1.024.
TEST_F(KeyBindings, HeldSliderKeyMovesOneUnitPerSecond)
{
	Start();
	Subscribe("pan");
	Run("bind +pan 'D'");
	Run("bind -pan 'A'");
	keyboard->SetButton(KEY_D, true, Next());
	EXPECT_EQ(TNames({"pan"}), Frame());
	Frame(990);
	const CCommand &pan = GetCommand("pan");
	EXPECT_FLOAT_EQ(0.99f, pan.value);
	EXPECT_FLOAT_EQ(0.99f / (990 / 1024.0f), pan.speed);
	EXPECT_TRUE(pan.active);
	// The idle messages summed the value into the subscription.
	EXPECT_FLOAT_EQ(0.99f, TakeValue("pan"));
	// Taking the value also sets it back to zero, so no movement is used twice.
	EXPECT_EQ(0.0f, TakeValue("pan"));

	// No time since the last update: no movement and no speed.
	UpdateCommands(Now());
	// With zero elapsed time the division would be 0 / 0, so the speed has to come out as a plain
	// 0.
	EXPECT_EQ(0.0f, pan.value);
	EXPECT_EQ(0.0f, pan.speed);
	EXPECT_TRUE(std::isfinite(pan.speed));

	keyboard->SetButton(KEY_D, false, Next());
	Frame();
	keyboard->SetButton(KEY_A, true, Next());
	Frame();
	Frame(500);
	EXPECT_FLOAT_EQ(-0.5f, pan.value);
	SetCommandScale("pan", 2.0f);
	Frame(500);
	EXPECT_FLOAT_EQ(-1.0f, pan.value);
}

TEST_F(KeyBindings, WheelAddsItsDeltaWithTheCoefficientSetBeforeBinding)
{
	Start();
	Subscribe("zoom");
	Run("bindconfigure MOUSE_AXIS_Z 2");
	Run("bind +zoom 'MOUSE_AXIS_Z'");
	EXPECT_EQ(2.0f, GetControlCoefficient("MOUSE_AXIS_Z"));
	mouse->Push(MOUSE_OFFSET_WHEEL, 120, Next());
	// The wheel reports a running position: 120 and then 240 are two notches of 120, each with its
	// own message. Together 2 * 200 hundred-thousandths make 0.004.
	mouse->Push(MOUSE_OFFSET_WHEEL, 240, Next());
	EXPECT_EQ(TNames({"zoom", "zoom"}), Frame());
	// 100 / 120 * 120 * 2 per notch, in hundred-thousandths.
	EXPECT_FLOAT_EQ(0.004f, GetCommand("zoom").value);
	Frame();
	EXPECT_EQ(0.0f, GetCommand("zoom").value);
}

TEST_F(KeyBindings, AbsoluteAxisRestingInTheDeadZoneAddsNothing)
{
	auto stick = StartWithSteeringAxis("0.05");
	// The first reading differs from the unseen value by one unit: rate 5.
	stick->Push(CONTROLLER_AXIS_X, UNSEEN_VALUE + 1, Next());
	EXPECT_EQ(TNames({"steer"}), Frame());
	Frame(1000);
	EXPECT_EQ(0.0f, GetCommand("steer").value);
	// Two more units: rate 15, outside the dead zone.
	stick->Push(CONTROLLER_AXIS_X, UNSEEN_VALUE + 3, Next());
	Frame();
	Frame(1000);
	// The 5 hidden by the dead zone still counts: with 10 for the two further units the rate is
	// 15. Held for 1000 ms that is 15000 hundred-thousandths, or 0.15.
	EXPECT_FLOAT_EQ(0.15f, GetCommand("steer").value);
}

TEST_F(KeyBindings, AbsoluteAxisAmountSaturatesInsteadOfWrapping)
{
	// Each reading adds the largest rate; two of them, held for four weeks of
	// ticks, make an amount beyond 64 bits.
	auto stick = StartWithSteeringAxis("1e30");
	stick->Push(CONTROLLER_AXIS_X, UNSEEN_VALUE + 1, Next());
	stick->Push(CONTROLLER_AXIS_X, UNSEEN_VALUE + 2, Next());
	Frame();
	// The tick gap fits 32 unsigned bits but not signed ones. The amount stops at the largest
	// signed 64-bit value, where a wrapped one could turn negative.
	Frame(2400000000u);
	EXPECT_FLOAT_EQ(static_cast<float>(INT64_MAX) * 0.00001f, GetCommand("steer").value);
}

// A hat pushed fully right gives its X part 1000 and moves the slider one unit per second, as a
// held key does: 500 ms give 0.5. The part keeps its value until the hat reports another position,
// so centring it stops the movement.
TEST_F(KeyBindings, HatPartMovesASliderWhileHeld)
{
	auto stick = system->AddController(IDT_JOYSTICK, "Stick", 2, 4, 1);
	Start();
	Subscribe("look");
	Run("bind +look '" + ControllerControlName(CONTROLLER_HAT, HAT_X_PART_BIT) + "'");
	stick->Push(CONTROLLER_HAT, 9000, Next()); // right: X part 1000
	EXPECT_EQ(TNames({"look"}), Frame());
	Frame(500);
	EXPECT_FLOAT_EQ(0.5f, GetCommand("look").value);
	stick->Push(CONTROLLER_HAT, HAT_CENTRED, Next());
	Frame();
	Frame(500);
	EXPECT_EQ(0.0f, GetCommand("look").value);
}

// The 1024 items of A fill the buffer, so the release of C is dropped. The same frame then reads
// the key states and marks C as up; otherwise it would stay marked as held after the key was let
// go.
TEST_F(KeyBindings, ReleaseLostInAnOverflowIsRecoveredByTheResync)
{
	Start();
	Subscribe("fire");
	Run("bind fire 'C'");
	keyboard->SetButton(KEY_C, true, Next());
	EXPECT_EQ(TNames({"fire"}), Frame());
	for (uint32_t i = 0; i < 512; ++i)
	{
		keyboard->SetButton(KEY_A, true, Next() + i * 1000);
		keyboard->SetButton(KEY_A, false, Next() + i * 1000 + 1);
	}
	keyboard->SetButton(KEY_C, false, Next()); // lost: the buffer is full
	EXPECT_EQ(TNames(), Frame());
	EXPECT_FALSE(GetControlState(GetControlId("C")).pressed);
	keyboard->SetButton(KEY_C, true, Next());
	EXPECT_EQ(TNames({"fire"}), Frame());
}

// A name without a control is stored all the same, so the bind can be listed but no input reaches
// it.
TEST_F(KeyBindings, UnknownKeyNameNeverFires)
{
	Start();
	Subscribe("ghost");
	Run("bind ghost 'NO_SUCH_KEY'");
	ASSERT_EQ(1u, GetBinds("ghost").size());
	keyboard->SetButton(KEY_W, true, Next());
	EXPECT_EQ(TNames(), Frame());
}

TEST_F(KeyBindings, InputFileOfTheProfileIsLoadedAndApplied)
{
	Start();
	NConsoleTest::CScratchFolder folder;
	const std::string path = folder / "input.cfg";
	NConsoleTest::WriteFileBytes(path, "bind save 'LCTRL' + 'S'\r\nbind down 'S'\r\n");
	LoadKeyBindings(path.c_str());
	Subscribe("down");
	// LCTRL goes down first, so S completes `save` and `down` stays silent. The empty result needs
	// both lines of the file to be read: with the second alone `down` would fire.
	keyboard->SetButton(KEY_LCTRL, true, Next());
	keyboard->SetButton(KEY_S, true, Next() + 1);
	EXPECT_EQ(TNames(), Frame());
}
} // namespace NKeyBindingsTest
